// The shell of the render classes, on the blur, dithering and edge
// detection classes: the libraries' initialisation, the attributes and
// what each object answers the renderer, the attribute transfer, progress,
// stopping, and short memory.
#include "../effect_host.h"
#include "kxfxshell.h"

#include <climits>
#include <dlfcn.h>
#include <functional>

using fxtest::Values;
using fxtest::trace;

namespace {

class FxFrameTest : public fxtest::EffectHost {
  protected:
    // A function of a plug-in that the library loader has opened.
    template <class F> static F entry(const char *file, const char *name) {
        const std::string path = std::string(KX_PLUGIN_DIR) + "/" + file;
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << path;
        if (!handle) return nullptr;
        auto f = reinterpret_cast<F>(dlsym(handle, name));
        dlclose(handle);
        return f;
    }

    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    static std::vector<std::string> needs(KxOBJ obj) {
        std::vector<std::string> n;
        auto list = reinterpret_cast<const char *const *>(get(obj, KxPOA_Channels));
        for (; list && *list; ++list) n.push_back(*list);
        return n;
    }
    // The trace lines of the progress messages.
    static std::vector<std::string> progress() {
        std::vector<std::string> p;
        for (const std::string &l : trace())
            if (l.rfind("247", 0) == 0) p.push_back(l);
        return p;
    }
};

KxLONG *abort_flag = nullptr;
KxTAGDATA abort_at = 0;
void stop_at(KxOBJ, KxULONG msg, KxTAGDATA value, void *) {
    if (msg == KxPGM_SET && value == abort_at) *abort_flag = 1;
}

} // namespace

// 488000 answering -1 fails the blur library's initialisation; a later one
// registers the class.  The render classes register once.
TEST_F(FxFrameTest, InitialisationFailsWithThePhaseAndIsTriedAgain) {
    KxPhaseSystemRefuse(1);
    const std::string path = std::string(KX_PLUGIN_DIR) + "/libkxblur.so";
    EXPECT_EQ(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr) << "its initialisation failed";
    EXPECT_EQ(KxClassFind(KxBLUR_CLID), nullptr);
    auto init = entry<int (*)(KxAPP *)>("libkxblur.so", "KxLibraryInit");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(&app), 0);
    KxPhaseSystemRefuse(0);
    EXPECT_EQ(init(&app), 1);
    KxCLASS *cl = KxClassFind(KxBLUR_CLID);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(cl->super, KxClassFind(KxPOSTPROC_CLID));
    auto reg = entry<int (*)(KxAPP *)>("libkxblur.so", "KxRegisterBlurRenderClass");
    EXPECT_EQ(reg(&app), 1);
    EXPECT_EQ(KxClassFind(KxBLUR_CLID), cl);
    EXPECT_EQ(KxLocaleOpenCount("kxblur", "kxblur"), 1);
    KxSendMsgA(&cl->object, KxRCM_FREECLASS, 0, 0, nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxblur", "kxblur"), 0) << "the free-class message closes it";
}

// Without the effect gadgets' base the model is not registered and nothing
// is announced; the initialisation answers 1.  The announcements wait for
// the gadget class: a model alone is not announced.  With the gadget there,
// the effect list and the class catalogue hear of the model; a refusing
// effect list ends the initialisation with 1 before the catalogue.
TEST_F(FxFrameTest, TheEffectIsAnnouncedWithItsModel) {
    open_effects();
    EXPECT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), 0);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(KxClassFind(KxBLURMODEL_CLID), nullptr);
    if (!KxClassFind(kx::fx::kEffectGadgetBase)) {
        ASSERT_NE(level(KxROOT_CLID, kx::fx::kEffectGadgetBase), nullptr);
    }
    auto init = entry<int (*)(KxAPP *)>("libkxblur.so", "KxLibraryInit");
    EXPECT_EQ(init(&app), 1);
    EXPECT_NE(KxClassFind(KxBLURMODEL_CLID), nullptr);
    if (!KxClassFind(KxBLURGADGET_CLID)) {
        EXPECT_TRUE(trace().empty());
        EXPECT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), 0);
        ASSERT_NE(level(KxROOT_CLID, KxBLURGADGET_CLID), nullptr);
        EXPECT_EQ(init(&app), 1);
    }
    EXPECT_EQ(trace(), std::vector<std::string>{"380000 1533 \"Blur\" 1534"});
    KxDTRECORD r{};
    ASSERT_EQ(KxDtRecordAt(KxCLASSCATALOGUE_CLID, 0, &r), 1);
    EXPECT_EQ(r.msg, KxCCM_ADDIMAGEEFFECT);
    EXPECT_EQ(r.p1, KxBLURMODEL_CLID);
    EXPECT_STREQ(r.text, "Blur");
    KxEffectListRefuse(1);
    EXPECT_EQ(init(&app), 1);
    EXPECT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), 1) << "refused: no catalogue entry";
}

