// The widget and geometry-manager bases: registration, a fresh widget, the
// size rules, the twin, trees and their teardown, paths, coordinates, the
// messages passed down the tree, class settings and the manager's layout.
#include "widget_fixture.h"

#include <cstring>
#include <filesystem>

using namespace wtest;

namespace {

// One class to register: the name its record must carry, its register function, its number and the
// number of its direct superclass.
struct Registration {
    const char *name;
    int (*reg)(KxAPP *);
    KxCLID id;
    KxCLID super;
};

// The list holds classes at several depths: kxspgdgt is below kxgadget, which is below kxwidget,
// while kxdc sits directly below the root.
const Registration kRegistrations[] = {
    {"kxwidget", KxRegisterWidgetClass, KxWIDGET_CLID, KxROOT_CLID},
    {"kxgmanag", KxRegisterGmanagerClass, KxGMANAGER_CLID, KxWIDGET_CLID},
    {"kxgadget", KxRegisterGadgetClass, KxGADGET_CLID, KxWIDGET_CLID},
    {"kxspgdgt", KxRegisterSPGadgetClass, KxSPGADGET_CLID, KxGADGET_CLID},
    {"kxdc", KxRegisterDrawContextClass, KxDC_CLID, KxROOT_CLID},
    {"kxcanvas", KxRegisterCanvasClass, KxCANVAS_CLID, KxWIDGET_CLID},
};

} // namespace

// Without the root class nothing can be created: the register function
// answers 0 and a later call, with the root there, creates the class.  A
// new object system registers it anew.
TEST(WidgetRegistration, FailedRegistrationIsRetriedAndForgottenWithTheObjectSystem) {
    kxtest::ScratchDir dir;
    // The registry directory is set before the first KxOopsInit, so the object systems started
    // below find the scratch one.
    setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
    for (const Registration &r : kRegistrations) {
        SCOPED_TRACE(r.name);
        KxAPP app{};
        app.kxerror = collect_report;
        ASSERT_TRUE(KxOopsInit(&app));
        // Only the root is left out at this point. The failure must leave no half-made record, or
        // the retry further down could not create the class.
        EXPECT_EQ(r.reg(&app), 0);
        EXPECT_EQ(KxClassFind(r.id), nullptr);
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        // Nothing but the root has been registered by the test, yet kxspgdgt ends up below
        // kxgadget: a register function also brings in the superclasses it needs.
        EXPECT_EQ(r.reg(&app), 1);
        KxCLASS *cl = KxClassFind(r.id);
        ASSERT_NE(cl, nullptr);
        EXPECT_STREQ(cl->object.name, r.name);
        EXPECT_EQ(cl->super->object.clid, r.super);
        EXPECT_STREQ(cl->organization, "Tarnwell");
        EXPECT_STREQ(cl->libraryname, "kxkernel");
        // Registering twice in one object system succeeds and keeps the same record.
        EXPECT_EQ(r.reg(&app), 1);
        EXPECT_EQ(KxClassFind(r.id), cl);
        KxOopsFree(&app);

        // A register function that still remembered its class from the freed system would answer 1
        // without creating it, and the lookup would find nothing.
        KxAPP again{};
        again.kxerror = collect_report;
        ASSERT_TRUE(KxOopsInit(&again));
        ASSERT_EQ(KxRegisterRootClass(&again), 1);
        EXPECT_EQ(r.reg(&again), 1);
        EXPECT_NE(KxClassFind(r.id), nullptr);
        KxOopsFree(&again);
        KxRegisterClient(nullptr);
    }
}

TEST_F(WidgetTest, ClassRecords) {
    KxCLASS *wc = KxClassFind(KxWIDGET_CLID);
    EXPECT_STREQ(wc->description, "Graphical User Interface");
    ASSERT_NE(wc->publicattrs, nullptr);
    EXPECT_STREQ(wc->publicattrs[0].name, "DrawDropFrame");
    EXPECT_EQ(wc->publicattrs[0].type, static_cast<KxULONG>(KxTID_BOOLEAN));
    EXPECT_STREQ(wc->publicattrs[1].name, "DragThreshold");
    EXPECT_EQ(wc->publicattrs[1].tag, static_cast<KxULONG>(KxWGA_DragThreshold));
    EXPECT_STREQ(wc->publicattrs[2].name, "DragTimeThreshold");
    // An entry without a name ends the table, so there are exactly three public attributes.
    EXPECT_EQ(wc->publicattrs[3].name, nullptr);
    EXPECT_STREQ(KxClassFind(KxGMANAGER_CLID)->description, "Geometry Manager");
}

