// The placer: slaves placed by pixels, percentages and fractions, with and
// without a frame; splitters between neighbours and their drags; the size
// calculation and the fractions it shifts once laid out; re-setting and
// reading one slave; removal, deletion, freezing and the splitter size.
#include "geometry_fixture.h"

#include <cmath>

using namespace wtest;

namespace {

// Fraction tags carry the address of a double, not its value. This one has static storage, so the
// addresses kept in the table below stay valid for the whole run. A fraction of -1.0 means that
// the pixels count instead.
const double kMinusOne = -1.0;

// One slave of a table case. The neighbour indices point into the items of the same case and must
// name earlier ones, because the test looks them up among the objects it has already made.
struct Item {
    // Not used for a splitter, which is created with a minimum of 0 by 0.
    Size min;
    std::vector<std::pair<KxULONG, KxTAGDATA>> tags;
    // A splitter's neighbours, by index; -1 none.
    int left = -1, right = -1, top = -1, bottom = -1;
    // One neighbour is enough to make the item a splitter, so index 0 counts and -1 does not.
    bool splitter() const { return left >= 0 || right >= 0 || top >= 0 || bottom >= 0; }
};

// Insets and alignment of the frame. In the framed case the insets of 2 leave 196 of 200 pixels:
// 25% of that is 49, plus the inset 51, less the alignment of 3 gives x = 48, and 50% gives the
// width 98.
struct Frame {
    KxLONG left, top, right, bottom, ax, ay;
};

// One row of the table: what is inserted, the minimum that must come out, then the layout and an
// optional drag. The later members have defaults, so a row may stop after the placed rectangles.
struct Placement {
    const char *name;
    std::vector<Item> items;
    Rect area;
    // The size asked for before any layout. A slave of 10 at 50% needs 10 / 0.5 = 20, and 24 with
    // insets of 2 on both sides. Beside a splitter of 6 it also gives up 3 pixels, so it needs (10
    // + 3) / 0.5 = 26.
    Size min;
    // In slave order. Pixels can count for the minimum and still not for the layout: X 10 and
    // Width 40 ask for 50, yet the fraction of 0.0 that was never given wins and the slave gets
    // width 0.
    std::vector<Rect> placed; // empty: not laid out
    bool framed = false;
    Frame frame = {};
    // The last slave, a splitter, reports a drag of this many pixels; so
    // many are applied and the slaves are placed anew.
    KxLONG drag = 0, applied = 0;
    // One rectangle per slave is needed when drag is not 0, since the test indexes this list
    // without checking its length.
    std::vector<Rect> dragged = {};
};

using T = std::vector<std::pair<KxULONG, KxTAGDATA>>;

// Relative heights of 100% keep the heights in view; a record never given
// a fraction counts 0.0 of the area.
const Placement kPlacements[] = {
    {"percentages of the inner area",
     {{{10, 10}, T{{KxPLA_RelWidthPercent, 50}, {KxPLA_RelXPercent, 25}}}},
     {0, 0, 200, 50},
     {20, 9},
     {{50, 0, 100, 0}}},
    {"percentages inside a frame",
     {{{10, 10}, T{{KxPLA_RelWidthPercent, 50}, {KxPLA_RelXPercent, 25}}}},
     {0, 0, 200, 50},
     {24, 9},
     {{51 - 3, 0, 98, 0}},
     true,
     {2, 0, 2, 0, 3, 0}},
    {"pixels alone are laid out at the origin with width 0",
     {{{10, 10}, T{{KxPLA_X, 10}, {KxPLA_Width, 40}}}},
     {0, 0, 200, 50},
     {50, 9},
     {{0, 0, 0, 0}}},
    {"fractions of -1.0 leave the pixels in force",
     {{{10, 10},
       T{{KxPLA_X, 10}, {KxPLA_Width, 40}, {KxPLA_RelX, w(&kMinusOne)},
         {KxPLA_RelWidth, w(&kMinusOne)}}}},
     {5, 0, 200, 50},
     {50, 9},
     {{15, 0, 40, 0}}},
    {"a fraction wins over the percentage wherever it stands",
     {{{10, 10}, T{{KxPLA_RelX, w(&kMinusOne)}, {KxPLA_X, 7}, {KxPLA_RelXPercent, 50}}}},
     {0, 0, 200, 50},
     {17, 9},
     {{7, 0, 0, 0}}},
    {"a splitter between two halves",
     {{{10, 10}, T{{KxPLA_RelWidthPercent, 50}, {KxPLA_RelHeightPercent, 100}}},
      {{0, 10},
       T{{KxPLA_RelXPercent, 50}, {KxPLA_RelWidthPercent, 50}, {KxPLA_RelHeightPercent, 100}}},
      {{0, 0}, T{}, 0, 1}},
     {0, 0, 206, 50},
     {26, 10},
     {{0, 0, 100, 50}, {106, 0, 100, 50}, {100, 0, 6, 50}}},
    {"a splitter between top and bottom",
     {{{10, 10}, T{{KxPLA_RelHeightPercent, 50}, {KxPLA_RelWidthPercent, 100}}},
      {{10, 0},
       T{{KxPLA_RelYPercent, 50}, {KxPLA_RelHeightPercent, 50}, {KxPLA_RelWidthPercent, 100}}},
      {{0, 0}, T{}, -1, -1, 0, 1}},
     {0, 0, 100, 106},
     {10, 26},
     {{0, 0, 100, 50}, {0, 56, 100, 50}, {0, 50, 100, 6}}},
    {"a drag of 40 that leaves B its minimum of 80 applies 20",
     {{{10, 10}, T{{KxPLA_RelWidthPercent, 50}, {KxPLA_RelHeightPercent, 100}}},
      {{80, 10},
       T{{KxPLA_RelXPercent, 50}, {KxPLA_RelWidthPercent, 50}, {KxPLA_RelHeightPercent, 100}}},
      {{0, 0}, T{}, 0, 1}},
     {0, 0, 206, 50},
     {166, 10},
     {{0, 0, 100, 50}, {106, 0, 100, 50}, {100, 0, 6, 50}},
     false,
     {},
     40,
     20,
     {{0, 0, 120, 50}, {126, 0, 80, 50}, {120, 0, 6, 50}}},
    {"the relative width decides the minimum",
     {{{30, 10}, T{{KxPLA_RelWidthPercent, 25}}}},
     {0, 0, 0, 0},
     {120, 9},
     {}},
    {"a splitter with four neighbours adds its size both ways",
     {{{0, 0}, T{}}, {{0, 0}, T{}}, {{0, 0}, T{}}, {{0, 0}, T{}}, {{0, 0}, T{}, 0, 1, 2, 3}},
     {0, 0, 0, 0},
     {6, 6},
     {}},
};

} // namespace

