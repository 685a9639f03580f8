// The row-column manager: how items fill and wrap rows, the rows' names and
// layout, what rebuilds the rows and what a rebuild keeps.
#include "alloc_failure.h"
#include "geometry_fixture.h"

#include <string>

using namespace wtest;

namespace {

// One case: how the row-column is set up, the sizes inserted in order, and the rows expected from
// them. The counts in rows must add up to the number of items, since the same loop also checks
// that every item turns up once and in insertion order.
struct Wrapping {
    const char *name;
    // Any nonzero value makes rows, 0 makes columns; the object reads back 1 or 0, so 2 comes back
    // as 1.
    KxLONG orientation;
    // A positive number is a fixed count, 0 wraps by the available size, and -1 keeps every item
    // in a single row.
    KxLONG per_row;
    KxLONG avail; // width for rows, height for columns
    std::vector<Size> items;
    std::vector<size_t> rows; // items per row, in order
};

// With 100 available, two items of 40 take 80 and a third would need 120, so five items give 2, 2,
// 1. The item of 120 fits nowhere, yet it is still placed, and the 40 after it does not join its
// row. In columns the heights count: two of 20 fit in 50, three do not.
const Wrapping kWrappings[] = {
    {"three per row", 1, 3, 0, std::vector<Size>(7, {40, 10}), {3, 3, 1}},
    {"by the available width", 1, 0, 100, std::vector<Size>(5, {40, 10}), {2, 2, 1}},
    {"an item wider than the room has a row of its own",
     1,
     0,
     100,
     {{40, 10}, {120, 10}, {40, 10}},
     {1, 1, 1}},
    {"no available width: a row per item", 1, 0, 0, std::vector<Size>(3, {40, 10}), {1, 1, 1}},
    {"a single row", 1, -1, 0, std::vector<Size>(4, {40, 10}), {4}},
    {"columns by the available height", 0, 0, 50, std::vector<Size>(4, {10, 20}), {2, 2}},
    {"orientation 2 makes rows", 2, 2, 0, std::vector<Size>(3, {40, 10}), {2, 1}},
};

} // namespace

TEST_F(GeometryTest, RowColWrapsItemsIntoNamedRows) {
    for (const Wrapping &c : kWrappings) {
        SCOPED_TRACE(c.name);
        // The conditional picks the tag, not the value: avail is handed over as a width for rows
        // and as a height for columns.
        KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, c.orientation,
                                  KxRWA_ItemsPerRow, c.per_row,
                                  c.orientation ? KxWGA_AvailWidth : KxWGA_AvailHeight, c.avail,
                                  KxTAG_END);
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(get(rc, KxPKA_Orientation), c.orientation ? 1u : 0u);
        std::vector<KxOBJ> items;
        for (const Size &s : c.items) {
            items.push_back(sized(static_cast<KxLONG>(s.width), static_cast<KxLONG>(s.height)));
            EXPECT_EQ(KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, items.back(), KxTAG_END), w(rc));
        }
        std::vector<size_t> counts;
        std::vector<KxOBJ> in_order;
        const std::vector<KxOBJ> rows = slaves(rc);
        // Names equal the index only because the row-column is new and nothing has rebuilt it;
        // numbering starts at 0 for each object.
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(std::string(rows[i]->name), "row" + std::to_string(i));
            EXPECT_EQ(get(rows[i], KxPKA_Orientation), c.orientation ? 1u : 0u);
            const std::vector<KxOBJ> held = slaves(rows[i]);
            counts.push_back(held.size());
            in_order.insert(in_order.end(), held.begin(), held.end());
        }
        EXPECT_EQ(counts, c.rows);
        EXPECT_EQ(in_order, items);
        KxObjectDelete(rc);
        // The items are never deleted one by one here: they go with their rows, and the rows with
        // the row-column.
        EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
    }
}

