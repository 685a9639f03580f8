// The programming-language class, through a capturing language subclass that
// records every line printed: joining paths, moving to the parent and the
// siblings, listings, class descriptions, the language registry and the
// failures of path commands.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "holder_class.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Class ids must differ from every other class alive in the same test: the tests below also create
// 803, 804 and 805, and the holder class is 700.
constexpr KxCLID kCapture = 801;
constexpr KxCLID kMute = 802;

// What the capturing language printed, each print as its text, and the
// formats it was given ("(null)" for none).
std::vector<std::string> printed;
// SetUp clears this together with printed, and both grow by one entry per print. Tests that clear
// only printed in between lose the matching index, so after that the two can no longer be compared
// entry by entry.
std::vector<std::string> formats;
// The paths that reached the language's own set message.
std::vector<std::string> path_sets;

// Sits between the language class and the tests. A print is recorded and ends here, while a path
// set is recorded and then passed on, so the inherited code still does the storing. All other
// messages go straight to the superclass.
KxTAGDATA capture_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    // Answering 1 without inheriting keeps the text from going any further. A null format is
    // recorded as "(null)", which is how the tests recognise a print made without one.
    if (msg == KxPLM_PRINT) {
        printed.push_back(holder::print_text(p1, tags));
        formats.push_back(p1 ? reinterpret_cast<const char *>(p1) : "(null)");
        return 1;
    }
    // Class records receive set messages too. Leaving them out keeps path_sets to paths set on
    // language objects, so its size counts the moves made.
    if (msg == KxRM_SET && !KxIsClassRecord(obj))
        if (KxTAG *t = KxTagFind(KxPLA_CurrentPath, tags))
            path_sets.push_back(t->value ? reinterpret_cast<const char *>(t->value) : "(null)");
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A class that cannot make its attribute list.
KxTAGDATA mute_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    // The answer 0 stands for a list that could not be made. The free message is answered here as
    // well, since no list exists for the inherited code to release.
    if (msg == KxRM_MAKETAGLIST) return 0;
    if (msg == KxRM_FREETAGLIST) return 1;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Messages carry their arguments as integer words, so pointers to strings, objects and values are
// cast through this helper.
KxTAGDATA w(const void *p) { return reinterpret_cast<KxTAGDATA>(p); }

// Gives each test a fresh language object rooted at a small tree of holder objects. Paths are sent
// as messages through cmd, and results are read from the answer, the current path, the status
// field and the recorded prints.
struct LanguageTest : FileTest {
    KxOBJ world = nullptr, scene = nullptr, box = nullptr, cup = nullptr, cup2 = nullptr,
          nameless = nullptr, jar = nullptr, lid = nullptr;
    KxOBJ lang = nullptr;

    // The order matters: the base fixture prepares app, the language class must exist before its
    // capturing subclass, and the holder class before the first holder is made. The three
    // recordings are globals that outlive a test, so they are emptied here.
    void SetUp() override {
        FileTest::SetUp();
        printed.clear();
        formats.clear();
        path_sets.clear();
        ASSERT_EQ(KxRegisterPrgLngClass(&app), 1);
        ASSERT_NE(KxClassCreate(KxPRGLNG_CLID, kCapture, capture_dispatch, 0, KxRCA_Name,
                                "capture", KxTAG_END),
                  nullptr);
        ASSERT_NE(holder::register_class(), nullptr);
        // world.Kids: scene; scene.Kids: box, cup, a second "cup", a nameless
        // one, jar; box.Kids: lid.
        world = holder::make("world");
        scene = holder::make("scene", &holder::part_of(world)->kids);
        KxLIST *kids = &holder::part_of(scene)->kids;
        box = holder::make("box", kids);
        cup = holder::make("cup", kids);
        // Shares its name with cup on purpose, so a lookup by the name "cup" finds the earlier
        // object and can never lead to this one.
        cup2 = holder::make("cup", kids);
        nameless = holder::make(nullptr, kids);
        jar = holder::make("jar", kids);
        lid = holder::make("lid", &holder::part_of(box)->kids);
        lang = KxObjectCreate(kCapture, KxPLA_RootObject, world, KxTAG_END);
        ASSERT_NE(lang, nullptr);
    }
    // The language goes first because its root object attribute points at world. Only these two
    // are deleted by name, so a test that adds an object of its own deletes it itself.
    void TearDown() override {
        KxObjectDelete(lang);
        KxObjectDelete(world);
        FileTest::TearDown();
    }