TEST_F(WidgetTest, FreshWidgetFlagsAndValues) {
    KxOBJ wdg = widget("w");
    ASSERT_NE(wdg, nullptr);
    // The values are signed because KxWGA_TargetIndex starts at -1; sget reads the answer back in
    // the same way.
    struct {
        KxULONG tag;
        intptr_t value;
    } const expected[] = {
        {KxWGA_X, 0},
        {KxWGA_Width, 0},
        {KxWGA_MinHeight, 0},
        {KxWGA_Visible, 1},
        {KxWGA_Realized, 0},
        {KxWGA_Word, 1},
        {KxWGA_TargetIndex, -1},
        {KxWGA_StretchV, 1},
        {KxWGA_StretchH, 1},
        {KxWGA_ExpandWidth, 0},
        {KxWGA_ExpandHeight, 0},
        {KxWGA_Flag04, 0},
        {KxWGA_AlignX, 0},
        {KxWGA_ExtOffsetY, 0},
        {KxWGA_Font, 0},
        {KxWGA_MessagePort, 0},
        {KxWGA_Target, 0},
        {KxWGA_TargetAttr, 0},
        {KxWGA_TargetMethod, 0},
        {KxWGA_DropHandler, 0},
        {KxWGA_DragData, 0},
        {KxWGA_Parent, 0},
        {KxWGA_Extension, 0},
        {KxWGA_Orientation, 0},
    };
    for (const auto &e : expected)
        EXPECT_EQ(sget(wdg, e.tag), e.value) << e.tag;
    EXPECT_TRUE(children(wdg).empty());
    EXPECT_EQ(send(wdg, KxGetExpandFlags), 0u);

    // Flags take any nonzero value as set, and 0 clears.
    KxSetAttrs(wdg, KxWGA_ExpandWidth, 5, KxWGA_Flag04, 9, KxWGA_StretchV, 0, KxTAG_END);
    // The 5 and the 9 read back as 1: only set or not set is kept, not the number given.
    EXPECT_EQ(get(wdg, KxWGA_ExpandWidth), 1u);
    EXPECT_EQ(get(wdg, KxWGA_Flag04), 1u);
    EXPECT_EQ(get(wdg, KxWGA_StretchV), 0u);
    // Width is worth 1 and height 2, so with both set the answer becomes 3.
    EXPECT_EQ(send(wdg, KxGetExpandFlags), 1u);
    KxSetAttrs(wdg, KxWGA_ExpandHeight, 1, KxTAG_END);
    EXPECT_EQ(send(wdg, KxGetExpandFlags), 3u);

    // Stored fields read back, signed ones sign-extended; 41519, 41520 and
    // 41553 answer their fields.
    KxOBJ other = probe();
    // One list sets fields of different kinds, so a field stored over its neighbour or cut short
    // shows up when they are read back.
    KxSetAttrs(wdg, KxWGA_X, -7, KxWGA_Object, other, KxWGA_Target, other, KxWGA_TargetAttr, 123,
               KxWGA_TargetMethod, 456, KxWGA_TargetIndex, 4, KxWGA_Word, -1, KxWGA_Orientation, 1,
               KxWGA_GManager, other, KxTAG_END);
    EXPECT_EQ(sget(wdg, KxWGA_X), -7);
    EXPECT_EQ(get(wdg, KxWGA_Object), w(other));
    EXPECT_EQ(get(wdg, KxWGA_TargetAttr), 123u);
    EXPECT_EQ(get(wdg, KxWGA_TargetMethod), 456u);
    EXPECT_EQ(sget(wdg, KxWGA_TargetIndex), 4);
    // All bits come back set: this field keeps a whole KxTAGDATA.
    EXPECT_EQ(get(wdg, KxWGA_Word), ~KxTAGDATA{0});
    EXPECT_EQ(get(wdg, KxWGA_GManager), w(other));
    EXPECT_TRUE(reports().empty());

    // Numbers that the widget passes on end at the root, which reports them;
    // the answer is the last item nobody handled.
    KxTAG list[] = {{KxWGA_X, 1}, {KxWGA_InsetLeft, 2}, {KxTAG_END, 0}};
    // The array itself is sent, so the answer can be compared with an address in it. KxWGA_X is
    // handled, KxWGA_InsetLeft is not, which makes it list[1].
    EXPECT_EQ(KxSendMsgA(wdg, KxRM_SET, 0, 0, list), w(&list[1]));
    EXPECT_EQ(texts(), std::vector<std::string>{"Undefined Attribute: 41:41522"});
    KxObjectDelete(wdg);
    KxObjectDelete(other);
}

