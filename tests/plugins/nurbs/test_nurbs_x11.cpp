// The helix tool and gadget on a real X server, with input through the
// XTEST extension: a click on the tool starts a helix, a drag makes a macro
// button that starts one of the running helix's type and count, a click on
// a Type member sets the type.
#include "kxnurbs.h"
#include "kxpacker_int.h"
#include "tool_x11.h"

namespace {

class NurbsX11 : public kxtest::ToolX11 {};

} // namespace

// A click starts a helix with the one-value line; a drag over a running
// helix of type 2 and 100 points answers the macro button "Helix_2_100",
// whose click starts such a helix.
TEST_F(NurbsX11, ToolClickAndDrag) {
    ::Window w;
    KxOBJ tool = tool_button(KxSPIRALTOOL_CLID, w);
    ASSERT_NE(tool, nullptr);
    expect_click_starts(w, "101509 KxCurrentLayer 101503 obj 101504 63000 101507 1790 101508 0",
                        KxIASPIRAL_CLID);

    KxSetAttrs(running(), KxSPA_Type, 2, KxSPA_Count, 100, KxTAG_END);
    KxOBJ button = drag(tool, w);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->clid, KxMACROBUTTON_CLID);
    EXPECT_STREQ(text(button, KxRA_Name), "Helix_2_100");
    EXPECT_STREQ(text(button, KxMBA_Tool), "Helix");
    EXPECT_EQ(performed.size(), 1u) << "a drag's event code (41014) starts nothing";

    // The same button placed in the window (the dragged one has none).
    KxSendMsgA(scene, KxSCM_STARTINTERACTOR, 0, 0, nullptr);
    KxOBJ placed = KxObjectCreate(KxMACROBUTTON_CLID, KxWGA_Parent, top, KxRA_Name,
                                  get(button, KxRA_Name), KxMBA_Tool, "Helix", KxTAG_END);
    ASSERT_NE(placed, nullptr);
    const ::Window b = show(placed, 100, 0);
    click(b);
    ASSERT_TRUE(until([&] { return running() != nullptr; }));
    EXPECT_EQ(get(running(), KxSPA_Type), 2u);
    EXPECT_EQ(get(running(), KxSPA_Count), 100u);
    KxObjectDelete(tool);
}

// A click on the Cone member of the Type choice sets the type through one
// line.
TEST_F(NurbsX11, AClickOnConeSetsTheType) {
    KxOBJ ia = reinterpret_cast<KxOBJ>(
        KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIASPIRAL_CLID, 0, nullptr));
    KxOBJ g = KxObjectCreate(KxIASPIRALGADGET_CLID, KxWGA_Parent, top, KxIGA_Interactor, ia,
                             KxTAG_END);
    ASSERT_TRUE(ia && g);
    KxOBJ type = nullptr;
    auto *children = reinterpret_cast<KxLIST *>(get(top, KxWGA_Children));
    for (KxNODE *n = children->head; n->next; n = n->next)
        if (reinterpret_cast<KxOBJ>(n)->clid == KxEASYMX_CLID) type = reinterpret_cast<KxOBJ>(n);
    ASSERT_NE(type, nullptr);
    KxSetAttrs(type, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 300, KxWGA_Height, 40, KxTAG_END);
    KxSendMsgA(type, KxWGM_REFRESH, 0, 0, nullptr);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    std::vector<::Window> members;
    auto manager = reinterpret_cast<KxOBJ>(get(type, KxMXA_Manager));
    auto *slaves = reinterpret_cast<KxLIST *>(get(manager, KxPKA_SlaveList));
    // The members, after the title.
    for (KxNODE *n = slaves->head; n->next; n = n->next)
        if (KxOBJ m = reinterpret_cast<kxw::PackSlave *>(n)->slave; m->clid == KxOSGADGET_CLID)
            members.push_back(static_cast<::Window>(get(m, KxOGA_Window)));
    ASSERT_EQ(members.size(), 3u);
    ASSERT_TRUE(until([&] { return viewable(members[1]); }));
    performed.clear();
    click(members[1]);
    ASSERT_TRUE(until([&] { return !performed.empty(); }));
    EXPECT_EQ(performed, std::vector<std::string>{
                             "101509 KxCurrentInteractor 101503 obj 101504 4 101506 1790502 "
                             "101507 1 101508 0"});
    EXPECT_EQ(get(ia, KxSPA_Type), 1u);
}
