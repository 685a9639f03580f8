// The packer: its worked layouts, anchors, frame, constrain rule, freezing
// and visibility, slave order and lookups, insert parameters, removal and
// deletion, the gadget enumeration and alignment columns through nested
// packers.
#include "geometry_fixture.h"

using namespace wtest;

namespace {

// The tests insert slaves into packers, hand the packer an area and compare its minimum size and
// the slaves' rectangles with worked numbers. Fixed layouts come from a table of slaves, area,
// minimum and expected places; the other tests build small trees of packers, frames, placers and
// row-column managers by hand. A minimum is read before layout because it follows from the slaves
// and the frame, while positions exist only after lay_out. Inserted slaves pass to the packer, so
// deleting the outermost one must bring the widget count back to 0. Tests that need an object to
// outlive its packer take an extra reference first.
struct Slave {
    KxLONG width, height;
    // Pads count on both sides: a width of 40 with pad_x 5 needs 50, and the slave starts 5 into
    // its cell.
    KxLONG flags = 0, anchor = 0, pad_x = 0, pad_y = 0;
    KxLONG ax = -1; // an aligned widget with this 41509; -1 a plain one
    // Applied to both directions. Without it an expanding slave gets no share: in an area of 160
    // with a minimum of 100, the other slave takes the whole spare 60, so its cell runs from 40 to
    // 160 and its 60 centred in it starts at 70.
    bool stretch = true;
};

// One row of the table, with the slaves in insertion order.
struct Layout {
    const char *name;
    KxLONG orientation;
    std::vector<Slave> slaves;
    Rect area;
    // With an alignment column the minimum is the largest part left of the line plus the largest
    // part right of it. Widths 100 and 80 with offsets 50 and 30 give 50 + 50 = 100, and the
    // second slave starts at 50 - 30 = 20. Offsets 200 and 0 with widths of 10 give 200 + 10 =
    // 210.
    Size min;
    // Needs one entry for each slave, since the loop indexes it without a check. Example: an area
    // of 160 x 50 and a minimum width of 100 leave 60, so 30 for each of two slaves. The cells are
    // 70 and 90 wide; 40 centred in the first starts at 15, and 60 in the second at 70 + 15 = 85.
    // With 161 the odd pixel is given to neither.
    std::vector<Rect> placed;
};

// Every slave starts at (77, 77): one that is not laid out stays there.
const Layout kLayouts[] = {
    {"two slaves share the spare space",
     1,
     {{40, 20, KxPKF_EXPAND}, {60, 30, KxPKF_EXPAND}},
     {0, 0, 160, 50},
     {100, 30},
     {{15, 15, 40, 20}, {85, 10, 60, 30}}},
    {"the remainder of the share goes to nobody",
     1,
     {{40, 20, KxPKF_EXPAND}, {60, 30, KxPKF_EXPAND}},
     {0, 0, 161, 50},
     {100, 30},
     {{15, 15, 40, 20}, {85, 10, 60, 30}}},
    {"expanding slaves that fill their cells' width",
     1,
     {{40, 20, KxPKF_EXPAND | KxPKF_FILLWIDTH}, {60, 30, KxPKF_EXPAND | KxPKF_FILLWIDTH}},
     {0, 0, 160, 50},
     {100, 30},
     {{0, 15, 70, 20}, {70, 10, 90, 30}}},
    {"a slave that may not stretch across gets no share",
     1,
     {{40, 20, KxPKF_EXPAND, 0, 0, 0, -1, false}, {60, 30, KxPKF_EXPAND}},
     {0, 0, 160, 50},
     {100, 30},
     {{0, 15, 40, 20}, {70, 10, 60, 30}}},
    {"pads on both sides of the cell",
     1,
     {{40, 20, 0, 0, 5}, {60, 30}},
     {0, 0, 110, 30},
     {110, 30},
     {{5, 5, 40, 20}, {50, 0, 60, 30}}},
    {"a slave of 0 x 0 keeps no cell but its pads count",
     1,
     {{0, 0, 0, 0, 7}, {40, 20}},
     {0, 0, 54, 20},
     {54, 20},
     {{77, 77, 0, 0}, {0, 0, 40, 20}}},
    {"the alignment column of a vertical packer",
     0,
     {{100, 20, 0, KxPK_ALIGN, 0, 0, 50}, {80, 20, 0, KxPK_ALIGN, 0, 0, 30}},
     {0, 0, 100, 40},
     {100, 40},
     {{0, 0, 100, 20}, {20, 20, 80, 20}}},
    {"the column of a horizontal packer runs across",
     1,
     {{20, 40, 0, KxPK_ALIGN}, {20, 30, 0, KxPK_ALIGN}},
     {0, 0, 40, 40},
     {40, 40},
     {{0, 0, 20, 40}, {20, 0, 20, 30}}},
    // Only the slaves counted for the spare space get a share: a slave of
    // width 0 and the others would overlap otherwise.
    {"a slave without width takes no share",
     1,
     {{0, 20, KxPKF_EXPAND}, {40, 20, KxPKF_EXPAND}},
     {0, 0, 100, 20},
     {40, 20},
     {{0, 0, 0, 20}, {30, 0, 40, 20}}},
    {"pads beyond the area leave no negative height",
     1,
     {{20, 10, KxPKF_FILLHEIGHT, 0, 0, 40}},
     {0, 0, 100, 50},
     {20, 90},
     {{0, 40, 20, 0}}},
    {"a slave right of the column's room gets no negative width",
     0,
     {{10, 10, 0, KxPK_ALIGN, 0, 0, 200}, {10, 10, 0, KxPK_ALIGN, 0, 0, 0}},
     {0, 0, 50, 20},
     {210, 20},
     {{0, 0, 10, 10}, {200, 10, 0, 10}}},
    {"orientation 2 is horizontal",
     2,
     {{40, 20, KxPKF_EXPAND}, {60, 30, KxPKF_EXPAND}},
     {0, 0, 160, 50},
     {100, 30},
     {{15, 15, 40, 20}, {85, 10, 60, 30}}},
    {"orientation -1 is horizontal",
     -1,
     {{40, 20, KxPKF_EXPAND}, {60, 30, KxPKF_EXPAND}},
     {0, 0, 160, 50},
     {100, 30},
     {{15, 15, 40, 20}, {85, 10, 60, 30}}},
    {"a packer placed away from the origin",
     0,
     {{40, 20, KxPKF_EXPAND}, {60, 30, KxPKF_EXPAND}},
     {10, 5, 100, 70},
     {60, 50},
     {{40, 10, 40, 20}, {30, 40, 60, 30}}},
};

} // namespace

