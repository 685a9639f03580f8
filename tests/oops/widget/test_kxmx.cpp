// Exclusive groups: activation by gadget, by click and by ordinal, in a
// packer and in a row-column with a gadget among the members that cannot be
// chosen; the state handed to the members; the change records a group keeps
// on its members; and the label-array group's members, title, manager,
// deletion and failed creations.
#include "gadgets_fixture.h"

#include <cstring>

using namespace wtest;

namespace {

struct MxTest : GadgetsTest {
    // Three selectable members and, between the first and the second, a
    // label that cannot be chosen.
    struct Row {
        KxOBJ manager, a, label, b, c;
    };
    static Row row(KxCLID manager_class) {
        Row r{};
        r.manager = KxObjectCreate(manager_class, KxPKA_Orientation, 1, KxTAG_END);
        send(r.manager, KxRM_REF); // the test's own
        r.a = member("a");
        r.label = KxObjectCreate(KxLABEL_CLID, KxGDA_Label, "or", KxTAG_END);
        r.b = member("b");
        r.c = member("c");
        for (KxOBJ g : {r.a, r.label, r.b, r.c})
            insert(r.manager, g);
        return r;
    }
    static KxOBJ group(KxOBJ manager, KxOBJ value_target, KxTAGDATA set_selection = 0) {
        return KxObjectCreate(KxMX_CLID, KxMXA_Manager, manager, KxMXA_SetSelection,
                              set_selection, KxWGA_Target, value_target, KxWGA_TargetAttr,
                              kTargetValue, KxTAG_END);
    }
    static std::vector<KxTAGDATA> selected(const Row &r) {
        return {get(r.a, KxGDA_Selected), get(r.b, KxGDA_Selected), get(r.c, KxGDA_Selected)};
    }
};

} // namespace

