// The link library: links find their target by (typed tag, value), pass
// the geometric messages on, take the target's name and move to another
// target; the interactor makes one link per selected object; the gadget;
// the library's row.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "scene_trace.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxlink.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxsystem.h"
#include "kxwindow.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using kxtest::trace_lines;

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
std::string name(KxOBJ obj) {
    const auto *n = reinterpret_cast<const char *>(get(obj, KxRA_Name));
    return n ? n : "";
}
KxOBJ target(KxOBJ link) { return reinterpret_cast<KxOBJ>(get(link, KxLKA_Target)); }
KxLINKPAIR pair(KxOBJ link) {
    KxLINKPAIR p{1, 1};
    KxGetAttrs(link, KxLKA_Pair, &p, KxTAG_END);
    return p;
}
KxTAGDATA own_id(KxOBJ obj) { return KxSendMsgA(obj, KxOBM_OWNID, 0, 0, nullptr); }
KxOBJ scene_object(const char *n) { return KxObjectCreate(KxLEVEL_CLID, KxRA_Name, n, KxTAG_END); }
KxOBJ link_to(KxOBJ obj, const char *n = "link") {
    return KxObjectCreate(KxLINK_CLID, KxRA_Name, n, KxLKA_Target, obj, KxTAG_END);
}
// Two links found by each other's own id.
void point_at_each_other(KxOBJ a, KxOBJ b) {
    const KxLINKPAIR to_b{KxIdentityTag, static_cast<KxULONG>(own_id(b))};
    const KxLINKPAIR to_a{KxIdentityTag, static_cast<KxULONG>(own_id(a))};
    KxSetAttrs(a, KxLKA_Pair, &to_b, KxTAG_END);
    KxSetAttrs(b, KxLKA_Pair, &to_a, KxTAG_END);
}
std::string slurp(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LinkHost : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_TRUE(KxRegisterIconClass(&app) && KxObjSetup(&app) && KxLayerSetup(&app) &&
                    KxIaSetup(&app) && KxIaGadSetup(&app));
        ASSERT_EQ(KxLibraryInit(&app), 1);
        ASSERT_EQ(KxRegisterIaLinkClass(&app), 1);
    }
    void TearDown() override {
        KxLibraryFree(&app);
        FileTest::TearDown();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The library's row: each step only with its classes; the pairing of
// interactor and gadget only where the registry is, and only once the
// gadget is registered.

struct RowCase {
    const char *what;
    bool objects, gadgets, registry, updates;
    std::vector<KxCLID> registered, missing;
    std::vector<std::string> trace;
};

class LinkRow : public FileTest, public testing::WithParamInterface<RowCase> {};

TEST_P(LinkRow, StepsRunWhereTheirClassesAre) {
    const RowCase &c = GetParam();
    KxObjTraceClear();
    if (c.objects) {
        ASSERT_EQ(KxRegisterLevelClass(&app), 1);
    }
    if (c.updates) {
        ASSERT_EQ(KxRegisterUpdateRegistryClass(&app), 1);
    }
    if (c.gadgets) {
        ASSERT_EQ(KxRegisterInteractorGadgetClass(&app), 1);
    }
    if (c.registry) {
        ASSERT_EQ(KxRegisterIaGadgetRegistryClass(&app), 1);
    }
    EXPECT_EQ(KxLibraryInit(&app), 1);
    for (KxCLID id : c.registered) EXPECT_NE(KxClassFind(id), nullptr) << id;
    for (KxCLID id : c.missing) EXPECT_EQ(KxClassFind(id), nullptr) << id;
    EXPECT_EQ(trace_lines(), c.trace);
    EXPECT_EQ(KxLibraryFree(&app), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LinkRow,
    testing::Values(
        RowCase{"all", true, true, true, true, {KxLINK_CLID, KxLINKGADGET_CLID}, {KxIALINK_CLID},
                {"70053 0x491399f8", "1315000 1296 1298", "83011"}},
        RowCase{"no registry", true, true, false, true, {KxLINK_CLID, KxLINKGADGET_CLID}, {},
                {"70053 0x491399f8", "83011"}},
        RowCase{"no gadget base", true, false, true, false, {KxLINK_CLID},
                {KxLINKGADGET_CLID}, {"70053 0x491399f8"}},
        RowCase{"no primitive", false, true, true, false, {KxLINKGADGET_CLID}, {KxLINK_CLID},
                {"1315000 1296 1298"}}),
    [](const testing::TestParamInfo<RowCase> &i) {
        std::string n = i.param.what;
        for (char &ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// ---------------------------------------------------------------------------
// Links

// A link made without a name is named after the links made before it; a
// link's pair, and the link moved to a target, find that target.
TEST_F(LinkHost, LinksAreNamedInTurnAndFindTheirTarget) {
    KxOBJ first = KxObjectCreate(KxLINK_CLID, KxTAG_END);
    KxOBJ second = KxObjectCreate(KxLINK_CLID, KxTAG_END);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(name(first), "link0");
    EXPECT_EQ(name(second), "link1");
    EXPECT_EQ(target(first), nullptr);

    KxOBJ cube = scene_object("Cube");
    KxSetAttrs(cube, KxLinkTag, 77, KxTAG_END);
    const KxLINKPAIR p{KxLinkTag, 77};
    KxSetAttrs(first, KxLKA_Pair, &p, KxTAG_END);
    EXPECT_EQ(target(first), cube);
    const KxLINKPAIR got = pair(first);
    EXPECT_EQ(got.tag, KxLinkTag);
    EXPECT_EQ(got.value, 77u);
    const KxLINKPAIR by_name{KxRA_Name, 1};
    KxSetAttrs(first, KxLKA_Pair, &by_name, KxTAG_END);
    EXPECT_EQ(pair(first).tag, KxLinkTag) << "only integer typed tags find targets";
    EXPECT_EQ(reports().size(), 1u);
    for (KxOBJ o : {first, second, cube}) KxObjectDelete(o);
}

// The class's icon is made once, from its three-colour picture, and
// answered to the class and to every link.
TEST_F(LinkHost, TheIconIsTheClasss) {
    KxOBJ l = KxObjectCreate(KxLINK_CLID, KxTAG_END);
    auto icon = reinterpret_cast<KxOBJ>(get(l, KxRA_Icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(KxObjectIsOfKind(icon, KxICON_CLID), 1u);
    const auto *lines = reinterpret_cast<const char *const *>(get(icon, KxIMA_Name));
    EXPECT_STREQ(lines[0], "16 16 3 1");
    EXPECT_EQ(get(&KxClassFind(KxLINK_CLID)->object, KxRA_Icon), kx::word(icon));
    KxOBJ other = KxObjectCreate(KxLINK_CLID, KxTAG_END);
    EXPECT_EQ(get(other, KxRA_Icon), kx::word(icon));
    KxObjectDelete(other);
    KxObjectDelete(l);
}

// The geometric messages go to the target; without one the primitive
// answers for the link itself; a message that comes back to a link on its
// way (A -> B -> A) is answered 0 and the links stay usable.
TEST_F(LinkHost, GeometricMessagesGoToTheTarget) {
    KxOBJ cube = scene_object("Cube");
    KxOBJ to_cube = link_to(cube, "to cube");
    KxOBJ loose = KxObjectCreate(KxLINK_CLID, KxRA_Name, "loose", KxTAG_END);
    ASSERT_TRUE(cube && to_cube && loose);
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(to_cube, KxPRM_MAPVECTOR, 1, 2, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(loose, KxPRM_MAPVECTOR, 1, 2, nullptr), 1u);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"140052 143 \"Cube\"", "140052 1284 \"loose\""}));

    KxOBJ a = KxObjectCreate(KxLINK_CLID, KxRA_Name, "a", KxTAG_END);
    KxOBJ b = KxObjectCreate(KxLINK_CLID, KxRA_Name, "b", KxTAG_END);
    point_at_each_other(a, b);
    ASSERT_EQ(target(a), b);
    ASSERT_EQ(target(b), a);
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(a, KxPRM_MAPPOINT, 0, 0, nullptr), 0u);
    EXPECT_TRUE(trace_lines().empty());
    KxSetAttrs(b, KxLKA_Target, cube, KxTAG_END);
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(a, KxPRM_MAPPOINT, 0, 0, nullptr), 1u) << "depths back at 0";
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"140050 143 \"Cube\""}));
    for (KxOBJ o : {a, b, to_cube, loose, cube}) KxObjectDelete(o);
}

