// The settings gadgets of the six effects, on a host with the companion
// libraries' classes and the effect plug-ins opened from the plug-in
// folder: each shows its model, the edge cases of each member, creations
// that fail, the registrations and the libraries' announcements.
#include "alloc_failure.h"
#include "kxblurgd.h"
#include "kxcode.h"
#include "kxdetedg.h"
#include "kxdithgd.h"
#include "kxdtype.h"
#include "kxfoggad.h"
#include "kxfile.h"
#include "kxfrio.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxglowgd.h"
#include "kxidle.h"
#include "kxlayer.h"
#include "kxmx.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxraytr.h"
#include "kxsaturg.h"
#include "kxsystem.h"
#include "kxwid.h"
#include "kxwindow.h"
#include "oops_fixture.h"
#include "scene_trace.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using kx::word;

struct Member {
    const char *plugin;
    KxCLID gadget, model;
    const char *module;  // the gadget's, for its reports
    const char *catalogue, *section;
    std::vector<KxCLID> children; // in the order of creation
    const char *reg;              // the register function
};

const Member kMembers[] = {
    {"libkxblur.so", KxBLURGADGET_CLID, KxBLURMODEL_CLID, "kxblurgd", "kxblur", "kxblurgd",
     {KxPACKER_CLID, KxINTSLIDER_CLID, KxCHANNELGADGET_CLID, KxCHANNELGADGET_CLID,
      KxFLOATGADGET_CLID},
     "KxRegisterBlurGadgetClass"},
    {"libkxglow.so", KxGLOWGADGET_CLID, KxGLOWMODEL_CLID, "kxgloweg", "kxglow", "kxgloweg",
     {KxPACKER_CLID, KxFLOATGADGET_CLID, KxFLOATGADGET_CLID, KxLABEL_CLID},
     "KxRegisterGlowImageEffectGadgetClass"},
    {"libkxdither.so", KxDITHERGADGET_CLID, KxDITHERMODEL_CLID, "kxdithgd", "kxdither", "kxdithgd",
     {KxPACKER_CLID, KxFRAME_CLID, KxPACKER_CLID, KxINTSLIDER_CLID, KxINTSLIDER_CLID,
      KxINTSLIDER_CLID, KxCYCLE_CLID},
     "KxRegisterDitheringGadgetClass"},
    {"libkxdetedg.so", KxEDGEGADGET_CLID, KxEDGEMODEL_CLID, "kxdetedg", "kxdetedg", "kxdetedg",
     {KxPACKER_CLID, KxFLOATGADGET_CLID, KxCHANNELGADGET_CLID, KxCHANNELGADGET_CLID},
     "KxRegisterEdgeDetectionGadgetClass"},
    {"libkxfog.so", KxFOGGADGET_CLID, KxFOGMODEL_CLID, "kxfoggad", "kxfog", "kxfoggad",
     {KxFRAME_CLID, KxPACKER_CLID, KxCOLORGADGET_CLID, KxFLOATGADGET_CLID, KxFLOATGADGET_CLID,
      KxINTSLIDER_CLID},
     "KxRegisterFogGadgetClass"},
    {"libkxsatura.so", KxSATURATIONGADGET_CLID, KxSATURATIONMODEL_CLID, "kxsaturg", "kxsatura",
     "kxsaturg", {KxPACKER_CLID, KxFLOATGADGET_CLID}, "KxRegisterSaturationGadgetClass"},
};

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
const char *text(KxOBJ obj, KxULONG tag) { return reinterpret_cast<const char *>(get(obj, tag)); }
double field_value(KxOBJ field) { return *reinterpret_cast<const double *>(get(field, KxNFA_Value)); }
double model_double(KxOBJ m, KxULONG tag) {
    double d = std::nan("");
    KxGetAttrs(m, tag, &d, KxTAG_END);
    return d;
}
KxLONG as_long(KxTAGDATA v) { return static_cast<KxLONG>(v); }
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(arg));
}