// Creation tags: sizes clamped, texts copied (null or "" clear the
// threshold channel), a null address changes no double; each object keeps
// its own channel list.
TEST_F(FxFrameTest, AttributesAndTheChannelsEachObjectNeeds) {
    open_effects();
    struct Size {
        KxLONG given, kept;
    };
    for (Size s : {Size{0, 1}, Size{-3, 1}, Size{25, 10}, Size{INT_MIN, 1}, Size{INT_MAX, 10}, Size{4, 4}}) {
        KxOBJ b = KxObjectCreate(KxBLUR_CLID, KxBLA_Size, s.given, KxTAG_END);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(static_cast<KxLONG>(get(b, KxBLA_Size)), s.kept) << s.given;
        EXPECT_EQ(get(b, KxPOA_BorderX), static_cast<KxTAGDATA>(s.kept + 1));
        KxObjectDelete(b);
    }
    char name[] = "Color";
    double t = 0.25;
    KxOBJ a = KxObjectCreate(KxBLUR_CLID, KxBLA_Channel, name, KxBLA_ThresholdChannel, "Mask",
                             KxBLA_Threshold, &t, KxTAG_END);
    KxOBJ b = KxObjectCreate(KxBLUR_CLID, KxBLA_Channel, "Alpha", KxBLA_Threshold, nullptr, KxTAG_END);
    name[0] = 'X';
    EXPECT_EQ(needs(a), (std::vector<std::string>{"Color", "Mask"}));
    EXPECT_EQ(needs(b), std::vector<std::string>{"Alpha"});
    KxSetAttrs(a, KxBLA_ThresholdChannel, "", KxBLA_Channel, "Z", KxBLA_Channel, "Depth",
               KxBLA_Threshold, nullptr, KxTAG_END);
    EXPECT_EQ(needs(a), std::vector<std::string>{"Depth"});
    double kept = 0;
    KxGetAttrs(a, KxBLA_Threshold, &kept, KxTAG_END);
    EXPECT_EQ(kept, 0.25);
    KxSetAttrs(a, KxBLA_ThresholdChannel, "Mask", KxTAG_END);
    KxSetAttrs(a, KxBLA_ThresholdChannel, nullptr, KxTAG_END);
    EXPECT_EQ(needs(a), std::vector<std::string>{"Depth"});
    KxOBJ copy = reinterpret_cast<KxOBJ>(KxSendMsgA(a, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    KxObjectDelete(a);
    EXPECT_EQ(needs(copy), std::vector<std::string>{"Depth"}) << "the copy's texts are its own";
    EXPECT_EQ(KxSendMsgA(b, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(copy)), 1u);
    KxObjectDelete(copy);
    EXPECT_EQ(needs(b), std::vector<std::string>{"Depth"});
    KxObjectDelete(b);

    KxOBJ e = KxObjectCreate(KxEDGE_CLID, KxEDA_Input, "Color", KxEDA_Output, "Edges", KxTAG_END);
    KxOBJ d = KxObjectCreate(KxDITHER_CLID, KxDIA_Channel, "Color", KxTAG_END);
    EXPECT_EQ(needs(e), (std::vector<std::string>{"Color", "Edges"}));
    EXPECT_EQ(needs(d), std::vector<std::string>{"Color"});
    EXPECT_EQ(get(e, KxPOA_BorderY), 1u);
    EXPECT_EQ(get(d, KxPOA_BorderY), 0u) << "answered by the post-processor";
    KxObjectDelete(e);
    KxObjectDelete(d);
}

// Own attributes travel through the transfer class's typed messages, with
// the sender's p1 (and p2 for reads); other tags go to the superclass.
// A command line finds each effect by its class's table, kept as the
// record's data: its name, an option per attribute, the layer it writes.
// A class under the post-processor that is not the shell's has no table.
TEST_F(FxFrameTest, EachRenderClassGivesTheCommandLineItsNameAndOptions) {
    open_effects();
    struct Case {
        KxCLID id;
        const char *command, *output;
        std::vector<std::string> options;
    } cases[] = {
        {KxBLUR_CLID, "blur", "channel", {"size", "channel", "threshold-channel", "threshold"}},
        {KxDITHER_CLID, "dither", "channel", {"bits", "bits", "bits", "channel"}},
        {KxEDGE_CLID, "edge", "output", {"threshold", "input", "output"}},
    };
    for (const Case &c : cases) {
        const kx::fx::RenderClass *rc = kx::fx::render_class_of(KxClassFind(c.id));
        ASSERT_NE(rc, nullptr) << c.id;
        EXPECT_STREQ(rc->command, c.command);
        EXPECT_STREQ(rc->output, c.output);
        std::vector<std::string> options;
        for (const kx::fx::Attr &a : rc->attrs) options.push_back(a.option ? a.option : "");
        EXPECT_EQ(options, c.options);
    }
    // No data; data of another kind; a table of another class.
    static kx::fx::RenderClass other{}, elsewhere{};
    other.signature = 0;
    other.id = 9711;
    elsewhere.id = KxBLUR_CLID;
    const KxCLID ids[] = {9710, 9711, 9712};
    const void *data[] = {nullptr, &other, &elsewhere};
    KxDISPATCHER up = [](KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) { return KxInheritA(cl, obj, msg, p1, p2, tags); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(KxClassCreate(KxPOSTPROC_CLID, ids[i], up, 0, KxRCA_Data, data[i], KxTAG_END),
                  nullptr);
        EXPECT_EQ(kx::fx::render_class_of(KxClassFind(ids[i])), nullptr) << ids[i];
    }
    EXPECT_EQ(kx::fx::render_class_of(nullptr), nullptr);
}

TEST_F(FxFrameTest, AttributeTransfer) {
    open_effects();
    double t = 0.75;
    KxOBJ b = KxObjectCreate(KxBLUR_CLID, KxTAG_END);
    KxTAG items[] = {{KxBLA_Size, 3}, {KxBLA_Channel, kx::word("Color")}, {KxBLA_Threshold, kx::word(&t)}};
    for (KxTAG &item : items) EXPECT_EQ(KxSendMsgA(b, KxAXM_WRITETAG, 7, 8, &item), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"761006 1532500 3", "761002 1532501 \"Color\"",
                                                 "761008 1532503 0.75"}));
    KxObjTraceClear();
    KxTAGDATA size = 0;
    const char *channel = nullptr;
    double threshold = 0;
    KxTAG reads[] = {{KxBLA_Size, kx::word(&size)},
                     {KxBLA_Channel, kx::word(&channel)},
                     {KxBLA_Threshold, kx::word(&threshold)},
                     {KxBLA_ThresholdChannel, 0}};
    for (KxTAG &item : reads) EXPECT_EQ(KxSendMsgA(b, KxAXM_READTAG, 7, 8, &item), 1u);
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(channel, "Color");
    EXPECT_EQ(threshold, 0.75);
    EXPECT_EQ(trace(), (std::vector<std::string>{"761020 1532500", "761016 1532501", "761022 1532503"}))
        << "a text read into nothing sends nothing";
    KxObjectDelete(b);
}