// A target that copies the link that passes it a message, once.
constexpr KxCLID kCopier = 9730;
KxOBJ copied = nullptr;
KxTAGDATA copier(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg != KxPRM_MAPVECTOR || KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (!copied && tags)
        copied = reinterpret_cast<KxOBJ>(
            KxSendMsgA(reinterpret_cast<KxOBJ>(tags), KxRM_COPY, 0, 0, nullptr));
    return 7;
}

// A copy made while its original passes a message on is idle itself.
TEST_F(LinkHost, ACopyStartsIdle) {
    ASSERT_NE(KxClassCreate(KxLEVEL_CLID, kCopier, copier, 0, KxTAG_END), nullptr);
    KxOBJ t = KxObjectCreate(kCopier, KxRA_Name, "copier", KxTAG_END);
    KxOBJ l = link_to(t);
    copied = nullptr;
    EXPECT_EQ(KxSendMsgA(l, KxPRM_MAPVECTOR, 0, 0, reinterpret_cast<KxTAG *>(l)), 7u);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(target(copied), t);
    EXPECT_EQ(KxSendMsgA(copied, KxPRM_MAPVECTOR, 0, 0, nullptr), 7u);
    for (KxOBJ o : {copied, l, t}) KxObjectDelete(o);
}

// A link takes its target's new name into the last parenthesised part of
// its own; names of any length are whole.
TEST_F(LinkHost, ALinkTakesItsTargetsName) {
    const std::string long_name(300, 'n');
    struct Case {
        std::string link, target, after;
    } cases[] = {
        {"link (Cube)", "Sphere", "link (Sphere)"},
        {"a (x) b (y) c", "Sphere", "a (x) b (Sphere) c"},
        {"plain", "Sphere", "plain"},
        {"x (Sphere) y (z)", "Sphere", "x (Sphere) y (z)"},
        {"link (" + long_name + ")", long_name + "!", "link (" + long_name + "!)"},
        {"link (Cube)", "", "link ()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        KxOBJ t = scene_object("Cube");
        KxOBJ l = link_to(t, c.link.c_str());
        ASSERT_TRUE(t && l);
        EXPECT_EQ(target(l), t);
        KxSetAttrs(t, KxRA_Name, c.target.c_str(), KxTAG_END);
        EXPECT_EQ(name(l), c.after);
        KxObjectDelete(l);
        KxObjectDelete(t);
    }
}

// Two links that are each other's targets: each takes the other's new name
// once, and the renaming stops.
TEST_F(LinkHost, LinksThatNameEachOtherStop) {
    KxOBJ a = KxObjectCreate(KxLINK_CLID, KxRA_Name, "a (b)", KxTAG_END);
    KxOBJ b = KxObjectCreate(KxLINK_CLID, KxRA_Name, "b (a)", KxTAG_END);
    point_at_each_other(a, b);
    ASSERT_EQ(target(a), b);
    ASSERT_EQ(target(b), a);
    KxSetAttrs(a, KxRA_Name, "a2 (b)", KxTAG_END);
    EXPECT_EQ(name(b), "b (a2 (b))");
    EXPECT_EQ(name(a), "a2 (b (a2 (b)))");
    KxObjectDelete(a);
    KxObjectDelete(b);
}

// Moving: a fresh link, a link made by the interactor (found by its
// target's own id) and a link of the default tag all find the new target;
// the old one loses the tag and hears of the move.
TEST_F(LinkHost, EveryLinkCanBeMoved) {
    KxOBJ old_target = scene_object("old");
    KxOBJ fresh = KxObjectCreate(KxLINK_CLID, KxTAG_END);
    const KxLINKPAIR by_id{KxIdentityTag, static_cast<KxULONG>(own_id(old_target))};
    KxOBJ made = KxObjectCreate(KxLINK_CLID, KxLKA_Pair, &by_id, KxTAG_END);
    KxSetAttrs(old_target, KxLinkTag, 5, KxTAG_END);
    const KxLINKPAIR by_tag{KxLinkTag, 5};
    KxOBJ tagged = KxObjectCreate(KxLINK_CLID, KxLKA_Pair, &by_tag, KxTAG_END);
    ASSERT_TRUE(fresh && made && tagged);
    EXPECT_EQ(target(made), old_target);
    EXPECT_EQ(target(tagged), old_target);
    for (KxOBJ l : {fresh, made, tagged}) {
        SCOPED_TRACE(name(l));
        KxOBJ n = scene_object("new");
        KxObjTraceClear();
        KxSetAttrs(l, KxLKA_Target, n, KxTAG_END);
        EXPECT_EQ(target(l), n);
        EXPECT_NE(pair(l).tag, 0u);
        if (l != fresh) {
            EXPECT_EQ(trace_lines(), (std::vector<std::string>{"70023 143 \"old\" 0x491399f8 0"}));
        }
        KxObjectDelete(n);
    }
    EXPECT_EQ(get(old_target, KxLinkTag), 0u) << "the old target lost the tag";
    for (KxOBJ o : {fresh, made, tagged, old_target}) KxObjectDelete(o);
}

// The enumeration calls the hook with the target; without a hook it
// answers 0.
TEST_F(LinkHost, TheHookSeesTheTarget) {
    KxOBJ cube = scene_object("Cube");
    KxOBJ l = link_to(cube);
    std::vector<KxOBJ> seen;
    KxCONTROLLEDHOOK hook = [](KxOBJ t, KxTAGDATA data) {
        reinterpret_cast<std::vector<KxOBJ> *>(data)->push_back(t);
    };
    EXPECT_EQ(KxSendMsg(l, KxPRM_ENUMCONTROLLED, KxRA_Hook, hook, KxRA_HookData, &seen, KxTAG_END),
              kx::word(l));
    EXPECT_EQ(seen, std::vector<KxOBJ>{cube});
    EXPECT_EQ(KxSendMsg(l, KxPRM_ENUMCONTROLLED, KxRA_HookData, &seen, KxTAG_END), 0u);
    KxObjectDelete(l);
    KxObjectDelete(cube);
}

// A set of many items passes all of them up, whole.
TEST_F(LinkHost, LongSetsArriveWhole) {
    for (int n : {64, 200}) {
        KxOBJ l = KxObjectCreate(KxLINK_CLID, KxTAG_END);
        std::vector<KxTAG> items;
        for (int i = 0; i < n; ++i) items.push_back({KxTYPEDTAG('I', 100 + i), KxTAGDATA(i + 1)});
        items.push_back({KxTAG_END, 0});
        EXPECT_EQ(KxSendMsgA(l, KxRM_SET, 0, 0, items.data()), 0u);
        for (int i = 0; i < n; ++i) ASSERT_EQ(get(l, KxTYPEDTAG('I', 100 + i)), KxTAGDATA(i + 1));
        KxObjectDelete(l);
    }
}

// ---------------------------------------------------------------------------
// Stored links

// The link's part is its tag and value; loaded in a fresh object system
// with its target, it finds the target again.
TEST_F(LinkHost, AStoredLinkFindsItsTargetAgain) {
    KxOBJ cube = scene_object("Cube");
    const KxLINKPAIR p{KxIdentityTag, static_cast<KxULONG>(own_id(cube))};
    KxOBJ l = KxObjectCreate(KxLINK_CLID, KxRA_Name, "link (Cube)", KxLKA_Pair, &p, KxTAG_END);
    KxOBJ f = open("links.obj", "wb");
    ASSERT_TRUE(KxObjectSave(cube, KxRA_FileObject, f, KxTAG_END));
    ASSERT_TRUE(KxObjectSave(l, KxRA_FileObject, f, KxTAG_END));
    KxObjectDelete(f);
    const std::string bytes = slurp("links.obj");
    EXPECT_EQ(bytes.substr(bytes.size() - 8), kxtest::be32(0x4901123c) + kxtest::be32(p.value));
    KxObjectDelete(l);
    KxObjectDelete(cube);

    KxLibraryFree(&app);
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app) && KxRegisterRootClass(&app) && KxRegisterFileClass(&app));
    KxRegisterClient(&app);
    ASSERT_TRUE(KxObjSetup(&app) && KxLayerSetup(&app));
    ASSERT_EQ(KxLibraryInit(&app), 1);
    f = open("links.obj", "rb");
    KxOBJ cube2 = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
    KxOBJ l2 = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
    KxObjectDelete(f);
    ASSERT_TRUE(cube2 && l2);
    EXPECT_EQ(target(l2), cube2);
    KxSetAttrs(cube2, KxRA_Name, "Sphere", KxTAG_END);
    EXPECT_EQ(name(l2), "link (Sphere)");
    KxObjectDelete(l2);
    KxObjectDelete(cube2);
}