    // These commands take their path in the tags parameter, which is why a string is cast to a tag
    // pointer; it is not a tag list. Without an argument the command gets a null path.
    KxTAGDATA cmd(KxULONG msg, const char *slot = nullptr) const {
        return KxSendMsgA(lang, msg, 0, 0, reinterpret_cast<KxTAG *>(w(slot)));
    }
    // The data is looked up with the language class's own id, not kCapture, because the status
    // belongs to the part of the object that the superclass defines.
    KxPRGLNG *part() const {
        return static_cast<KxPRGLNG *>(KxInstData(KxClassFind(KxPRGLNG_CLID), lang));
    }
    // Keeps no path apart from an empty one: the first reads as "(null)", the second as "".
    std::string current() const {
        const char *p = nullptr;
        KxGetAttrs(lang, KxPLA_CurrentPath, &p, KxTAG_END);
        return p ? p : "(null)";
    }
    // Sets the attribute directly, so the path is stored without being resolved. That lets tests
    // start from paths that lead nowhere, such as "Kids.nothing".
    void set_current(const char *path) const {
        KxSetAttrs(lang, KxPLA_CurrentPath, path, KxTAG_END);
    }
    KxLONG status() const { return part()->status; }
    // A failing command's status is checked against what it was before.
    void poison_status() const { part()->status = -7; }
};

} // namespace

// Each case sets a current path, joins an argument to it and checks the answer, the path
// afterwards and the status. A dot is put between the two only if the current path does not end in
// one: "Kids.scene.Kids." and "cup" give "Kids.scene.Kids.cup". A failed move leaves the path as
// it was.
TEST_F(LanguageTest, JoiningPaths) {
    struct Case {
        const char *current; // null: none
        const char *argument;
        KxTAGDATA answer;
        const char *after;
        KxLONG status; // -7: unchanged
    } cases[] = {
        {"Kids.scene.Kids.box", "Kids.lid", 1, "Kids.scene.Kids.box.Kids.lid", -7},
        {"Kids.scene.Kids.", "cup", 1, "Kids.scene.Kids.cup", -7},
        {"Kids.scene.Kids.box", "", 1, "Kids.scene.Kids.box", -7},
        {"Kids.scene.Kids.box", nullptr, 1, "Kids.scene.Kids.box", -7},
        {nullptr, "", 1, "", -7},
        {nullptr, "Kids.scene", 1, "Kids.scene", -7},
        {"Kids.scene", ".Kids.scene", 0, "Kids.scene", 0},
        {"Kids.scene", "Kids.none", 0, "Kids.scene", 0},
        {"Kids.scene.Kids.box", "Pos", 0, "Kids.scene.Kids.box", 3},
        {"Kids.scene.Kids.box", "Name", 0, "Kids.scene.Kids.box", 3},
        // An empty current path is no current path.
        {"", "Kids.scene", 1, "Kids.scene", -7},
    };
    // The status is poisoned after the path is set and path_sets is emptied after that, so both
    // show the effect of the command alone and not of the preparation.
    for (const Case &c : cases) {
        set_current(c.current);
        poison_status();
        path_sets.clear();
        // An empty or null argument still counts as a move: it answers 1 and sets the same path
        // again. With no current path, the empty argument resolves to the root and leaves ""
        // behind.
        EXPECT_EQ(cmd(KxPLM_MAKECURRENT, c.argument), c.answer)
            << (c.current ? c.current : "-") << " + " << (c.argument ? c.argument : "-");
        EXPECT_EQ(current(), c.after);
        EXPECT_EQ(status(), c.status);
        // A move goes through the object's own set message.
        EXPECT_EQ(path_sets.size(), c.answer);
    }
}