class EffectGadgets : public OopsTest {
  protected:
    kxtest::ScratchDir dir;
    KxOBJ window = nullptr;

    // The host has the gadget library (and with it the effect gadget base),
    // and the layer library (and with it the containers glow looks for).
    virtual bool with_gadgets() const { return true; }
    virtual bool with_layers() const { return true; }

    void SetUp() override {
        setenv("KXREGISTRY_DIR", dir.path().c_str(), 1);
        OopsTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        for (auto reg : {KxRegisterTaskClass, KxRegisterSemaphoreClass, KxRegisterIconClass,
                         KxRegisterCursorClass, KxRegisterTimerClass, KxRegisterMsgPortClass,
                         KxRegisterFileClass})
            ASSERT_EQ(reg(&app), 1);
        ASSERT_EQ(QxAppIdleInit(&app), 1);
        ASSERT_TRUE(KxDtSetup(&app) && KxFrioSetup(&app) && KxObjSetup(&app) &&
                    KxCodeSetup(&app) && (!with_layers() || KxLayerSetup(&app)) && KxRaytrSetup(&app) &&
                    (!with_gadgets() || KxGadSetup(&app)) && KxRegisterPackerClass(&app) &&
                    KxRegisterFrameClass(&app) && KxRegisterOSGadgetClass(&app));
        window = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
    }
    void TearDown() override {
        KxEffectModelRefuse(KxPOSTIMAGEEFFECTMODEL_CLID, 0);
        if (window) KxObjectDelete(window);
        run_idle();
        QxAppIdleDelete(&app);
        OopsTest::TearDown();
    }
    void run_idle() {
        while (KxAppDoIdle(&app)) {
        }
    }
    void open(const char *plugin) {
        const std::string path = std::string(KX_PLUGIN_DIR) + "/" + plugin;
        ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr) << path;
    }
    void open_all() {
        for (const Member &m : kMembers) open(m.plugin);
    }
    KxOBJ gadget(KxCLID id, KxOBJ model) {
        return KxObjectCreate(id, KxWGA_Parent, window, KxWGA_Target, model, KxTAG_END);
    }
    static KxOBJ child(KxOBJ g, int i) {
        return static_cast<kx::fx::Gadget *>(KxInstData(KxClassFind(g->clid), g))->children[i];
    }
    // A function of an opened plug-in.
    template <class F> static F entry(const char *plugin, const char *name) {
        const std::string path = std::string(KX_PLUGIN_DIR) + "/" + plugin;
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return nullptr;
        auto f = reinterpret_cast<F>(dlsym(h, name));
        dlclose(h);
        return f;
    }
    static std::map<KxCLID, KxULONG> census(const Member &m) {
        std::map<KxCLID, KxULONG> c;
        c[m.gadget] = KxClassFind(m.gadget)->instances;
        for (KxCLID id : m.children) c[id] = KxClassFind(id)->instances;
        return c;
    }
};

} // namespace

// Each gadget makes its children in order, binds its value fields to the
// model, fills them from it and keeps its catalogue open with its class.
TEST_F(EffectGadgets, EachGadgetIsMadeAndShowsItsModel) {
    open_all();
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.module);
        EXPECT_EQ(KxLocaleOpenCount(m.catalogue, m.section), 1);
        KxOBJ model = KxObjectCreate(m.model, KxTAG_END);
        ASSERT_NE(model, nullptr);
        KxOBJ g = gadget(m.gadget, model);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(KxObjectIsOfKind(g, KxEFFECTGADGET_CLID));
        for (size_t i = 0; i < m.children.size(); ++i) {
            KxOBJ c = child(g, static_cast<int>(i));
            ASSERT_NE(c, nullptr) << i;
            EXPECT_EQ(c->clid, m.children[i]) << i;
            const KxTAGDATA attr = KxObjectIsOfKind(c, KxWIDGET_CLID) ? get(c, KxWGA_TargetAttr) : 0;
            if (attr) {
                EXPECT_EQ(get(c, KxWGA_Target), word(model)) << i;
                EXPECT_EQ(attr / 1000, m.model) << i;
            }
        }
        EXPECT_EQ(get(g, KxWGA_Target), word(model));
        // Realised: the blur leaves the answer to its superclass (the
        // gadget), the others answer 1, having realised their frame or
        // choosers.
        const KxTAGDATA realised = KxSendMsgA(g, KxRealize, 0, 0, nullptr);
        EXPECT_EQ(realised, m.gadget == KxBLURGADGET_CLID ? word(g) : 1u);
        for (size_t i = 0; i < m.children.size(); ++i) {
            const KxCLID c = m.children[i];
            if (c == KxFRAME_CLID || (c == KxCHANNELGADGET_CLID && m.gadget == KxEDGEGADGET_CLID)) {
                EXPECT_EQ(get(child(g, static_cast<int>(i)), KxWGA_Realized), 1u) << i;
            }
        }
        KxObjectDelete(g);
        KxObjectDelete(model);
    }
}

