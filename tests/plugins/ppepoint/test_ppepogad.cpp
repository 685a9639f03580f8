// The point-particle settings gadget: its two fields made in the parent
// window and laid out by a packer, the model's values shown in them, the
// choice setting the model's mode, the model followed and left, and what a
// failed or short-of-memory creation leaves (nothing).
#include "../effect_host.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxmx.h"
#include "kxpacker.h"
#include "kxppepoint.h"
#include "kxwidget.h"

#include <dlfcn.h>

using fxtest::trace;

namespace {

// A model with the point-particle model's two attributes, which writes the
// dependents it gains and loses in the trace ("6000 <size>").
constexpr KxCLID kModel = 9101;
struct ModelPart {
    double size;
    KxLONG mode;
};
KxTAGDATA model_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_CREATE) {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (o) KxSendMsgA(o, KxRM_SET, 0, 0, tags);
        return kx::word(o);
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    auto *m = static_cast<ModelPart *>(KxInstData(cl, obj));
    switch (msg) {
    case KxMM_ADDDEPENDENT:
    case KxMM_REMOVEDEPENDENT: KxObjTrace("%u %g", static_cast<unsigned>(msg), m->size); break;
    case KxRM_SET: {
        const KxTAGDATA r = kx::walk_attrs(cl, obj, msg, tags, [m](KxTAG *t) {
            if (t->ident == KxPPMA_Size) m->size = *reinterpret_cast<const double *>(t->value);
            else if (t->ident == KxPPMA_Mode) m->mode = static_cast<KxLONG>(t->value);
            else return false;
            return true;
        });
        KxInheritA(cl, obj, KxMM_CHANGED, 0, 0, tags);
        return r;
    }
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [m](KxTAG *t) {
            if (t->ident == KxPPMA_Size) *reinterpret_cast<double *>(t->value) = m->size;
            else if (t->ident == KxPPMA_Mode) kx::put(t, static_cast<KxTAGDATA>(m->mode));
            else return false;
            return true;
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The trace's dependents gained and lost.
std::vector<std::string> followers() {
    std::vector<std::string> r;
    for (const std::string &l : trace())
        if (l.starts_with("600")) r.push_back(l);
    return r;
}

class PPEPointGadgetTest : public fxtest::EffectHost {
  protected:
    KxOBJ window = nullptr;

    void SetUp() override {
        EffectHost::SetUp();
        ASSERT_EQ(KxRegisterModelClass(&app), 1);
        ASSERT_EQ(KxGadSetup(&app), 1);
        ASSERT_NE(KxClassCreate(KxMODEL_CLID, kModel, model_dispatch, sizeof(ModelPart), KxTAG_END), nullptr);
        open_plugin("libkxppepoint.so");
        void *lib = dlopen((std::string(KX_PLUGIN_DIR) + "/libkxppepoint.so").c_str(), RTLD_NOW);
        ASSERT_NE(lib, nullptr);
        auto reg = reinterpret_cast<int (*)(KxAPP *)>(dlsym(lib, "KxRegisterSDKPPEPointGadgetClass"));
        ASSERT_TRUE(reg && reg(&app));
        dlclose(lib);
        window = KxObjectCreate(KxOUTPUTGADGET_CLID, KxTAG_END);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        KxObjectDelete(window);
        EffectHost::TearDown();
    }
    static KxOBJ model(double size, KxLONG mode) {
        return KxObjectCreate(kModel, KxPPMA_Size, &size, KxPPMA_Mode, mode, KxTAG_END);
    }
    KxOBJ gadget(KxOBJ m) {
        return KxObjectCreate(KxPPEPOINTGADGET_CLID, KxWGA_Parent, window, KxWGA_Target, m, KxTAG_END);
    }
    // The window's children of a class (the gadget's fields).
    KxOBJ child(KxCLID clid) const {
        KxTAGDATA list = 0;
        KxGetAttrs(window, KxWGA_Children, &list, KxTAG_END);
        const auto *l = reinterpret_cast<const KxLIST *>(list);
        // The children are listed by their own node, at the head of each.
        for (KxNODE *n = l ? l->head : nullptr; n && n->next; n = n->next) {
            auto w = reinterpret_cast<KxOBJ>(n);
            if (w->kxclass->object.clid == clid) return w;
        }
        return nullptr;
    }
    static KxTAGDATA attr(KxOBJ o, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(o, tag, &v, KxTAG_END);
        return v;
    }
    void idle() {
        while (KxAppDoIdle(&app)) {}
    }
};

// Made in the window: the labelled field and the choice with the mode
// texts, both showing the model; the choice sets the mode, the model's
// changes show.
TEST_F(PPEPointGadgetTest, ShowsAndSetsTheModel) {
    KxOBJ m = model(.004, 2);
    KxOBJ g = gadget(m);
    ASSERT_NE(g, nullptr);
    KxOBJ field = child(KxFLOATGADGET_CLID), choice = child(KxCHOICE_CLID);
    ASSERT_TRUE(field && choice);
    const auto *labels = reinterpret_cast<const char *const *>(attr(choice, KxCHA_Labels));
    ASSERT_NE(labels, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < 5; ++i) texts.emplace_back(labels[i] ? labels[i] : "(null)");
    EXPECT_EQ(texts, (std::vector<std::string>{"Replace", "Add", "Max", "Min", "Mul"}));
    EXPECT_EQ(labels[5], nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(attr(field, KxGDA_Label)), "Particle Size");
    EXPECT_EQ(attr(field, KxWGA_Target), kx::word(m));
    EXPECT_EQ(attr(field, KxWGA_TargetAttr), static_cast<KxTAGDATA>(KxPPMA_Size));
    EXPECT_EQ(*reinterpret_cast<const double *>(attr(field, KxNFA_Value)), .004);
    EXPECT_EQ(static_cast<KxLONG>(attr(choice, KxCHA_Ordinal)), 1) << "mode 2 shows Add";

    // "Min" chosen: mode 4; any entry past the five: 0.
    EXPECT_NE(KxSendMsgA(choice, KxCGM_USER, 0, 0, reinterpret_cast<KxTAG *>(3)), 0u);
    EXPECT_EQ(attr(m, KxPPMA_Mode), 4u);
    EXPECT_EQ(KxSendMsgA(g, KxPPGM_MODE, 0, 0, reinterpret_cast<KxTAG *>(9)), 1u);
    EXPECT_EQ(attr(m, KxPPMA_Mode), 0u);
    EXPECT_EQ(KxSendMsgA(g, KxPPGM_MODE, 0, 0, reinterpret_cast<KxTAG *>(-1)), 1u);
    EXPECT_EQ(attr(m, KxPPMA_Mode), 0u);

    // The model's changes: a mode outside 1 to 5 shows no entry.
    for (KxLONG mode : {KxLONG{5}, KxLONG{0}, KxLONG{7}, KxLONG{INT_MIN}}) {
        KxSetAttrs(m, KxPPMA_Mode, mode, KxTAG_END);
        idle();
        EXPECT_EQ(static_cast<KxLONG>(attr(choice, KxCHA_Ordinal)), mode == 5 ? 4 : -1) << mode;
    }
    double size = .25;
    KxSetAttrs(m, KxPPMA_Size, &size, KxTAG_END);
    idle();
    EXPECT_EQ(*reinterpret_cast<const double *>(attr(field, KxNFA_Value)), .25);
    KxObjectDelete(g);
    KxObjectDelete(m);
}

// A new model: the old one lets go first.  The particle effect list's word
// reaches the field once.  A deleted model is forgotten; the gadget's
// deletion unbinds the field and leaves the model.
TEST_F(PPEPointGadgetTest, FollowsAndLeavesTheModel) {
    KxOBJ a = model(1, 1), b = model(2, 1);
    KxObjTraceClear();
    KxOBJ g = gadget(a);
    ASSERT_NE(g, nullptr);
    KxSetAttrs(g, KxWGA_Target, b, KxTAG_END);
    EXPECT_EQ(followers(), (std::vector<std::string>{"6000 1", "6001 1", "6000 2"}));
    EXPECT_EQ(attr(child(KxFLOATGADGET_CLID), KxWGA_Target), kx::word(b));

    KxObjTraceClear();
    KxSetAttrs(g, KxPLA_List, 77, KxTAG_END);
    KxSetAttrs(g, KxPLA_List, 77, KxTAG_END);
    EXPECT_EQ(trace(), std::vector<std::string>{"68 68503 77"});

    KxObjectDelete(b);
    EXPECT_EQ(attr(g, KxWGA_Target), 0u);
    EXPECT_EQ(attr(child(KxFLOATGADGET_CLID), KxWGA_Target), 0u);
    EXPECT_EQ(KxSendMsgA(g, KxPPGM_MODE, 0, 0, reinterpret_cast<KxTAG *>(2)), 1u) << "no model: nothing set";
    EXPECT_EQ(KxSendMsgA(g, KxRM_UPDATE, 0, 0, nullptr), 1u);

    KxSetAttrs(g, KxWGA_Target, a, KxTAG_END);
    const KxULONG packers = KxClassFind(KxPACKER_CLID)->instances;
    KxObjTraceClear();
    KxObjectDelete(g);
    EXPECT_EQ(trace(), (std::vector<std::string>{"6001 1", "68 68503 0"}));
    EXPECT_EQ(KxClassFind(KxPACKER_CLID)->instances, packers - 1);
    ASSERT_NE(child(KxFLOATGADGET_CLID), nullptr) << "the window's";
    EXPECT_EQ(attr(child(KxFLOATGADGET_CLID), KxWGA_Target), 0u) << "edits no model";
    double size = 3;
    KxSetAttrs(a, KxPPMA_Size, &size, KxTAG_END); // no dependent left to tell
    idle();
    KxObjectDelete(a);
}

// No window: reported with the gadget class's text, nothing made.  Each
// allocation failing in turn: a gadget made whole or nothing left.
TEST_F(PPEPointGadgetTest, ACreationThatFailsLeavesNothing) {
    reports().clear();
    EXPECT_EQ(KxObjectCreate(KxPPEPOINTGADGET_CLID, KxTAG_END), nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, "No window for gadget");
    EXPECT_EQ(reports()[0].source, "ppepogad");
    KxOBJ m = model(.5, 3);
    const KxULONG fields = KxClassFind(KxFLOATGADGET_CLID)->instances,
                  choices = KxClassFind(KxCHOICE_CLID)->instances,
                  packers = KxClassFind(KxPACKER_CLID)->instances;
    const int runs = kxtest::each_allocation_failing([&] {
        KxOBJ g = gadget(m);
        if (!g) {
            EXPECT_EQ(KxClassFind(KxFLOATGADGET_CLID)->instances, fields);
            EXPECT_EQ(KxClassFind(KxCHOICE_CLID)->instances, choices);
            EXPECT_EQ(KxClassFind(KxPACKER_CLID)->instances, packers);
            return false;
        }
        EXPECT_EQ(attr(g, KxWGA_Target), kx::word(m));
        KxObjectDelete(g);
        // The fields stay the window's.
        KxObjectDelete(child(KxFLOATGADGET_CLID));
        KxObjectDelete(child(KxCHOICE_CLID));
        KxSendMsg(m, KxMM_CHANGED, KxTAG_END); // sweeps the node the gadget left
        return true;
    });
    EXPECT_NE(runs, 1);
    KxObjectDelete(m);
}

} // namespace