TEST_F(LanguageTest, AJoinedPathMustFit) {
    // The path is 10 + (KxPL_MAXPATH - 14) + 1 = KxPL_MAXPATH - 3 characters long, so it fits by
    // itself. A dot and "Kids.box" add 9 more, which makes KxPL_MAXPATH + 6 and is too long.
    std::string deep = "Kids.scene" + std::string(KxPL_MAXPATH - 14, '.') + "x";
    set_current(deep.c_str());
    poison_status();
    EXPECT_EQ(cmd(KxPLM_MAKECURRENT, "Kids.box"), 0u);
    EXPECT_EQ(status(), KxPLS_NOTRESOLVED);
    EXPECT_EQ(current(), deep);
    double x = 0;
    // Reading an attribute joins its path to the current one in the same way, so it meets the same
    // limit and gives the same status as a move.
    poison_status();
    EXPECT_EQ(KxSendMsgA(lang, KxPLM_GETPUBATTR, w("Kids.box.Pos.x"), 0,
                         reinterpret_cast<KxTAG *>(&x)),
              0u);
    EXPECT_EQ(status(), KxPLS_NOTRESOLVED);
}

// The last component is cut off at its dot, as text. From "Kids.scene.Kids.box" this leaves
// "Kids.scene.Kids", which ends at the list and not at the object scene. Without a dot there is
// nothing to cut, so the command answers 0 and the path stays.
TEST_F(LanguageTest, Parent) {
    set_current("Kids.scene.Kids.box");
    EXPECT_EQ(cmd(KxPLM_PARENT), 1u);
    EXPECT_EQ(current(), "Kids.scene.Kids");
    set_current("scene");
    EXPECT_EQ(cmd(KxPLM_PARENT), 0u);
    EXPECT_EQ(current(), "scene");
    set_current(nullptr);
    EXPECT_EQ(cmd(KxPLM_PARENT), 0u);
    EXPECT_EQ(current(), "(null)");
}

// A sibling is reached by replacing the last name in the path, and the result must lead back to
// that very sibling. This is why unnamed objects and the second "cup" cannot be moved to, although
// they are in the list.
TEST_F(LanguageTest, Siblings) {
    struct Case {
        const char *from;
        KxULONG msg;
        KxTAGDATA answer;
        const char *after;
        KxLONG status;
    } cases[] = {
        {"Kids.scene.Kids.box", KxPLM_NEXT, 1, "Kids.scene.Kids.cup", -7},
        {"Kids.scene.Kids.cup", KxPLM_PREV, 1, "Kids.scene.Kids.box", -7},
        {"Kids.scene.Kids.box.Kids.lid", KxPLM_NEXT, 0, nullptr, KxPLS_NOOBJECT},
        {"Kids.scene.Kids.box", KxPLM_PREV, 0, nullptr, KxPLS_NOOBJECT},
        {"Kids.scene.Kids.jar", KxPLM_NEXT, 0, nullptr, KxPLS_NOOBJECT},
        // The sibling has no name.
        {"Kids.scene.Kids.jar", KxPLM_PREV, 0, nullptr, KxPLS_NOOBJECT},
        // The sibling's name leads to another object (the first "cup").
        {"Kids.scene.Kids.cup", KxPLM_NEXT, 0, nullptr, KxPLS_NOOBJECT},
        // No '.' in the current path.
        {"Child", KxPLM_NEXT, 0, nullptr, KxPLS_NOOBJECT},
        {"", KxPLM_NEXT, 0, nullptr, KxPLS_NOOBJECT},
        {"Kids.nothing", KxPLM_NEXT, 0, nullptr, KxPLS_NOTRESOLVED},
    };
    // Makes "Child" resolve to box, which does have a next sibling. The "Child" case therefore
    // fails for its missing dot and not for want of an object.
    holder::part_of(world)->child = box;
    for (const Case &c : cases) {
        set_current(c.from);
        poison_status();
        EXPECT_EQ(cmd(c.msg), c.answer) << c.from << " " << c.msg;
        EXPECT_EQ(current(), c.after ? c.after : c.from);
        EXPECT_EQ(status(), c.status) << c.from;
    }
}

// A sibling whose path would not fit a joined path is not moved to: a path
// cut short may name another object.
TEST_F(LanguageTest, ASiblingPathMustFit) {
    // With the 5 characters of "Kids." the first name makes a path of exactly KxPL_MAXPATH
    // characters and the second one of KxPL_MAXPATH + 1, so the two lie on either side of the
    // limit.
    const std::string fits(KxPL_MAXPATH - 5, 'n'), too_long(KxPL_MAXPATH - 4, 'n');
    for (const std::string &name : {fits, too_long}) {
        KxOBJ next = holder::make(name.c_str(), &holder::part_of(world)->kids);
        ASSERT_NE(next, nullptr);
        set_current("Kids.scene");
        poison_status();
        EXPECT_EQ(cmd(KxPLM_NEXT), 0u);
        EXPECT_EQ(current(), "Kids.scene");
        // "Kids." and a name that fits is looked up, and names no object
        // (its component is too long); one that does not fit is not.
        EXPECT_EQ(status(), name == fits ? KxPLS_NOOBJECT : KxPLS_NOTRESOLVED) << name.size();
        // Deleted within the round, so that scene's next sibling in the following round is the
        // object with the other name.
        KxObjectDelete(next);
    }
}