TEST_F(MxTest, ActivationInAPackerAndARowColumn) {
    for (KxCLID manager_class : {KxPACKER_CLID, KxROWCOL_CLID}) {
        SCOPED_TRACE(manager_class);
        target_log() = TargetLog{};
        Row r = row(manager_class);
        KxOBJ t = target();
        KxOBJ g = group(r.manager, t, 1);
        ASSERT_NE(g, nullptr);
        // Created: nothing chosen yet, the ordinal as given (0).
        EXPECT_EQ(get(g, KxMXA_Current), 0u);
        EXPECT_EQ(sget(g, KxCHA_Ordinal), 0);

        // A click on the second selectable member reports 1: the label
        // between does not count.
        click(r.b);
        EXPECT_EQ(target_log().values, std::vector<intptr_t>{1});
        EXPECT_EQ(get(g, KxMXA_Current), w(r.b));
        EXPECT_EQ(selected(r), (std::vector<KxTAGDATA>{0, 1, 0}));
        EXPECT_EQ(get(r.b, KxGDA_Selected2), 1u);

        struct Case {
            const char *what;
            KxULONG tag;
            KxTAGDATA value;
            KxOBJ current;
            intptr_t ordinal;
            std::vector<intptr_t> notices; // values the target gets
        };
        const Case cases[] = {
            {"activate the third", KxMXM_ACTIVATE, w(r.c), r.c, 2, {2}},
            {"activate the label", KxMXM_ACTIVATE, w(r.label), nullptr, -1, {-1}},
            {"ordinal 0", KxCHA_Ordinal, 0, r.a, 0, {}},
            {"ordinal -1", KxCHA_Ordinal, w(-1), nullptr, -1, {}},
            {"ordinal 1", KxCHA_Ordinal, 1, r.b, 1, {}},
            {"ordinal at the count", KxCHA_Ordinal, 3, nullptr, -1, {}},
            {"current set", KxMXA_Current, w(r.c), r.c, 2, {}},
            {"current null", KxMXA_Current, 0, nullptr, -1, {}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            target_log() = TargetLog{};
            if (c.tag == KxMXM_ACTIVATE)
                EXPECT_EQ(send(g, KxMXM_ACTIVATE, 0, 0, c.value), 1u);
            else
                KxSetAttrs(g, c.tag, c.value, KxTAG_END);
            EXPECT_EQ(get(g, KxMXA_Current), w(c.current));
            EXPECT_EQ(sget(g, KxCHA_Ordinal), c.ordinal);
            EXPECT_EQ(target_log().values, c.notices);
            // With the set-selection flag exactly the current one is chosen.
            std::vector<KxTAGDATA> want = {c.current == r.a, c.current == r.b, c.current == r.c};
            EXPECT_EQ(selected(r), want);
        }
        // 181005 counts every gadget, the label among them.
        KxTAG label[] = {{KxGDA_Label, w("either")}, {KxTAG_END, 0}};
        EXPECT_EQ(send(g, KxMXM_SETBYORDNUM, 1, 0, label), 1u);
        EXPECT_STREQ(text(r.label, KxGDA_Label), "either");
        EXPECT_STREQ(text(r.a, KxGDA_Label), "a");
        KxObjectDelete(g);
        KxObjectDelete(r.manager);
        KxObjectDelete(t);
        EXPECT_EQ(instances(KxOSGADGET_CLID), 0u);
    }
    EXPECT_TRUE(reports().empty());
}

// Without the set-selection flag only the others are deselected: the chosen
// member keeps the state it set itself.
TEST_F(MxTest, WithoutTheSetSelectionFlagTheChosenMemberIsLeftAlone) {
    Row r = row(KxPACKER_CLID);
    KxOBJ g = group(r.manager, nullptr, 0);
    KxSetAttrs(r.a, KxGDA_Selected, 1, KxTAG_END);
    send(g, KxMXM_ACTIVATE, 0, 0, r.b);
    EXPECT_EQ(selected(r), (std::vector<KxTAGDATA>{0, 0, 0}));
    click(r.c); // the click sets its own state
    EXPECT_EQ(selected(r), (std::vector<KxTAGDATA>{0, 0, 1}));
    EXPECT_EQ(get(r.c, KxGDA_Selected2), 0u);
    EXPECT_EQ(sget(g, KxCHA_Ordinal), 2);
    KxObjectDelete(g);
    KxObjectDelete(r.manager);
}

TEST_F(MxTest, StateGeometryAndParentGoToTheMembersAndTheManager) {
    Row r = row(KxPACKER_CLID);
    KxOBJ w1 = widget("w1"), w2 = widget("w2");
    KxOBJ g = KxObjectCreate(KxMX_CLID, KxMXA_Manager, r.manager, KxTAG_END);
    // 21502 goes to every gadget, selectable or not, and not further.
    KxSetAttrs(g, KxGDA_Disabled, 1, KxTAG_END);
    for (KxOBJ m : {r.a, r.b, r.c})
        EXPECT_EQ(get(m, KxGDA_Disabled), 1u);
    // The geometry is the manager's.
    KxSetAttrs(g, KxWGA_X, 7, KxWGA_Y, 9, KxWGA_Width, 300, KxWGA_Height, 40, KxTAG_END);
    EXPECT_EQ(rect(r.manager), (Rect{7, 9, 300, 40}));
    EXPECT_EQ(sget(g, KxWGA_X), 7);
    EXPECT_EQ(sget(g, KxWGA_MinWidth), sget(r.manager, KxWGA_MinWidth));
    EXPECT_GT(sget(g, KxWGA_MinWidth), 0);
    // A new parent goes to every gadget; the parent as it is changes nothing.
    KxSetAttrs(g, KxWGA_Parent, w1, KxTAG_END);
    for (KxOBJ m : {r.a, r.label, r.b, r.c})
        EXPECT_EQ(get(m, KxWGA_Parent), w(w1));
    EXPECT_EQ(get(g, KxWGA_Parent), w(w1));
    KxSetAttrs(r.a, KxWGA_Parent, 0, KxTAG_END);
    KxSetAttrs(g, KxWGA_Parent, w1, KxTAG_END);
    EXPECT_EQ(get(r.a, KxWGA_Parent), 0u);
    KxSetAttrs(g, KxWGA_Parent, w2, KxTAG_END);
    EXPECT_EQ(get(r.a, KxWGA_Parent), w(w2));
    KxObjectDelete(g);
    KxObjectDelete(r.manager);
    KxObjectDelete(w1);
    KxObjectDelete(w2);
}

// A group without manager has nothing to choose among.
TEST_F(MxTest, AGroupWithoutManager) {
    KxOBJ t = target();
    KxOBJ g = group(nullptr, t);
    KxOBJ m = member("m");
    EXPECT_EQ(sget(g, KxWGA_Width), 0);
    EXPECT_EQ(sget(g, KxWGA_MinHeight), 0);
    KxSetAttrs(g, KxWGA_Width, 50, KxCHA_Ordinal, 0, KxTAG_END);
    EXPECT_EQ(sget(g, KxWGA_Width), 0);
    EXPECT_EQ(send(g, KxMXM_ACTIVATE, 0, 0, m), 1u);
    EXPECT_EQ(send(g, KxWGM_REFRESH), 0u);
    EXPECT_EQ(get(g, KxMXA_Current), 0u);
    EXPECT_EQ(sget(g, KxCHA_Ordinal), 0);
    EXPECT_TRUE(target_log().values.empty());
    KxObjectDelete(g);
    KxObjectDelete(m);
    KxObjectDelete(t);
    EXPECT_TRUE(reports().empty());
}

// A member carries one record of its group, whatever sets of the manager
// came before; the old manager's members none; and a deleted group none.
TEST_F(MxTest, OneRecordPerMemberAndNoneLeftBehind) {
    Row r1 = row(KxPACKER_CLID), r2 = row(KxPACKER_CLID);
    KxOBJ t = target();
    KxOBJ g = KxObjectCreate(KxMX_CLID, KxMXA_Manager, r1.manager, KxWGA_Target, t,
                             KxWGA_TargetMethod, kTargetNotice, KxTAG_END);
    KxSetAttrs(g, KxMXA_Manager, r1.manager, KxTAG_END);
    KxSetAttrs(g, KxMXA_Manager, r1.manager, KxTAG_END);
    EXPECT_EQ(refs(r1.manager), 2u); // the group's one and the test's
    click(r1.a);
    EXPECT_EQ(target_log().notices.size(), 1u);
    // A new manager: the old one's members no longer reach the group.
    KxSetAttrs(g, KxMXA_Manager, r2.manager, KxTAG_END);
    EXPECT_EQ(refs(r1.manager), 1u);
    target_log() = TargetLog{};
    click(r1.b);
    EXPECT_TRUE(target_log().notices.empty());
    click(r2.c);
    EXPECT_EQ(target_log().notices, (std::vector<Notice>{{0, 0, 2}}));
    // A member that stops being selectable is unmapped all the same when
    // the group goes: its click reaches nothing afterwards.
    KxSetAttrs(r2.b, KxGDA_Selectable, 0, KxTAG_END);
    KxObjectDelete(g);
    EXPECT_EQ(refs(r2.manager), 1u);
    for (KxOBJ m : {r2.a, r2.b, r2.c})
        click(m);
    KxObjectDelete(r1.manager);
    KxObjectDelete(r2.manager);
    KxObjectDelete(t);
}

// ---------------------------------------------------------------------------
// The label-array group

namespace {

struct EasyMxTest : MxTest {
    static std::vector<KxOBJ> members_of(KxOBJ manager) {
        std::vector<KxOBJ> out;
        for (KxOBJ s : slaves(manager))
            if (KxObjectIsOfKind(s, KxOSGADGET_CLID)) out.push_back(s);
        return out;
    }
};

const char *const kLabels[] = {"one", "two", "three", nullptr};

} // namespace

TEST_F(EasyMxTest, LabelsTitleAndItsOwnPacker) {
    KxOBJ window = widget("window");
    KxOBJ t = target();
    for (KxTAGDATA orientation : {1, 0}) {
        KxOBJ g = KxObjectCreate(KxEASYMX_CLID, KxWGA_Parent, window, KxGDA_Label, "Pick",
                                 KxCHA_Labels, kLabels, KxWGA_Orientation, orientation,
                                 KxMXA_SetSelection, 1, KxWGA_Target, t, KxWGA_TargetAttr,
                                 kTargetValue, KxTAG_END);
        ASSERT_NE(g, nullptr);
        auto manager = reinterpret_cast<KxOBJ>(get(g, KxMXA_Manager));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(get(manager, KxPKA_Orientation), orientation);
        std::vector<KxOBJ> s = slaves(manager);
        ASSERT_EQ(s.size(), 4u);
        EXPECT_TRUE(KxObjectIsOfKind(s[0], KxLABEL_CLID));
        EXPECT_STREQ(text(s[0], KxGDA_Label), "Pick");
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(text(s[i + 1], KxGDA_Label), kLabels[i]);
            EXPECT_EQ(get(s[i + 1], KxWGA_Parent), w(window));
            // The first is made chosen, although the group has chosen none.
            EXPECT_EQ(get(s[i + 1], KxGDA_Selected), i == 0 ? 1u : 0u);
        }
        EXPECT_EQ(get(g, KxMXA_Current), 0u);
        // 181005 with 0 reaches the title.
        KxTAG help[] = {{KxGDA_Help, w("title help")}, {KxTAG_END, 0}};
        send(g, KxMXM_SETBYORDNUM, 0, 0, help);
        EXPECT_STREQ(text(s[0], KxGDA_Help), "title help");
        // A click on the second member reports 1; one member is chosen.
        target_log() = TargetLog{};
        click(s[2]);
        EXPECT_EQ(target_log().values, std::vector<intptr_t>{1});
        EXPECT_EQ(get(s[1], KxGDA_Selected) + get(s[2], KxGDA_Selected) +
                      get(s[3], KxGDA_Selected),
                  1u);
        // States go to title and members; the orientation to the packer.
        KxSetAttrs(g, KxGDA_AlwaysNotify, 1, KxWGA_Orientation, 1 - orientation, KxTAG_END);
        for (KxOBJ m : s)
            EXPECT_EQ(get(m, KxGDA_AlwaysNotify), 1u);
        EXPECT_EQ(get(manager, KxPKA_Orientation), 1 - orientation);
        // The group goes with all it made: title, members, packer.
        KxObjectDelete(g);
        EXPECT_EQ(instances(KxOSGADGET_CLID), 0u);
        EXPECT_EQ(instances(KxLABEL_CLID), 0u);
        EXPECT_EQ(instances(KxPACKER_CLID), 0u);
        EXPECT_TRUE(children(window).empty());
    }
    KxObjectDelete(window);
    KxObjectDelete(t);
    EXPECT_TRUE(reports().empty());
}

