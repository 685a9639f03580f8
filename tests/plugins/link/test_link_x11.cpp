// The link tool on a real X server, with input through the XTEST extension:
// a click starts the link interactor; a drag makes nothing.
#include "kxlink.h"
#include "tool_x11.h"

namespace {

class LinkX11 : public kxtest::ToolX11 {};

} // namespace

// A drag, whose event code (41014) is no activation, starts nothing,
// answers no button and records nothing; a click performs the two-value
// start line, (0, 1296), alone, and a link interactor runs.  The click
// comes after the drag, so its line shows that the drag was handled.
TEST_F(LinkX11, AClickStartsTheInteractorADragNothing) {
    ::Window w;
    KxOBJ tool = tool_button(KxLINKTOOL_CLID, w);
    ASSERT_NE(tool, nullptr);
    kxtest::x11_drag(display, w, 5, 5, 40, 30);
    expect_click_starts(w,
                        "101509 KxCurrentLayer 101503 obj 101504 63000 101507 0 101508 0 "
                        "101507 1296 101508 0",
                        KxIALINK_CLID);
    EXPECT_EQ(get(tool, KxOGA_Dragged), 0u);
    EXPECT_TRUE(recorded.empty());
    KxObjectDelete(tool);
}