TEST_F(GeometryTest, PackerLayouts) {
    // Each row gets a fresh packer, so no layout carries over, and the trace names the row that
    // failed.
    for (const Layout &c : kLayouts) {
        SCOPED_TRACE(c.name);
        KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, c.orientation, KxTAG_END);
        ASSERT_NE(packer, nullptr);
        std::vector<KxOBJ> made;
        for (const Slave &s : c.slaves) {
            KxOBJ o = s.ax >= 0 ? aligned(s.width, s.height, s.ax) : sized(s.width, s.height);
            KxSetAttrs(o, KxWGA_X, 77, KxWGA_Y, 77, KxWGA_StretchH, s.stretch, KxWGA_StretchV,
                       s.stretch, KxTAG_END);
            // The answer to a successful insert is the packer itself; a refused one answers 0.
            EXPECT_EQ(KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, o, KxPKA_Flags, s.flags,
                                KxPKA_Anchor, s.anchor, KxPKA_PadX, s.pad_x, KxPKA_PadY, s.pad_y,
                                KxTAG_END),
                      w(packer));
            made.push_back(o);
        }
        // The orientation is stored as a yes or no: 2 and -1 both read back as 1.
        EXPECT_EQ(get(packer, KxPKA_Orientation), c.orientation ? 1u : 0u);
        EXPECT_EQ(min_size(packer), c.min);
        lay_out(packer, c.area);
        EXPECT_EQ(rect(packer), c.area);
        // Positions are in the same space as the area. For the packer at (10, 5) with 100 x 70,
        // the spare height of 20 gives each slave 10, so the first cell covers y 5 to 35 and its
        // slave of 40 x 20 lands at (40, 10).
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(rect(made[i]), c.placed[i]) << "slave " << i;
        // The slaves are not deleted by the test; the count of 0 shows that they went with the
        // packer.
        KxObjectDelete(packer);
        EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
    }
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}

