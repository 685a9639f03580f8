// The constraint interactor and its gadget: the constraint made for the
// selection through recorded macro lines, the status texts, the language
// chosen in the gadget and shown from the interactor.
#include "constr_host.h"

#include "kxia.h"
#include "kxiagad.h"
#include "kxprglng.h"

#include <algorithm>

using namespace constr;

namespace {

class InteractorTest : public ConstrTest {
  protected:
    void SetUp() override {
        ConstrTest::SetUp();
        ASSERT_EQ(KxWinSetup(&app), 1);
        ASSERT_EQ(KxIaSetup(&app), 1);
        ASSERT_EQ(KxIaGadSetup(&app), 1);
        ASSERT_EQ(KxRegisterIaConstraintClass(&app), 1);
        ASSERT_EQ(KxRegisterIaConstraintGadgetClass(&app), 1);
        scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        macros = KxObjectCreate(KxMACRO_CLID, KxMCA_Scene, scene, KxTAG_END);
        ASSERT_TRUE(scene && macros);
        KxAppSetMacros(&app, macros);
        layer = reinterpret_cast<KxOBJ>(attr(scene, KxSCA_Objects));
        selection = reinterpret_cast<KxOBJ>(attr(layer, KxCNA_Selection));
        ASSERT_TRUE(layer && selection);
    }
    void TearDown() override {
        // The selection holds references on what the test made.
        if (selection) KxSelectionClear(selection);
        for (KxOBJ o : made)
            if (o) KxObjectDelete(o);
        made.clear();
        KxAppSetMacros(&app, nullptr);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        ConstrTest::TearDown();
    }
    static KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    // An object entered in the selection, which alone holds it.
    KxOBJ selected(const char *name) {
        KxOBJ o = name ? KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, name, KxTAG_END) : nullptr;
        EXPECT_EQ(KxSelectionAdd(selection, o), 1);
        return o;
    }
    // The scripting constraints in the layer, in order.
    std::vector<KxOBJ> constraints() const {
        std::vector<KxOBJ> out;
        for (int i = 0; i < KxObjChildCount(layer); ++i)
            if (KxOBJ o = KxObjChildAt(layer, i); o->clid == KxCNSLNG_CLID) out.push_back(o);
        return out;
    }
    // The interactor started in the scene, as the tool's line starts it.
    KxOBJ start() {
        return reinterpret_cast<KxOBJ>(send(scene, KxSCM_STARTINTERACTOR, KxIACONSTR_CLID));
    }
    // The trace lines of the layer's messages among those given.
    static std::vector<std::string> layer_lines(std::initializer_list<const char *> msgs) {
        std::vector<std::string> out;
        for (const std::string &l : kxtest::trace_lines())
            for (const char *m : msgs)
                if (l.rfind(std::string(m) + " ", 0) == 0) out.push_back(m);
        return out;
    }
    KxOBJ scene = nullptr, macros = nullptr, layer = nullptr, selection = nullptr;
};

// Selection [o1, none, o3]: one scripting constraint of the language given,
// in the layer, with targets o1 and o3, all three sharing one identity; the
// selection's reading bracketed once.  An empty selection or no language:
// nothing.
TEST_F(InteractorTest, ConstraintForTheSelection) {
    EXPECT_EQ(KxSendEMsg(layer, "KxCreateConstraint", KxICA_Language, 1428, KxTAG_END), 0u);
    EXPECT_TRUE(constraints().empty());
    KxOBJ o1 = selected("o1");
    selected(nullptr);
    KxOBJ o3 = selected("o3");
    reports().clear();
    EXPECT_EQ(KxSendEMsg(layer, "KxCreateConstraint", KxTAG_END), 0u);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_TRUE(constraints().empty());

    const KxTAGDATA begins = attr(selection, KxSLA_Begins);
    EXPECT_EQ(KxSendEMsg(layer, "KxCreateConstraint", KxICA_Language, 1428, KxTAG_END), 1u);
    EXPECT_EQ(attr(selection, KxSLA_Begins), begins + 1);
    EXPECT_EQ(attr(selection, KxSLA_Ends), attr(selection, KxSLA_Begins));
    ASSERT_EQ(constraints().size(), 1u);
    KxOBJ c = constraints()[0];
    EXPECT_EQ(attr(c, KxCreateConstraintTag), 1428u);
    EXPECT_EQ(controlled(c), (std::vector<KxOBJ>{o1, o3}));
    EXPECT_NE(identity(c), 0u);
    EXPECT_EQ(identity(o1), identity(c));
    EXPECT_EQ(identity(o3), identity(c));
}