// Without a parent window each gadget reports the gadget class's text
// under its own module and makes nothing.
TEST_F(EffectGadgets, NoWindowForGadget) {
    open_all();
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.module);
        reports().clear();
        const auto before = census(m);
        EXPECT_EQ(KxObjectCreate(m.gadget, KxTAG_END), nullptr);
        EXPECT_EQ(census(m), before);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].text, "No window for gadget");
        EXPECT_EQ(reports()[0].source.rfind(m.module, 0), 0u) << reports()[0].source;
    }
}

// The blur's slider shows the size whatever its range; an empty threshold
// channel disables the threshold field; a chosen channel is set in the
// model and shown back; 845501 becomes the choosers' model.
TEST_F(EffectGadgets, TheBlurGadget) {
    open("libkxblur.so");
    KxOBJ model = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    KxSetAttrs(model, KxATTRNUM(KxBLURMODEL_CLID, 0), 3, KxTAG_END);
    KxOBJ g = gadget(KxBLURGADGET_CLID, model);
    ASSERT_NE(g, nullptr);
    KxOBJ slider = child(g, 1), chooser = child(g, 2), threshold_chooser = child(g, 3),
          field = child(g, 4);
    EXPECT_EQ(get(slider, KxISA_Value), 3u);
    EXPECT_EQ(get(slider, KxISA_Minimum), 1u);
    EXPECT_EQ(get(slider, KxISA_Maximum), 5u);
    EXPECT_STREQ(text(slider, KxGDA_Label), "Blur Level");
    EXPECT_STREQ(text(field, KxGDA_Help), "The minimal channel value triggering the blur");
    EXPECT_EQ(get(threshold_chooser, KxCHGA_Optional), 1u);
    EXPECT_EQ(get(chooser, KxCHGA_Optional), 0u);
    EXPECT_STREQ(text(chooser, KxCHGA_Name), "Color");
    EXPECT_EQ(get(field, KxGDA_Disabled), 1u) << "no threshold channel by default";
    EXPECT_DOUBLE_EQ(field_value(field), 0.1);

    KxSetAttrs(model, KxATTRNUM(KxBLURMODEL_CLID, 0), 7, KxTAG_END);
    run_idle();
    EXPECT_EQ(get(slider, KxISA_Value), 7u) << "handed to the slider unchanged";

    EXPECT_EQ(send(threshold_chooser, KxCHGM_USER, word("Depth")), word(threshold_chooser));
    EXPECT_STREQ(text(model, KxATTRNUM(KxBLURMODEL_CLID, 3)), "Depth");
    run_idle();
    EXPECT_EQ(get(field, KxGDA_Disabled), 0u);
    KxSetAttrs(model, KxATTRNUM(KxBLURMODEL_CLID, 3), "", KxTAG_END);
    run_idle();
    EXPECT_EQ(get(field, KxGDA_Disabled), 1u);

    send(chooser, KxCHGM_USER, word("Alpha"));
    EXPECT_STREQ(text(model, KxATTRNUM(KxBLURMODEL_CLID, 2)), "Alpha");
    KxSetAttrs(chooser, KxCHGA_Name, "Color", KxTAG_END);
    run_idle();
    EXPECT_STREQ(text(chooser, KxCHGA_Name), "Alpha") << "the model's name, shown back";

    KxOBJ other = KxObjectCreate(KxBLURMODEL_CLID, KxTAG_END);
    EXPECT_EQ(KxSetAttrs(g, KxEGA_Object, other, KxGDA_Label, "ignored", KxTAG_END), 0u);
    EXPECT_EQ(get(chooser, KxWGA_Target), word(other));
    EXPECT_EQ(get(threshold_chooser, KxWGA_Target), word(other));
    KxObjectDelete(g);
    EXPECT_EQ(get(chooser, KxWGA_Target), 0u);
    KxObjectDelete(other);
    KxObjectDelete(model);
}