// A slave of 20 x 10 alone in a cell of 100 x 50; anchors outside the table
// place like the centre.
TEST_F(GeometryTest, PackerAnchors) {
    // Anchor 0 is the centre: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20. Values 1 to 8 go
    // clockwise from the middle of the top edge to the top left corner, and 9 also gives (0, 0)
    // here.
    const std::pair<KxLONG, Rect> cases[] = {
        {0, {40, 20, 20, 10}},  {1, {40, 0, 20, 10}},  {2, {80, 0, 20, 10}},
        {3, {80, 20, 20, 10}},  {4, {80, 40, 20, 10}}, {5, {40, 40, 20, 10}},
        {6, {0, 40, 20, 10}},   {7, {0, 20, 20, 10}},  {8, {0, 0, 20, 10}},
        {9, {0, 0, 20, 10}},    {10, {40, 20, 20, 10}}, {-1, {40, 20, 20, 10}},
    };
    for (const auto &[anchor, placed] : cases) {
        SCOPED_TRACE(anchor);
        KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
        KxOBJ s = sized(20, 10);
        // The expand flag makes the cell as wide as the area. Without it the cell would be 20 wide
        // like the slave, and left, centre and right would give the same x.
        KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, s, KxPKA_Flags, KxPKF_EXPAND, KxPKA_Anchor,
                  anchor, KxTAG_END);
        lay_out(packer, {0, 0, 100, 50});
        EXPECT_EQ(rect(s), placed);
        KxObjectDelete(packer);
    }
}

// Internal pads widen the slave itself; fill height gives it the cell's.
TEST_F(GeometryTest, PackerInternalPadsAndFill) {
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxTAG_END); // vertical by default
    KxOBJ a = sized(40, 20), b = sized(30, 10);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, a, KxPKA_IPadX, 5, KxPKA_IPadY, 2, KxPKA_PadY, 3,
              KxTAG_END);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, b, KxPKA_Flags,
              KxPKF_EXPAND | KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT, KxTAG_END);
    // The first slave grows to 40 + 2 * 5 = 50 by 20 + 2 * 2 = 24 and needs 24 + 2 * 3 = 30 of
    // height with its outer pads. The second adds 10, so the minimum is 50 x 40.
    EXPECT_EQ(min_size(packer), (Size{50, 40}));
    lay_out(packer, {0, 0, 60, 70});
    // It does not expand, so its cell keeps a height of 30: y is the pad of 3, and x is (60 - 50)
    // / 2 = 5.
    EXPECT_EQ(rect(a), (Rect{5, 3, 50, 24}));
    // The spare height of 70 - 40 = 30 goes to the one expanding slave, whose cell is 10 + 30 = 40
    // high and is filled in both directions.
    EXPECT_EQ(rect(b), (Rect{0, 30, 60, 40}));
    KxObjectDelete(packer);
}