// The method under short memory, with an earlier constraint of two of the
// three selected objects in the layer: a list that cannot be allocated
// makes nothing and answers 0; a constraint that cannot be made whole is
// reported, the method still answering 1, and the objects keep the identity
// they had (the third none at first); one that is made is whole.  The earlier
// constraint keeps its place and targets.
TEST_F(InteractorTest, ConstraintForTheSelectionSurvivesShortMemory) {
    KxOBJ o1 = selected("o1"), o3 = selected("o3");
    ASSERT_EQ(KxSendEMsg(layer, "KxCreateConstraint", KxICA_Language, 1428, KxTAG_END), 1u);
    ASSERT_EQ(constraints().size(), 1u);
    KxOBJ earlier = constraints()[0];
    ASSERT_EQ(controlled(earlier), (std::vector<KxOBJ>{o1, o3}));
    KxOBJ o4 = selected("o4");
    const std::vector<KxOBJ> targets{o1, o3, o4};
    const int runs = kxtest::each_allocation_failing([&] {
        reports().clear();
        std::vector<KxULONG> held;
        for (KxOBJ o : targets) held.push_back(identity(o));
        const KxTAGDATA answer =
            KxSendEMsg(layer, "KxCreateConstraint", KxICA_Language, 1428, KxTAG_END);
        const std::vector<KxOBJ> now = constraints();
        EXPECT_FALSE(now.empty());
        if (now.empty()) return false;
        EXPECT_EQ(now[0], earlier);
        EXPECT_EQ(controlled(earlier), (std::vector<KxOBJ>{o1, o3}));
        if (now.size() == 1) {
            EXPECT_TRUE(answer == 0 || !reports().empty()) << "nothing made, answered " << answer;
            std::vector<KxULONG> after;
            for (KxOBJ o : targets) after.push_back(identity(o));
            EXPECT_EQ(after, held);
            return false;
        }
        EXPECT_EQ(now.size(), 2u);
        EXPECT_EQ(answer, 1u);
        EXPECT_EQ(controlled(now[1]), targets);
        EXPECT_NE(identity(now[1]), 0u);
        for (KxOBJ o : targets) EXPECT_EQ(identity(o), identity(now[1]));
        KxObjRemoveChild(layer, now[1]);
        // The identity the third object took is its own to keep; taken
        // back, each run starts as the first did.
        send(o4, KxOBM_REMOVEID, 0, 0, KxIdentityTag);
        return true;
    });
    EXPECT_GE(runs, 3) << "the list and the constraint each failed once";
}

// Accepting performs the three lines on the target container (the
// constraint made between the change bracket), then the base's accept and
// the status "Group created"; without a target container only the latter.
TEST_F(InteractorTest, AcceptMakesTheConstraintThroughMacroLines) {
    KxOBJ ia = start();
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(attr(ia, KxICA_Language), KxLANGUAGE_B_CLID);
    EXPECT_STREQ(ia->name, "Scripting Constraint tool");
    selected("a");
    KxObjTraceClear();
    EXPECT_EQ(send(ia, KxIAM_ACCEPT), 1u);
    EXPECT_EQ(layer_lines({"75018", "73015", "75020"}),
              (std::vector<std::string>{"75018", "73015", "75020"}));
    ASSERT_EQ(constraints().size(), 1u);
    EXPECT_EQ(attr(constraints()[0], KxCreateConstraintTag), KxLANGUAGE_B_CLID);
    EXPECT_EQ(attr(ia, KxIAA_Accepts), 1u);
    const std::string ready = "Group created. You can now modify, animate, morph etc. the "
                              "created group as any other geometric object";
    EXPECT_EQ(reinterpret_cast<const char *>(attr(ia, KxIAA_Status)), ready);

    KxOBJ alone = keep(KxObjectCreate(KxIACONSTR_CLID, KxTAG_END));
    ASSERT_NE(alone, nullptr);
    KxObjTraceClear();
    EXPECT_EQ(send(alone, KxIAM_ACCEPT), 1u);
    EXPECT_TRUE(layer_lines({"75018", "73015", "75020"}).empty());
    EXPECT_EQ(constraints().size(), 1u);
    EXPECT_EQ(reinterpret_cast<const char *>(attr(alone, KxIAA_Status)), ready);
}

// The status text follows the points chosen and the editing state.
TEST_F(InteractorTest, StatusTexts) {
    KxOBJ ia = keep(KxObjectCreate(KxIACONSTR_CLID, KxTAG_END));
    ASSERT_NE(ia, nullptr);
    struct Case {
        KxTAGDATA points, editing;
        const char *key_text;
    };
    const Case cases[] = {
        {0, 1, "Select one or more objects to be constrained"},
        {static_cast<KxTAGDATA>(-2), 0, "Select one or more objects to be constrained"},
        {2, 0, "Enter the 'Edit' state and select one or more points for the group to be "
               "created"},
        {2, 1, "Select the desried points and select Accept to create the group object"},
    };
    for (const Case &k : cases) {
        KxSetAttrs(ia, KxIAA_Points, k.points, KxIAA_Editing, k.editing, KxTAG_END);
        EXPECT_EQ(send(ia, KxIAM_UPDATESTATUS), 1u);
        EXPECT_EQ(reinterpret_cast<const char *>(attr(ia, KxIAA_Status)),
                  std::string(k.key_text));
    }
}