// A recorder of the names the ray-sample class reports.
constexpr KxCLID kRecorder = 9720;
std::vector<std::string> reported;
KxTAGDATA recorder_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg == KxMSGNUM(kRecorder, 0) && !KxIsClassRecord(obj)) {
        const char *name = nullptr;
        KxTagGet(tags, KxRCA_Name, &name, KxTAG_END);
        reported.emplace_back(name ? name : "");
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The dithering's cycle lists the ray channels in the order the ray-sample
// class reports them and shows the model's channel among them (-1 when it
// is not there); choosing an entry sets that name.
TEST_F(EffectGadgets, TheDitheringGadget) {
    ASSERT_TRUE(KxRegisterColorChannelClass(&app) && KxRegisterZChannelClass(&app));
    for (KxCLID c : {KxCOLORCHANNEL_CLID, KxZCHANNEL_CLID, KxALPHACHANNEL_CLID})
        KxSendMsgA(&KxClassFind(KxRAYSAMPLE_CLID)->object, KxRSM_CHANNELSLOT, 0, 0,
                   reinterpret_cast<KxTAG *>(word(c)));
    open("libkxdither.so");
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kRecorder, recorder_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ recorder = KxObjectCreate(kRecorder, KxTAG_END);
    reported.clear();
    KxSendMsgA(&KxClassFind(KxRAYSAMPLE_CLID)->object, KxRSM_ENUMCHANNELS, word(recorder), 0,
               reinterpret_cast<KxTAG *>(word(KxMSGNUM(kRecorder, 0))));
    ASSERT_GE(reported.size(), 3u);

    KxOBJ model = KxObjectCreate(KxDITHERMODEL_CLID, KxTAG_END);
    KxOBJ g = gadget(KxDITHERGADGET_CLID, model);
    ASSERT_NE(g, nullptr);
    KxOBJ cycle = child(g, 6);
    const auto *list = reinterpret_cast<const KxLIST *>(get(cycle, KxCYA_List));
    std::vector<std::string> listed;
    for (KxNODE *n = list->head; n->next; n = n->next) listed.emplace_back(n->name);
    EXPECT_EQ(listed, reported);
    const auto at = std::find(listed.begin(), listed.end(), "Color") - listed.begin();
    EXPECT_EQ(as_long(get(cycle, KxCHA_Ordinal)), at) << "the model's Color";
    EXPECT_EQ(get(child(g, 3), KxISA_Value), 8u);
    EXPECT_EQ(get(child(g, 3), KxISA_Maximum), 32u);
    EXPECT_EQ(get(child(g, 3), KxWGA_Parent), word(child(g, 1))) << "in the frame";

    KxSetAttrs(model, KxATTRNUM(KxDITHERMODEL_CLID, 3), "Nowhere", KxTAG_END);
    run_idle();
    EXPECT_EQ(as_long(get(cycle, KxCHA_Ordinal)), -1);
    send(cycle, KxCYM_USER, 2);
    EXPECT_EQ(text(model, KxATTRNUM(KxDITHERMODEL_CLID, 3)), reported[2]);
    run_idle();
    EXPECT_EQ(as_long(get(cycle, KxCHA_Ordinal)), 2);
    // An index past the list sets null.
    EXPECT_EQ(KxSendMsgA(g, KxMSGNUM(KxDITHERGADGET_CLID, 1), 0, word(cycle),
                         reinterpret_cast<KxTAG *>(word(listed.size()))),
              word(g));
    EXPECT_EQ(text(model, KxATTRNUM(KxDITHERMODEL_CLID, 3)), nullptr);
    // A ray channel reported without a name is left out.
    EXPECT_EQ(KxSendMsgA(g, KxMSGNUM(KxDITHERGADGET_CLID, 0), 0, 0, nullptr), word(g));
    EXPECT_EQ(KxNodeCount(const_cast<KxLIST *>(list)), static_cast<int>(listed.size()));
    KxObjectDelete(g);
    KxObjectDelete(model);
    KxObjectDelete(recorder);
}

// The fog's slider shows the maximum saturation in hundredths, truncated
// and held to the integers; a move of the slider sets the fraction.
TEST_F(EffectGadgets, TheFogSlider) {
    open("libkxfog.so");
    KxOBJ model = KxObjectCreate(KxFOGMODEL_CLID, KxTAG_END);
    KxOBJ g = gadget(KxFOGGADGET_CLID, model);
    ASSERT_NE(g, nullptr);
    KxOBJ slider = child(g, 5);
    const KxULONG saturation = KxATTRNUM(KxFOGMODEL_CLID, 3);
    EXPECT_EQ(get(slider, KxISA_Maximum), 100u);
    EXPECT_EQ(get(slider, KxWGA_Target), 0u) << "not bound";
    struct Case {
        double given;
        KxLONG shown;
    } cases[] = {{0.29, 28}, {1.0, 100}, {-0.5, -50}, {std::nan(""), 0},
                 {1e300, std::numeric_limits<int>::max()}, {-1e300, std::numeric_limits<int>::min()}};
    for (const Case &c : cases) {
        KxSetAttrs(model, saturation, &c.given, KxTAG_END);
        run_idle();
        EXPECT_EQ(as_long(get(slider, KxISA_Value)), c.shown) << c.given;
    }
    send(slider, KxISM_USER, 50);
    EXPECT_EQ(model_double(model, saturation), 0.5);
    KxObjectDelete(g);
    KxObjectDelete(model);
}

// The glow's text shows a copy of its catalogue's first entry; gadgets
// without choosers keep 845501 in their superclass.
TEST_F(EffectGadgets, TheGlowText) {
    open("libkxglow.so");
    KxOBJ model = KxObjectCreate(KxGLOWMODEL_CLID, KxTAG_END);
    KxOBJ g = gadget(KxGLOWGADGET_CLID, model);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(text(child(g, 3), KxLBA_Text),
                 "This effect is responsible for rendering glow material property");
    EXPECT_EQ(get(child(g, 3), KxLBA_Style), 1u);
    EXPECT_EQ(get(child(g, 3), KxLBA_Lines), 5u);
    EXPECT_EQ(text(child(g, 3), KxGDA_Label), nullptr);
    EXPECT_EQ(field_value(child(g, 1)), 0.5);
    KxSetAttrs(g, KxEGA_Object, 42, KxTAG_END);
    EXPECT_EQ(get(g, KxEGA_Object), 42u);
    KxObjectDelete(g);
    KxObjectDelete(model);
}

// Each gadget forgets a model that goes (a refresh then reads nothing and
// answers 1), and one deleted with updates queued leaves its model and
// its updates.
TEST_F(EffectGadgets, ModelsThatGoAndGadgetsThatGo) {
    open_all();
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.module);
        KxOBJ model = KxObjectCreate(m.model, KxTAG_END);
        KxOBJ g = gadget(m.gadget, model);
        ASSERT_NE(g, nullptr);
        KxObjectDelete(model);
        EXPECT_EQ(get(g, KxWGA_Target), 0u);
        EXPECT_EQ(KxSendMsgA(g, KxRM_UPDATE, 0, 0, nullptr), 1u);
        model = KxObjectCreate(m.model, KxTAG_END);
        KxSetAttrs(g, KxWGA_Target, model, KxTAG_END);
        KxSendMsg(model, KxMM_CHANGED, KxATTRNUM(m.model, 0), 0, KxTAG_END);
        EXPECT_TRUE(KxAppIdleMessagesPending(&app));
        KxObjectDelete(g);
        EXPECT_FALSE(KxAppIdleMessagesPending(&app));
        run_idle();
        KxSendMsg(model, KxMM_CHANGED, KxATTRNUM(m.model, 0), 0, KxTAG_END);
        EXPECT_FALSE(KxAppIdleMessagesPending(&app)) << "no dependent left";
        KxObjectDelete(model);
    }
}