// Creation tags the widget does not know are dropped (the root saw them).
TEST_F(WidgetTest, UnknownCreationTagsAreDropped) {
    // At creation the unknown numbers cause no report, unlike in a later KxRM_SET, and the known
    // width among them still takes effect.
    KxOBJ wdg =
        KxObjectCreate(KxWIDGET_CLID, KxWGA_Width, 12, 41599, 1, KxWGA_InsetTop, 3, KxTAG_END);
    ASSERT_NE(wdg, nullptr);
    EXPECT_EQ(get(wdg, KxWGA_Width), 12u);
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(wdg);
}

TEST_F(WidgetTest, MinimumSizeRules) {
    // Width and height follow the same rules, so each pair of size and minimum runs through the
    // same steps with a new widget.
    for (auto [size, min] :
         {std::pair{KxWGA_Width, KxWGA_MinWidth}, std::pair{KxWGA_Height, KxWGA_MinHeight}}) {
        KxOBJ wdg = widget();
        // The first size also becomes the minimum, which was 0: both are 30. Raising the minimum
        // to 50 then pulls the size up to 50.
        KxSetAttrs(wdg, size, 30, KxTAG_END);
        EXPECT_EQ(get(wdg, min), 30u);
        KxSetAttrs(wdg, min, 50, KxTAG_END);
        EXPECT_EQ(get(wdg, size), 50u);
        // The minimum does not limit a size set afterwards: 10 is accepted below 50, and the
        // minimum stays as it is.
        KxSetAttrs(wdg, size, 10, KxTAG_END);
        EXPECT_EQ(get(wdg, size), 10u);
        EXPECT_EQ(get(wdg, min), 50u);
        KxObjectDelete(wdg);
    }
}

TEST_F(WidgetTest, TheTwinIsToldOfChanges) {
    KxOBJ twin = probe("twin");
    KxOBJ wdg = probe_widget("w");
    KxOBJ parent = widget("p");
    // The offset applies only to what the twin hears: x 10 is told as 10 - 3 = 7, while the widget
    // itself still reads back 10.
    probes().ext_offset_x[wdg] = 3;
    KxSetAttrs(wdg, KxWGA_Extension, twin, KxTAG_END);

    KxSetAttrs(wdg, KxWGA_Visible, 1, KxTAG_END); // unchanged: not told
    KxSetAttrs(wdg, KxWGA_Visible, 0, KxTAG_END);
    KxSetAttrs(wdg, KxWGA_Visible, 0, KxTAG_END);
    // The minimum of 40 is above the width of 30, yet the twin hears neither of a minimum nor of a
    // second width.
    KxSetAttrs(wdg, KxWGA_X, 10, KxWGA_Y, 4, KxWGA_Width, 30, KxWGA_MinWidth, 40, KxTAG_END);
    KxSetAttrs(wdg, KxWGA_Parent, parent, KxTAG_END);

    // In each recorded call p1 is the attribute and arg its new value.
    std::vector<std::pair<KxTAGDATA, KxTAGDATA>> told;
    for (const Call &c : calls_to(twin))
        told.emplace_back(c.p1, c.arg);
    EXPECT_EQ(told, (std::vector<std::pair<KxTAGDATA, KxTAGDATA>>{{KxWGA_Visible, 0},
                                                                  {KxWGA_X, 7},
                                                                  {KxWGA_Y, 4},
                                                                  {KxWGA_Width, 30},
                                                                  {KxWGA_Parent, w(parent)}}));
    EXPECT_EQ(get(wdg, KxWGA_X), 10u);
    // The twin is taken off first, because deleting a widget that still has one is reported and
    // the final check wants no reports.
    KxSetAttrs(wdg, KxWGA_Extension, 0, KxTAG_END);
    KxObjectDelete(wdg);
    KxObjectDelete(parent);
    KxObjectDelete(twin);
    EXPECT_TRUE(reports().empty());
}

TEST_F(WidgetTest, AWidgetDeletedWithItsTwinSetIsReported) {
    KxOBJ twin = probe();
    KxOBJ wdg = KxObjectCreate(KxWIDGET_CLID, KxWGA_Extension, twin, KxTAG_END);
    KxObjectDelete(wdg);
    EXPECT_EQ(texts(), std::vector<std::string>{"Deleted widget has extension object"});
    // The number 636 is part of the compared text, so a report logged with another number fails
    // here.
    EXPECT_NE(
        kxtest::read_file("kxerror.log").find("kxwidget/ 636: Deleted widget has extension object"),
        std::string::npos);
    // The report does not stop the deletion: the widget is gone, and the twin is left for the test
    // to delete.
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 0u);
    KxObjectDelete(twin);
}