TEST_F(GeometryTest, PackerFrame) {
    KxOBJ frame = KxObjectCreate(KxFRAME_CLID, KxWGA_InsetLeft, 2, KxWGA_InsetTop, 3,
                                 KxWGA_InsetRight, 4, KxWGA_InsetBottom, 5, KxWGA_AlignX, 1,
                                 KxWGA_AlignY, 2, KxTAG_END);
    ASSERT_NE(frame, nullptr);
    // The packer takes over the reference the frame was created with, so the count stays at 2
    // below. This extra one belongs to the test and keeps the frame alive when the packer swaps it
    // out.
    send(frame, KxRM_REF);
    KxOBJ packer =
        KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxGMA_Frame, frame, KxTAG_END);
    EXPECT_EQ(refs(frame), 2u);
    KxOBJ a = sized(40, 20), b = sized(60, 30);
    for (KxOBJ s : {a, b})
        KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, s, KxPKA_Flags, KxPKF_EXPAND, KxTAG_END);
    // The slaves need 100 x 30; the insets add 2 + 4 across and 3 + 5 down.
    EXPECT_EQ(min_size(packer), (Size{106, 38}));
    // Inner area (12, 23) 154 x 42, a share of 27 each: the slaves at (25,
    // 34) and (92, 29), placed in the frame's space less its origin offsets.
    lay_out(packer, {10, 20, 160, 50});
    // The frame covers the whole area; the insets apply to the slaves inside it.
    EXPECT_EQ(rect(frame), (Rect{10, 20, 160, 50}));
    // The first cell is 40 + 27 = 67 wide from x 12. The odd rest of 27 is halved downwards, so
    // the slave starts at 12 + 13 = 25.
    EXPECT_EQ(rect(a), (Rect{25 - 10 - 1, 34 - 20 - 2, 40, 20}));
    EXPECT_EQ(rect(b), (Rect{92 - 10 - 1, 29 - 20 - 2, 60, 30}));

    // The room of the frame's title widens the minimum; the width the frame
    // was given by the layout does not.
    KxOBJ titled = KxObjectCreate(KxFRAME_CLID, KxWGA_MinWidth, 150, KxTAG_END);
    // Replacing the frame gives up the packer's reference to the old one, which leaves the test's
    // own.
    KxSetAttrs(packer, KxGMA_Frame, titled, KxTAG_END);
    EXPECT_EQ(refs(frame), 1u);
    EXPECT_EQ(min_size(packer), (Size{150, 30}));
    lay_out(packer, {0, 0, 200, 40});
    // The layout made the frame 200 wide. Were that width taken as its minimum, the packer could
    // never shrink again.
    EXPECT_EQ(min_size(packer), (Size{150, 30}));

    // Set again, the frame it holds stays.
    KxSetAttrs(packer, KxGMA_Frame, titled, KxTAG_END);
    // The packer holds the sole reference, so a set that let the old frame go before taking the
    // new one would destroy it here.
    EXPECT_EQ(refs(titled), 1u);
    EXPECT_EQ(sget(titled, KxWGA_MinWidth), 150);
    // Clearing the frame also releases it. The test does not delete the titled frame itself, and
    // the final count of 0 relies on this step.
    KxSetAttrs(packer, KxGMA_Frame, 0, KxTAG_END);
    EXPECT_EQ(min_size(packer), (Size{100, 30}));
    KxObjectDelete(packer);
    KxObjectDelete(frame);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(GeometryTest, PackerConstrainKeepsTheLargestMinimum) {
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxGMA_Constrain, 1,
                                  KxTAG_END);
    KxOBJ s = sized(100, 10);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, s, KxTAG_END);
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 100);
    // The slave shrinks to 80, but a constrained packer keeps the 100 it has reached; going to 120
    // next still raises it.
    KxSetAttrs(s, KxWGA_MinWidth, 80, KxTAG_END);
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 100);
    KxSetAttrs(s, KxWGA_MinWidth, 120, KxTAG_END);
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 120);
    // Past the maximum the remembered width no longer holds.
    KxSetAttrs(packer, KxGMA_MaxWidth, 110, KxTAG_END);
    KxSetAttrs(s, KxWGA_MinWidth, 90, KxTAG_END);
    // The remembered 120 exceeds the new maximum of 110, so the slave's own 90 counts again.
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 90);
    // A new orientation forgets what was remembered.
    KxSetAttrs(packer, KxGMA_MaxWidth, 1000, KxPKA_Orientation, 0, KxTAG_END);
    KxSetAttrs(s, KxWGA_MinWidth, 70, KxTAG_END);
    // The maximum is back at 1000, so it cannot be what lets the width fall below 90; the change
    // of orientation is.
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 70);
    KxObjectDelete(packer);
}

