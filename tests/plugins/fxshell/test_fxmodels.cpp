// The effect models: defaults and names, attributes with their clamps and
// notices, texts and copies, the stored form with its older versions and bad
// input, the public attributes, the icon, and the render objects they make.
#include "model_host.h"

#include <cmath>
#include <cstdlib>

// A fresh model of each class stores its defaults after the base part, and
// loads back to the same bytes.
TEST_F(ModelTest, FreshModelsStoreTheirDefaults) {
    for (const Model *m : kModels) {
        SCOPED_TRACE(m->name);
        use(*m);
        KxOBJ obj = KxObjectCreate(m->id, KxTAG_END);
        ASSERT_NE(obj, nullptr);
        const std::string bytes = save(obj);
        EXPECT_TRUE(ends_with(bytes, m->fresh)) << kxtest::hex(bytes);
        KxOBJ back = load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(KxSendMsgA(back, KxRM_ISOFKIND, 0, 0, reinterpret_cast<KxTAG *>(kx::word(m->id))),
                  1u);
        EXPECT_EQ(save(back, "again.obj"), bytes);
        KxObjectDelete(back);
        KxObjectDelete(obj);
    }
}

// Default names count per class from 0; a creation that fails still uses a
// number; a caller's own name comes after the default one and wins.
TEST_F(ModelTest, DefaultNamesCount) {
    use(blur);
    KxOBJ a = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    KxOBJ b = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(name_of(a), "Blur0");
    EXPECT_EQ(name_of(b), "Blur1");
    KxMEMPARAM refusing{};
    refusing.alloc = [](KxTAGDATA, long, KxULONG, KxMEMPARAM *) -> void * { return nullptr; };
    EXPECT_EQ(KxAltObjectCreate(KxBLURMODEL_CLID, &refusing, KxTAG_END), nullptr);
    KxOBJ c = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    KxOBJ d = KxObjectCreate(KxBLURMODEL_CLID, KxRA_Name, "Mine", KxTAG_END);
    ASSERT_TRUE(c && d);
    EXPECT_EQ(name_of(c), "Blur3");
    EXPECT_EQ(name_of(d), "Mine");
    for (KxOBJ o : {a, b, c, d}) KxObjectDelete(o);
}

// A numeric set: 70032 with the tag and its type before the value is
// stored, 70006 after; a text set sends neither; then one change notice to
// the dependents lists every tag of the set, and the tag no class handled
// is answered.  A path set goes through the same table.
TEST_F(ModelTest, NumericSetsAreAnnounced) {
    use(blur);
    ASSERT_NE(KxClassCreate(KxBLURMODEL_CLID, kSpy, spy_dispatch, 0, KxTAG_END), nullptr);
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kDependent, dependent_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ m = KxObjectCreate(kSpy, KxTAG_END);
    KxOBJ d = KxObjectCreate(kDependent, KxTAG_END);
    ASSERT_TRUE(m && d);
    KxSendMsgA(m, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0, reinterpret_cast<KxTAG *>(d));
    watched = KxBLMA_Size;
    events.clear();
    KxObjTraceClear();
    KxTAG set[] = {{KxBLMA_Size, 12}, {4242424, 1}, {KxBLMA_Channel, kx::word("Mask")}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(m, KxRM_SET, 0, 0, set), kx::word(&set[1]));
    const std::vector<Event> sized = {{kBeforeChange, KxBLMA_Size, 1},
                                      {kChanged, KxBLMA_Size, 12},
                                      {KxMM_CHANGED, KxBLMA_Size, 0},
                                      {KxMM_CHANGED, 4242424, 0},
                                      {KxMM_CHANGED, KxBLMA_Channel, 0}};
    EXPECT_EQ(events, sized);
    // The object base saw the notices with the type of the attribute.
    const std::vector<std::string> lines = trace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 6), "70032 ");
    EXPECT_TRUE(ends_with(lines[0], " 1533500 1")) << lines[0];
    EXPECT_EQ(get_text(m, KxBLMA_Channel), "\"Mask\"");
    EXPECT_EQ(get(m, KxBLMA_Size), 12u);

    events.clear();
    EXPECT_EQ(KxSetAttrs(m, KxBLMA_ThresholdChannel, "Alpha", KxTAG_END), 0u);
    EXPECT_EQ(events, (std::vector<Event>{{KxMM_CHANGED, KxBLMA_ThresholdChannel, 0}}));

    events.clear();
    KxLONG five = 5;
    EXPECT_EQ(KxSetPubAttr(nullptr, m, "Size", nullptr, &five), m);
    EXPECT_EQ(get(m, KxBLMA_Size), 5u);
    EXPECT_EQ(events.front(), (Event{kBeforeChange, KxBLMA_Size, 12}));
    KxObjectDelete(m);
    KxObjectDelete(d);
}