// Rows of items left to right stack from the top and take the whole width;
// columns stand side by side.
TEST_F(GeometryTest, RowColLaysOutItsRows) {
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 3,
                              KxTAG_END);
    std::vector<KxOBJ> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(sized(40, 10));
        KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, items.back(), KxTAG_END);
    }
    // Three items of 40 make the first row 120 wide, and two rows of 10 make 20 high.
    EXPECT_EQ(min_size(rc), (Size{120, 20}));
    lay_out(rc, {0, 0, 200, 20});
    const std::vector<KxOBJ> rows = slaves(rc);
    ASSERT_EQ(rows.size(), 2u);
    // Both rows get the full 200, but the items keep their 40 and leave the rest of the row empty.
    // Item 2 starts at 2 x 40 = 80. Item 3 reads y 10, the same as its row, so item positions are
    // not relative to the row.
    EXPECT_EQ(rect(rows[0]), (Rect{0, 0, 200, 10}));
    EXPECT_EQ(rect(rows[1]), (Rect{0, 10, 200, 10}));
    EXPECT_EQ(rect(items[2]), (Rect{80, 0, 40, 10}));
    EXPECT_EQ(rect(items[3]), (Rect{0, 10, 40, 10}));

    // The change replaces the rows, so the pointers in rows must not be used from here on. Three
    // items stack to 30 in the first column and the fourth opens a second: 2 x 40 = 80 wide.
    KxSetAttrs(rc, KxPKA_Orientation, 0, KxTAG_END);
    EXPECT_EQ(min_size(rc), (Size{80, 30}));
    lay_out(rc, {0, 0, 80, 40});
    const std::vector<KxOBJ> columns = slaves(rc);
    ASSERT_EQ(columns.size(), 2u);
    // The room is 40 high while the tallest column needs 30; both columns are stretched to 40.
    EXPECT_EQ(rect(columns[0]), (Rect{0, 0, 40, 40}));
    EXPECT_EQ(rect(columns[1]), (Rect{40, 0, 40, 40}));
    KxObjectDelete(rc);
}

// The names tell whether a rebuild took place: each new row takes the next number, so unchanged
// names mean the rows were left alone.
TEST_F(GeometryTest, RowColRebuildsOnlyOnAChange) {
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 3,
                              KxWGA_AvailWidth, 100, KxTAG_END);
    for (int i = 0; i < 4; ++i)
        KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, sized(40, 10), KxTAG_END);
    auto names = [&] {
        std::string out;
        for (KxOBJ r : slaves(rc)) out += std::string(r->name) + " ";
        return out;
    };
    EXPECT_EQ(names(), "row0 row1 ");
    KxSetAttrs(rc, KxWGA_AvailWidth, 150, KxTAG_END);
    EXPECT_EQ(names(), "row0 row1 ") << "a fixed count does not look at the available size";
    KxSetAttrs(rc, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 3, KxTAG_END);
    EXPECT_EQ(names(), "row0 row1 ") << "the same values change nothing";
    // A reset rebuilds even though no setting changed, and answers the row-column itself.
    EXPECT_EQ(send(rc, KxReset), w(rc));
    EXPECT_EQ(names(), "row2 row3 ") << "names keep counting";
    // The 150 set earlier was stored although it caused no rebuild then. Now it counts: 3 x 40 =
    // 120 fits, 160 does not.
    KxSetAttrs(rc, KxRWA_ItemsPerRow, 0, KxTAG_END);
    EXPECT_EQ(names(), "row4 row5 ") << "three in 150 pixels, then one";
    // Two items of 40 fill 80 exactly, so there are two rows again. A rebuild for each of the two
    // tags would have ended at row8 and row9.
    KxSetAttrs(rc, KxWGA_AvailWidth, 80, KxWGA_AvailHeight, 5, KxTAG_END);
    EXPECT_EQ(names(), "row6 row7 ") << "one rebuild for the whole list";
    EXPECT_EQ(get(rc, KxRWA_ItemsPerRow), 0u);
    KxObjectDelete(rc);
    // The text after << is evaluated only when the expectation fails, so front() is not reached
    // while the list is empty.
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}