TEST_F(GeometryTest, PackerFreezingAndVisibility) {
    KxOBJ frame = KxObjectCreate(KxFRAME_CLID, KxTAG_END);
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxGMA_Frame, frame, KxTAG_END);
    KxOBJ a = sized(40, 20), b = sized(30, 10);
    for (KxOBJ s : {a, b})
        KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, s, KxTAG_END);
    // A marker position: if it still reads 77 after lay_out, the frozen packer left the slave
    // alone.
    KxSetAttrs(a, KxWGA_X, 77, KxTAG_END);

    KxSetAttrs(packer, KxGMA_Frozen, 1, KxTAG_END);
    EXPECT_EQ(get(packer, KxGMA_Frozen), 1u);
    // While frozen the packer asks for no room, and it hides its frame along with its slaves.
    EXPECT_EQ(min_size(packer), (Size{0, 0}));
    for (KxOBJ o : {frame, a, b})
        EXPECT_EQ(get(o, KxWGA_Visible), 0u);
    EXPECT_EQ(send(packer, KxGMM_ISVISIBLE), 0u);
    lay_out(packer, {0, 0, 100, 100});
    EXPECT_EQ(sget(a, KxWGA_X), 77) << "a frozen packer moves nothing";

    // Thawing shows the frame and the slaves again without a separate set on each.
    KxSetAttrs(packer, KxGMA_Frozen, 0, KxTAG_END);
    for (KxOBJ o : {frame, a, b})
        EXPECT_EQ(get(o, KxWGA_Visible), 1u);
    EXPECT_EQ(send(packer, KxGMM_ISVISIBLE), 1u);

    // A nested packer shows what its owner shows; its own 41511 does not
    // count for 24005.
    KxOBJ outer = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, packer, KxTAG_END);
    EXPECT_EQ(get(packer, KxGMA_Owner), w(outer));
    KxSetAttrs(outer, KxGMA_Frozen, 1, KxTAG_END);
    // The inner packer is not frozen itself; the answer comes from its owner.
    EXPECT_EQ(send(packer, KxGMM_ISVISIBLE), 0u);
    // Asking the inner packer to be visible cannot override a frozen owner. The slaves appear when
    // the owner thaws.
    KxSetAttrs(packer, KxWGA_Visible, 1, KxTAG_END);
    EXPECT_EQ(get(a, KxWGA_Visible), 0u) << "hidden while the owner is frozen";
    KxSetAttrs(outer, KxGMA_Frozen, 0, KxTAG_END);
    EXPECT_EQ(get(a, KxWGA_Visible), 1u);
    EXPECT_EQ(send(packer, KxGMM_ISVISIBLE), 1u);
    // Hiding the inner packer by its own attribute hides its slaves, yet the visibility message
    // still answers 1, because the owner shows.
    KxSetAttrs(packer, KxWGA_Visible, 0, KxTAG_END);
    EXPECT_EQ(get(packer, KxWGA_Visible), 0u);
    EXPECT_EQ(get(b, KxWGA_Visible), 0u);
    EXPECT_EQ(send(packer, KxGMM_ISVISIBLE), 1u);
    KxObjectDelete(outer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(GeometryTest, PackerSlaveOrderAndLookups) {
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
    // An empty packer answers 0 rather than reporting an error.
    EXPECT_EQ(send(packer, KxGetFirstSlave), 0u);
    KxOBJ a = sized(40, 10, "a"), b = sized(40, 10, "b"), c = sized(10, 10, "c"),
          d = sized(10, 10, "d"), e = sized(10, 10, "e");
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, a, KxTAG_END);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, b, KxTAG_END);
    // Position 0 means the front: the list goes from a, b to c, a, b, and inserting d after a then
    // gives c, a, d, b.
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, c, KxPKA_After, 0, KxTAG_END);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, d, KxPKA_After, a, KxTAG_END);
    // After a slave this packer does not hold: last.
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, e, KxPKA_After, packer, KxTAG_END);
    EXPECT_EQ(slaves(packer), (std::vector<KxOBJ>{c, a, d, b, e}));
    EXPECT_EQ(send(packer, KxGetFirstSlave), w(c));
    EXPECT_EQ(get(a, KxWGA_GManager), w(packer));
    // The insert took over the creator's reference instead of adding one.
    EXPECT_EQ(refs(a), 1u);
    // Removal drops the packer's reference. These three are not deleted by hand, so the count of 0
    // at the end depends on it.
    KxSendMsg(packer, KxGMM_REMOVE, KxGMA_Slave, c, KxTAG_END);
    KxSendMsg(packer, KxGMM_REMOVE, KxGMA_Slave, d, KxTAG_END);
    KxSendMsg(packer, KxGMM_REMOVE, KxGMA_Slave, e, KxTAG_END);
    EXPECT_EQ(slaves(packer), (std::vector<KxOBJ>{a, b}));

    // Slaves at x 0 (width 40) and 50 (width 40).
    KxSetAttrs(a, KxWGA_X, 0, KxWGA_Width, 40, KxTAG_END);
    KxSetAttrs(b, KxWGA_X, 50, KxWGA_Width, 40, KxTAG_END);
    // Not a plain hit test: x 10 lies on the first slave and finds nothing, 45 lies in the gap and
    // finds the first, and 75 finds the second.
    auto at = [&](KxWORD x) {
        KxPOINT p{x, 5};
        return send(packer, KxGetSlaveByPosition, 0, 0, &p);
    };
    EXPECT_EQ(at(45), w(a));
    EXPECT_EQ(at(75), w(b));
    EXPECT_EQ(at(10), 0u);
    auto near = [&](KxWORD x) {
        // Both start out as a real slave, so a null in the result shows that the call wrote it.
        KxOBJ before = a, after = a;
        KxPOINT p{x, 5};
        KxOBJ hit = reinterpret_cast<KxOBJ>(send(packer, KxGetSlavesNearPosition, w(&before),
                                                 w(&after), &p));
        return std::vector<KxOBJ>{hit, before, after};
    };
    // In the gap there is no hit, just the neighbours on each side. On a slave the neighbours are
    // those around the hit, and beyond an end the missing one is null.
    EXPECT_EQ(near(45), (std::vector<KxOBJ>{nullptr, a, b}));
    EXPECT_EQ(near(60), (std::vector<KxOBJ>{b, a, nullptr}));
    EXPECT_EQ(near(-5), (std::vector<KxOBJ>{nullptr, nullptr, a}));
    KxObjectDelete(packer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(GeometryTest, PackerInsertParameters) {
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
    KxOBJ a = sized(40, 20);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, a, KxPKA_PadX, 5, KxPKA_Anchor, 3, KxTAG_END);
    auto read = [&](KxTAGDATA which) {
        // Filled with 99 so that a value the packer did not write stands out. The order is flags,
        // anchor, pad x, pad y, internal pad x, internal pad y.
        std::vector<KxTAGDATA> v(6, 99);
        KxSendMsg(packer, KxGetInsertParams, KxGMA_Slave, a, KxPKA_Orientation, which, KxPKA_Flags,
                  &v[0], KxPKA_Anchor, &v[1], KxPKA_PadX, &v[2], KxPKA_PadY, &v[3], KxPKA_IPadX,
                  &v[4], KxPKA_IPadY, &v[5], KxTAG_END);
        return v;
    };
    // Both sets start equal.
    EXPECT_EQ(read(1), (std::vector<KxTAGDATA>{0, 3, 5, 0, 0, 0}));
    EXPECT_EQ(read(0), read(1));
    // The width of 40 plus a pad of 5 on each side.
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 50);

    // The other orientation's set: used after the next orientation change,
    // and the minimum stays as it is.
    KxSendMsg(packer, KxSetInsertParams, KxGMA_Slave, a, KxPKA_Orientation, 0, KxPKA_PadX, 20,
              KxTAG_END);
    EXPECT_EQ(read(0)[2], 20u);
    EXPECT_EQ(read(1)[2], 5u);
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 50);
    KxSetAttrs(packer, KxPKA_Orientation, 0, KxTAG_END);
    // The vertical set comes into use with its pad of 20: 40 + 2 * 20 = 80.
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 80);
    // The current set, by default.
    KxSendMsg(packer, KxSetInsertParams, KxGMA_Slave, a, KxPKA_PadX, 1, KxTAG_END);
    // A change to the set in use takes effect at once: 40 + 2 * 1 = 42.
    EXPECT_EQ(sget(packer, KxWGA_MinWidth), 42);
    // The anchor is still the 3 given at the insert; setting parameters leaves those not named as
    // they were.
    EXPECT_EQ(read(0)[1], 3u);
    KxObjectDelete(packer);
}