// Deleting the top releases every node, from the leaves up; a node that
// somebody else still references outlives the tree, without its parent.
TEST_F(WidgetTest, DeletingTheTopReleasesEveryNode) {
    KxOBJ top = widget("top");
    KxOBJ a = child_of(top, "a");
    KxOBJ b = child_of(top, "b");
    KxOBJ c = child_of(a, "c");
    child_of(a, "d");
    child_of(c, "e");
    KxOBJ kept = child_of(b, "kept");
    // Now kept has two references, the one from b and the test's own.
    send(kept, KxRM_REF);
    EXPECT_EQ(refs(a), 1u);
    EXPECT_EQ(children(top), (std::vector<KxOBJ>{a, b}));
    // The seven are top, a, b, c, d, e and kept.
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 7u);

    KxObjectDelete(top);
    // Only kept is left. It lost the reference of b but not the test's, and its parent reads 0 so
    // that it does not point to a deleted widget.
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 1u);
    EXPECT_EQ(get(kept, KxWGA_Parent), 0u);
    EXPECT_EQ(refs(kept), 1u);
    // Giving up the last reference deletes the widget; no KxObjectDelete is needed.
    send(kept, KxRM_UNREF);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 0u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(WidgetTest, AddChildrenKeepsOneMembershipAndOneReference) {
    KxOBJ p = widget("p");
    KxOBJ q = widget("q");
    // Naming a parent at creation does not by itself settle the reference count; the two adds that
    // follow must leave c listed once and referenced once.
    KxOBJ c = widget("c", p);
    // The answer tells whether the parent is realized: 0 for p here, 1 for q once it has been
    // realized.
    EXPECT_EQ(send(p, KxAddChildren, 0, 0, c), 0u); // p is not realized
    EXPECT_EQ(send(p, KxAddChildren, 0, 0, c), 0u);
    EXPECT_EQ(children(p), std::vector<KxOBJ>{c});
    EXPECT_EQ(refs(c), 1u);

    // Listed by p and naming it: it moves to q, whose child it becomes.
    send(q, KxRealize);
    EXPECT_EQ(send(q, KxAddChildren, 0, 0, c), 1u);
    EXPECT_TRUE(children(p).empty());
    EXPECT_EQ(children(q), std::vector<KxOBJ>{c});
    // The reference held by p was the only one, so during the move the count must not drop to 0,
    // which would delete c.
    EXPECT_EQ(refs(c), 1u);
    EXPECT_EQ(get(c, KxWGA_Parent), w(q));

    // Listed by q without naming a parent there: it moves, its parent stays.
    KxOBJ loose = widget("loose");
    // Adding a child lists it but does not set its parent, which still reads 0 after both adds.
    send(q, KxAddChildren, 0, 0, loose);
    send(p, KxAddChildren, 0, 0, loose);
    EXPECT_EQ(children(q), std::vector<KxOBJ>{c});
    EXPECT_EQ(children(p), std::vector<KxOBJ>{loose});
    EXPECT_EQ(refs(loose), 1u);
    EXPECT_EQ(get(loose, KxWGA_Parent), 0u);

    // No child at all: nothing happens.
    EXPECT_EQ(send(q, KxAddChildren, 0, 0, nullptr), 1u);
    EXPECT_EQ(send(q, KxRemChildren, 0, 0, nullptr), 0u);
    EXPECT_EQ(children(q), std::vector<KxOBJ>{c});

    // Nothing contains itself.
    send(c, KxAddChildren, 0, 0, c);
    // Already a child of q, c would close a loop by taking q in. Both attempts are refused and
    // each is reported once.
    send(c, KxAddChildren, 0, 0, q);
    EXPECT_TRUE(children(c).empty());
    EXPECT_EQ(texts(), (std::vector<std::string>{"Widget cannot contain itself",
                                                 "Widget cannot contain itself"}));
    KxObjectDelete(p);
    KxObjectDelete(q);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 0u);
}