// A rebuild reads each item's parameters in its row's orientation and
// hands them to the new row, whose orientation may differ.
TEST_F(GeometryTest, RowColRebuildKeepsPadsAndAnchors) {
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 2,
                              KxTAG_END);
    KxOBJ a = sized(40, 10), b = sized(30, 10);
    KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, a, KxPKA_PadX, 5, KxPKA_Anchor, KxPK_LEFT,
              KxPKA_Flags, KxPKF_EXPAND, KxTAG_END);
    KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, b, KxPKA_IPadY, 2, KxTAG_END);
    // Both items fit the count of two, so the one row0 is replaced by the one row1, now a column.
    KxSetAttrs(rc, KxPKA_Orientation, 0, KxTAG_END);
    const std::vector<KxOBJ> rows = slaves(rc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0]->name, "row1");
    EXPECT_EQ(get(rows[0], KxPKA_Orientation), 0u);
    EXPECT_EQ(slaves(rows[0]), (std::vector<KxOBJ>{a, b}));
    // The getter writes through the pointers passed as tag values. Starting from 0, a pad that is
    // not answered cannot pass for 5 or 2.
    KxTAGDATA pad = 0, anchor = 0, flags = 0, ipad = 0;
    // The question goes to the row-column although the item's manager is the row, as
    // KxWGA_GManager shows below.
    KxSendMsg(rc, KxGetInsertParams, KxGMA_Slave, a, KxPKA_PadX, &pad, KxPKA_Anchor, &anchor,
              KxPKA_Flags, &flags, KxTAG_END);
    KxSendMsg(rc, KxGetInsertParams, KxGMA_Slave, b, KxPKA_IPadY, &ipad, KxTAG_END);
    EXPECT_EQ(pad, 5u);
    EXPECT_EQ(anchor, static_cast<KxTAGDATA>(KxPK_LEFT));
    EXPECT_EQ(flags, static_cast<KxTAGDATA>(KxPKF_EXPAND));
    EXPECT_EQ(ipad, 2u);
    // Moving from the old row to the new one must end with exactly one reference: the new row's.
    EXPECT_EQ(refs(a), 1u);
    EXPECT_EQ(get(a, KxWGA_GManager), w(rows[0]));

    // Items leave through the row-column as slaves of its rows.
    send(a, KxRM_REF);
    // The reference taken just above keeps a alive when the row gives up its own. After that a
    // belongs to the test, which deletes it once the row-column and b are gone.
    KxSendMsg(rc, KxGMM_REMOVE, KxGMA_Slave, a, KxTAG_END);
    EXPECT_EQ(slaves(rows[0]), std::vector<KxOBJ>{b});
    KxObjectDelete(rc);
    EXPECT_EQ(refs(a), 1u);
    KxObjectDelete(a);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

TEST_F(GeometryTest, RowColCreationAndInsertsWithoutItem) {
    KxOBJ parent = widget("parent");
    // No orientation is given, so the default of 0, columns, is what reads back.
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxRA_Name, "grid", KxWGA_Parent, parent,
                              KxRWA_ItemsPerRow, 2, KxTAG_END);
    ASSERT_NE(rc, nullptr);
    EXPECT_STREQ(rc->name, "grid");
    EXPECT_EQ(get(rc, KxWGA_Parent), w(parent));
    EXPECT_EQ(get(rc, KxPKA_Orientation), 0u);
    EXPECT_EQ(get(rc, KxRWA_ItemsPerRow), 2u);
    EXPECT_EQ(KxSendMsg(rc, KxGMM_INSERT, KxPKA_PadX, 3, KxTAG_END), 0u);
    EXPECT_EQ(KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, 0, KxTAG_END), 0u);
    EXPECT_TRUE(slaves(rc).empty()) << "no row is opened for nothing";
    EXPECT_EQ(send(rc, KxReset), w(rc));
    KxObjectDelete(rc);
    KxObjectDelete(parent);
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}