// Begin with the height and the label, every fourth row (blur: up to
// H + r - 1), the end; nothing without a progress object, and no end
// without a begin.
TEST_F(FxFrameTest, ProgressReports) {
    open_effects();
    KxOBJ i = image(2, 9, 1, Values(18, 0.5));
    ASSERT_EQ(render(KxBLUR_CLID, i, KxBLA_Size, 3, KxBLA_Channel, "Color"), 1);
    EXPECT_EQ(progress(), (std::vector<std::string>{"247001 9", "247500 \"Blur\"", "247000 0",
                                                    "247000 4", "247000 8", "247002"}));
    KxObjTraceClear();
    ASSERT_EQ(render(KxEDGE_CLID, i, KxEDA_Input, "Color", KxEDA_Output, "Color"), 1);
    EXPECT_EQ(progress(), (std::vector<std::string>{"247001 9", "247500 \"Edge Detection\"",
                                                    "247000 4", "247000 8", "247002"}));
    KxObjTraceClear();
    ASSERT_EQ(render_quietly(KxDITHER_CLID, i, KxDIA_Channel, "Color"), 1);
    ASSERT_EQ(render(KxDITHER_CLID, nullptr, KxDIA_Channel, "Color"), 0) << "no image";
    ASSERT_EQ(render(KxDITHER_CLID, i, KxDIA_Channel, nullptr), 0) << "no channel";
    EXPECT_TRUE(progress().empty());
    ASSERT_EQ(render(KxDITHER_CLID, i, KxDIA_Channel, "Depth"), 0);
    EXPECT_EQ(progress(), (std::vector<std::string>{"247001 9", "247500 \"Dithering\"", "247002"}));
}