class PlacerTest : public GeometryTest {
  protected:
    // Inserts slave with the tags given.
    static KxTAGDATA insert(KxOBJ placer, KxOBJ slave, const T &tags) {
        // The slave comes first, then the tags in the order given, which matters to the case that
        // puts a fraction before a percentage. The list lives just for this call, and KxTAG_END
        // must close it.
        std::vector<KxTAG> list{{KxGMA_Slave, w(slave)}};
        for (const auto &[id, v] : tags) list.push_back({id, v});
        list.push_back({KxTAG_END, 0});
        return KxSendMsgA(placer, KxGMM_INSERT, 0, 0, list.data());
    }
    static KxOBJ splitter() {
        // With no minimum of its own, the width a splitter gets in these tests is the placer's
        // splitter size and nothing else.
        return KxObjectCreate(KxSPLITTER_CLID, KxWGA_MinWidth, 0, KxWGA_MinHeight, 0, KxTAG_END);
    }
    static KxTAGDATA drag(KxOBJ s, KxLONG by) {
        // Stands in for a mouse drag: the splitter adds the pixels to its displacement and
        // notifies its manager, which takes off what it could apply. With no manager the
        // displacement stays whole.
        return KxSendMsgA(s, KxSPM_TESTDRAG, 0, 0, arg(w(by)));
    }