// Any child that cannot be made, or a refusing superclass, makes the
// creation fail and leaves nothing once the window goes; the same with
// each allocation failing in turn.
TEST_F(EffectGadgets, HalfMadeGadgetsLeaveNothing) {
    open_all();
    KxObjectDelete(window);
    window = nullptr;
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.module);
        const auto before = census(m);
        std::vector<KxCLID> failing = {KxEFFECTGADGET_CLID};
        for (KxCLID c : m.children)
            if (c != KxPACKER_CLID && c != KxFRAME_CLID) failing.push_back(c);
        for (KxCLID f : failing) {
            KxOBJ model = KxObjectCreate(m.model, KxTAG_END);
            window = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
            KxSetClassAttrs(f, KxSTANDINCA_FailCreation, 1, KxTAG_END);
            EXPECT_EQ(gadget(m.gadget, model), nullptr) << f;
            KxSetClassAttrs(f, KxSTANDINCA_FailCreation, 0, KxTAG_END);
            KxObjectDelete(window);
            window = nullptr;
            KxObjectDelete(model);
            run_idle();
            EXPECT_EQ(census(m), before) << f;
        }
        kxtest::each_allocation_failing([&] {
            KxOBJ model = KxObjectCreate(m.model, KxTAG_END);
            window = model ? KxObjectCreate(KxWIDGET_CLID, KxTAG_END) : nullptr;
            KxOBJ g = window ? gadget(m.gadget, model) : nullptr;
            if (g) KxObjectDelete(g);
            if (window) KxObjectDelete(window);
            window = nullptr;
            if (model) KxObjectDelete(model);
            run_idle();
            return g != nullptr;
        });
        EXPECT_EQ(census(m), before);
    }
}