TEST_F(WidgetTest, LeavingTheParent) {
    KxOBJ p = widget("p");
    KxOBJ stranger = widget("s");
    KxOBJ c = child_of(p, "c");
    send(c, KxRM_REF); // the caller's own reference

    // Not a child: ignored.
    EXPECT_EQ(send(p, KxRemChildren, 0, 0, stranger), 0u);
    EXPECT_EQ(get(stranger, KxWGA_Parent), 0u);

    // The same parent again changes nothing; another ends with parent 0 and
    // out of the old parent's children.
    KxSetAttrs(c, KxWGA_Parent, p, KxTAG_END);
    EXPECT_EQ(children(p), std::vector<KxOBJ>{c});
    // Giving another parent only takes the child out: it does not arrive at stranger. Naming p
    // afterwards works because the parent is 0 by then.
    KxSetAttrs(c, KxWGA_Parent, stranger, KxTAG_END);
    EXPECT_EQ(get(c, KxWGA_Parent), 0u);
    EXPECT_TRUE(children(p).empty());
    // The count falls from 2 to 1: the reference of p is given back and the test's remains.
    EXPECT_EQ(refs(c), 1u);

    // Detach clears the parent and leaves the parent's list.
    KxSetAttrs(c, KxWGA_Parent, p, KxTAG_END);
    send(p, KxAddChildren, 0, 0, c);
    // Detaching does in one message what the two steps above check: the parent is cleared, the
    // list entry goes, and so does its reference.
    EXPECT_EQ(send(c, KxDetach), w(c));
    EXPECT_EQ(get(c, KxWGA_Parent), 0u);
    EXPECT_TRUE(children(p).empty());
    EXPECT_EQ(refs(c), 1u);

    // KxRemChildren's unreference deletes a child nobody else holds.
    send(p, KxAddChildren, 0, 0, c);
    send(c, KxRM_UNREF);
    // The test has just given up its own reference, so this remove drops the last one. The two
    // instances left are p and stranger, and c must not be used any more.
    send(p, KxRemChildren, 0, 0, c);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 2u);

    // A widget cannot be put below itself.
    KxOBJ a = widget("a");
    KxOBJ b = child_of(a, "b");
    // As b is below a, making it the parent of a would close a loop, and so would a itself. Both
    // are refused and the parent of a stays 0.
    KxSetAttrs(a, KxWGA_Parent, b, KxTAG_END);
    KxSetAttrs(a, KxWGA_Parent, a, KxTAG_END);
    EXPECT_EQ(get(a, KxWGA_Parent), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Widget cannot be its own ancestor",
                                                 "Widget cannot be its own ancestor"}));
    KxObjectDelete(a);
    KxObjectDelete(p);
    KxObjectDelete(stranger);
}

TEST_F(WidgetTest, PathsAndLookups) {
    // Two widgets are called b, one below a and one below x, so that a lookup by the last name
    // alone has a choice to make.
    KxOBJ top = widget("top");
    KxOBJ a = child_of(top, "a");
    KxOBJ b = child_of(a, "b");
    KxOBJ x = child_of(top, "x");
    KxOBJ b2 = child_of(x, "b");

    struct Name {
        KxTAGDATA size;
        const char *result;
        // The full path has 8 characters and needs 9 with its end. With 8 the result stops at
        // "/top/a": a path is cut between names, never inside one. The size -1 counts as no room,
        // not as a huge number.
        KxTAGDATA answer;
    } const names[] = {{9, "/top/a/b", 1}, {8, "/top/a", 0}, {5, "/top", 0},
                       {4, "", 0},         {0, "", 0},       {KxTAGDATA(-1), "", 0}};
    for (const Name &n : names) {
        char buffer[16] = "";
        EXPECT_EQ(send(b, KxMakeName, n.size, 0, buffer), n.answer) << n.size;
        EXPECT_STREQ(buffer, n.result) << n.size;
    }
    // The buffers in the loop start out empty and cannot tell an empty result from an untouched
    // buffer; the z can.
    char untouched[4] = {'z', 'z', 'z', 'z'}; // no string in its size: nothing written
    EXPECT_EQ(send(b, KxMakeName, sizeof untouched, 0, untouched), 0u);
    EXPECT_EQ(untouched[0], 'z');
    EXPECT_EQ(send(b, KxMakeName, 9, 0, nullptr), 0u);

    // A relative path starts at the level of the asking widget, not below it: from b, "./b" is b
    // itself, "../a/b" goes up to the level of a, and "a/b" finds nothing. Names must match whole,
    // and a trailing slash finds nothing. KxFindByNameAnywhere goes by the last name only and
    // searches the whole tree, so "x/y/b" asked of b2 gives the b below a.
    struct Lookup {
        KxOBJ from;
        KxULONG msg;
        const char *path;
        KxOBJ found;
    } const lookups[] = {
        {b, KxFindByName, "/top/a/b", b},
        {b, KxFindByName, "../a/b", b},
        {b, KxFindByName, "a/b", nullptr},
        {b, KxFindByName, "./b", b},
        {top, KxFindByName, "top/x/b", b2},
        {x, KxFindByName, "/top/a", a},
        {top, KxFindByName, "../top", nullptr},
        {a, KxFindByName, "/top/a/", nullptr},
        {a, KxFindByName, "/top/ab", nullptr},
        {b, KxFindByName, nullptr, nullptr},
        {b2, KxFindByNameAnywhere, "x/y/b", b},
        {b, KxFindByNameAnywhere, "x", x},
        {b, KxFindByNameAnywhere, "top", top},
        {b, KxFindByNameAnywhere, "q/nothing", nullptr},
        {b, KxFindByNameAnywhere, nullptr, nullptr},
    };
    for (const Lookup &l : lookups)
        EXPECT_EQ(send(l.from, l.msg, 0, 0, l.path), w(l.found))
            << l.msg << " " << (l.path ? l.path : "(null)");

    // Every path made finds its widget from anywhere in the tree.
    char path[64] = "";
    ASSERT_EQ(send(b2, KxMakeName, sizeof path, 0, path), 1u);
    EXPECT_EQ(send(a, KxFindByName, 0, 0, path), w(b2));
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(top);
}