// Stopped at the progress report k: the rows written before stay done, the
// others untouched, and the rendering answers 0.
TEST_F(FxFrameTest, StoppingLeavesTheRowsWrittenSoFar) {
    open_effects();
    Values in;
    for (int k = 0; k < 4 * 13; ++k) in.push_back((k * 37 % 11) / 10.0);
    struct Case {
        const char *what;
        KxCLID id;
        std::function<std::vector<KxTAG>()> tags;
        long done; // rows written when stopped at progress k = 8
    };
    static double t = 0.3;
    const Case cases[] = {
        {"blur", KxBLUR_CLID,
         [] { return std::vector<KxTAG>{{KxBLA_Size, 3}, {KxBLA_Channel, kx::word("Color")}}; },
         8 - 2 + 1}, // rows 0 to k - r
        {"dither", KxDITHER_CLID,
         [] {
             return std::vector<KxTAG>{{KxDIA_RedBits, 2}, {KxDIA_Channel, kx::word("Color")}};
         },
         8 + 1}, // rows 0 to k
        {"edge", KxEDGE_CLID,
         [] {
             return std::vector<KxTAG>{{KxEDA_Threshold, kx::word(&t)},
                                       {KxEDA_Input, kx::word("Color")},
                                       {KxEDA_Output, kx::word("Color")}};
         },
         8}, // rows 0 to k - 1
    };
    KxLONG flag = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KxTAG> tags = c.tags();
        tags.push_back({KxTAG_END, 0});
        KxOBJ whole = image(4, 13, 1, in);
        KxRandomReset();
        ASSERT_EQ(fxhost::run(c.id, tags.data(), whole), 1);
        tags.back() = {KxEFA_Abort, kx::word(&flag)};
        tags.push_back({KxTAG_END, 0});
        flag = 0;
        abort_flag = &flag;
        abort_at = 8;
        KxProgressSetHook(stop_at, nullptr);
        KxOBJ part = image(4, 13, 1, in);
        KxRandomReset();
        EXPECT_EQ(fxhost::run(c.id, tags.data(), part), 0);
        KxProgressSetHook(nullptr, nullptr);
        const Values done = values(whole), got = values(part);
        Values want(done.begin(), done.begin() + c.done * 4);
        want.insert(want.end(), in.begin() + c.done * 4, in.end());
        EXPECT_EQ(got, want);
    }
}

// Creation, copy and a rendering with each of their allocations failing in
// turn: each ends cleanly, whatever it answers.
TEST_F(FxFrameTest, ShortMemory) {
    open_effects();
    double t = 0.4;
    KxOBJ i = image(5, 4, 3, Values(60, 0.5));
    layer(i, "Mask", 1, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    kxtest::each_allocation_failing([&] {
        KxOBJ b = KxObjectCreate(KxBLUR_CLID, KxBLA_Size, 2, KxBLA_Channel, "Color",
                                 KxBLA_ThresholdChannel, "Mask", KxBLA_Threshold, &t, KxTAG_END);
        if (!b) return false;
        auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(b, KxRM_COPY, 0, 0, nullptr));
        const bool ok = copy && KxSendMsgA(copy, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(b)) == 1;
        if (copy) KxObjectDelete(copy);
        KxObjectDelete(b);
        return ok;
    });
    for (KxCLID id : {KxBLUR_CLID, KxDITHER_CLID, KxEDGE_CLID}) {
        SCOPED_TRACE(id);
        kxtest::each_allocation_failing([&] {
            return render(id, i, KxBLA_Size, 2, KxBLA_Channel, "Color", KxBLA_ThresholdChannel,
                          "Mask", KxBLA_Threshold, &t, KxDIA_Channel, "Color", KxEDA_Input, "Color",
                          KxEDA_Output, "Mask") == 1;
        });
    }
}