// A stored link whose tag is not an integer typed tag, or whose part is
// cut, is refused with a report.
TEST_F(LinkHost, BadStoredLinksAreRefused) {
    KxOBJ l = KxObjectCreate(KxLINK_CLID, KxRA_Name, "bad", KxTAG_END);
    KxOBJ f = open("good.obj", "wb");
    ASSERT_TRUE(KxObjectSave(l, KxRA_FileObject, f, KxTAG_END));
    KxObjectDelete(f);
    KxObjectDelete(l);
    const std::string good = slurp("good.obj");
    const std::string body = good.substr(0, good.size() - 8);
    struct Case {
        const char *what;
        std::string bytes;
        const char *report;
    } cases[] = {
        {"name tag", body + kxtest::be32(KxRA_Name) + kxtest::be32(1),
         "Link tag 00000201 is not an integer tag"},
        {"cut", body + kxtest::be32(KxLinkTag) + std::string("\x00\x01", 2), "Link bad cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports().clear();
        kxtest::write_file("bad.obj", c.bytes);
        f = open("bad.obj", "rb");
        EXPECT_EQ(KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END), nullptr);
        KxObjectDelete(f);
        EXPECT_EQ(texts(), std::vector<std::string>{c.report});
    }
}

// ---------------------------------------------------------------------------
// The interactor and its method