// Without a name a widget goes by its class's name; a class without a name
// gives an empty one, which is reported.
TEST_F(WidgetTest, NamesOfUnnamedWidgets) {
    // The subclass is created with an empty name, so its objects have neither a name of their own
    // nor one to borrow.
    ASSERT_NE(
        KxClassCreate(KxWIDGET_CLID, 9510, probe_widget_dispatch, 0, KxRCA_Name, "", KxTAG_END),
        nullptr);
    KxOBJ top = widget();
    KxOBJ anonymous = child_of(top, nullptr, 9510);
    char buffer[64] = "";
    EXPECT_EQ(send(anonymous, KxMakeName, sizeof buffer, 0, buffer), 1u);
    // The unnamed top goes by kxwidget; the empty second name leaves just its slash at the end.
    EXPECT_STREQ(buffer, "/kxwidget/");
    EXPECT_EQ(texts(), std::vector<std::string>{"object has no name"});
    EXPECT_NE(kxtest::read_file("kxerror.log").find("kxwidget/ 781: object has no name"),
              std::string::npos);
    KxObjectDelete(top);
}

TEST_F(WidgetTest, CoordinatesAndShowing) {
    KxOBJ top = KxObjectCreate(KxWIDGET_CLID, KxWGA_X, 100, KxWGA_Y, 50, KxTAG_END);
    KxOBJ a = KxObjectCreate(KxWIDGET_CLID, KxWGA_Parent, top, KxWGA_X, 10, KxWGA_Y, 5, KxTAG_END);
    KxOBJ b = KxObjectCreate(KxWIDGET_CLID, KxWGA_Parent, a, KxWGA_X, 1, KxWGA_Y, -2, KxTAG_END);
    // The parent is named at creation, but being listed as a child takes this message too.
    send(top, KxAddChildren, 0, 0, a);
    send(a, KxAddChildren, 0, 0, b);

    // The top's own position is not counted.
    KxPOINT p{3, 4};
    EXPECT_EQ(send(b, KxWindowToScreen, 0, 0, &p), 1u);
    // The offsets of b and a are added to the point: 3 + 1 + 10 = 14 and 4 - 2 + 5 = 7. The 100
    // and 50 of top stay out.
    EXPECT_EQ(p.x, 14);
    EXPECT_EQ(p.y, 7);
    // The same point is converted back in place, which must give the 3, 4 it started from.
    EXPECT_EQ(send(b, KxScreenToWindow, 0, 0, &p), 1u);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    KxPOINT unchanged{5, 6};
    EXPECT_EQ(send(top, KxWindowToScreen, 0, 0, &unchanged), 1u);
    EXPECT_EQ(unchanged.x, 5);
    EXPECT_EQ(send(b, KxWindowToScreen, 0, 0, nullptr), 0u);

    EXPECT_EQ(send(b, KxWGM_SHOWING), 1u);
    KxSetAttrs(a, KxWGA_Visible, 0, KxTAG_END);
    // Only a was hidden. Showing depends on the ancestors as well, so b is not showing, while top,
    // above a, is not affected.
    EXPECT_EQ(send(b, KxWGM_SHOWING), 0u);
    EXPECT_EQ(send(top, KxWGM_SHOWING), 1u);
    KxObjectDelete(top);
}