    // A and B side by side with a splitter, as in the Placements table.
    struct Pair {
        // The three slaves belong to the placer once inserted: deleting it deletes them too,
        // unless a test holds a further reference.
        KxOBJ placer, a, b, split;
    };
    // A and B share the width in halves, and each gives up half the splitter. With b_min 80 the
    // placer needs (80 + 3) / 0.5 = 166 pixels; at a width of 206 each half is 103 and each slave
    // gets 100.
    static Pair side_by_side(KxLONG b_min) {
        Pair p{KxObjectCreate(KxPLACER_CLID, KxTAG_END), sized(10, 10), sized(b_min, 10),
               splitter()};
        insert(p.placer, p.a, {{KxPLA_RelWidthPercent, 50}, {KxPLA_RelHeightPercent, 100}});
        insert(p.placer, p.b,
               {{KxPLA_RelXPercent, 50},
                {KxPLA_RelWidthPercent, 50},
                {KxPLA_RelHeightPercent, 100}});
        insert(p.placer, p.split,
               {{KxPLA_Splitter, 1}, {KxPLA_Left, w(p.a)}, {KxPLA_Right, w(p.b)}});
        return p;
    }
};

TEST_F(PlacerTest, Placements) {
    for (const Placement &c : kPlacements) {
        SCOPED_TRACE(c.name);
        KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
        // Ends the whole test, not just this case, as all that follows needs the placer.
        ASSERT_NE(placer, nullptr);
        KxOBJ frame = nullptr;
        if (c.framed) {
            // The frame is not deleted by the test. Deleting the placer has to release it along
            // with the slaves.
            frame = KxObjectCreate(KxFRAME_CLID, KxWGA_InsetLeft, c.frame.left, KxWGA_InsetTop,
                                   c.frame.top, KxWGA_InsetRight, c.frame.right,
                                   KxWGA_InsetBottom, c.frame.bottom, KxWGA_AlignX, c.frame.ax,
                                   KxWGA_AlignY, c.frame.ay, KxTAG_END);
            KxSetAttrs(placer, KxGMA_Frame, frame, KxTAG_END);
        }
        std::vector<KxOBJ> made;
        for (const Item &item : c.items) {
            // A copy, because the table is const and a splitter's tags can be completed only once
            // its neighbours exist.
            T tags = item.tags;
            KxOBJ o;
            if (item.splitter()) {
                o = splitter();
                tags.push_back({KxPLA_Splitter, 1});
                const int sides[4] = {item.left, item.right, item.top, item.bottom};
                // Relies on the tags for left, right, top and bottom being consecutive numbers in
                // just this order, the order of the array above.
                for (int i = 0; i < 4; ++i)
                    if (sides[i] >= 0) tags.push_back({KxPLA_Left + i, w(made[sides[i]])});
            } else {
                o = sized(static_cast<KxLONG>(item.min.width),
                          static_cast<KxLONG>(item.min.height));
            }
            EXPECT_EQ(insert(placer, o, tags), w(placer));
            made.push_back(o);
        }
        // Read before the layout on purpose: a placer that has been laid out may shift its
        // fractions instead of asking for more room, which would change the answer.
        EXPECT_EQ(min_size(placer), c.min);
        if (!c.placed.empty()) {
            lay_out(placer, c.area);
            for (size_t i = 0; i < made.size(); ++i)
                EXPECT_EQ(rect(made[i]), c.placed[i]) << "slave " << i;
            // The frame fills the whole area, while the slaves are placed within its insets.
            if (frame) {
                EXPECT_EQ(rect(frame), c.area);
            }
        }
        if (c.drag) {
            KxOBJ split = made.back();
            // Setting the displacement moves nothing yet. The message that follows makes the
            // placer apply it, answer with the part applied and take that part off: of 40 it
            // applies 20 and leaves 20.
            KxSetAttrs(split, KxSPA_Displacement, c.drag, KxTAG_END);
            EXPECT_EQ(send(placer, KxSPLITCHANGED, KxSPA_Displacement, w(split)), w(c.applied));
            EXPECT_EQ(sget(split, KxSPA_Displacement), c.drag - c.applied);
            for (size_t i = 0; i < made.size(); ++i)
                EXPECT_EQ(rect(made[i]), c.dragged[i]) << "dragged slave " << i;
        }
        KxObjectDelete(placer);
        // Checked per case, so that a leaked slave, splitter or frame is reported under the name
        // of the case that left it behind.
        EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}

// Dragging the splitter by +40 when B may not become narrower than 80: only
// 20 is applied, the rest stays in the splitter.
TEST_F(PlacerTest, ASplitterDragKeepsTheNeighboursMinimum) {
    Pair p = side_by_side(80);
    // B needs 80 plus half the splitter, 83, in its 50%: 83 / 0.5 = 166. A would need just 26.
    EXPECT_EQ(sget(p.placer, KxWGA_MinWidth), 166);
    lay_out(p.placer, {0, 0, 206, 50});
    EXPECT_EQ(rect(p.b), (Rect{106, 0, 100, 50}));
    EXPECT_EQ(drag(p.split, 40), 1u);
    // B could give 100 - 80 = 20 pixels, so 20 of the 40 remain here. The next set overwrites them
    // and does not add to them.
    EXPECT_EQ(sget(p.split, KxSPA_Displacement), 20);
    EXPECT_EQ(rect(p.a), (Rect{0, 0, 120, 50}));
    EXPECT_EQ(rect(p.split), (Rect{120, 0, 6, 50}));
    EXPECT_EQ(rect(p.b), (Rect{126, 0, 80, 50}));
    // The answer is what was applied; a plain set of 284501 drags nothing.
    KxSetAttrs(p.split, KxSPA_Displacement, -30, KxTAG_END);
    // Read as a signed number, since a leftward drag is answered with a negative count.
    EXPECT_EQ(static_cast<intptr_t>(send(p.placer, KxSPLITCHANGED, KxSPA_Displacement,
                                         w(p.split))),
              -30);
    EXPECT_EQ(sget(p.split, KxSPA_Displacement), 0);
    // The border goes from 126 to 96 and B's right edge stays at 206, so B grows from 80 to 110
    // and A shrinks to 90.
    EXPECT_EQ(rect(p.b), (Rect{96, 0, 110, 50}));
    // Leftwards A stops at its minimum of 10.
    drag(p.split, -200);
    EXPECT_EQ(rect(p.a), (Rect{0, 0, 10, 50}));
    // A had 90 pixels and may go down to 10, so -80 is applied and -120 is left over.
    EXPECT_EQ(sget(p.split, KxSPA_Displacement), -200 + 80);
    KxObjectDelete(p.placer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(PlacerTest, DragsThatApplyNothing) {
    Pair p = side_by_side(10);
    // Another attribute is no drag.
    EXPECT_EQ(send(p.placer, KxSPLITCHANGED, KxWGA_X, w(p.split)), 0u);
    // Without a size nothing is applied and the splitter keeps it all.
    drag(p.split, 15);
    // The pair has not been laid out yet, so there is no width to turn pixels into fractions.
    EXPECT_EQ(sget(p.split, KxSPA_Displacement), 15);
    // A splitter that is not a slave here changes nothing, but it is told
    // that everything was applied.
    lay_out(p.placer, {0, 0, 206, 50});
    KxOBJ stranger = splitter();
    KxSetAttrs(stranger, KxSPA_Displacement, 12, KxTAG_END);
    EXPECT_EQ(send(p.placer, KxSPLITCHANGED, KxSPA_Displacement, w(stranger)), 12u);
    EXPECT_EQ(sget(stranger, KxSPA_Displacement), 0);
    // Neither the stranger's 12 pixels nor the 15 that the pair's own splitter still holds have
    // moved the border: a layout does not take up a leftover displacement.
    EXPECT_EQ(rect(p.a), (Rect{0, 0, 100, 50}));
    KxObjectDelete(stranger);
    KxObjectDelete(p.placer);
}

// Once laid out, a narrower placer shifts the fractions beside the splitter
// so that B keeps its minimum and the placer does not grow.
TEST_F(PlacerTest, ALaidOutPlacerShiftsFractionsInsteadOfGrowing) {
    Pair p = side_by_side(80);
    EXPECT_EQ(sget(p.placer, KxWGA_MinWidth), 166);
    lay_out(p.placer, {0, 0, 206, 50});
    // 150 is less than the 166 the equal halves need, so the fractions have to give way.
    KxSetAttrs(p.placer, KxWGA_Width, 150, KxTAG_END);
    EXPECT_EQ(sget(p.placer, KxWGA_MinWidth), 150);
    // Setting the width alone is not relied on to move the slaves; the refresh places them by the
    // new fractions.
    send(p.placer, KxWGM_REFRESH);
    // B needs 80 + 3 = 83 of the 150 pixels, which leaves 67 for A's share. Less its half of the
    // splitter, A gets 64, the splitter lies at 64 and B starts at 70.
    EXPECT_EQ(rect(p.a), (Rect{0, 0, 64, 50}));
    EXPECT_EQ(rect(p.b), (Rect{70, 0, 80, 50}));
    double rel = 0;
    // A fraction is written through a pointer to double, whereas pixels and percentages are
    // written as KxTAGDATA.
    KxSendMsg(p.placer, KxGetInsertParams, KxGMA_Slave, p.b, KxPLA_RelWidth, &rel, KxTAG_END);
    EXPECT_NEAR(rel, 83.0 / 150, 1e-12);
    KxObjectDelete(p.placer);
}

TEST_F(PlacerTest, ResettingAndReadingOneSlave) {
    KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    KxOBJ s = sized(10, 10), t = sized(10, 10);
    insert(placer, s, {{KxPLA_X, 10}, {KxPLA_Width, 40}});
    const double third = 0.333;
    insert(placer, t, {{KxPLA_RelX, w(&third)}});
    // Serves pixel tags as well as percentages. The 99 shows when a query was not answered at all,
    // and the signed result lets -1 be recognised.
    auto percent = [&](KxOBJ o, KxULONG tag) {
        KxTAGDATA v = 99;
        KxSendMsg(placer, KxGetInsertParams, KxGMA_Slave, o, tag, &v, KxTAG_END);
        return static_cast<intptr_t>(v);
    };
    EXPECT_EQ(percent(t, KxPLA_RelXPercent), 33);
    // A fraction left out at insertion reads as 0, while pixels left out read as -1. Re-setting a
    // slave differs: there a percentage left out becomes -1 too.
    EXPECT_EQ(percent(s, KxPLA_RelXPercent), 0);
    EXPECT_EQ(percent(s, KxPLA_Y), -1);

    // The percentages of -1 switch the fractions off, so the pixels now take effect: with the area
    // starting at 3, x is 3 + 10 = 13. Without them the fractions of 0.0 would still win.
    KxSendMsg(placer, KxSetInsertParams, KxGMA_Slave, s, KxPLA_X, 10, KxPLA_Width, 40,
              KxPLA_RelXPercent, -1, KxPLA_RelWidthPercent, -1, KxTAG_END);
    lay_out(placer, {3, 0, 200, 50});
    EXPECT_EQ(sget(s, KxWGA_X), 13);
    EXPECT_EQ(sget(s, KxWGA_Width), 40);
    // Width and the percentages are left out here, and the call does not keep their earlier
    // values.
    KxSendMsg(placer, KxSetInsertParams, KxGMA_Slave, s, KxPLA_X, 10, KxPLA_Y, 20, KxTAG_END);
    EXPECT_EQ(percent(s, KxPLA_X), 10);
    EXPECT_EQ(percent(s, KxPLA_Y), 20);
    EXPECT_EQ(percent(s, KxPLA_Width), -1) << "what the call leaves out is not given";
    EXPECT_EQ(percent(s, KxPLA_RelWidthPercent), -1);

    // 25000 re-sets every record of the slave, with -1 for what it leaves out.
    const double quarter = 0.25;
    // Unlike the percentage, the fraction of 0.25 is taken and reads back as 25. X was not named
    // and becomes -1.
    KxSendMsg(placer, KxPlacerChangeAttrs, KxGMA_Slave, t, KxPLA_Width, 30, KxPLA_RelWidth,
              &quarter, KxPLA_RelXPercent, -5, KxTAG_END);
    EXPECT_EQ(percent(t, KxPLA_Width), 30);
    EXPECT_EQ(percent(t, KxPLA_X), -1);
    EXPECT_EQ(percent(t, KxPLA_RelWidthPercent), 25);
    // The 0.333 from the insertion is still in force and reads as 33.
    EXPECT_EQ(percent(t, KxPLA_RelXPercent), 33) << "a negative percentage is not taken";

    // A slave that is not held: nothing changes, nothing is reported.
    KxOBJ stranger = sized(1, 1);
    KxSendMsg(placer, KxSetInsertParams, KxGMA_Slave, stranger, KxPLA_X, 1, KxTAG_END);
    // Still the preset 99: nobody answered for this slave.
    EXPECT_EQ(percent(stranger, KxPLA_X), 99);
    EXPECT_TRUE(reports().empty()) << reports().front().text;
    KxObjectDelete(stranger);
    KxObjectDelete(placer);
}

// A slave or a splitter that leaves takes every link to it along; a
// splitter re-set keeps the other splitters' links.
TEST_F(PlacerTest, LinksFollowTheRecords) {
    KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    KxOBJ a = sized(10, 10), b = sized(10, 10), c = sized(10, 10), s1 = splitter(),
          s2 = splitter();
    insert(placer, a, {{KxPLA_RelWidthPercent, 30}, {KxPLA_RelHeightPercent, 100}});
    insert(placer, b,
           {{KxPLA_RelXPercent, 30}, {KxPLA_RelWidthPercent, 30}, {KxPLA_RelHeightPercent, 100}});
    insert(placer, c,
           {{KxPLA_RelXPercent, 60}, {KxPLA_RelWidthPercent, 40}, {KxPLA_RelHeightPercent, 100}});
    insert(placer, s1, {{KxPLA_Splitter, 1}, {KxPLA_Left, w(a)}, {KxPLA_Right, w(b)}});
    insert(placer, s2, {{KxPLA_Splitter, 1}, {KxPLA_Left, w(b)}, {KxPLA_Right, w(c)}});
    lay_out(placer, {0, 0, 100, 20});
    // Each splitter takes 3 pixels from both sides of its border. b spans 30 to 60 and touches
    // two, so it runs from 33 to 57. c touches one and loses 3 of its 40 pixels.
    EXPECT_EQ(rect(b), (Rect{33, 0, 24, 20}));
    EXPECT_EQ(rect(c), (Rect{63, 0, 37, 20}));

    // Re-sets s1 with the same neighbours. The links of s2 to b and c must survive this, or c
    // would go back to x = 60 and width 40.
    KxSendMsg(placer, KxSetInsertParams, KxGMA_Slave, s1, KxPLA_Splitter, 1, KxPLA_Left, a,
              KxPLA_Right, b, KxTAG_END);
    send(placer, KxWGM_REFRESH);
    EXPECT_EQ(rect(c), (Rect{63, 0, 37, 20})) << "c is still right of s2";
    EXPECT_EQ(rect(s2), (Rect{57, 0, 6, 20}));

    // The removal also gives up the placer's reference, so b must not be used from here on.
    KxSendMsg(placer, KxGMM_REMOVE, KxGMA_Slave, b, KxTAG_END);
    send(placer, KxWGM_REFRESH);
    // a still ends at 27 and c still starts at 63, because s1 and s2 each keep their remaining
    // neighbour and go on taking 3 pixels from it.
    EXPECT_EQ(rect(a), (Rect{0, 0, 27, 20}));
    EXPECT_EQ(rect(c), (Rect{63, 0, 37, 20}));
    // s2 has lost its left neighbour: a drag of it moves no border.
    drag(s2, 5);
    // All 5 pixels count as applied although no border moved, so none are left in the splitter.
    EXPECT_EQ(sget(s2, KxSPA_Displacement), 0);
    EXPECT_EQ(rect(c), (Rect{63, 0, 37, 20}));
    KxSendMsg(placer, KxGMM_REMOVE, KxGMA_Slave, s1, KxTAG_END);
    send(placer, KxWGM_REFRESH);
    // With s1 gone nothing is taken from a any more, and it has its full 30% again.
    EXPECT_EQ(rect(a), (Rect{0, 0, 30, 20}));
    // a decides: 10 / 0.3 gives 33, while c with its half splitter needs (10 + 3) / 0.4 = 32.5.
    // The removed b no longer counts.
    EXPECT_EQ(sget(placer, KxWGA_MinWidth), 33);
    KxObjectDelete(placer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(PlacerTest, DeletionLetsSurvivingSlavesGo) {
    Pair p = side_by_side(10);
    // The extra references keep the splitter and A alive when the placer lets them go. B has none
    // and is deleted with the placer.
    send(p.split, KxRM_REF);
    send(p.a, KxRM_REF);
    KxObjectDelete(p.placer);
    // The slave's link to its manager has to be cleared, or A would point to a deleted placer.
    EXPECT_EQ(get(p.a, KxWGA_GManager), 0u);
    EXPECT_EQ(refs(p.a), 1u);
    // The splitter's drags went to the placer: they go nowhere now.
    EXPECT_EQ(drag(p.split, 5), 1u);
    EXPECT_EQ(sget(p.split, KxSPA_Displacement), 5);
    KxObjectDelete(p.split);
    KxObjectDelete(p.a);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(PlacerTest, FreezingAndShowingSplitters) {
    Pair p = side_by_side(10);
    KxOBJ frame = KxObjectCreate(KxFRAME_CLID, KxTAG_END);
    KxSetAttrs(p.placer, KxGMA_Frame, frame, KxPLA_ShowSplitters, 0, KxTAG_END);
    // The placer holds the one reference to the frame. Setting the same frame again must neither
    // drop it, which would destroy the frame, nor add a second.
    KxSetAttrs(p.placer, KxGMA_Frame, frame, KxTAG_END);
    EXPECT_EQ(refs(frame), 1u) << "the frame set again stays";
    KxSetAttrs(p.placer, KxGMA_Frozen, 1, KxTAG_END);
    // Freezing hides the slaves and the frame, and the placer then asks for no room at all.
    EXPECT_EQ(min_size(p.placer), (Size{0, 0}));
    for (KxOBJ o : {frame, p.a, p.b, p.split})
        EXPECT_EQ(get(o, KxWGA_Visible), 0u);
    lay_out(p.placer, {0, 0, 206, 50});
    // 10 is the width the slave was created with; a layout would have made it 100.
    EXPECT_EQ(sget(p.a, KxWGA_Width), 10) << "a frozen placer lays nothing out";
    KxSetAttrs(p.placer, KxGMA_Frozen, 0, KxTAG_END);
    // The splitter is left out: thawing brings back the frame and the other slaves, but the
    // setting made above keeps splitters hidden.
    for (KxOBJ o : {frame, p.a, p.b})
        EXPECT_EQ(get(o, KxWGA_Visible), 1u);
    EXPECT_EQ(get(p.split, KxWGA_Visible), 0u) << "splitters are not to be shown";
    KxSetAttrs(p.placer, KxPLA_ShowSplitters, 1, KxWGA_Visible, 1, KxTAG_END);
    EXPECT_EQ(get(p.split, KxWGA_Visible), 1u);
    KxSetAttrs(p.placer, KxWGA_Visible, 0, KxTAG_END);
    // Hiding the placer hides its splitters too, although they are set to be shown.
    EXPECT_EQ(get(p.split, KxWGA_Visible), 0u);
    EXPECT_EQ(get(p.placer, KxWGA_Visible), 0u);
    KxObjectDelete(p.placer);
}

// Messages for one slave reach the slaves of nested managers.
TEST_F(PlacerTest, NestedManagersAreSearched) {
    KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    KxOBJ inner = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    KxOBJ s = sized(10, 10);
    insert(placer, inner, {});
    insert(inner, s, {{KxPLA_X, 4}});
    KxTAGDATA x = 0;
    KxSendMsg(placer, KxGetInsertParams, KxGMA_Slave, s, KxPLA_X, &x, KxTAG_END);
    EXPECT_EQ(x, 4u);
    // Sent to the outer placer and read back from the inner one, which proves that the record
    // itself was changed.
    KxSendMsg(placer, KxSetInsertParams, KxGMA_Slave, s, KxPLA_X, 8, KxTAG_END);
    KxSendMsg(inner, KxGetInsertParams, KxGMA_Slave, s, KxPLA_X, &x, KxTAG_END);
    EXPECT_EQ(x, 8u);
    KxSendMsg(placer, KxGMM_REMOVE, KxGMA_Slave, s, KxTAG_END);
    // Cleared because the query for a removed slave leaves x untouched; the old 8 would look like
    // an answer.
    x = 0;
    KxSendMsg(inner, KxGetInsertParams, KxGMA_Slave, s, KxPLA_X, &x, KxTAG_END);
    EXPECT_EQ(x, 0u) << "gone from the nested placer";
    KxObjectDelete(placer);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(PlacerTest, ClassRecordAndSplitterSize) {
    KxCLASS *cl = KxClassFind(KxPLACER_CLID);
    ASSERT_NE(cl, nullptr);
    EXPECT_STREQ(cl->object.name, "kxplacer");
    EXPECT_STREQ(cl->description, "Placer");
    ASSERT_NE(cl->publicattrs, nullptr);
    EXPECT_STREQ(cl->publicattrs[0].name, "Splitter Size");
    EXPECT_EQ(cl->publicattrs[0].tag, static_cast<KxULONG>(KxPLCA_SplitterSize));
    KxTAGDATA size = 0;
    KxGetClassAttrs(KxPLACER_CLID, KxPLCA_SplitterSize, &size, KxTAG_END);
    // The size in force before anything is set, and the one the numbers in the other tests assume.
    EXPECT_EQ(size, 6u);
    KxSetClassAttrs(KxPLACER_CLID, KxPLCA_SplitterSize, 8, KxTAG_END);
    Pair p = side_by_side(10);
    lay_out(p.placer, {0, 0, 208, 50});
    // Half of 208 is 104, and half of the splitter's 8 comes off, so it lies at 100.
    EXPECT_EQ(rect(p.split), (Rect{100, 0, 8, 50}));
    KxSetClassAttrs(KxPLACER_CLID, KxPLCA_SplitterSize, 0, KxTAG_END);
    KxGetClassAttrs(KxPLACER_CLID, KxPLCA_SplitterSize, &size, KxTAG_END);
    // The refused 0 leaves the 8 set before in place; it does not bring back the 6.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Splitter size 0 is below 1; 8 is kept"});
    KxObjectDelete(p.placer);
}

// Sizes below 1 found in the registry are refused like any other set.
TEST_F(PlacerTest, SplitterSizesBelowOneFromTheRegistry) {
    for (const char *stored : {"0", "-3"}) {
        SCOPED_TRACE(stored);
        // The stored size is read while the class is registered, so each round starts a new
        // application. The order matters: initialise, register the root class, write the value,
        // then register the placer class.
        KxOopsFree(&app);
        app = KxAPP{};
        // The reset above cleared the handler too. It has to be set again before the registration,
        // or the expected report would not be collected.
        app.kxerror = collect_report;
        // Drops the previous round's report, as the check at the end expects exactly one.
        reports().clear();
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        void *key =
            KxAppCreateRegistry(&app, KxREGISTRY_CLASSES, "/kxroot/kxwidget/kxgmanag/kxplacer");
        ASSERT_NE(key, nullptr);
        KxAppWriteRegistryString(&app, key, "Splitter Size", stored);
        KxAppCloseRegistry(&app, key);
        ASSERT_EQ(KxRegisterPlacerClass(&app), 1);
        KxTAGDATA size = 0;
        KxGetClassAttrs(KxPLACER_CLID, KxPLCA_SplitterSize, &size, KxTAG_END);
        // With no valid size set before, the refused value leaves the built-in 6.
        EXPECT_EQ(size, 6u);
        EXPECT_EQ(texts(), std::vector<std::string>{std::string("Splitter size ") + stored +
                                                    " is below 1; 6 is kept"});
    }
}
