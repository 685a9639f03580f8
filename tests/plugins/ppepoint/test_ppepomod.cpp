// The point-particle effect model on the effect models' shell: its names,
// defaults and stored form with its older version, the notices of its two
// attributes, its public attribute, the render object it has made, and bad
// stored input.
#include "../fxshell/model_host.h"
#include "kxppepoint.h"

#include <cmath>
#include <limits>

namespace {

class PPEPointModelTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        use(ppepoint);
    }
};

// Named from "Particle Points" and a count; size 0.002 and mode 1, stored
// as 3F60624DD2F1A9FC 00000001 after the base part and loaded back.
TEST_F(PPEPointModelTest, NamesDefaultsAndTheStoredForm) {
    KxOBJ a = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxTAG_END);
    KxOBJ b = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxTAG_END);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(name_of(a), "Particle Points0");
    EXPECT_EQ(name_of(b), "Particle Points1");
    EXPECT_EQ(get_double(a, KxPPMA_Size), 0.002);
    EXPECT_EQ(get(a, KxPPMA_Mode), 1u);
    const std::string bytes = save(a);
    EXPECT_EQ(kxtest::hex(bytes.substr(bytes.size() - 12)), kxtest::hex(
        std::string("\x3F\x60\x62\x4D\xD2\xF1\xA9\xFC\x00\x00\x00\x01", 12)));
    double size = 0.25;
    KxSetAttrs(b, KxPPMA_Size, &size, KxPPMA_Mode, 3, KxTAG_END);
    KxOBJ back = load(save(b));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(get_double(back, KxPPMA_Size), 0.25);
    EXPECT_EQ(get(back, KxPPMA_Mode), 3u);
    // Version 1 and 0 stored the size alone: the mode stays 1.
    for (KxUWORD version : {1, 0}) {
        KxOBJ old = load(stored_as(bytes, ppepoint.fresh.size(), version, be_doubles({0.5})));
        ASSERT_NE(old, nullptr) << version;
        EXPECT_EQ(get_double(old, KxPPMA_Size), 0.5);
        EXPECT_EQ(get(old, KxPPMA_Mode), 1u);
        KxObjectDelete(old);
    }
    // Sizes and modes outside their ranges are stored as they are, NaN too.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KxOBJ odd = load(stored_as(bytes, ppepoint.fresh.size(), 2, be_doubles({nan}) + be32(0x80000000)));
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(std::isnan(get_double(odd, KxPPMA_Size)));
    EXPECT_EQ(static_cast<KxLONG>(get(odd, KxPPMA_Mode)), INT_MIN);
    for (KxOBJ o : {a, b, back, odd}) KxObjectDelete(o);
}

// The size: 70032 with its tag and the float type, then 70006, then one
// change notice; the mode: the change notice alone.
TEST_F(PPEPointModelTest, SetsAndTheirNotices) {
    ASSERT_NE(KxClassCreate(KxPPEPOINTMODEL_CLID, kSpy, spy_dispatch, 0, KxTAG_END), nullptr);
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kDependent, dependent_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ m = KxObjectCreate(kSpy, KxTAG_END);
    KxOBJ d = KxObjectCreate(kDependent, KxTAG_END);
    ASSERT_TRUE(m && d);
    KxSendMsgA(m, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0, reinterpret_cast<KxTAG *>(d));
    watched = KxPPMA_Mode;
    events.clear();
    KxObjTraceClear();
    double size = 1.5;
    KxSetAttrs(m, KxPPMA_Size, &size, KxTAG_END);
    EXPECT_EQ(events, (std::vector<Event>{{kBeforeChange, KxPPMA_Size, 1},
                                          {kChanged, KxPPMA_Size, 1},
                                          {KxMM_CHANGED, KxPPMA_Size, 0}}));
    const std::vector<std::string> lines = trace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(ends_with(lines[0], " 1510500 2")) << lines[0];
    EXPECT_EQ(get_double(m, KxPPMA_Size), 1.5) << "stored beyond 1";
    events.clear();
    KxSetAttrs(m, KxPPMA_Mode, 9, KxTAG_END);
    EXPECT_EQ(events, (std::vector<Event>{{KxMM_CHANGED, KxPPMA_Mode, 0}}));
    EXPECT_EQ(get(m, KxPPMA_Mode), 9u);
    KxObjectDelete(m);
    KxObjectDelete(d);
}

// The public attribute's name; the mode is not public.  The icon is cached
// until the cache is freed, which answers 1.
TEST_F(PPEPointModelTest, PublicAttributeAndIcon) {
    KxOBJ m = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxTAG_END);
    ASSERT_NE(m, nullptr);
    char name[64] = "";
    EXPECT_EQ(KxSendMsgA(m, KxRM_NAMEFORTAG, KxPPMA_Size, 0, reinterpret_cast<KxTAG *>(name)),
              kx::word(name));
    EXPECT_STREQ(name, "Particle size");
    name[0] = '\0';
    KxSendMsgA(m, KxRM_NAMEFORTAG, KxPPMA_Mode, 0, reinterpret_cast<KxTAG *>(name));
    EXPECT_STRNE(name, "Particle size") << "the mode is the superclass's question";
    const KxTAGDATA icon = get(m, KxRA_Icon);
    EXPECT_NE(icon, 0u);
    EXPECT_EQ(get(m, KxRA_Icon), icon);
    EXPECT_EQ(KxSendClassMsgA(KxPPEPOINTMODEL_CLID, KxRCM_FREECACHE, 0, 0, nullptr), 1u);
    KxObjectDelete(m);
}

