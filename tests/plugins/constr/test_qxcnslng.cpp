// The property window of the scripting constraints, on the property window
// template of the kit: its creation, what it refreshes for, and the edited
// constraint it hands to the base.
#include "constr_host.h"

using namespace constr;

namespace {

class WindowTest : public ConstrTest {
  protected:
    void SetUp() override {
        ConstrTest::SetUp();
        ASSERT_EQ(KxRegisterConstraintLanguageGadgetClass(&app), 1);
        parent = keep(KxObjectCreate(KxWIDGET_CLID, KxRA_Name, "top", KxTAG_END));
        ASSERT_NE(parent, nullptr);
    }
    // The window first, so that it goes before what it shows.
    KxOBJ window(KxOBJ model) {
        KxOBJ w = KxObjectCreate(KxCNSLNGWINDOW_CLID, KxWGA_Parent, parent, KxWGA_Target, model,
                                 KxTAG_END);
        if (w) made.insert(made.begin(), w);
        return w;
    }
    static KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    KxOBJ parent = nullptr;
};

// Without a parent: the report, and the base makes nothing.
TEST_F(WindowTest, NoParentNoWindow) {
    KxOBJ c = constraint();
    const KxULONG windows = KxClassFind(KxPROPWINDOW_CLID)->total_instances;
    reports().clear();
    EXPECT_EQ(KxObjectCreate(KxCNSLNGWINDOW_CLID, KxWGA_Target, c, KxTAG_END), nullptr);
    EXPECT_EQ(KxClassFind(KxPROPWINDOW_CLID)->total_instances, windows);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].source, "qxcnslng");
    EXPECT_EQ(reports()[0].text, "No window for gadget");
}

// Offered for the constraints of both languages, once the class exists.
TEST_F(WindowTest, OfferedForBothLanguages) {
    for (KxCLID language : {KxLANGUAGE_A_CLID, KxLANGUAGE_B_CLID})
        EXPECT_EQ(KxSendClassMsg2(KxPROPWINDOW_CLID, KxPWM_WINDOWCLASSFOR, language, KxTAG_END),
                  KxCNSLNGWINDOW_CLID)
            << language;
}

// A refresh for the whole object and for 1427500 only; the base refreshes
// at creation and on those changes of the constraint, and the constraint
// is the base's.
TEST_F(WindowTest, RefreshesForItsTagsOnly) {
    KxOBJ c = constraint();
    KxOBJ w = window(c);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(attr(w, KxWGA_Target), kx::word(c));
    EXPECT_EQ(attr(w, KxPWA_Refreshes), 1u) << "asked for at creation";
    struct Case {
        KxULONG tag;
        KxTAGDATA answer;
    };
    for (const Case &k : {Case{0, 1}, Case{KxCNSLNG_ATTR, 1}, Case{KxPRM_PLACEMENT, 0},
                          Case{592501, 0}, Case{KxWGA_Target, 0}})
        EXPECT_EQ(send(w, KxPWM_NEEDSREFRESH, 0, 0, k.tag), k.answer) << k.tag;

    KxSetAttrs(c, KxCNSLNG_ATTR, 3, KxTAG_END);
    EXPECT_EQ(attr(w, KxPWA_Refreshes), 3u) << "announced by both levels";
    KxSetAttrs(c, KxPRM_PLACEMENT, 1, KxTAG_END);
    EXPECT_EQ(attr(w, KxPWA_Refreshes), 3u);
}

// A new constraint set goes to the base; the label is the window's own; the
// constraint deleted, the window (held here too) lets go of it.
TEST_F(WindowTest, ModelGoesToTheBase) {
    KxOBJ a = constraint(), b = constraint();
    KxOBJ w = window(a);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(KxSetAttrs(w, KxWGA_Target, b, KxGDA_Label, "x", KxTAG_END), 0u);
    EXPECT_EQ(attr(w, KxWGA_Target), kx::word(b));
    EXPECT_EQ(w->ref_count, 1u) << "held by the constraint it follows";
    send(w, KxRM_REF);
    remove(b);
    EXPECT_EQ(attr(w, KxWGA_Target), 0u);
    EXPECT_EQ(w->ref_count, 1u);
}

} // namespace