// Removal and the parameter messages reach slaves of nested packers; a
// slave that leaves forgets its manager, and so do the slaves of a deleted
// packer.
TEST_F(GeometryTest, PackerNestedSlavesAndDeletion) {
    KxOBJ outer = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxOBJ inner = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxOBJ s = sized(10, 10), t = sized(10, 10);
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, inner, KxTAG_END);
    KxSendMsg(inner, KxGMM_INSERT, KxGMA_Slave, s, KxTAG_END);
    KxSendMsg(inner, KxGMM_INSERT, KxGMA_Slave, t, KxTAG_END);
    // Inserting a packer records the outer one twice, as its owner and as its geometry manager.
    // Both must be cleared when it leaves.
    EXPECT_EQ(get(inner, KxGMA_Owner), w(outer));
    EXPECT_EQ(get(inner, KxWGA_GManager), w(outer));

    // The message goes to the outer packer, which does not hold this slave itself, and is passed
    // down to the inner one.
    KxSendMsg(outer, KxSetInsertParams, KxGMA_Slave, s, KxPKA_PadY, 4, KxTAG_END);
    KxTAGDATA pad = 0;
    KxSendMsg(outer, KxGetInsertParams, KxGMA_Slave, s, KxPKA_PadY, &pad, KxTAG_END);
    EXPECT_EQ(pad, 4u);
    // The padded slave needs 10 + 2 * 4 = 18 and the other 10, so the new pad reached the outer
    // minimum too.
    EXPECT_EQ(min_size(outer), (Size{10, 28}));

    // Keeps the slave alive through its removal, so that its manager can still be read afterwards.
    send(s, KxRM_REF);
    KxSendMsg(outer, KxGMM_REMOVE, KxGMA_Slave, s, KxTAG_END);
    EXPECT_EQ(slaves(inner), std::vector<KxOBJ>{t});
    EXPECT_EQ(get(s, KxWGA_GManager), 0u);
    EXPECT_EQ(refs(s), 1u);

    // Without these references, deleting the outer packer would destroy the inner one and its
    // slave, and there would be nothing left to examine.
    send(inner, KxRM_REF);
    send(t, KxRM_REF);
    KxObjectDelete(outer);
    EXPECT_EQ(get(inner, KxGMA_Owner), 0u);
    EXPECT_EQ(get(inner, KxWGA_GManager), 0u);
    // The inner packer goes while its slave lives on, so the slave must not keep naming it.
    KxObjectDelete(inner);
    EXPECT_EQ(get(t, KxWGA_GManager), 0u) << "a deleted packer is not named by a slave";
    EXPECT_EQ(refs(t), 1u);
    KxObjectDelete(s);
    KxObjectDelete(t);
}