// In a caller's manager: the members join it; deleting the group takes them
// out of it, and it stays the caller's.
TEST_F(EasyMxTest, ACallersManagerIsLeftWithWhatItHadBefore) {
    KxOBJ rowcol = KxObjectCreate(KxROWCOL_CLID, KxPKA_Orientation, 1, KxRWA_ItemsPerRow, 2,
                                  KxTAG_END);
    send(rowcol, KxRM_REF);
    KxOBJ mine = sized(10, 10);
    insert(rowcol, mine);
    KxOBJ g = KxObjectCreate(KxEASYMX_CLID, KxMXA_Manager, rowcol, KxGDA_Label, "Title",
                             KxCHA_Labels, kLabels, KxCHA_Ordinal, 2, KxTAG_END);
    ASSERT_NE(g, nullptr);
    std::vector<KxOBJ> m = members_of(rowcol);
    ASSERT_EQ(m.size(), 0u); // they sit in rows
    for (KxOBJ row : slaves(rowcol))
        for (KxOBJ s : members_of(row))
            m.push_back(s);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(get(m[0], KxGDA_Selected) + get(m[1], KxGDA_Selected), 0u);
    EXPECT_EQ(get(m[2], KxGDA_Selected), 1u);
    KxObjectDelete(g);
    EXPECT_EQ(instances(KxOSGADGET_CLID), 0u);
    EXPECT_EQ(instances(KxLABEL_CLID), 0u);
    size_t left = 0;
    for (KxOBJ row : slaves(rowcol))
        left += slaves(row).size();
    EXPECT_EQ(left, 1u);
    KxObjectDelete(rowcol);
}