// Sets store what they are given, but where a model holds a value to its
// range.
TEST_F(ModelTest, SetsClampOnlyWhereTheModelSays) {
    struct Case {
        const Model *model;
        KxULONG tag;
        bool by_address;
        double given, stored;
    };
    const Case cases[] = {
        {&blur, KxBLMA_Size, false, 12, 12},
        {&blur, KxBLMA_Size, false, -3, -3},
        {&blur, KxBLMA_Threshold, true, -2.5, -2.5},
        {&edge, KxEDMA_Threshold, true, -0.5, 0.0},
        {&edge, KxEDMA_Threshold, true, 7.5, 7.5},
        {&saturation, KxSAMA_Factor, true, 1.5, 1.0},
        {&saturation, KxSAMA_Factor, true, -0.2, 0.0},
        {&saturation, KxSAMA_Factor, true, 0.25, 0.25},
        {&dither, KxDIMA_RedBits, false, 20, 20},
        {&fog, KxFGMA_MaxDistance, true, 250, 250},
        {&glow, KxGLMA_Accuracy, true, 3, 3},
        {&saturation, KxSAMA_Factor, true, NAN, NAN},
        {&edge, KxEDMA_Threshold, true, NAN, NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model->name) + " " + std::to_string(c.tag));
        use(*c.model);
        KxOBJ m = KxObjectCreate(c.model->id, KxTAG_END);
        ASSERT_NE(m, nullptr);
        if (c.by_address) {
            double v = c.given;
            EXPECT_EQ(KxSetAttrs(m, c.tag, &v, KxTAG_END), 0u);
            if (std::isnan(c.stored))
                EXPECT_TRUE(std::isnan(get_double(m, c.tag))) << "kept as given";
            else
                EXPECT_EQ(get_double(m, c.tag), c.stored);
        } else {
            EXPECT_EQ(KxSetAttrs(m, c.tag, static_cast<KxLONG>(c.given), KxTAG_END), 0u);
            EXPECT_EQ(static_cast<KxLONG>(get(m, c.tag)), static_cast<KxLONG>(c.stored));
        }
        KxObjectDelete(m);
    }
}