TEST_F(WidgetTest, MessagesPassedDownAndUpTheTree) {
    KxOBJ top = probe_widget("top");
    KxOBJ a = child_of(top, "a", kProbeWidget);
    KxOBJ b = child_of(top, "b", kProbeWidget);
    KxOBJ c = child_of(a, "c", kProbeWidget);
    // Building the tree may have left calls in the record; only those sent from here on are to be
    // compared.
    probes().calls.clear();

    int palette = 7;
    EXPECT_EQ(send(top, KxWGM_REFRESH), w(top));
    EXPECT_EQ(send(top, KxPaletteChanged, 0, 0, &palette), w(top));
    std::vector<std::pair<KxOBJ, KxULONG>> seen;
    for (const Call &call : probes().calls) {
        seen.emplace_back(call.to, call.msg);
        if (call.msg == KxPaletteChanged) {
            EXPECT_EQ(call.arg, w(&palette));
        }
    }
    // Each widget gets the message before its children, and a whole branch is finished before the
    // next begins: top, a, c, then b.
    EXPECT_EQ(seen, (std::vector<std::pair<KxOBJ, KxULONG>>{{top, KxWGM_REFRESH},
                                                            {a, KxWGM_REFRESH},
                                                            {c, KxWGM_REFRESH},
                                                            {b, KxWGM_REFRESH},
                                                            {top, KxPaletteChanged},
                                                            {a, KxPaletteChanged},
                                                            {c, KxPaletteChanged},
                                                            {b, KxPaletteChanged}}));

    // Realized bottom-up; a child added to a realized parent learns it.
    EXPECT_EQ(send(top, KxRealize), w(top));
    for (KxOBJ o : {top, a, b, c})
        EXPECT_EQ(get(o, KxWGA_Realized), 1u);
    probes().calls.clear();
    send(c, KxWGM_TOPARENT, 0, 0, &palette);
    // The message climbs from c through a to top, one call each, with the argument passed on as it
    // is.
    ASSERT_EQ(calls_of(KxWGM_TOPARENT).size(), 3u);
    EXPECT_EQ(calls_of(KxWGM_TOPARENT)[2].to, top);
    EXPECT_EQ(calls_of(KxWGM_TOPARENT)[2].arg, w(&palette));
    // These numbers are answered with 0 and leave no report, unlike numbers that get as far as the
    // root.
    for (KxULONG msg : {41007u, 41010u, 41020u, 41021u, 41027u, 41028u, 41029u})
        EXPECT_EQ(send(b, msg), 0u);
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(top);
}

TEST_F(WidgetTest, ClassSettingsAreKeptBetweenRuns) {
    // The 9 differs from every default, so a value that is not written cannot pass for 0 or 20.
    KxTAGDATA frame = 9, threshold = 9, time = 9;
    ASSERT_EQ(KxGetClassAttrs(KxWIDGET_CLID, KxWGA_DrawDropFrame, &frame, KxWGA_DragThreshold,
                              &threshold, KxWGA_DragTimeThreshold, &time, KxTAG_END),
              0);
    EXPECT_EQ(frame, 0u);
    EXPECT_EQ(threshold, 20u);
    EXPECT_EQ(time, 0u);
    KxSetClassAttrs(KxWIDGET_CLID, KxWGA_DragThreshold, 35, KxWGA_DrawDropFrame, 1, KxTAG_END);
    // A subclass's record reaches the same values.
    KxGetClassAttrs(KxGMANAGER_CLID, KxWGA_DragThreshold, &threshold, KxTAG_END);
    // The threshold was set on the widget class and is read through the manager class: the setting
    // is held once, not per class.
    EXPECT_EQ(threshold, 35u);
    // As object attributes these numbers are not the widget's.
    KxOBJ wdg = widget();
    KxGetAttrs(wdg, KxWGA_DragThreshold, &threshold, KxTAG_END);
    EXPECT_EQ(texts(), std::vector<std::string>{"Undefined Attribute: 41:41552"});
    KxObjectDelete(wdg);

    // Freeing the object system and starting it again stands for a second run of the program. The
    // app is cleared in between, so its report function has to be set again before KxOopsInit.
    KxOopsFree(&app);
    app = KxAPP{};
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    ASSERT_EQ(KxRegisterWidgetClass(&app), 1);
    KxGetClassAttrs(KxWIDGET_CLID, KxWGA_DrawDropFrame, &frame, KxWGA_DragThreshold, &threshold,
                    KxWGA_DragTimeThreshold, &time, KxTAG_END);
    // The two settings that were changed come back as 1 and 35; the time, never set, still has its
    // default of 0.
    EXPECT_EQ(frame, 1u);
    EXPECT_EQ(threshold, 35u);
    EXPECT_EQ(time, 0u);
}

// ---------------------------------------------------------------------------
// The geometry manager