struct Row {
    const char *plugin;
    KxCLID model, gadget;
    const char *text;
};
const Row kRows[] = {
    {"libkxblur.so", KxBLURMODEL_CLID, KxBLURGADGET_CLID, "Blur"},
    {"libkxdither.so", KxDITHERMODEL_CLID, KxDITHERGADGET_CLID, "Dithering"},
    {"libkxdetedg.so", KxEDGEMODEL_CLID, KxEDGEGADGET_CLID, "Edge Filter"},
    {"libkxfog.so", KxFOGMODEL_CLID, KxFOGGADGET_CLID, "Fog"},
    {"libkxsatura.so", KxSATURATIONMODEL_CLID, KxSATURATIONGADGET_CLID, "Saturation"},
    {"libkxglow.so", KxGLOWMODEL_CLID, KxGLOWGADGET_CLID, "Glow"},
};

std::vector<std::string> announcements() {
    std::vector<std::string> out;
    for (const std::string &line : kxtest::trace_lines())
        if (line.rfind("380000 ", 0) == 0) out.push_back(line);
    return out;
}

// Each library registers its gadget (and with it the model) and announces
// the effect to the effect list with its gadget and to the class
// catalogue under its name.
TEST_F(EffectGadgets, EachLibraryAnnouncesItsModelAndGadget) {
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.plugin);
        KxObjTraceClear();
        const int records = KxDtRecordCount(KxCLASSCATALOGUE_CLID);
        open(r.plugin);
        ASSERT_NE(KxClassFind(r.gadget), nullptr);
        EXPECT_EQ(KxClassFind(r.gadget)->super, KxClassFind(KxEFFECTGADGET_CLID));
        EXPECT_NE(KxClassFind(r.model), nullptr);
        EXPECT_EQ(announcements(), std::vector<std::string>{"380000 " + std::to_string(r.model) +
                                                            " \"" + r.text + "\" " +
                                                            std::to_string(r.gadget)});
        ASSERT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), records + 1);
        KxDTRECORD rec{};
        ASSERT_EQ(KxDtRecordAt(KxCLASSCATALOGUE_CLID, records, &rec), 1);
        EXPECT_EQ(rec.msg, KxCCM_ADDIMAGEEFFECT);
        EXPECT_EQ(rec.p1, r.model);
        EXPECT_EQ(rec.p2, 0u);
        EXPECT_STREQ(rec.text, r.text);
    }
}