// A text set copies what it is given, even the model's own text; a copy
// owns its texts, which outlive the source; a failed copy leaves nothing.
TEST_F(ModelTest, TextsAreTheModelsOwn) {
    use(blur);
    KxOBJ m = KxObjectCreate(KxBLURMODEL_CLID, KxBLMA_Channel, "Depth", KxTAG_END);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(get_text(m, KxBLMA_Channel), "\"Depth\"");
    EXPECT_EQ(get_text(m, KxBLMA_ThresholdChannel), "\"\"");
    // Its own string, given back: read before the old one goes.
    KxSetAttrs(m, KxBLMA_Channel, get(m, KxBLMA_Channel), KxTAG_END);
    EXPECT_EQ(get_text(m, KxBLMA_Channel), "\"Depth\"");
    KxSetAttrs(m, KxBLMA_ThresholdChannel, nullptr, KxTAG_END);
    EXPECT_EQ(get_text(m, KxBLMA_ThresholdChannel), "null");
    KxSetAttrs(m, KxBLMA_ThresholdChannel, "Alpha", KxTAG_END);

    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(m, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(get(copy, KxBLMA_Channel), get(m, KxBLMA_Channel));
    KxObjectDelete(m);
    EXPECT_EQ(get_text(copy, KxBLMA_Channel), "\"Depth\"");
    EXPECT_EQ(get_text(copy, KxBLMA_ThresholdChannel), "\"Alpha\"");

    const int failures = kxtest::each_allocation_failing([&] {
        auto c = reinterpret_cast<KxOBJ>(KxSendMsgA(copy, KxRM_COPY, 0, 0, nullptr));
        if (!c) return false;
        KxObjectDelete(c);
        return true;
    });
    EXPECT_GT(failures, 2);
    KxObjectDelete(copy);
    EXPECT_EQ(KxClassFind(KxBLURMODEL_CLID)->instances, 0u);
}

// Names stored empty read back as none, but for the threshold channel,
// which reads back as "".
TEST_F(ModelTest, StoredFormsOfEachVersionLoad) {
    struct Case {
        const Model *model;
        KxUWORD version;
        std::string tail;
        std::function<void(KxOBJ)> check;
    };
    const Case cases[] = {
        {&blur, 0, be32(4) + be_doubles({0.5}) + be32(0) + be32(0),
         [](KxOBJ m) {
             EXPECT_EQ(get(m, KxBLMA_Size), 4u);
             EXPECT_EQ(get_text(m, KxBLMA_Channel), "null");
             EXPECT_EQ(get_text(m, KxBLMA_ThresholdChannel), "\"\"");
         }},
        {&glow, 1, be32(50) + be32(25),
         [](KxOBJ m) {
             EXPECT_EQ(get_double(m, KxGLMA_Saturation), 0.5);
             EXPECT_EQ(get_double(m, KxGLMA_Accuracy), 0.25);
         }},
        {&glow, 0, "",
         [](KxOBJ m) {
             EXPECT_EQ(get_double(m, KxGLMA_Saturation), 0.5);
             EXPECT_EQ(get_double(m, KxGLMA_Accuracy), 0.5);
         }},
        {&saturation, 0, be32(80),
         [](KxOBJ m) { EXPECT_EQ(get_double(m, KxSAMA_Factor), 0.8); }},
        {&saturation, 0, be32(250),
         [](KxOBJ m) { EXPECT_EQ(get_double(m, KxSAMA_Factor), 2.5) << "read as stored"; }},
        {&dither, 0, be32(1) + be32(2) + be32(3) + be32(431),
         [](KxOBJ m) {
             EXPECT_EQ(get(m, KxDIMA_BlueBits), 3u);
             EXPECT_EQ(get_text(m, KxDIMA_Channel), "\"Color\"");
         }},
        {&dither, 0, be32(8) + be32(8) + be32(8) + be32(0xFFFFFFFF),
         [](KxOBJ m) {
             EXPECT_EQ(get_text(m, KxDIMA_Channel), "\"Color\"");
             EXPECT_FALSE(texts().empty()) << "no such class: reported";
         }},
        {&dither, 1, be32(8) + be32(8) + be32(8) + text("Depth"),
         [](KxOBJ m) { EXPECT_EQ(get_text(m, KxDIMA_Channel), "\"Depth\""); }},
        {&edge, 0, be_doubles({-3}) + text("Depth") + be32(0),
         [](KxOBJ m) {
             EXPECT_EQ(get_double(m, KxEDMA_Threshold), -3.0) << "read as stored";
             EXPECT_EQ(get_text(m, KxEDMA_Input), "\"Depth\"");
             EXPECT_EQ(get_text(m, KxEDMA_Output), "null");
         }},
        {&fog, 0, be_doubles({0.25, 0.5, 0.75, 1, 2, 3}),
         [](KxOBJ m) {
             KxCOLOR3 c{};
             KxGetAttrs(m, KxFGMA_Colour, &c, KxTAG_END);
             EXPECT_EQ(c.r + c.g * 10 + c.b * 100, 0.25 + 5 + 75);
             EXPECT_EQ(get_double(m, KxFGMA_MaxSaturation), 3.0);
         }},
        {&glow, 2, be_doubles({0.125, -1}),
         [](KxOBJ m) {
             EXPECT_EQ(get_double(m, KxGLMA_Saturation), 0.125);
             EXPECT_EQ(get_double(m, KxGLMA_Accuracy), -1.0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model->name) + " v" + std::to_string(c.version));
        use(*c.model);
        KxOBJ m = KxObjectCreate(c.model->id, KxTAG_END);
        ASSERT_NE(m, nullptr);
        const std::string bytes = save(m);
        KxObjectDelete(m);
        reports().clear();
        KxOBJ back = load(stored_as(bytes, c.model->fresh.size(), c.version, c.tail));
        ASSERT_NE(back, nullptr);
        c.check(back);
        KxObjectDelete(back);
    }
}

// Stored names of any length up to 65535 load whole; a longer one, or one
// cut short by the end of the file, fails the load with a report; none
// (0 or a negative length) leaves the name null.  A newer version, a file
// cut anywhere in the fields: reported failures, nothing left over.
TEST_F(ModelTest, BadStoredFieldsFailTheLoad) {
    use(blur);
    KxOBJ m = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    ASSERT_NE(m, nullptr);
    const std::string bytes = save(m);
    KxObjectDelete(m);
    const std::size_t own = blur.fresh.size();
    const std::string head = be32(1) + be_doubles({0.1});
    struct Case {
        std::string tail;
        bool loads;
        std::string channel;
    };
    const std::string long_name(256, 'x'), longest(65535, 'y');
    const Case cases[] = {
        {head + text(long_name) + be32(0), true, "\"" + long_name + "\""},
        {head + text(longest) + be32(0), true, "\"" + longest + "\""},
        {head + be32(65536) + std::string(65536, 'z') + be32(0), false, ""},
        {head + be32(0x7FFFFFFF) + "abc", false, ""},
        {head + be32(0xFFFFFFFF) + be32(0), true, "null"},
        {head + be32(300) + std::string(299, 'a'), false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(kxtest::hex(c.tail.substr(0, 20)));
        reports().clear();
        KxOBJ back = load(stored_as(bytes, own, 0, c.tail));
        EXPECT_EQ(back != nullptr, c.loads);
        if (back) {
            EXPECT_EQ(get_text(back, KxBLMA_Channel), c.channel);
        } else {
            EXPECT_FALSE(texts().empty());
        }
        if (back) KxObjectDelete(back);
    }
    // Cut at every byte of the fields, and a newer version.
    for (std::size_t cut = 1; cut <= own; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(load(bytes.substr(0, bytes.size() - cut)), nullptr);
    }
    reports().clear();
    EXPECT_EQ(load(stored_as(bytes, own, 99, blur.fresh)), nullptr);
    EXPECT_FALSE(texts().empty());
    EXPECT_EQ(KxClassFind(KxBLURMODEL_CLID)->instances, 0u);
}

// The public attributes: descriptors and names from the class's table,
// other tags answered above it.
TEST_F(ModelTest, PublicAttributes) {
    use(blur);
    KxOBJ m = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    ASSERT_NE(m, nullptr);
    char name[64] = "";
    EXPECT_EQ(KxSendMsgA(m, KxRM_NAMEFORTAG, KxBLMA_Threshold, 0, reinterpret_cast<KxTAG *>(name)),
              kx::word(name));
    EXPECT_STREQ(name, "Treshold");
    name[0] = '\0';
    EXPECT_NE(KxSendMsgA(m, KxRM_NAMEFORTAG, KxBLMA_Channel, 0, reinterpret_cast<KxTAG *>(name)),
              kx::word(name));
    KxTAGNAME d{};
    ASSERT_EQ(KxSendMsgA(m, KxRM_FINDTAGDESCRBYNAME, kx::word("Size"), 0,
                         reinterpret_cast<KxTAG *>(&d)),
              1u);
    EXPECT_EQ(d.tag, KxBLMA_Size);
    EXPECT_EQ(d.type, static_cast<KxULONG>(KxTID_INTEGER));
    EXPECT_EQ(d.flags, 0x2);
    EXPECT_EQ(d.maxmin_defined, 1);
    EXPECT_EQ(d.minval, 1.0);
    EXPECT_EQ(d.maxval, 8.0);
    KxObjectDelete(m);
}

// The icon is made at the first request and kept; after the free-cache
// message the next request makes a new one.
TEST_F(ModelTest, IconIsCachedPerClass) {
    use(blur);
    KxOBJ m = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    ASSERT_NE(m, nullptr);
    auto icon = reinterpret_cast<KxOBJ>(get(m, KxRA_Icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<KxOBJ>(get(m, KxRA_Icon)), icon);
    auto lines = reinterpret_cast<const char *const *>(get(icon, KxIMA_Name));
    ASSERT_NE(lines, nullptr);
    EXPECT_STREQ(lines[0], "16 16 5 1");
    KxSendClassMsgA(KxBLURMODEL_CLID, KxRCM_FREECACHE, 0, 0, nullptr);
    EXPECT_EQ(KxClassFind(KxICON_CLID)->instances, 0u);
    auto again = reinterpret_cast<KxOBJ>(get(m, KxRA_Icon));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(KxClassFind(KxICON_CLID)->instances, 1u);
    KxObjectDelete(m);
}

// A render object is made by the base from the model's values, in the
// render class's tags and their order, followed by the caller's.
TEST_F(ModelTest, RenderObjectsCarryTheValues) {
    use(blur);
    KxOBJ m = KxObjectCreate(KxBLURMODEL_CLID, KxBLMA_Size, 3, KxBLMA_ThresholdChannel, "Alpha",
                             KxTAG_END);
    ASSERT_NE(m, nullptr);
    KxLONG stop = 0;
    KxTAG extra[] = {{KxEFA_Abort, kx::word(&stop)}, {KxTAG_END, 0}};
    auto r = reinterpret_cast<KxOBJ>(KxSendMsgA(m, KxEMM_RENDERBEGIN, 0, 0, extra));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->clid, static_cast<KxCLID>(KxBLUR_CLID));
    KxULONG idents[8] = {};
    ASSERT_EQ(KxEffectModelRenderTags(KxPOSTIMAGEEFFECTMODEL_CLID, idents, 8), 5);
    const KxULONG order[] = {KxBLA_Size, KxBLA_Channel, KxBLA_ThresholdChannel, KxBLA_Threshold,
                             KxEFA_Abort};
    EXPECT_TRUE(std::equal(order, order + 5, idents));
    EXPECT_EQ(get(r, KxBLA_Size), 3u);
    EXPECT_EQ(get_text(r, KxBLA_Channel), "\"Color\"");
    EXPECT_EQ(get_text(r, KxBLA_ThresholdChannel), "\"Alpha\"");
    EXPECT_EQ(get_double(r, KxBLA_Threshold), 0.1);
    EXPECT_EQ(get(r, KxEFA_Abort), kx::word(&stop));
    // A later change of the model does not reach it.
    KxSetAttrs(m, KxBLMA_Size, 7, KxTAG_END);
    EXPECT_EQ(get(r, KxBLA_Size), 3u);
    EXPECT_EQ(KxSendMsgA(m, KxEMM_RENDEREND, 0, 0, nullptr), 1u);
    // A render class the caller names instead, of no class: no object.
    EXPECT_EQ(KxSendMsgA(m, KxEMM_RENDERBEGIN, 0, 999999, nullptr), 0u);
    // The base accepts model classes at its own record only.
    EXPECT_EQ(KxSendMsgA(m, KxPIEM_ACCEPT, 0, 0, reinterpret_cast<KxTAG *>(kx::word(1533))), 0u);
    KxObjectDelete(r);
    KxObjectDelete(m);
}

// Creation, saving and loading under short memory: each fails cleanly
// and leaves nothing behind.
TEST_F(ModelTest, ShortMemory) {
    for (const Model *model : kModels) {
        SCOPED_TRACE(model->name);
        use(*model);
        kxtest::each_allocation_failing([&] {
            KxOBJ made = KxObjectCreate(model->id, KxTAG_END);
            if (!made) return false;
            KxObjectDelete(made);
            return true;
        });
        KxOBJ m = KxObjectCreate(model->id, KxTAG_END);
        ASSERT_NE(m, nullptr);
        const std::string bytes = save(m);
        kxtest::each_allocation_failing([&] {
            KxOBJ f = open("short.obj", "wb");
            if (!f) return false;
            const bool ok = KxObjectSave(m, KxRA_FileObject, f, KxTAG_END) == 1;
            KxObjectDelete(f);
            return ok;
        });
        kxtest::write_file("model.obj", bytes);
        kxtest::each_allocation_failing([&] {
            KxOBJ f = open("model.obj", "rb");
            if (!f) return false;
            KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
            KxObjectDelete(f);
            if (!back) return false;
            KxObjectDelete(back);
            return true;
        });
        KxObjectDelete(m);
        EXPECT_EQ(KxClassFind(model->id)->instances, 0u);
    }
}

// The glow model: only 70006 around its sets, no public attributes of its
// own, its strength half a unit above its saturation, and an announcement
// to its base that a later registration asks again when it was refused.
TEST_F(ModelTest, GlowModel) {
    open_plugin(glow.plugin);
    const std::string path = std::string(KX_PLUGIN_DIR) + "/" + glow.plugin;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto reg = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, glow.reg));
    dlclose(handle);
    ASSERT_NE(reg, nullptr);
    KxEffectModelRefuse(KxPOSTIMAGEEFFECTMODEL_CLID, 1);
    KxObjTraceClear();
    EXPECT_EQ(reg(&app), 0);
    KxCLASS *cl = KxClassFind(KxGLOWMODEL_CLID);
    ASSERT_NE(cl, nullptr) << "made, though refused";
    KxEffectModelRefuse(KxPOSTIMAGEEFFECTMODEL_CLID, 0);
    EXPECT_EQ(reg(&app), 1);
    EXPECT_EQ(KxClassFind(KxGLOWMODEL_CLID), cl);
    EXPECT_EQ(reg(&app), 1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"220002 836", "220002 836"}));

    ASSERT_NE(KxClassCreate(KxGLOWMODEL_CLID, kSpy, spy_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ m = KxObjectCreate(kSpy, KxTAG_END);
    ASSERT_NE(m, nullptr);
    watched = 0;
    events.clear();
    double v = 0.3;
    EXPECT_EQ(KxSetAttrs(m, KxGLMA_Saturation, &v, KxTAG_END), 0u);
    EXPECT_EQ(events, (std::vector<Event>{{kChanged, KxGLMA_Saturation, 0}}));
    char name[64] = "";
    EXPECT_NE(KxSendMsgA(m, KxRM_NAMEFORTAG, KxGLMA_Saturation, 0, reinterpret_cast<KxTAG *>(name)),
              kx::word(name));
    KxLIST list;
    KxNewList(&list);
    KxSendMsgA(m, KxRM_MAKETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&list));
    for (KxNODE *n = list.head; n->next; n = n->next) {
        for (const KxTAGNAME *e = reinterpret_cast<KxTAGLISTNODE *>(n)->tagsarray; e && e->name; ++e)
            EXPECT_NE(e->tag, static_cast<KxULONG>(KxGLMA_Saturation));
    }
    KxSendMsgA(m, KxRM_FREETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&list));
    while (!KxIsListEmpty(&list)) KxFreeMem(KxRemHead(&list), sizeof(KxTAGLISTNODE));

    auto r = reinterpret_cast<KxOBJ>(KxSendMsgA(m, KxEMM_RENDERBEGIN, 0, 0, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->clid, static_cast<KxCLID>(KxGLOW_CLID));
    EXPECT_EQ(get_double(r, KxGLA_Strength), 0.8);
    KxULONG idents[4] = {};
    ASSERT_EQ(KxEffectModelRenderTags(KxPOSTIMAGEEFFECTMODEL_CLID, idents, 4), 2);
    EXPECT_EQ(idents[0], static_cast<KxULONG>(KxGLA_Strength));
    EXPECT_EQ(idents[1], static_cast<KxULONG>(KxGLA_Accuracy));
    KxObjectDelete(r);
    KxObjectDelete(m);
}