class LinkScene : public LinkHost {
  protected:
    KxOBJ layer = nullptr, selection = nullptr, interactor = nullptr;
    void SetUp() override {
        LinkHost::SetUp();
        layer = KxObjectCreate(KxLAYER_CLID, KxTAG_END);
        ASSERT_NE(layer, nullptr);
        selection = reinterpret_cast<KxOBJ>(get(layer, KxCNA_Selection));
        interactor = KxObjectCreate(KxIALINK_CLID, KxIAA_Target, layer, KxTAG_END);
        ASSERT_TRUE(selection && interactor);
    }
    void TearDown() override {
        KxObjectDelete(interactor);
        KxObjectDelete(layer);
        LinkHost::TearDown();
    }
    std::vector<KxOBJ> contents() {
        std::vector<KxOBJ> out;
        for (int i = 0; i < KxObjChildCount(layer); ++i) out.push_back(KxObjChildAt(layer, i));
        return out;
    }
};

// Accepting makes one link per selected object, in order, named after it
// and found by its own id; each shares a fresh identity with its object.
TEST_F(LinkScene, AcceptingLinksTheSelection) {
    KxOBJ cube = scene_object("Cube"), blank = scene_object("");
    KxSelectionAdd(selection, cube);
    KxSelectionAdd(selection, nullptr);
    KxSelectionAdd(selection, blank);
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(interactor, KxIAM_ACCEPT, 0, 0, nullptr), 1u);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(interactor, KxIAA_Status)),
                 "Link created. You can now evaluate created link as the target object");
    const std::vector<KxOBJ> links = contents();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(name(links[0]), "link (Cube)");
    EXPECT_EQ(name(links[1]), "link");
    KxOBJ objects[] = {cube, blank};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pair(links[i]).tag, KxIdentityTag);
        EXPECT_EQ(pair(links[i]).value, own_id(objects[i]));
        EXPECT_EQ(target(links[i]), objects[i]);
        EXPECT_NE(get(links[i], KxIdentityTag), 0u);
        EXPECT_EQ(get(links[i], KxIdentityTag), get(objects[i], KxIdentityTag));
        EXPECT_EQ(get(links[i], KxPRA_Guide), 1u);
    }
    EXPECT_NE(get(cube, KxIdentityTag), get(blank, KxIdentityTag));
    EXPECT_EQ(get(selection, KxSLA_Begins), 1u);
    EXPECT_EQ(get(selection, KxSLA_Ends), 1u);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 "75018 73 \"\"", "140055 1284 \"link (Cube)\"",
                                 "75004 73 \"\" 1284 \"link (Cube)\"", "140055 1284 \"link\"",
                                 "75004 73 \"\" 1284 \"link\"", "75020 73 \"\""}));
    KxSelectionClear(selection); // the selection held the objects: they go with it
}