TEST_F(EasyMxTest, ImagesHelpsAndShortArrays) {
    const char *const images[] = {"up.xpm", "down.xpm", nullptr};
    const char *const labels[] = {"Up", "Down", "Left", nullptr};
    const char *const helps[] = {"go up", nullptr};
    KxOBJ g = KxObjectCreate(KxEASYMX_CLID, KxCHA_ImageNames, images, KxCHA_Labels, labels,
                             KxCHA_Helps, helps, KxCHA_ImageWidth, 16, KxCHA_ImageHeight, 12,
                             KxCHA_ImageDepth, 8, KxTAG_END);
    ASSERT_NE(g, nullptr);
    std::vector<KxOBJ> m = members_of(reinterpret_cast<KxOBJ>(get(g, KxMXA_Manager)));
    ASSERT_EQ(m.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        auto image = reinterpret_cast<KxOBJ>(get(m[i], KxGDA_Image));
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(text(image, KxIMA_Name), images[i]);
        EXPECT_EQ(get(image, KxIMA_Width), 16u);
        EXPECT_EQ(get(image, KxIMA_Height), 12u);
        EXPECT_EQ(get(image, KxIMA_Depth), 8u);
        EXPECT_EQ(refs(image), 1u); // the member's
        EXPECT_EQ(text(m[i], KxGDA_Label), nullptr);
    }
    // Past the image names a member shows its label; past the helps none.
    EXPECT_EQ(get(m[2], KxGDA_Image), 0u);
    EXPECT_STREQ(text(m[2], KxGDA_Label), "Left");
    EXPECT_STREQ(text(m[0], KxGDA_Help), "go up");
    EXPECT_EQ(text(m[1], KxGDA_Help), nullptr);
    EXPECT_EQ(text(m[2], KxGDA_Help), nullptr);
    KxObjectDelete(g);
    EXPECT_EQ(instances(KxICON_CLID), 0u);
    EXPECT_EQ(instances(KxOSGADGET_CLID), 0u);
}