// Edge detection's assignment: a source of another class is refused before
// anything changes; the receiver takes the source's threshold and copies
// of its names, which outlive the source.  Short of memory, it stays as it
// was.
TEST_F(ModelTest, EdgeDetectionAssigns) {
    use(edge);
    use(blur);
    double t = 0.75;
    KxOBJ from = KxObjectCreate(KxEDGEMODEL_CLID, KxEDMA_Threshold, &t, KxEDMA_Input, "Depth",
                                KxEDMA_Output, nullptr, KxTAG_END);
    KxOBJ to = KxObjectCreate(KxEDGEMODEL_CLID, KxTAG_END);
    KxOBJ other = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    ASSERT_TRUE(from && to && other);
    EXPECT_EQ(KxSendMsgA(to, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(other)), 0u);
    EXPECT_EQ(get_text(to, KxEDMA_Input), "\"Color\"");
    EXPECT_EQ(get_double(to, KxEDMA_Threshold), 0.1);
    {
        kxtest::AllocFailureOff off;
        if (KxTestFailAlloc(1)) {
            EXPECT_EQ(KxSendMsgA(to, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(from)), 0u);
            KxTestFailAlloc(0);
            EXPECT_EQ(get_text(to, KxEDMA_Input), "\"Color\"");
        }
    }
    EXPECT_EQ(KxSendMsgA(to, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(from)), 1u);
    KxObjectDelete(from);
    EXPECT_EQ(get_double(to, KxEDMA_Threshold), 0.75);
    EXPECT_EQ(get_text(to, KxEDMA_Input), "\"Depth\"");
    EXPECT_EQ(get_text(to, KxEDMA_Output), "null");
    EXPECT_EQ(KxSendMsgA(to, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(to)), 1u);
    EXPECT_EQ(get_text(to, KxEDMA_Input), "\"Depth\"");
    KxObjectDelete(to);
    KxObjectDelete(other);
}

