// The constraint plug-in on a real X server, with input through the XTEST
// extension: a click on the tool starts the constraint interactor, a drag
// makes a macro button named after the running interactor's language, and
// a click on the language choice of the interactor's gadget sets it.
#include "kxconstr.h"
#include "tool_x11.h"

namespace {

class ConstraintX11 : public kxtest::ToolX11 {};

const char *const kLongHelp = "Create constraint object for the selected objects";

} // namespace

// A click performs the two-value start line, (0, 1421), and a constraint
// interactor runs.
TEST_F(ConstraintX11, AClickStartsTheInteractor) {
    ::Window w;
    KxOBJ tool = tool_button(KxCONSTRAINTTOOL_CLID, w);
    ASSERT_NE(tool, nullptr);
    expect_click_starts(w,
                        "101509 KxCurrentLayer 101503 obj 101504 63000 101507 0 101508 0 "
                        "101507 1421 101508 0",
                        KxIACONSTR_CLID);
    KxObjectDelete(tool);
}

// With none running a drag answers the macro button "Constraint" whose
// macro holds only the start line; with one of language 1429 running,
// "Constraint_1429", which also sets the language; both buttons carry the
// tool's long help.  The drag's event code (41014) starts nothing.
TEST_F(ConstraintX11, DragsMakeMacroButtons) {
    ::Window w;
    KxOBJ tool = tool_button(KxCONSTRAINTTOOL_CLID, w);
    ASSERT_NE(tool, nullptr);
    KxOBJ plain = drag(tool, w);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->clid, KxMACROBUTTON_CLID);
    EXPECT_STREQ(text(plain, KxRA_Name), "Constraint");
    EXPECT_STREQ(text(plain, KxMBA_Tool), "Constraint");
    EXPECT_STREQ(text(plain, KxMBA_Help), kLongHelp);
    const std::string start = "101509 KxCurrentLayer 101504 63000 101507 1421 101508 0";
    EXPECT_EQ(recorded, std::vector<std::string>{start});
    EXPECT_TRUE(performed.empty()) << "another event code than 42003";

    KxOBJ ia = reinterpret_cast<KxOBJ>(
        KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIACONSTR_CLID, 0, nullptr));
    ASSERT_NE(ia, nullptr);
    ASSERT_EQ(get(ia, KxICA_Language), KxTAGDATA{KxLANGUAGE_B_CLID});
    recorded.clear();
    KxOBJ named = drag(tool, w, plain);
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(text(named, KxRA_Name), "Constraint_1429");
    EXPECT_STREQ(text(named, KxMBA_Tool), "Constraint");
    EXPECT_STREQ(text(named, KxMBA_Help), kLongHelp);
    EXPECT_EQ(recorded, (std::vector<std::string>{
                            start, "101509 KxCurrentInteractor 101504 4 101506 1421500 "
                                   "101507 1429 101508 0"}));
    KxObjectDelete(tool);
}

// The choice shows the first language; a click takes the next one, and the
// running interactor's language becomes that one's class (1428).
TEST_F(ConstraintX11, AClickSetsTheInteractorsLanguage) {
    ASSERT_EQ(KxClassFind(KxCHOICE_CLID)->super->object.clid, KxOSGADGET_CLID);
    auto ia = reinterpret_cast<KxOBJ>(
        KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIACONSTR_CLID, 0, nullptr));
    ASSERT_NE(ia, nullptr);
    KxOBJ g = KxObjectCreate(KxIACONSTRGAD_CLID, KxWGA_Parent, top, KxIGA_Interactor, ia,
                             KxIGA_Container, get(scene, KxSCA_Objects), KxTAG_END);
    ASSERT_NE(g, nullptr);
    KxOBJ choice = nullptr;
    auto *children = reinterpret_cast<KxLIST *>(get(top, KxWGA_Children));
    for (KxNODE *n = children->head; n->next; n = n->next)
        if (reinterpret_cast<KxOBJ>(n)->clid == KxCHOICE_CLID) choice = reinterpret_cast<KxOBJ>(n);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(get(choice, KxCHA_Ordinal), 0u) << "the interactor's 1429";
    KxSetAttrs(choice, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 200, KxWGA_Height, 30, KxTAG_END);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    const auto w = static_cast<::Window>(get(choice, KxOGA_Window));
    ASSERT_TRUE(until([&] { return viewable(w); }));
    click(w);
    EXPECT_TRUE(until([&] { return get(ia, KxICA_Language) == KxLANGUAGE_A_CLID; }));
    EXPECT_EQ(get(choice, KxCHA_Ordinal), 1u);
    KxObjectDelete(g);
}