TEST_F(LanguageTest, ListingTheRootAttributes) {
    // An object of the root class itself has no attributes beyond the inherited ones, so the whole
    // listing can be compared exactly, including the space after "(read only)".
    KxOBJ plain = KxObjectCreate(KxROOT_CLID, KxRA_Name, "plain", KxTAG_END);
    holder::part_of(world)->child = plain;
    EXPECT_EQ(cmd(KxPLM_LISTPUBATTRS, "Child"), 1u);
    EXPECT_EQ(printed, (std::vector<std::string>{"string Name\n", "object Next (read only) \n",
                                                 "object Previous (read only) \n"}));
    // Every line is passed as an argument to "%s\n" and never as the format itself, so a percent
    // sign in an attribute name would not be interpreted.
    EXPECT_EQ(formats, std::vector<std::string>(3, "%s\n"));
    KxObjectDelete(plain);
}

TEST_F(LanguageTest, ListingsByType) {
    struct Case {
        const char *path;
        std::vector<std::string> lines;
    } cases[] = {
        {"Kids.scene.Kids.box.Pos", {"float x\n", "float y\n", "float z\n"}},
        {"Kids.scene.Kids.box.Col", {"float r\n", "float g\n", "float b\n", "float a\n"}},
        {"Count", {"-\n"}},
        {"Str", {"-\n"}},
        {"Ax", {"???\n"}},
    };
    for (const Case &c : cases) {
        printed.clear();
        EXPECT_EQ(cmd(KxPLM_LISTPUBATTRS, c.path), 1u) << c.path;
        EXPECT_EQ(printed, c.lines) << c.path;
    }
    // An object's own table comes first, the root's last.
    printed.clear();
    // From here the path is joined to a current one, whereas the cases above had none and were
    // resolved from the root object.
    set_current("Kids.scene");
    EXPECT_EQ(cmd(KxPLM_LISTPUBATTRS, "Kids.box"), 1u);
    ASSERT_GE(printed.size(), 3u);
    EXPECT_EQ(printed.front(), "vect Pos\n");
    EXPECT_EQ(printed.back(), "object Previous (read only) \n");
    for (const char *line : {"float Col (read only) \n", "int array Arr\n", "int array Two\n",
                             "vect indexed array Vecs\n", "object list Kids\n", "string Str\n"})
        EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << line;
}

// An object that cannot supply its attribute list makes the listing fail with a status of its own,
// before anything is printed.
TEST_F(LanguageTest, ListingWithoutAttributeList) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kMute, mute_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ mute = KxObjectCreate(kMute, KxTAG_END);
    holder::part_of(world)->child = mute;
    EXPECT_EQ(cmd(KxPLM_LISTPUBATTRS, "Child"), 0u);
    EXPECT_EQ(status(), KxPLS_NOLIST);
    EXPECT_TRUE(printed.empty());
    KxObjectDelete(mute);
}