// What each model hands its render object, in the render class's order.
TEST_F(ModelTest, RenderTagsOfEachModel) {
    struct Case {
        const Model *model;
        KxCLID render;
        std::vector<KxULONG> tags;
    };
    const Case cases[] = {
        {&dither, KxDITHER_CLID, {KxDIA_RedBits, KxDIA_GreenBits, KxDIA_BlueBits, KxDIA_Channel}},
        {&edge, KxEDGE_CLID, {KxEDA_Threshold, KxEDA_Input, KxEDA_Output}},
        {&fog, KxFOG_CLID, {KxFGA_Colour, KxFGA_MinDistance, KxFGA_MaxDistance, KxFGA_MaxSaturation}},
        {&saturation, KxSATURATION_CLID, {KxSAA_Factor}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model->name);
        use(*c.model);
        KxOBJ m = KxObjectCreate(c.model->id, KxTAG_END);
        ASSERT_NE(m, nullptr);
        auto r = reinterpret_cast<KxOBJ>(KxSendMsgA(m, KxEMM_RENDERBEGIN, 0, 0, nullptr));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->clid, c.render);
        std::vector<KxULONG> idents(8);
        idents.resize(static_cast<std::size_t>(
            KxEffectModelRenderTags(KxPOSTIMAGEEFFECTMODEL_CLID, idents.data(), 8)));
        EXPECT_EQ(idents, c.tags);
        KxObjectDelete(r);
        KxObjectDelete(m);
    }
}