// A packer hands the available size to its slaves when one is given.
TEST_F(GeometryTest, PackerHandsOnTheAvailableSize) {
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxTAG_END);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, rc, KxTAG_END);
    // The items are added when the row-column manager already sits in the packer, and each starts
    // a row of its own.
    for (int i = 0; i < 3; ++i)
        KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, sized(40, 10), KxTAG_END);
    EXPECT_EQ(slaves(rc).size(), 3u) << "no available width: a row per item";
    KxSetAttrs(packer, KxWGA_AvailWidth, 100, KxTAG_END);
    // The slaves counted here are rows. Two items of 40 fit into 100 and a third would need 120,
    // so it starts a second row.
    EXPECT_EQ(slaves(rc).size(), 2u);
    KxSetAttrs(packer, KxWGA_AvailWidth, 0, KxTAG_END);
    // A width of 0 is not passed down, so the manager keeps the 100 it was last given.
    EXPECT_EQ(slaves(rc).size(), 2u) << "nothing to hand on";
    KxObjectDelete(packer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

// Labelled fields in rows of a column: every field starts on one line.
TEST_F(GeometryTest, NestedPackersLineUpOneAlignmentColumn) {
    KxOBJ column = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    struct Field {
        // The label is the offset of the alignment line within the field, so the parts right of it
        // are 50, 40 and 30 wide.
        KxLONG width, label;
    };
    const Field fields[] = {{80, 30}, {90, 50}, {40, 10}};
    std::vector<KxOBJ> rows, made;
    for (const Field &f : fields) {
        KxOBJ row = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
        KxOBJ field = aligned(f.width, 20, f.label);
        // The align anchor is given at both levels: the field lines up within its row and the row
        // within the column.
        KxSendMsg(row, KxGMM_INSERT, KxGMA_Slave, field, KxPKA_Anchor, KxPK_ALIGN, KxTAG_END);
        KxSendMsg(column, KxGMM_INSERT, KxGMA_Slave, row, KxPKA_Anchor, KxPK_ALIGN, KxTAG_END);
        rows.push_back(row);
        made.push_back(field);
    }
    EXPECT_EQ(sget(rows[0], KxWGA_AlignX), 30);
    // A row hands on its field's offset and the column takes the largest of 30, 50 and 10.
    EXPECT_EQ(sget(column, KxWGA_AlignX), 50);
    // The widest part on each side of the line, 50 + 50, by three rows of 20.
    EXPECT_EQ(min_size(column), (Size{100, 60}));
    lay_out(column, {5, 0, 120, 60});
    // The column starts at x 5, so the line is at 5 + 50 = 55 and the fields start at 25, 5 and
    // 45.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(sget(made[i], KxWGA_X) + fields[i].label, 55) << "field " << i;
    KxObjectDelete(column);
}

namespace {

// A hook that records the gadgets reported and answers in turn.
constexpr KxULONG kReport = KxMSGNUM(kProbe, 1);

} // namespace

TEST_F(GeometryTest, PackerEnumeratesGadgetsDepthFirst) {
    KxOBJ window = widget("window");
    KxOBJ outer = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxOBJ inner = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    auto gadget = [&] { return KxObjectCreate(KxGADGET_CLID, KxWGA_Parent, window, KxTAG_END); };
    KxOBJ g1 = gadget(), g2 = gadget(), g3 = gadget(), g4 = gadget();
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, g1, KxTAG_END);
    // A plain widget among the gadgets, which the walk must pass over without reporting it.
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, sized(5, 5), KxTAG_END);
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, inner, KxTAG_END);
    KxSendMsg(inner, KxGMM_INSERT, KxGMA_Slave, g2, KxTAG_END);
    KxSendMsg(inner, KxGMM_INSERT, KxGMA_Slave, g3, KxTAG_END);
    // A nested placer reports no gadgets and does not end the walk.
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, placer, KxTAG_END);
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, g4, KxTAG_END);
    KxOBJ hook = probe("hook");
    // An answer other than 0 keeps the walk going; with 0 it would stop at the first gadget.
    probes().answers[{hook, kReport}] = 1;
    int data = 0;
    EXPECT_EQ(send(outer, KxEnumGadgets, w(hook), kReport, &data), 1u);
    std::vector<KxTAGDATA> seen;
    for (const Call &c : calls_of(kReport)) {
        seen.push_back(c.p1);
        EXPECT_EQ(c.arg, w(&data));
    }
    // The inner packer's gadgets come at its own place in the outer list, before g4, although they
    // were inserted later than the packer.
    EXPECT_EQ(seen, (std::vector<KxTAGDATA>{w(g1), w(g2), w(g3), w(g4)}));
    EXPECT_TRUE(reports().empty()) << reports().front().text;

    // An answer of 0 for the nested packer's first gadget ends it all.
    probes().calls.clear();
    probes().answer_turns[{hook, kReport}] = {1, 0};
    EXPECT_EQ(send(outer, KxEnumGadgets, w(hook), kReport, &data), 0u);
    // The first gadget is answered with 1 and g2 with 0. The stop inside the inner packer must
    // carry to the outer walk, or g4 would still be reported.
    EXPECT_EQ(calls_of(kReport).size(), 2u);
    KxObjectDelete(outer);
    KxObjectDelete(hook);
    KxObjectDelete(window);
}