class EffectRowsWithoutGadgets : public EffectGadgets {
  protected:
    bool with_gadgets() const override { return false; }
};

// Without the effect gadget base no gadget is made and nothing is
// announced; each library answers 1.
TEST_F(EffectRowsWithoutGadgets, NothingIsAnnounced) {
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.plugin);
        open(r.plugin);
        EXPECT_EQ(KxClassFind(r.gadget), nullptr);
    }
    EXPECT_TRUE(announcements().empty());
    EXPECT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), 0);
}

KxTAGDATA inherit_all(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A gadget class is registered once; its catalogue is closed by the
// free-class message of its own record, not of a subclass's.
TEST_F(EffectGadgets, RegisteredOnceWithItsCatalogue) {
    open_all();
    KxCLID sub = 9730;
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.module);
        auto reg = entry<int (*)(KxAPP *)>(m.plugin, m.reg);
        ASSERT_NE(reg, nullptr);
        KxCLASS *cl = KxClassFind(m.gadget);
        EXPECT_EQ(reg(&app), 1);
        EXPECT_EQ(KxClassFind(m.gadget), cl);
        EXPECT_EQ(KxLocaleOpenCount(m.catalogue, m.section), 1);
        KxCLASS *below = KxClassCreate(m.gadget, sub++, inherit_all, 0, KxTAG_END);
        ASSERT_NE(below, nullptr);
        EXPECT_EQ(KxSendMsgA(&below->object, KxRCM_FREECLASS, 0, 0, nullptr), 0u);
        EXPECT_EQ(KxLocaleOpenCount(m.catalogue, m.section), 1) << "a subclass's record";
        EXPECT_EQ(KxSendMsgA(&cl->object, KxRCM_FREECLASS, 0, 0, nullptr), 0u);
        EXPECT_EQ(KxLocaleOpenCount(m.catalogue, m.section), 0) << "its own record";
    }
}

class GlowWithoutContainers : public EffectGadgets {
  protected:
    bool with_layers() const override { return false; }
};

// The glow gadget whose model its base refuses is not registered and
// leaves its catalogue closed; a later registration makes it.
TEST_F(GlowWithoutContainers, ARefusedModelLeavesTheCatalogueClosed) {
    KxEffectModelRefuse(KxPOSTIMAGEEFFECTMODEL_CLID, 1);
    open("libkxglow.so");
    EXPECT_NE(KxClassFind(KxGLOW_CLID), nullptr) << "the render class is there";
    EXPECT_EQ(KxClassFind(KxGLOWGADGET_CLID), nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxglow", "kxgloweg"), 0);
    EXPECT_TRUE(announcements().empty());
    KxEffectModelRefuse(KxPOSTIMAGEEFFECTMODEL_CLID, 0);
    auto reg = entry<int (*)(KxAPP *)>("libkxglow.so", "KxRegisterGlowImageEffectGadgetClass");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(&app), 1);
    EXPECT_NE(KxClassFind(KxGLOWGADGET_CLID), nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxglow", "kxgloweg"), 1);
}