// Each class is named from its catalogue, after its module-style name, and
// carries its library, organisation and version; its catalogue closes at
// its own free-class message, not at a subclass's.
TEST_F(ModelTest, ClassTagsAndCatalogue) {
    struct Case {
        const Model *model;
        const char *library, *section;
        KxULONG version;
    };
    const Case cases[] = {
        {&blur, "kxblur", "kxblurmd", 0},     {&glow, "kxglow", "kxglowem", 2},
        {&dither, "kxdither", "kxdithmd", 1}, {&edge, "kxdetedg", "kxdetedm", 1},
        {&fog, "kxfog", "kxfogmod", 0},       {&saturation, "kxsatura", "kxsatumd", 1},
    };
    KxCLID spy = kSpy;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model->name);
        use(*c.model);
        const char *name = nullptr, *library = nullptr, *organisation = nullptr,
                   *description = nullptr;
        KxTAGDATA version = 99;
        KxGetClassAttrs(c.model->id, KxRCA_Name, &name, KxRCA_Library, &library,
                        KxRCA_Organization, &organisation, KxRCA_Description, &description,
                        KxRCA_Version, &version, KxTAG_END);
        EXPECT_STREQ(name, c.model->prefix);
        EXPECT_STREQ(description, c.model->prefix);
        EXPECT_STREQ(library, c.library);
        EXPECT_STREQ(organisation, "Tarnwell");
        EXPECT_EQ(version & 0xFFFFu, c.version);
        EXPECT_EQ(KxLocaleOpenCount(c.library, c.section), 1);
        KxCLASS *sub = KxClassCreate(c.model->id, spy++, spy_dispatch, 0, KxTAG_END);
        ASSERT_NE(sub, nullptr);
        KxSendMsgA(&sub->object, KxRCM_FREECLASS, 0, 0, nullptr);
        EXPECT_EQ(KxLocaleOpenCount(c.library, c.section), 1);
        KxSendClassMsgA(c.model->id, KxRCM_FREECLASS, 0, 0, nullptr);
        EXPECT_EQ(KxLocaleOpenCount(c.library, c.section), 0);
    }
}