// The status follows the objects chosen; with nothing selected, nothing is
// made; without a container, the interactor still accepts.
TEST_F(LinkScene, StatusAndEmptyAcceptance) {
    KxSendMsgA(interactor, KxIAM_UPDATESTATUS, 0, 0, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(interactor, KxIAA_Status)),
                 "Select one or more objects for link creation");
    KxSetAttrs(interactor, KxIAA_Points, 1, KxTAG_END);
    KxSendMsgA(interactor, KxIAM_UPDATESTATUS, 0, 0, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(interactor, KxIAA_Status)),
                 "Select the desired object and select Accept to create the link object");
    EXPECT_EQ(name(interactor), "Link");
    EXPECT_EQ(KxSendMsgA(interactor, KxIAM_ACCEPT, 0, 0, nullptr), 1u);
    EXPECT_TRUE(contents().empty());
    KxOBJ alone = KxObjectCreate(KxIALINK_CLID, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(alone, KxIAM_ACCEPT, 0, 0, nullptr), 1u);
    EXPECT_EQ(get(alone, KxIAA_Accepts), 1u);
    KxObjectDelete(alone);
}

// The gadget gives its base no controls, wants the update of everything
// and keeps what it shows.
TEST_F(LinkScene, TheGadgetUpdatesForEverything) {
    KxOBJ g = KxObjectCreate(KxLINKGADGET_CLID, KxIGA_Interactor, interactor, KxTAG_END);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(get(g, KxIGA_Controls), 0u);
    EXPECT_EQ(KxSendMsgA(g, KxIGM_NEEDSUPDATE, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(g, KxIGM_NEEDSUPDATE, 0, 0, reinterpret_cast<KxTAG *>(126521)), 0u);
    KxSendMsgA(g, KxRM_REF, 0, 0, nullptr);
    KxSetAttrs(interactor, KxIAA_Points, 2, KxTAG_END);
    KxSendMsgA(g, KxRM_UPDATE, 0, 0, nullptr);
    EXPECT_EQ(get(g, KxIGA_Updates), 1u);
    KxSetAttrs(g, KxIGA_Container, layer, KxTAG_END);
    EXPECT_EQ(get(g, KxIGA_Container), kx::word(layer));
    KxObjectDelete(g);
}

// ---------------------------------------------------------------------------
// Short memory

// Creation, copy, save, load and the interactor's method, each with every
// allocation failing in turn.
TEST_F(LinkScene, ShortMemoryLeavesNothingBehind) {
    auto each = [](const char *what, const std::function<bool()> &step) {
        SCOPED_TRACE(what);
        kxtest::each_allocation_failing(step);
    };
    KxOBJ cube = scene_object("Cube");
    KxSelectionAdd(selection, cube);
    // The tags a link gives its target are the target's to keep: give them
    // their places first, so that each run's blocks are its own.
    KxSetAttrs(cube, KxLinkTag, 1, KxIdentityTag, 1, KxTAG_END);
    each("create", [&] {
        KxOBJ l = link_to(cube, "link (Cube)");
        if (!l) return false;
        KxObjectDelete(l);
        return true;
    });
    KxOBJ l = link_to(cube, "link (Cube)");
    each("copy", [&] {
        auto c = reinterpret_cast<KxOBJ>(KxSendMsgA(l, KxRM_COPY, 0, 0, nullptr));
        if (!c) return false;
        KxObjectDelete(c);
        return true;
    });
    each("save", [&] {
        KxOBJ f = open("short.obj", "wb");
        if (!f) return false;
        const bool ok = KxObjectSave(l, KxRA_FileObject, f, KxTAG_END) != 0;
        KxObjectDelete(f);
        return ok;
    });
    each("load", [&] {
        KxOBJ f = open("short.obj", "rb");
        if (!f) return false;
        KxOBJ loaded = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        if (!loaded) return false;
        KxObjectDelete(loaded);
        return true;
    });
    each("method", [&] {
        KxSendEMsg(layer, "KxCreateLink", KxTAG_END);
        const bool made = KxObjChildCount(layer) == 1;
        KxObjClearChildren(layer);
        return made;
    });
    KxObjectDelete(l);
    KxSelectionClear(selection);
}