TEST_F(GeometryTest, PackerCopyStandsAlone) {
    KxOBJ frame = KxObjectCreate(KxFRAME_CLID, KxTAG_END);
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxGMA_Frame, frame, KxTAG_END);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, sized(10, 10), KxTAG_END);
    KxOBJ outer = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, packer, KxTAG_END);
    // The original has a frame, a slave and an owner at this point, so each could wrongly be
    // shared with the copy.
    auto copy = reinterpret_cast<KxOBJ>(send(packer, KxRM_COPY));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(slaves(copy).empty());
    EXPECT_EQ(get(copy, KxGMA_Owner), 0u) << "no manager holds the copy";
    EXPECT_EQ(min_size(copy), (Size{0, 0}));
    KxObjectDelete(copy);
    EXPECT_EQ(slaves(packer).size(), 1u);
    // The count is back at the packer's own reference once the copy is gone, so deleting the copy
    // did not take the original's frame.
    EXPECT_EQ(refs(frame), 1u);
    KxObjectDelete(outer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

// A manager that would lay out itself, directly or through the managers
// that lay it out, is refused.
TEST_F(GeometryTest, AManagerCannotLayOutItself) {
    KxOBJ outer = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    KxOBJ inner = KxObjectCreate(KxPACKER_CLID, KxTAG_END);
    // The direct case: the packer is offered to itself, and the answer is 0 instead of the packer.
    EXPECT_EQ(KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, outer, KxTAG_END), 0u);
    KxSendMsg(outer, KxGMM_INSERT, KxGMA_Slave, placer, KxTAG_END);
    KxSendMsg(placer, KxGMM_INSERT, KxGMA_Slave, inner, KxTAG_END);
    // The chain is now outer, placer, inner, so this insert would close a ring. Finding it means
    // following the managers upwards, through one of another class. A layout or a minimum size
    // asked of such a ring would never end.
    EXPECT_EQ(KxSendMsg(inner, KxGMM_INSERT, KxGMA_Slave, outer, KxTAG_END), 0u);
    EXPECT_EQ(KxSendMsg(placer, KxGMM_INSERT, KxGMA_Slave, placer, KxTAG_END), 0u);
    // One report for each of the three refusals, and none for the two valid inserts.
    EXPECT_EQ(texts(), std::vector<std::string>(3, "A geometry manager cannot lay out itself"));
    EXPECT_TRUE(slaves(inner).empty());
    EXPECT_EQ(min_size(outer), (Size{0, 0}));
    // The refused inserts left ownership as it was, so this one deletion still takes the placer
    // and the inner packer along.
    KxObjectDelete(outer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}