// The stored models of tests/fixtures/models, which seed the fuzzing of
// the loaders and feed imgtool: each class's fresh model and its older
// stored forms, as the classes write them now (KX_WRITE_FIXTURES=1 writes
// them anew).  Each loads.
TEST_F(ModelTest, StoredFixtures) {
    struct File {
        const char *name;
        const Model *model;
        int version; // -1: as written
        std::string tail;
    };
    const File files[] = {
        {"blur.obj", &blur, -1, ""},
        {"blur-empty-names.obj", &blur, 0, be32(1) + be_doubles({0.1}) + be32(0) + be32(0)},
        {"glow.obj", &glow, -1, ""},
        {"glow-v1.obj", &glow, 1, be32(50) + be32(25)},
        {"glow-v0.obj", &glow, 0, ""},
        {"dithering.obj", &dither, -1, ""},
        {"dithering-v0.obj", &dither, 0, be32(8) + be32(8) + be32(8) + be32(431)},
        {"edge.obj", &edge, -1, ""},
        {"fog.obj", &fog, -1, ""},
        {"saturation.obj", &saturation, -1, ""},
        {"saturation-v0.obj", &saturation, 0, be32(80)},
    };
    const bool write = std::getenv("KX_WRITE_FIXTURES") != nullptr;
    for (const File &f : files) {
        SCOPED_TRACE(f.name);
        use(*f.model);
        KxOBJ m = KxObjectCreate(f.model->id, KxRA_Name, f.model->prefix, KxTAG_END);
        ASSERT_NE(m, nullptr);
        std::string bytes = save(m);
        KxObjectDelete(m);
        if (f.version >= 0)
            bytes = stored_as(bytes, f.model->fresh.size(), static_cast<KxUWORD>(f.version), f.tail);
        const std::string path = std::string(KX_MODEL_FIXTURES) + "/" + f.name;
        if (write) kxtest::write_file(path, bytes);
        EXPECT_EQ(kxtest::read_file(path), bytes);
        KxOBJ back = load(bytes);
        EXPECT_NE(back, nullptr);
        if (back) KxObjectDelete(back);
    }
}