// Without the memory to remember every item a rebuild changes nothing: no
// item is lost or moved, and the rows keep their names.
TEST_F(GeometryTest, RowColRebuildWithoutMemoryChangesNothing) {
    // The probe call answers 0 when the hook is not built in; without it no shortage can be
    // produced.
    if (!KxTestFailAlloc(0)) GTEST_SKIP() << "the kernel was built without KX_TEST_HOOKS";
    kxtest::AllocFailureOff off;
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 2,
                              KxTAG_END);
    std::vector<KxOBJ> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(sized(40, 10));
        KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, items.back(), KxTAG_END);
    }
    // The pointers are kept so that the check after the failed reset compares the row objects
    // themselves, not just their number.
    const std::vector<KxOBJ> rows = slaves(rc);
    // The shortage covers the reset alone; it is switched off again before the checks run.
    KxTestFailAlloc(1);
    EXPECT_EQ(send(rc, KxReset), 0u);
    KxTestFailAlloc(0);
    EXPECT_EQ(slaves(rc), rows);
    EXPECT_EQ(slaves(rows[0]), (std::vector<KxOBJ>{items[0], items[1]}));
    EXPECT_EQ(slaves(rows[1]), std::vector<KxOBJ>{items[2]});
    EXPECT_FALSE(reports().empty()) << "the shortage is reported";
    // With memory again the rebuild goes through.
    EXPECT_EQ(send(rc, KxReset), w(rc));
    // The three inserts used row0 and row1, and the failed reset used up no number, so the next
    // row is row2.
    EXPECT_STREQ(slaves(rc)[0]->name, "row2");
    KxObjectDelete(rc);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}

// An insert that cannot have its record changes nothing and answers 0.
TEST_F(GeometryTest, InsertsWithoutMemory) {
    KxOBJ slave = sized(10, 10);
    // This is the test's own reference. It is the one left after a failed insert or a remove, and
    // it carries the slave from one manager to the next.
    send(slave, KxRM_REF);
    for (KxCLID clid : {KxPACKER_CLID, KxPLACER_CLID, KxROWCOL_CLID}) {
        SCOPED_TRACE(clid);
        KxOBJ m = KxObjectCreate(clid, KxTAG_END);
        // The callback answers false as long as the insert fails and true once it went through,
        // after undoing it.
        kxtest::each_allocation_failing([&] {
            if (!KxSendMsg(m, KxGMM_INSERT, KxGMA_Slave, slave, KxTAG_END)) {
                // A failed insert must leave neither a reference nor a manager behind, so that the
                // same slave can be inserted again.
                EXPECT_EQ(refs(slave), 1u);
                EXPECT_EQ(get(slave, KxWGA_GManager), 0u);
                return false;
            }
            KxSendMsg(m, KxGMM_REMOVE, KxGMA_Slave, slave, KxTAG_END);
            // The row the row-column opened stays: it goes with a rebuild.
            for (KxOBJ row : clid == KxROWCOL_CLID ? slaves(m) : std::vector<KxOBJ>{})
                KxSendMsg(m, KxGMM_REMOVE, KxGMA_Slave, row, KxTAG_END);
            return true;
        });
        KxObjectDelete(m);
    }
    EXPECT_EQ(refs(slave), 1u);
    KxObjectDelete(slave);
}

// A row taken out by the caller no longer takes items: the next one opens
// a new row.
TEST_F(GeometryTest, RowColRemovedRowTakesNoMoreItems) {
    // With three to a row and one item inserted, row0 still has room; only its removal makes the
    // next item open another row.
    KxOBJ rc = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 3,
                              KxTAG_END);
    KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, sized(40, 10), KxTAG_END);
    KxOBJ row = slaves(rc).front();
    // The test holds no reference to the row, so the pointer is not used after this.
    KxSendMsg(rc, KxGMM_REMOVE, KxGMA_Slave, row, KxTAG_END);
    EXPECT_TRUE(slaves(rc).empty());
    KxOBJ item = sized(40, 10);
    EXPECT_EQ(KxSendMsg(rc, KxGMM_INSERT, KxGMA_Slave, item, KxTAG_END), w(rc));
    ASSERT_EQ(slaves(rc).size(), 1u);
    // The number of the removed row is not given out again.
    EXPECT_STREQ(slaves(rc).front()->name, "row1");
    EXPECT_EQ(slaves(slaves(rc).front()), std::vector<KxOBJ>{item});
    KxObjectDelete(rc);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
}