// The render object: class 1509 from the base, with the model's size and
// mode, then the caller's tags.
TEST_F(PPEPointModelTest, TheRenderObject) {
    KxOBJ m = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxPPMA_Mode, 4, KxTAG_END);
    ASSERT_NE(m, nullptr);
    KxTAG extra[] = {{KxEFA_Abort, 0}, {KxTAG_END, 0}};
    auto r = reinterpret_cast<KxOBJ>(KxSendMsgA(m, KxEMM_RENDERBEGIN, 0, 0, extra));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->clid, static_cast<KxCLID>(KxPPEPOINT_CLID));
    KxULONG idents[4] = {};
    ASSERT_EQ(KxEffectModelRenderTags(KxPOSTPARTICLEEFFECTMODEL_CLID, idents, 4), 3);
    EXPECT_EQ(std::vector<KxULONG>(idents, idents + 3),
              (std::vector<KxULONG>{KxPPA_Size, KxPPA_Mode, KxEFA_Abort}));
    // It draws with the model's mode and size: a disc 4 away, of radius
    // 0.002 / 0.001 / 4.
    KxOBJ context = KxObjectCreate(KxRENDERCONTEXT_CLID, KxTAG_END);
    KxMATRIX matrix;
    KxMxIdentity(&matrix);
    double measure = 0.001;
    KxTAG tags[] = {{KxPPT_Measure, kx::word(&measure)}, {KxTAG_END, 0}};
    KxObjTraceClear();
    ASSERT_EQ(KxSendMsgA(r, KxPPM_BEGIN, kx::word(context), kx::word(&matrix), tags), 1u);
    EXPECT_EQ(trace().at(1), "404002 Color 0 4");
    KxVECTOR position{0, 0, 4};
    double rgb[3] = {1, 1, 1}, alpha = 1, fade = 0;
    std::vector<KxTAGDATA> record(8);
    const std::pair<KxCLID, const void *> values[] = {{KxASCCHANNEL_CLID, &position},
                                                      {KxCOLORCHANNEL_CLID, rgb},
                                                      {KxALPHACHANNEL_CLID, &alpha},
                                                      {KxFADECHANNEL_CLID, &fade}};
    for (const auto &[channel, value] : values) {
        const KxTAGDATA offset = KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                                                 reinterpret_cast<KxTAG *>(channel));
        ASSERT_LT(offset / sizeof(KxTAGDATA), record.size());
        record[offset / sizeof(KxTAGDATA)] = kx::word(value);
    }
    const void *sample = record.data();
    const KxTAGDATA phase = KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                            reinterpret_cast<KxTAG *>(KxPHASEPOSTPROC_CLID));
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(r, KxEvaluate, phase, 0, reinterpret_cast<KxTAG *>(const_cast<void **>(&sample))), 1u);
    EXPECT_EQ(trace().rbegin()[1], "404006 0 0 (0 0 0.5)");
    KxObjectDelete(context);
    KxObjectDelete(r);
    KxObjectDelete(m);
}

// A stream cut in each field, a newer version: the load fails, reported,
// and leaves no model.
TEST_F(PPEPointModelTest, BadStreamsFailTheLoad) {
    KxOBJ m = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxTAG_END);
    ASSERT_NE(m, nullptr);
    const std::string bytes = save(m);
    KxObjectDelete(m);
    for (std::size_t cut : {1, 4, 5, 11, 12}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(load(bytes.substr(0, bytes.size() - cut)), nullptr);
    }
    reports().clear();
    EXPECT_EQ(load(stored_as(bytes, ppepoint.fresh.size(), 99, ppepoint.fresh)), nullptr);
    EXPECT_FALSE(texts().empty());
    EXPECT_EQ(KxClassFind(KxPPEPOINTMODEL_CLID)->instances, 0u);
}

} // namespace

namespace {

// The stored models among the fixtures (the effect models' fuzzing starts
// from them): as written, and under version 1, the size alone.  Written
// anew with KX_WRITE_FIXTURES set.
TEST_F(PPEPointModelTest, StoredFixtures) {
    struct File {
        const char *name;
        int version; // -1: as written
        std::string tail;
    };
    const File files[] = {{"ppepoint.obj", -1, ""}, {"ppepoint-v1.obj", 1, be_doubles({0.01})}};
    const bool write = std::getenv("KX_WRITE_FIXTURES") != nullptr;
    for (const File &f : files) {
        SCOPED_TRACE(f.name);
        KxOBJ m = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxRA_Name, ppepoint.prefix, KxTAG_END);
        ASSERT_NE(m, nullptr);
        std::string bytes = save(m);
        KxObjectDelete(m);
        if (f.version >= 0)
            bytes = stored_as(bytes, ppepoint.fresh.size(), static_cast<KxUWORD>(f.version), f.tail);
        const std::string path = std::string(KX_MODEL_FIXTURES) + "/" + f.name;
        if (write) kxtest::write_file(path, bytes);
        EXPECT_EQ(kxtest::read_file(path), bytes);
        KxOBJ back = load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(get(back, KxPPMA_Mode), 1u);
        KxObjectDelete(back);
    }
}

} // namespace