TEST_F(EasyMxTest, NoTextsNoMembers) {
    KxOBJ g = KxObjectCreate(KxEASYMX_CLID, KxGDA_Label, "Only", KxTAG_END);
    ASSERT_NE(g, nullptr);
    auto manager = reinterpret_cast<KxOBJ>(get(g, KxMXA_Manager));
    ASSERT_EQ(slaves(manager).size(), 1u);
    EXPECT_TRUE(KxObjectIsOfKind(slaves(manager)[0], KxLABEL_CLID));
    KxObjectDelete(g);
    // An empty title makes no label.
    g = KxObjectCreate(KxEASYMX_CLID, KxGDA_Label, "", KxTAG_END);
    EXPECT_TRUE(slaves(reinterpret_cast<KxOBJ>(get(g, KxMXA_Manager))).empty());
    KxObjectDelete(g);
    EXPECT_EQ(instances(KxLABEL_CLID), 0u);
}

// Whatever part of a creation fails, the group is not made and nothing it
// made is left: not in the parent, not in the caller's manager, not alive.
// A title that cannot be made leaves the group without one.
TEST_F(EasyMxTest, AFailedCreationLeavesNothingBehind) {
    const char *const images[] = {"a.xpm", "b.xpm", "c.xpm", nullptr};
    struct Case {
        const char *what;
        KxCLID clid;
        KxLONG nth;
        bool with_images, callers_manager;
    };
    const Case cases[] = {
        {"second member", KxOSGADGET_CLID, 2, false, false},
        {"third member, caller's manager", KxOSGADGET_CLID, 3, false, true},
        {"second image", KxICON_CLID, 2, true, false},
        {"third member with images, caller's manager", KxOSGADGET_CLID, 3, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KxOBJ window = widget("window");
        KxOBJ packer = c.callers_manager ? KxObjectCreate(KxPACKER_CLID, KxTAG_END) : nullptr;
        const auto before = census();
        fail_creation(c.clid, c.nth);
        KxOBJ g = KxObjectCreate(KxEASYMX_CLID, KxWGA_Parent, window, KxGDA_Label, "Title",
                                 KxMXA_Manager, packer, KxCHA_Labels, kLabels, KxCHA_ImageNames,
                                 c.with_images ? images : nullptr, KxTAG_END);
        EXPECT_EQ(g, nullptr);
        EXPECT_EQ(census(), before);
        EXPECT_TRUE(children(window).empty());
        if (packer) {
            EXPECT_TRUE(slaves(packer).empty());
            EXPECT_EQ(refs(packer), 0u);
        }
        fail_creation(c.clid, 0);
        KxObjectDelete(packer);
        KxObjectDelete(window);
    }
    fail_creation(KxLABEL_CLID, 1);
    KxOBJ g = KxObjectCreate(KxEASYMX_CLID, KxGDA_Label, "Title", KxCHA_Labels, kLabels,
                             KxTAG_END);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(slaves(reinterpret_cast<KxOBJ>(get(g, KxMXA_Manager))).size(), 3u);
    KxObjectDelete(g);
}