// Glow and edge detection register their models themselves, where the
// scene's containers (75) and class 293 are; glow's initialisation goes on
// without them.
TEST_F(ModelTest, GlowAndEdgeDetectionRegisterTheirModels) {
    ASSERT_EQ(KxClassFind(75), nullptr);
    open_plugin(glow.plugin);
    EXPECT_EQ(KxClassFind(KxGLOWMODEL_CLID), nullptr);
    EXPECT_NE(KxClassFind(KxGLOW_CLID), nullptr) << "the rest of the row ran";
    ASSERT_NE(level(KxROOT_CLID, 75), nullptr);
    const std::string path = std::string(KX_PLUGIN_DIR) + "/" + glow.plugin;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto init = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, "KxLibraryInit"));
    auto free_ = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, "KxLibraryFree"));
    dlclose(handle);
    ASSERT_TRUE(init && free_);
    free_(&app); // the next initialisation runs the steps again
    EXPECT_EQ(init(&app), 1);
    EXPECT_NE(KxClassFind(KxGLOWMODEL_CLID), nullptr);
    ASSERT_NE(KxClassFind(KxCODEPROBE_CLID), nullptr);
    open_plugin(edge.plugin);
    EXPECT_NE(KxClassFind(KxEDGEMODEL_CLID), nullptr);
}

// A registration that fails (here for want of its render class) leaves
// nothing and is tried again by the next call.
TEST_F(ModelTest, AFailedRegistrationIsTriedAgain) {
    // Its initialisation fails at the render class, which the model needs.
    KxPhaseSystemRefuse(1);
    const std::string path = std::string(KX_PLUGIN_DIR) + "/" + blur.plugin;
    EXPECT_EQ(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr);
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto reg = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, blur.reg));
    dlclose(handle);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(&app), 0);
    EXPECT_EQ(KxClassFind(KxBLURMODEL_CLID), nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxblur", "kxblurmd"), 0);
    KxPhaseSystemRefuse(0);
    EXPECT_EQ(reg(&app), 1);
    EXPECT_NE(KxClassFind(KxBLURMODEL_CLID), nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxblur", "kxblurmd"), 1);
}