TEST_F(LanguageTest, DescribingClasses) {
    KxOBJ f = open("notes.txt", "wb");
    ASSERT_NE(f, nullptr);
    holder::part_of(world)->child = f;
    EXPECT_EQ(cmd(KxPLM_PRINTCLASS, "Child"), 1u);
    // The version is read from the class record, so the expected text follows the file class when
    // its version changes.
    const KxCLASS *file = KxClassFind(KxFILE_CLID);
    EXPECT_EQ(printed, (std::vector<std::string>{
                           "ID: 5\n", "Name: kxfile\n",
                           "Version: " + std::to_string(file->version) + "\n",
                           "Organization: Tarnwell\n", "Module: kxkernel\n",
                           "Super class: 0, kxroot, Root\n\n"}));
    EXPECT_EQ(formats.back(), "%s\n");

    // A class without description, organization or module.
    printed.clear();
    // With no current path an empty argument means the root object, so this describes the holder
    // class of world. Lines for details the class lacks are left out altogether, not printed
    // empty.
    EXPECT_EQ(cmd(KxPLM_PRINTCLASS, ""), 1u);
    EXPECT_EQ(printed, (std::vector<std::string>{"ID: 700\n", "Name: holder\n", "Version: 0\n",
                                                 "Super class: 0, kxroot, Root\n\n"}));
    printed.clear();
    // A path that ends at a value and not at an object has no class to describe, so only the type
    // name is printed.
    EXPECT_EQ(cmd(KxPLM_PRINTCLASS, "Kids.scene.Kids.box.Pos"), 1u);
    EXPECT_EQ(printed, std::vector<std::string>{"vect \n"});
    KxObjectDelete(f);

    // A superclass with a very long description: the line is cut, not run
    // past its buffer.
    std::string longer(3000, 'd');
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 804, mute_dispatch, 0, KxRCA_Name, "long",
                            KxRCA_Description, longer.c_str(), KxTAG_END),
              nullptr);
    // The object is made from 805, so that 804 with its 3000 character description appears as the
    // superclass. That is the line whose length is tested.
    ASSERT_NE(KxClassCreate(804, 805, mute_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ o = KxObjectCreate(805, KxTAG_END);
    holder::part_of(world)->child = o;
    printed.clear();
    EXPECT_EQ(cmd(KxPLM_PRINTCLASS, "Child"), 1u);
    ASSERT_FALSE(printed.empty());
    const std::string &super = printed.back();
    // The start of the line must survive the cut. The bound of 520 is far below the 3000
    // characters of the description, so an uncut line would fail it.
    EXPECT_EQ(super.rfind("Super class: 804, long, ddd", 0), 0u) << super;
    EXPECT_LT(super.size(), 520u);
    KxObjectDelete(o);
}

// Attribute paths are relative to the current path, and the answer is the object that holds the
// attribute: "Pos.x" answers box, "Kids.lid.Name" answers lid. For these messages the path travels
// in the first parameter and the tags parameter points at the value.
TEST_F(LanguageTest, ReadingAndWritingThroughTheCurrentPath) {
    set_current("Kids.scene.Kids.box");
    double x = 4.5;
    KxTAGNAME d{};
    EXPECT_EQ(KxSendMsgA(lang, KxPLM_SETPUBATTR, w("Pos.x"), w(&d), reinterpret_cast<KxTAG *>(&x)),
              w(box));
    EXPECT_EQ(holder::part_of(box)->pos.x, 4.5);
    const char *name = nullptr;
    EXPECT_EQ(KxSendMsgA(lang, KxPLM_GETPUBATTR, w("Kids.lid.Name"), 0,
                         reinterpret_cast<KxTAG *>(&name)),
              w(lid));
    EXPECT_STREQ(name, "lid");
    poison_status();
    EXPECT_EQ(KxSendMsgA(lang, KxPLM_GETPUBATTR, w("Kids.nope.Name"), 0,
                         reinterpret_cast<KxTAG *>(&name)),
              0u);
    EXPECT_EQ(status(), KxPLS_NOTRESOLVED);

    // The current path is printed with a null format, unlike the listings, and without a newline.
    EXPECT_EQ(cmd(KxPLM_PRINTCURRENT), 1u);
    EXPECT_EQ(printed, std::vector<std::string>{"Kids.scene.Kids.box"});
    EXPECT_EQ(formats, std::vector<std::string>{"(null)"});
    poison_status();
    // A path that resolves answers 0 and leaves the status alone, while one that does not resolve
    // sets it. Nothing is deleted in either case: the 8 instances counted below are the holders
    // made in SetUp.
    EXPECT_EQ(cmd(KxPLM_REMOVE, "Kids.lid"), 0u);
    EXPECT_EQ(status(), -7);
    EXPECT_EQ(cmd(KxPLM_REMOVE, "Kids.gone"), 0u);
    EXPECT_EQ(status(), KxPLS_NOTRESOLVED);
    EXPECT_EQ(KxClassFind(holder::kClid)->instances, 8u);
}

TEST_F(LanguageTest, WithoutRootObjectEveryPathCommandFails) {
    KxSetAttrs(lang, KxPLA_RootObject, nullptr, KxTAG_END);
    set_current("Kids.scene.Kids.box");
    // Serves as the value for reading and writing. Its zero bytes also read as an empty string for
    // the commands that take their path from the tags parameter.
    double x = 0;
    for (KxULONG msg : {KxPLM_MAKECURRENT, KxPLM_GETPUBATTR, KxPLM_SETPUBATTR, KxPLM_LISTPUBATTRS,
                        KxPLM_PRINTCLASS, KxPLM_REMOVE, KxPLM_NEXT, KxPLM_PREV}) {
        // Poisoned again for every message, otherwise the status left by the previous command
        // would hide one that sets none.
        poison_status();
        EXPECT_EQ(KxSendMsgA(lang, msg, w("Pos.x"), 0, reinterpret_cast<KxTAG *>(&x)), 0u) << msg;
        EXPECT_EQ(status(), KxPLS_NOOBJECT) << msg;
    }
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(current(), "Kids.scene.Kids.box");
}

TEST_F(LanguageTest, CurrentPathIsAPrivateCopy) {
    KxOBJ root = nullptr;
    KxGetAttrs(lang, KxPLA_RootObject, &root, KxTAG_END);
    EXPECT_EQ(root, world);
    char path[] = "Kids.scene";
    set_current(path);
    // Has the same 10 characters as "Kids.scene", so it fits the array. The language must still
    // show the old text, which proves it does not keep the caller's pointer.
    std::strcpy(path, "XXXX.XXXXX");
    EXPECT_EQ(current(), "Kids.scene");
    // Set from the object's own copy: copied before the old one is freed.
    const char *own = nullptr;
    KxGetAttrs(lang, KxPLA_CurrentPath, &own, KxTAG_END);
    set_current(own);
    EXPECT_EQ(current(), "Kids.scene");
    set_current(nullptr);
    EXPECT_EQ(current(), "(null)");
    KxOBJ other = KxObjectCreate(kCapture, KxPLA_CurrentPath, "Kids", KxTAG_END);
    ASSERT_NE(other, nullptr);
    const char *p = nullptr;
    KxGetAttrs(other, KxPLA_CurrentPath, &p, KxTAG_END);
    EXPECT_STREQ(p, "Kids");
    // A copy has a path of its own and the same root object.
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(other, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    // The original is deleted before the copy is read, so a path shared between the two would show
    // up here as freed memory.
    KxObjectDelete(other);
    p = nullptr;
    KxGetAttrs(copy, KxPLA_CurrentPath, &p, KxTAG_END);
    EXPECT_STREQ(p, "Kids");
    KxObjectDelete(copy);
}

// A class record has no instance data and so no current path or root object to work on. The
// messages are sent straight to its procedure and must answer 0 without a print or a report. The
// loop relies on the path commands having consecutive numbers.
TEST_F(LanguageTest, ClassRecordAnswersNoPathCommand) {
    KxCLASS *cl = KxClassFind(KxPRGLNG_CLID);
    for (KxULONG msg = KxPLM_MAKECURRENT; msg <= KxPLM_REMOVE; ++msg)
        EXPECT_EQ(cl->object.proc(cl, &cl->object, msg, 0, 0, nullptr), 0u) << msg;
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(reports().empty());
}

// Reserved numbers are answered with 0 in silence, while the clear command also answers 0 but
// reports itself. Neither a status nor a change of path goes with that report.
TEST_F(LanguageTest, ReservedAndUnimplementedMessages) {
    EXPECT_EQ(cmd(260000), 0u);
    EXPECT_EQ(cmd(260010), 0u);
    EXPECT_TRUE(reports().empty());
    poison_status();
    EXPECT_EQ(cmd(KxPLM_CLEAR), 0u);
    EXPECT_EQ(status(), -7);
    EXPECT_EQ(texts(), std::vector<std::string>{"KxPLM_CLEAR not implemented"});
    EXPECT_EQ(reports()[0].source, "kxprglng");
}

// The commands that allocate (a path moved to, an attribute list made)
// with each allocation failing in turn: a move that finds no memory keeps the
// old path, a listing lacks what could not be listed, nothing is left.
TEST_F(LanguageTest, CommandsSurviveShortMemory) {
    // The function answers true only when every command worked. Counting the printed lines as well
    // matters because a listing can succeed with entries missing.
    const int runs = kxtest::each_allocation_failing([&] {
        set_current(nullptr);
        printed.clear();
        const bool moved = cmd(KxPLM_MAKECURRENT, "Kids.scene.Kids.box") == 1;
        EXPECT_EQ(current(), moved ? "Kids.scene.Kids.box" : "(null)");
        const bool next = cmd(KxPLM_NEXT) == 1;
        const bool listed = cmd(KxPLM_LISTPUBATTRS, "") == 1;
        const bool parent = cmd(KxPLM_PARENT) == 1;
        // Drops the path within the run, so that no string allocated by the language is still held
        // when the run ends.
        set_current(nullptr);
        return moved && next && listed && parent && printed.size() > 3;
    });
    EXPECT_GT(runs, 3);
}

namespace {
std::vector<std::pair<std::string, KxTAGDATA>> enumerated;
KxTAGDATA enum_word;
// Receives one message for each registered language: its name in the first parameter, its id in
// the second and the caller's own word in place of the tags. The number 9999 is chosen by the test
// and handed to the enumeration.
KxTAGDATA enum_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (msg == 9999) {
        enumerated.push_back({reinterpret_cast<const char *>(p1), p2});
        enum_word = reinterpret_cast<KxTAGDATA>(tags);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}
} // namespace

// Fills the registry to its limit with ids 100 to 118, checks that the next one is refused and
// reported, and reads the entries back in order of registration. It then rebuilds the class system
// to see the registry start empty.
TEST_F(LanguageTest, NineteenLanguagesAndNoMore) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 803, enum_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ listener = KxObjectCreate(803, KxTAG_END);
    enumerated.clear();
    for (int i = 0; i < KxPL_MAXLANGUAGES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "lang%d", i);
        // Half through the function, half as a class message to 260; the
        // name is copied, so the caller's buffer may be reused.
        if (i % 2)
            EXPECT_EQ(KxRegisterLanguage(nullptr, 100 + i, name, 0), 1);
        else
            EXPECT_EQ(KxSendClassMsgA(KxPRGLNG_CLID, KxPLM_REGISTERLANGUAGE, 100 + i, w(name),
                                      nullptr),
                      1u);
    }
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(KxRegisterLanguage(nullptr, 120, "one too many", 0), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"Cannot Install Extension: 120"});
    EXPECT_EQ(reports()[0].source, "kxprglng");

    // The word 77 is no tag list; it is passed through untouched and is compared below to show
    // that it reaches the listener.
    EXPECT_EQ(KxSendMsgA(lang, KxPLM_ENUMLANGUAGES, w(listener), 9999,
                         reinterpret_cast<KxTAG *>(KxTAGDATA{77})),
              1u);
    ASSERT_EQ(enumerated.size(), 19u);
    for (int i = 0; i < KxPL_MAXLANGUAGES; ++i) {
        EXPECT_EQ(enumerated[i].first, "lang" + std::to_string(i));
        EXPECT_EQ(enumerated[i].second, KxTAGDATA(100 + i));
    }
    EXPECT_EQ(enum_word, 77u);
    enumerated.clear();
    EXPECT_EQ(KxSendClassMsgA(KxPRGLNG_CLID, KxPLM_ENUMLANGUAGES, w(listener), 9999, nullptr), 1u);
    EXPECT_EQ(enumerated.size(), 19u);
    KxObjectDelete(listener);

    // The registry goes with the class.
    KxObjectDelete(lang);
    lang = nullptr;
    KxObjectDelete(world);
    world = nullptr;
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    // The root class comes first because the others derive from it. Class 803 has to be created
    // again too, since freeing the class system removed it.
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    ASSERT_EQ(KxRegisterPrgLngClass(&app), 1);
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 803, enum_dispatch, 0, KxTAG_END), nullptr);
    listener = KxObjectCreate(803, KxTAG_END);
    enumerated.clear();
    // Enumerating an empty registry still succeeds; the listener just gets no message. The
    // registration that follows shows there is room again after the earlier refusal.
    EXPECT_EQ(KxEnumLanguages(nullptr, listener, 9999, 0), 1);
    EXPECT_TRUE(enumerated.empty());
    EXPECT_EQ(KxRegisterLanguage(nullptr, 130, "again", 0), 1);
    KxObjectDelete(listener);
}