namespace {

constexpr KxCLID kManager = 9520;

// A manager that handles the layout itself: it records the call and sends a refresh back to the
// object being laid out. Other messages, and a layout sent to the class record, go on to the
// superclass.
KxTAGDATA manager_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    if (msg == KxGMM_LAYOUT && !KxIsClassRecord(obj)) {
        record(obj, msg, p1, p2, tags);
        // A layout that refreshes its manager again, as a slave's change
        // would.
        KxSendMsgA(obj, KxWGM_REFRESH, 0, 0, nullptr);
        // The layout is not passed on, because the base manager has none and the message would end
        // as an undefined method.
        return w(obj);
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

TEST_F(WidgetTest, AManagerRefreshedDuringItsLayoutLaysOutOnce) {
    ASSERT_NE(KxClassCreate(KxGMANAGER_CLID, kManager, manager_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ m = KxObjectCreate(kManager, KxTAG_END);
    EXPECT_EQ(send(m, KxWGM_REFRESH), w(m));
    // The refresh sent from inside the layout neither starts a second layout nor recurses without
    // end.
    EXPECT_EQ(calls_of(KxGMM_LAYOUT).size(), 1u);
    send(m, KxWGM_REFRESH);
    // The next refresh lays out again, so whatever holds back the inner one is released when the
    // layout is over.
    EXPECT_EQ(calls_of(KxGMM_LAYOUT).size(), 2u);
    // Without a refresh the manager is not dirty: nothing to lay out.
    EXPECT_EQ(send(m, KxGMM_LAYOUTIFDIRTY), w(m));
    // The inner refresh must not leave the manager marked dirty either, or there would be a third
    // layout here.
    EXPECT_EQ(calls_of(KxGMM_LAYOUT).size(), 2u);
    KxObjectDelete(m);
}

TEST_F(WidgetTest, ManagerSlavesOwnerAndVisibility) {
    KxOBJ m = KxObjectCreate(KxGMANAGER_CLID, KxTAG_END);
    KxOBJ owner = KxObjectCreate(KxGMANAGER_CLID, KxTAG_END);
    KxOBJ slave = widget("slave");
    EXPECT_EQ(KxSendMsg(m, KxGMM_INSERT, KxGMA_Slave, slave, KxTAG_END), w(m));
    // In the base class an insert shows only in the manager the slave names; the remove below sets
    // it back to 0.
    EXPECT_EQ(get(slave, KxWGA_GManager), w(m));
    EXPECT_EQ(KxSendMsg(m, KxGMM_INSERT, KxTAG_END), w(m)); // no slave named: nothing set
    EXPECT_EQ(KxSendMsg(m, KxSetInsertParams, KxGMA_Slave, slave, KxTAG_END), w(m));
    EXPECT_EQ(KxSendMsg(m, KxGetInsertParams, KxGMA_Slave, slave, KxTAG_END), w(m));
    EXPECT_EQ(KxSendMsg(m, KxGMM_REMOVE, KxGMA_Slave, slave, KxTAG_END), w(m));
    EXPECT_EQ(get(slave, KxWGA_GManager), 0u);

    KxSetAttrs(m, KxGMA_Owner, owner, KxTAG_END);
    EXPECT_EQ(get(m, KxGMA_Owner), w(owner));
    EXPECT_EQ(send(m, KxGMM_ISVISIBLE), 1u);
    KxSetAttrs(m, KxWGA_Visible, 0, KxTAG_END);
    // The answer follows the manager's own visible flag, whose change is the only step between the
    // two checks.
    EXPECT_EQ(send(m, KxGMM_ISVISIBLE), 0u);
    EXPECT_TRUE(reports().empty());

    // The layout itself belongs to the concrete managers.
    send(m, KxWGM_REFRESH);
    // A refresh makes the base manager send itself the layout message, which nobody handles, so
    // the root reports it.
    EXPECT_EQ(texts(), std::vector<std::string>{"Undefined Method 24:24002"});
    KxObjectDelete(m);
    KxObjectDelete(owner);
    KxObjectDelete(slave);
}

// A copy stands alone: it lists no children, names no parent or twin, and
// deleting either leaves the other whole.
TEST_F(WidgetTest, ACopyStandsAlone) {
    KxOBJ top = widget("top");
    KxOBJ wdg = child_of(top, "w");
    child_of(wdg, "child");
    KxSetAttrs(wdg, KxWGA_DropHandler, top, KxWGA_Width, 40, KxTAG_END);
    // The original gets a change map before the copy is made, so the deletions below also cover a
    // widget that has one.
    KxSendMsg(wdg, KxWidgetMapChanges, KxWGA_MapTarget, top, KxTAG_END);
    auto copy = reinterpret_cast<KxOBJ>(send(wdg, KxRM_COPY));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(children(copy).empty());
    EXPECT_EQ(get(copy, KxWGA_Parent), 0u);
    // Plain values such as the drop handler and the width are carried over; the links that make up
    // the tree are not.
    EXPECT_EQ(get(copy, KxWGA_DropHandler), w(top));
    EXPECT_EQ(get(copy, KxWGA_Width), 40u);
    // The copy goes first. If it shared the child list with the original, the child would be
    // released here and the check on the next line would fail.
    KxObjectDelete(copy);
    EXPECT_EQ(children(wdg).size(), 1u);
    KxObjectDelete(top);
    // Deleting top takes the original and its child along, and the copy is already gone, so no
    // widget remains.
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 0u);
}