// The language: 1429 unless given at creation, announced when set later.
TEST_F(InteractorTest, LanguageIsAnnouncedWhenSet) {
    KxOBJ given = keep(KxObjectCreate(KxIACONSTR_CLID, KxICA_Language, 1428, KxTAG_END));
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(attr(given, KxICA_Language), 1428u);
    listen(given);
    EXPECT_EQ(KxSetAttrs(given, KxICA_Language, 1429, KxTAG_END), 0u);
    EXPECT_EQ(attr(given, KxICA_Language), 1429u);
    EXPECT_EQ(heard().changes[KxICA_Language], 1);
}

// ---------------------------------------------------------------------------
// The gadget

class GadgetTest : public InteractorTest {
  protected:
    void SetUp() override {
        InteractorTest::SetUp();
        parent = keep(KxObjectCreate(KxWIDGET_CLID, KxRA_Name, "top", KxTAG_END));
        ia = start();
        ASSERT_TRUE(parent && ia);
    }
    KxOBJ gadget() {
        KxOBJ g = KxObjectCreate(KxIACONSTRGAD_CLID, KxWGA_Parent, parent, KxIGA_Interactor, ia,
                                 KxIGA_Container, layer, KxTAG_END);
        if (g) made.insert(made.begin(), g);
        return g;
    }
    // The gadget's choice: the one among the parent's children.
    KxOBJ choice_of(KxOBJ) const {
        auto *list = reinterpret_cast<KxLIST *>(attr(parent, KxWGA_Children));
        for (KxNODE *n = list ? list->head : nullptr; n && n->next; n = n->next)
            if (reinterpret_cast<KxOBJ>(n)->clid == KxCHOICE_CLID) return reinterpret_cast<KxOBJ>(n);
        return nullptr;
    }
    static std::vector<std::string> labels(KxOBJ choice) {
        std::vector<std::string> out;
        auto *l = reinterpret_cast<const char *const *>(attr(choice, KxCHA_Labels));
        while (l && *l) out.emplace_back(*l++);
        return out;
    }
    KxOBJ parent = nullptr, ia = nullptr;
};

// The languages of the kernel's table in its order; the interactor's
// language shown; one that is not listed shows none, marked.
TEST_F(GadgetTest, ShowsTheInteractorsLanguage) {
    KxOBJ g = gadget();
    ASSERT_NE(g, nullptr);
    KxOBJ choice = choice_of(g);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(labels(choice), (std::vector<std::string>{"Script", "Expression"}));
    EXPECT_EQ(reinterpret_cast<const char *>(attr(choice, KxGDA_Label)), std::string("Language"));
    KxSetAttrs(ia, KxICA_Language, 1428, KxTAG_END);
    EXPECT_EQ(attr(choice, KxCHA_Ordinal), 1u);
    EXPECT_EQ(attr(choice, KxGDA_AlwaysNotify), 0u);
    KxSetAttrs(ia, KxICA_Language, 4242, KxTAG_END);
    EXPECT_EQ(attr(choice, KxCHA_Ordinal), 2u);
    EXPECT_EQ(attr(choice, KxGDA_AlwaysNotify), 1u);
    struct Case {
        KxTAGDATA change, answer;
    };
    for (const Case &k : {Case{0, 1}, Case{75000, 1}, Case{KxICA_Language, 1},
                          Case{KxPRM_PLACEMENT, 0}})
        EXPECT_EQ(send(g, KxIGM_NEEDSUPDATE, 0, 0, k.change), k.answer) << k.change;
}

// A choice is a macro line on the running interactor; the line is what a
// recording keeps.
TEST_F(GadgetTest, ChoosingSetsTheInteractorsLanguage) {
    KxOBJ g = gadget();
    ASSERT_NE(g, nullptr);
    KxOBJ choice = choice_of(g);
    ASSERT_NE(choice, nullptr);
    EXPECT_NE(send(choice, KxCGM_USER, 0, 0, 1), 0u);
    EXPECT_EQ(attr(ia, KxICA_Language), 1428u);
    EXPECT_EQ(attr(choice, KxCHA_Ordinal), 1u);
    EXPECT_EQ(send(g, KxICGM_SETCLID, 0, 0, 0), 1u);
    EXPECT_EQ(attr(ia, KxICA_Language), 1429u);
    EXPECT_EQ(send(g, KxICGM_SETCLID, 0, 0, 7), 1u) << "past the list: nothing";
    EXPECT_EQ(attr(ia, KxICA_Language), 1429u);
}

// Twenty languages at most; the list handed to the choice stays ended.
TEST_F(GadgetTest, TwentyLanguagesAtMost) {
    KxOBJ g = gadget();
    ASSERT_NE(g, nullptr);
    KxOBJ choice = choice_of(g);
    std::vector<std::string> names;
    for (int i = 0; i < 18; ++i) names.push_back("L" + std::to_string(i));
    for (const std::string &n : names)
        EXPECT_EQ(send(g, KxICGM_ADDLANGUAGE, kx::word(n.c_str()), 5000), 1u);
    EXPECT_EQ(send(g, KxICGM_ADDLANGUAGE, kx::word("more"), 5001), 0u);
    const std::vector<std::string> shown = labels(choice);
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.back(), "L17");
}

} // namespace
