// The root class: reference counts, names, lists, copies, kind tests,
// enumerations, strings and its reports.
#include "oops_fixture.h"

#include <cstdlib>
#include <map>

namespace {

using Root = OopsTest;

// With no argument this makes a plain object of class 0, the root, and passes no attributes, so
// its name stays unset and it joins no list.
KxOBJ make(KxCLID id = 0) { return KxObjectCreate(id, KxTAG_END); }

// One object is taken through the whole count: 0, an unref that changes nothing, up to 2, down to
// 1, then the unref that reaches 0 and deletes. The result tells the two kinds of unref apart: the
// object's address while it lives on, the deletion's result 1 once it is gone.
TEST_F(Root, ReferenceCountStartsAtZeroAndTheLastUnrefDeletes) {
    KxCLASS *root = KxClassFind(0);
    KxOBJ obj = make();
    EXPECT_EQ(obj->ref_count, 0u);
    EXPECT_EQ(root->instances, 1u);
    EXPECT_EQ(KxSendMsg(obj, KxRM_UNREF, KxTAG_END), kx::word(obj)) << "an unref at 0 does nothing";
    EXPECT_EQ(obj->ref_count, 0u);
    KxSendMsg(obj, KxRM_REF, KxTAG_END);
    KxSendMsg(obj, KxRM_REF, KxTAG_END);
    EXPECT_EQ(KxSendMsg(obj, KxRM_UNREF, KxTAG_END), kx::word(obj));
    EXPECT_EQ(obj->ref_count, 1u);
    EXPECT_EQ(KxSendMsg(obj, KxRM_UNREF, KxTAG_END), 1u) << "the result of the deletion";
    // The object no longer exists here, so only the class record is read, and the test ends
    // without KxObjectDelete.
    EXPECT_EQ(root->instances, 0u);
}

// A count of 0 accepts 5. The later 9 is refused with a report, yet the call still returns 0, so a
// caller can't learn of the refusal from the result.
TEST_F(Root, RefCountCanBeSetOnlyWhileZero) {
    KxOBJ obj = make();
    EXPECT_EQ(KxSetAttrs(obj, KxRA_RefCount, 5, KxTAG_END), 0u);
    EXPECT_EQ(obj->ref_count, 5u);
    EXPECT_EQ(KxSetAttrs(obj, KxRA_RefCount, 9, KxTAG_END), 0u) << "the item counts as answered";
    EXPECT_EQ(obj->ref_count, 5u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Cannot set refcount"});
    // The attribute would be refused while the count is 5, so the field is written directly before
    // the deletion.
    obj->ref_count = 0;
    KxObjectDelete(obj);
}

TEST_F(Root, CreationTakesTheLastNameAndJoinsTheList) {
    KxLIST list;
    KxNewList(&list);
    KxOBJ first = KxObjectCreate(0, KxRA_List, &list, KxTAG_END);
    KxOBJ obj = KxObjectCreate(0, KxRA_Name, "one", KxRA_Name, "two", KxRA_List, &list, KxTAG_END);
    EXPECT_STREQ(obj->name, "two");
    // The casts work because an object's address is also the address of its list node, which lets
    // list functions such as KxFindName handle objects directly.
    EXPECT_EQ(list.pred, reinterpret_cast<KxNODE *>(obj)) << "the last node";
    EXPECT_EQ(list.head, reinterpret_cast<KxNODE *>(first));
    EXPECT_EQ(KxFindName(&list, "two"), reinterpret_cast<KxNODE *>(obj));
    KxObjectDelete(obj);
    KxObjectDelete(first);
}

// The first and last objects have list header nodes as neighbours, not objects. The attributes
// must turn these into 0, or a caller walking the objects would take the header for one. An object
// in no list answers 0 for both.
TEST_F(Root, NextAndPreviousStopAtTheEndsOfTheList) {
    KxLIST list;
    KxNewList(&list);
    KxOBJ o[3];
    for (KxOBJ &x : o) x = KxObjectCreate(0, KxRA_List, &list, KxTAG_END);
    // Both start at 1 so that an attribute that writes nothing can't pass for an answer of 0.
    KxTAGDATA next = 1, prev = 1;
    KxGetAttrs(o[2], KxRA_Next, &next, KxRA_Previous, &prev, KxTAG_END);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(prev, kx::word(o[1]));
    KxGetAttrs(o[0], KxRA_Next, &next, KxRA_Previous, &prev, KxTAG_END);
    EXPECT_EQ(next, kx::word(o[1]));
    EXPECT_EQ(prev, 0u);
    KxOBJ loose = make();
    KxGetAttrs(loose, KxRA_Next, &next, KxRA_Previous, &prev, KxTAG_END);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(prev, 0u);
    for (KxOBJ x : o) KxObjectDelete(x);
    KxObjectDelete(loose);
}

TEST_F(Root, HeaderAttributes) {
    ASSERT_NE(level(0, 9), nullptr);
    // The version is set on the class record and read back below through an object of that class.
    KxSetClassAttrs(9, KxRCA_Version, 12, KxTAG_END);
    KxOBJ obj = make(9);
    // Each variable starts with a value its check would reject: error and icon, expected to be 0,
    // start at 1, and the others start at 0.
    KxTAGDATA id = 0, ptr = 0, size = 0, self = 0, version = 0, error = 1, icon = 1, proc = 0;
    EXPECT_EQ(KxGetAttrs(obj, KxRA_ClassID, &id, KxRA_ClassPtr, &ptr, KxRA_InstanceSize, &size,
                         KxRA_Self, &self, KxRA_Version, &version, KxRA_Error, &error, KxRA_Icon,
                         &icon, KxRA_Dispatcher, &proc, KxTAG_END),
              0u);
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(ptr, kx::word(KxClassFind(9)));
    EXPECT_EQ(size, KxClassFind(9)->totalisize);
    EXPECT_EQ(self, kx::word(obj));
    EXPECT_EQ(version, 12u);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(icon, 0u);
    EXPECT_EQ(proc, kx::word(level_dispatch));
    EXPECT_EQ(KxSetAttrs(obj, KxRA_SysObject, 5, KxTAG_END), 0u) << "accepted and ignored";
    KxObjectDelete(obj);
}

// An unknown attribute doesn't stop the rest of the list from being handled: each one is reported
// in order, and the result points at the last of them. Here 99999 and KxRA_Hook are both reported,
// and the address of set[3] comes back.
TEST_F(Root, UnansweredAttributesAreReportedAndAnswered) {
    ASSERT_NE(level(0, 9), nullptr);
    KxOBJ obj = make(9);
    KxTAGDATA hook = 0;
    // The ignore and skip items are control items, so they must neither be reported nor count as
    // unanswered. A skip of 0 passes over nothing, so the hook item behind it is still reached.
    KxTAG set[] = {{KxTAG_IGNORE, 0}, {99999, 1}, {KxTAG_SKIP, 0}, {KxRA_Hook, 2}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(obj, KxRM_SET, 0, 0, set), kx::word(&set[3])) << "the last such item";
    EXPECT_NE(KxGetAttrs(obj, KxRA_ClassPtr, &hook, KxRA_FileObject, &hook, KxTAG_END), 0u);
    EXPECT_EQ(KxSetAttrs(obj, KxRA_Icon, 0, KxTAG_END) != 0, true) << "get only";
    // The reports read class:attribute, in the order of the calls: two from the set, then the file
    // object from the get, then the icon. KxRA_ClassPtr was answered in the same get and so leaves
    // no report.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Undefined Attribute: 9:99999",
                                                 "Undefined Attribute: 9:511",
                                                 "Undefined Attribute: 9:517",
                                                 "Undefined Attribute: 9:545"}));
    EXPECT_EQ(reports()[0].source, "kxroot");
    KxObjectDelete(obj);
}

// Whatever the root doesn't handle returns 0 and leaves one report of the form class:message. The
// last two reports show that a class record refuses deletion and copying in the same way, so the
// root record must outlive both calls.
TEST_F(Root, UndefinedMethods) {
    KxOBJ obj = make();
    EXPECT_EQ(KxSendMsg(obj, KxRM_UPDATE, KxTAG_END), 0u);
    EXPECT_EQ(KxSendMsg(obj, 39, KxTAG_END), 0u);
    // Class messages go to class records, and class records are not freed
    // or copied as objects.
    EXPECT_EQ(KxSendMsg(obj, KxRCM_GETSTR, KxTAG_END), 0u);
    KxOBJ root = &KxClassFind(0)->object;
    EXPECT_EQ(KxObjectDelete(root), 0u);
    EXPECT_EQ(KxSendMsg(root, KxRM_COPY, KxTAG_END), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Undefined Method 0:8", "Undefined Method 0:39",
                                                 "Undefined Method 0:25", "Undefined Method 0:1",
                                                 "Undefined Method 0:19"}));
    KxObjectDelete(obj);
}

// An unanswered indexed attribute returns its own number, 700 or 701, where the ordinary calls
// return 0 for success. The index is not part of the report.
TEST_F(Root, IndexedAttributesAreUndefinedAtTheRoot) {
    KxOBJ obj = make();
    KxTAGDATA out = 0;
    EXPECT_EQ(KxSetIndexedAttr(obj, 700, 3, 1), 700u);
    EXPECT_EQ(KxGetIndexedAttr(obj, 701, 0, &out), 701u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Undefined Attribute: 0:700",
                                                 "Undefined Attribute: 0:701"}));
    KxObjectDelete(obj);
}

// The kind test answers with a distance, not a plain yes: class 6 is 1 from itself and 2 from its
// base 0, while its sibling 5 gives 0. The tag test accepts class number times 1000 plus 1 to 999,
// so class 5 owns 5001 to 5999 but neither 5000 nor 6000, and the root owns 1 to 999. The largest
// value must not wrap round into a match.
TEST_F(Root, KindAndTagTests) {
    ASSERT_NE(level(0, 5), nullptr);
    ASSERT_NE(level(0, 6), nullptr);
    KxOBJ five = make(5), six = make(6), plain = make();
    struct Case {
        KxOBJ obj;
        KxULONG msg;
        KxTAGDATA arg, want;
    } cases[] = {
        {six, KxRM_ISOFKIND, 6, 1},        {six, KxRM_ISOFKIND, 0, 2},
        {six, KxRM_ISOFKIND, 5, 0},        {five, KxRM_ISYOURTAG, 5503, 1},
        {five, KxRM_ISYOURTAG, 5001, 1},   {five, KxRM_ISYOURTAG, 5000, 0},
        {five, KxRM_ISYOURTAG, 6000, 0},   {plain, KxRM_ISYOURTAG, 1, 1},
        {plain, KxRM_ISYOURTAG, 999, 1},   {plain, KxRM_ISYOURTAG, 0, 0},
        {plain, KxRM_ISYOURTAG, 1000, 0},  {five, KxRM_ISYOURTAG, ~KxTAGDATA{0}, 0},
    };
    // Both messages take their number in the tags argument, so the cast carries a plain value and
    // nothing may read through it as a pointer.
    for (const Case &c : cases)
        EXPECT_EQ(KxSendMsgA(c.obj, c.msg, 0, 0, reinterpret_cast<KxTAG *>(c.arg)), c.want)
            << c.obj->clid << " " << c.msg << " " << c.arg;
    for (KxOBJ o : {five, six, plain}) KxObjectDelete(o);
}

// The source is named, listed and referenced first, so that each thing a copy must not share has a
// value that could leak into it. The instance data is copied; the name is duplicated, and the
// count and the list links start afresh.
TEST_F(Root, CopyIsUnlinkedAndOwnsItsName) {
    ASSERT_NE(level(0, 9), nullptr);
    KxLIST list;
    KxNewList(&list);
    KxOBJ source = KxObjectCreate(9, KxRA_Name, "orig", KxRA_List, &list, KxATTRNUM(9, 2), 44,
                                  KxTAG_END);
    KxSendMsg(source, KxRM_REF, KxTAG_END);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsg(source, KxRM_COPY, KxTAG_END));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "orig");
    EXPECT_NE(copy->name, source->name);
    EXPECT_EQ(copy->ref_count, 0u);
    EXPECT_EQ(copy->node.next, nullptr);
    EXPECT_EQ(KxClassFind(9)->instances, 2u);
    // The root's total also counts objects of its subclasses, so the source and the copy of class
    // 9 both appear in it.
    EXPECT_EQ(KxClassFind(0)->total_instances, 2u);
    EXPECT_EQ(static_cast<LevelPart *>(KxInstData(KxClassFind(9), copy))->words[2], 44u);
    EXPECT_EQ(KxNodeCount(&list), 1);

    // Assignment takes the source object in the tags argument and answers 1 only when it was done.
    // An object of class 0 is refused for a target of class 9, and so is a null source.
    EXPECT_EQ(KxSendMsgA(copy, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(source)), 1u);
    KxOBJ other = make();
    EXPECT_EQ(KxSendMsgA(copy, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(other)), 0u);
    EXPECT_EQ(KxSendMsgA(copy, KxRM_ASSIGN, 0, 0, nullptr), 0u);

    KxObjectDelete(copy);
    EXPECT_EQ(KxNodeCount(&list), 1) << "deleting the copy leaves the source's list alone";
    KxObjectDelete(source);
    KxObjectDelete(other);
    EXPECT_TRUE(KxIsListEmpty(&list));
}

// Deleting the middle object must join its neighbours in both directions, so the links are checked
// forwards from the head and backwards from the tail.
TEST_F(Root, DeletionUnlinksTheObject) {
    KxLIST list;
    KxNewList(&list);
    KxOBJ a = KxObjectCreate(0, KxRA_Name, "a", KxRA_List, &list, KxTAG_END);
    KxOBJ b = KxObjectCreate(0, KxRA_Name, "b", KxRA_List, &list, KxTAG_END);
    KxOBJ c = KxObjectCreate(0, KxRA_Name, "c", KxRA_List, &list, KxTAG_END);
    KxObjectDelete(b);
    ASSERT_EQ(KxNodeCount(&list), 2);
    EXPECT_EQ(list.head->next, reinterpret_cast<KxNODE *>(c));
    EXPECT_EQ(list.pred->prev, reinterpret_cast<KxNODE *>(a));
    KxObjectDelete(a);
    KxObjectDelete(c);
    EXPECT_TRUE(KxIsListEmpty(&list));
}

TEST_F(Root, ListMessagesMoveAnObjectBetweenLists) {
    KxLIST one, two;
    KxNewList(&one);
    KxNewList(&two);
    KxOBJ a = make(), b = make(), c = make();
    EXPECT_EQ(KxSendMsgA(a, KxRM_ADDTAIL, 0, 0, reinterpret_cast<KxTAG *>(&one)), 1u);
    EXPECT_EQ(KxSendMsgA(b, KxRM_ADDHEAD, 0, 0, reinterpret_cast<KxTAG *>(&one)), 1u);
    // The insert message names the object to insert behind in its second parameter. The list grows
    // from a, to b a, to b c a.
    EXPECT_EQ(KxSendMsgA(c, KxRM_INSERT, 0, kx::word(b), reinterpret_cast<KxTAG *>(&one)), 1u);
    std::vector<KxNODE *> order;
    // The header's end node has no next, so testing n->next leaves it out and only real members
    // are collected.
    for (KxNODE *n = one.head; n->next; n = n->next) order.push_back(n);
    EXPECT_EQ(order, (std::vector<KxNODE *>{reinterpret_cast<KxNODE *>(b),
                                            reinterpret_cast<KxNODE *>(c),
                                            reinterpret_cast<KxNODE *>(a)}));
    // Added to a second list while in the first: it leaves the first.
    KxSendMsgA(c, KxRM_ADDTAIL, 0, 0, reinterpret_cast<KxTAG *>(&two));
    // Setting the list attribute on a living object moves it just as the message does. That leaves
    // b alone in the first list and c and a in the second.
    KxSetAttrs(a, KxRA_List, &two, KxTAG_END);
    EXPECT_EQ(KxNodeCount(&one), 1);
    EXPECT_EQ(KxNodeCount(&two), 2);
    EXPECT_EQ(KxSendMsg(b, KxRM_REMOVE, KxTAG_END), kx::word(b));
    EXPECT_EQ(KxSendMsg(b, KxRM_REMOVE, KxTAG_END), kx::word(b)) << "a second removal is harmless";
    EXPECT_TRUE(KxIsListEmpty(&one));
    EXPECT_EQ(KxSendMsgA(b, KxRM_ADDTAIL, 0, 0, nullptr), 0u);
    for (KxOBJ o : {a, b, c}) KxObjectDelete(o);
    EXPECT_TRUE(KxIsListEmpty(&two));
}

// A class record is linked into the class tree and has no instance part:
// the list messages leave it there, and assignment neither takes it as a
// source nor writes into it.
TEST_F(Root, ClassRecordsStayInTheTreeAndAreNoAssignmentParty) {
    ASSERT_NE(level(0, 9), nullptr);
    KxCLASS *rec = KxClassFind(9);
    KxOBJ obj = make(9);
    KxLIST list;
    KxNewList(&list);
    for (KxULONG msg : {KxRM_ADDHEAD, KxRM_ADDTAIL, KxRM_INSERT})
        EXPECT_EQ(KxSendMsgA(&rec->object, msg, 0, 0, reinterpret_cast<KxTAG *>(&list)), 0u);
    EXPECT_EQ(KxSendMsg(&rec->object, KxRM_REMOVE, KxTAG_END), 0u);
    EXPECT_TRUE(KxIsListEmpty(&list));
    EXPECT_EQ(KxClassFind(0)->subclasses.head, reinterpret_cast<KxNODE *>(rec));
    // The record carries the same class number 9 as the object, so comparing classes alone would
    // let this assignment through. Both directions answer 0 without a report, which is why the
    // list below holds only the four list messages.
    EXPECT_EQ(KxSendMsgA(obj, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(&rec->object)), 0u);
    EXPECT_EQ(KxSendMsgA(&rec->object, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(obj)), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Undefined Method 9:11", "Undefined Method 9:12",
                                                 "Undefined Method 9:32",
                                                 "Undefined Method 9:13"}));
    KxObjectDelete(obj);
}

// ---------------------------------------------------------------------------
// Names

TEST_F(Root, StaticNamesAreNeverFreed) {
    // This is a writable array with static storage, so it outlives the objects, and giving it to
    // the allocator would be an error.
    static char fixed[] = "fixed";
    KxOBJ obj = make();
    // The name is set after creation because a name given at creation may share the object's
    // block, and KxStrFree below could not release that.
    KxSetAttrs(obj, KxRA_Name, "first", KxTAG_END);
    char *first = obj->name;
    KxSetAttrs(obj, KxRA_StaticName, fixed, KxTAG_END);
    // The name set before is given up, not freed: whoever took it owns it.
    KxStrFree(first);
    KxTAGDATA name = 0;
    KxGetAttrs(obj, KxRA_StaticName, &name, KxTAG_END);
    // Addresses are compared, not text: a static name is stored as the caller's pointer and never
    // duplicated.
    EXPECT_EQ(name, kx::word(fixed));
    KxSetAttrs(obj, KxRA_Name, "renamed", KxTAG_END) /* must not free fixed */;
    EXPECT_STREQ(obj->name, "renamed");
    char *renamed = obj->name;
    KxSetAttrs(obj, KxRA_StaticName, fixed, KxTAG_END);
    KxStrFree(renamed);
    KxObjectDelete(obj) /* must not free fixed */;
    EXPECT_STREQ(fixed, "fixed");

    // An object may be given its own name.
    KxOBJ self = KxObjectCreate(0, KxRA_Name, "same", KxTAG_END);
    // The new name is the very string about to be replaced, so it must be copied before the old
    // one is released.
    KxSetAttrs(self, KxRA_Name, self->name, KxTAG_END);
    EXPECT_STREQ(self->name, "same");
    KxSetAttrs(self, KxRA_Name, nullptr, KxTAG_END);
    EXPECT_EQ(self->name, nullptr);
    KxObjectDelete(self);
}

// A caller's allocator that remembers each live block with its size, so a test can count what is
// still held. The kernel reaches it through mp, whose key carries the arena's address to the two
// static functions. As the key points at this very object, an arena must not be copied or moved
// while in use.
struct Arena {
    std::map<void *, long> live;
    int bad_frees = 0;
    KxMEMPARAM mp{alloc, release, 0};

    Arena() { mp.key = reinterpret_cast<KxTAGDATA>(this); }
    static void *alloc(KxTAGDATA key, long size, KxULONG flags, KxMEMPARAM *) {
        void *b = (flags & KxMEMF_CLEAR) ? std::calloc(1, size) : std::malloc(size);
        reinterpret_cast<Arena *>(key)->live[b] = size;
        return b;
    }
    // A block that is unknown, or comes back with another size than it was asked for, is counted
    // and left alone. Releasing it could corrupt the heap and end the run before the test reports
    // the mistake.
    static void release(KxTAGDATA key, void *block, long size) {
        auto *a = reinterpret_cast<Arena *>(key);
        auto it = a->live.find(block);
        if (it == a->live.end() || it->second != size) {
            ++a->bad_frees;
            return;
        }
        a->live.erase(it);
        std::free(block);
    }
};

TEST_F(Root, NamesGoBackToTheAllocatorThatMadeThem) {
    Arena arena;
    // Named at creation through the caller's allocator, renamed in kernel
    // memory: each name goes back where it came from.
    KxOBJ obj = KxAltObjectCreate(0, &arena.mp, KxRA_Name, "pool", KxTAG_END);
    // The object and its name are two separate blocks here.
    EXPECT_EQ(arena.live.size(), 2u);
    KxSetAttrs(obj, KxRA_Name, "kernel", KxTAG_END);
    EXPECT_EQ(arena.live.size(), 1u) << "the caller's name copy went back to the caller";
    auto copy = reinterpret_cast<KxOBJ>(
        KxSendMsg2(obj, KxRM_COPY, kx::word(&arena.mp), KxTAG_END));
    EXPECT_EQ(arena.live.size(), 3u) << "the copy and its name in the caller's memory";
    // The object's block goes back to the arena, but its current name came from kernel memory.
    // Were that name handed to the arena too, it would count as a bad free.
    KxAltObjectDelete(obj, &arena.mp);
    KxAltObjectDelete(copy, &arena.mp);
    EXPECT_TRUE(arena.live.empty());
    EXPECT_EQ(arena.bad_frees, 0);

    // A kernel object named with a static name: nothing is freed wrongly.
    static char fixed[] = "kept";
    KxOBJ plain = KxObjectCreate(0, KxRA_StaticName, fixed, KxTAG_END);
    KxSetAttrs(plain, KxRA_StaticName, fixed, KxTAG_END);
    KxObjectDelete(plain);
    EXPECT_EQ(KxClassFind(0)->instances, 0u);
}

// A name given at creation or copied may share the object's block: whatever
// its length, it reads back whole, leaves the instance part alone, outlives
// neither its object nor a rename, and is never freed apart (the address
// sanitizer build tells a wrong release).
TEST_F(Root, NamesMadeWithAnObjectLastAsLongAsItsName) {
    ASSERT_NE(level(0, 9), nullptr);
    // Live blocks can be counted only when the allocation test hooks are present, so the final
    // count is skipped without them.
    const bool hooks = KxTestFailAlloc(0) != 0;
    const long live = KxTestLiveBlocks();
    // The lengths cover the empty name, both sides of 8 and of 64, and one far longer, where a
    // wrong size for the name's space would show.
    for (size_t length : {0, 1, 7, 8, 62, 63, 64, 65, 200}) {
        const std::string name(length, 'n');
        // The name is given twice with an instance word set in between. The first must be dropped
        // without a trace, and the second must not spill into the word checked below.
        KxOBJ obj = KxObjectCreate(9, KxRA_Name, "first", KxATTRNUM(9, 3), 0x5a5a,
                                   KxRA_Name, name.c_str(), KxTAG_END);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->name, name) << length;
        EXPECT_EQ(static_cast<LevelPart *>(KxInstData(KxClassFind(9), obj))->words[3], 0x5a5au);

        auto copy = reinterpret_cast<KxOBJ>(KxSendMsg(obj, KxRM_COPY, KxTAG_END));
        ASSERT_NE(copy, nullptr);
        KxSetAttrs(obj, KxRA_Name, obj->name, KxTAG_END);
        EXPECT_EQ(obj->name, name) << "given its own name, " << length;
        // The source goes first, so a copy whose name still pointed into the source's block would
        // now read freed memory.
        KxObjectDelete(obj);
        EXPECT_EQ(copy->name, name) << "the copy's name is its own, " << length;
        KxSetAttrs(copy, KxRA_Name, "renamed", KxTAG_END);
        EXPECT_STREQ(copy->name, "renamed");
        KxObjectDelete(copy);
    }
    EXPECT_EQ(KxClassFind(9)->instances, 0u);
    if (hooks) {
        EXPECT_EQ(KxTestLiveBlocks(), live) << "no block left behind";
    }
}

// ---------------------------------------------------------------------------
// Strings

TEST_F(Root, StringsComeOnlyFromInsideTheTable) {
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendClassMsgA(0, KxRCM_GETSTR, 0, 0, nullptr)),
                 "Undefined Attribute");
    EXPECT_STREQ(reinterpret_cast<const char *>(
                     KxSendClassMsgA(0, KxRCM_GETSTR, 0, 0, reinterpret_cast<KxTAG *>(6))),
                 "Root");
    EXPECT_EQ(KxSendClassMsgA(0, KxRCM_GETSTR, 0, 0, reinterpret_cast<KxTAG *>(7)), 0u);
    EXPECT_EQ(KxSendClassMsgA(0, KxRCM_GETSTR, 0, 0, reinterpret_cast<KxTAG *>(~KxTAGDATA{0})), 0u);

    // A table whose size was not given is not read at all.
    static KxLOCALESTR table[] = {{"A", "a", 0}};
    ASSERT_NE(KxClassCreate(0, 9, level_dispatch, 0, KxRCA_Locale, table, KxTAG_END), nullptr);
    EXPECT_EQ(KxSendClassMsgA(9, KxRCM_GETSTR, 0, 0, nullptr), 0u);
    KxSetClassAttrs(9, KxRCA_LocaleCount, 1, KxTAG_END);
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendClassMsgA(9, KxRCM_GETSTR, 0, 0, nullptr)),
                 "a");
    ASSERT_NE(level(0, 10), nullptr);
    // Index 2 of class 10 is not looked up in the root's table, so a class does not borrow its
    // base's strings.
    EXPECT_EQ(KxSendClassMsgA(10, KxRCM_GETSTR, 0, 0, reinterpret_cast<KxTAG *>(2)), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"String 7 not found", "String -1 not found",
                                                 "String 0 not found", "String 2 not found"}));
}

// ---------------------------------------------------------------------------
// Enumerations

// Answers its message with the object's first word; keeps who sent what.
std::vector<std::pair<KxTAGDATA, KxTAGDATA>> calls;
// Two messages are recorded and answered here, and the rest go to level_dispatch. For message 2
// the sender tag names the object being enumerated; without it the receiver itself is meant. For
// the subclass message p1 and p2 are class records, and 83 alone answers 5, so the test can tell
// where the walk ended.
KxTAGDATA answer_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxMSGNUM(cl->object.clid, 2)) {
        KxTAG *sender = KxTagFind(KxRA_SenderObject, tags);
        KxTAG *extra = KxTagFind(600, tags);
        calls.emplace_back(sender ? sender->value : kx::word(obj), extra ? extra->value : 0);
        return static_cast<LevelPart *>(KxInstData(cl, obj))->words[0];
    }
    if (msg == KxRCM_ENUMSUBCLASSES + 1000 * cl->object.clid) {
        calls.emplace_back(p1, p2);
        return reinterpret_cast<KxCLASS *>(p2)->object.clid == 83 ? 5 : 1;
    }
    return level_dispatch(cl, obj, msg, p1, p2, tags);
}

// Three objects of class 80 sit in one list and answer 1, 0 and 1, so a walk that stops at the
// first refusal is told from one that goes on. The answers live in word 0 of each object, set at
// creation.
class Enumerations : public OopsTest {
  protected:
    KxLIST list;
    // GoogleTest runs TearDown even when an assertion in SetUp fails, so these must be null, not
    // garbage, if the class could not be made.
    KxOBJ o[3] = {};
    const KxULONG method = KxMSGNUM(80, 2);
    void SetUp() override {
        OopsTest::SetUp();
        // The record is a global shared by all tests in the process, so each one starts by
        // emptying it.
        calls.clear();
        ASSERT_NE(KxClassCreate(0, 80, answer_dispatch, sizeof(LevelPart), KxTAG_END), nullptr);
        KxNewList(&list);
        KxTAGDATA answers[3] = {1, 0, 1};
        for (int i = 0; i < 3; ++i)
            o[i] = KxObjectCreate(80, KxRA_List, &list, KxATTRNUM(80, 0), answers[i], KxTAG_END);
    }
    void TearDown() override {
        // The objects go before the base fixture cleans up, while the list they are linked in
        // still exists.
        for (KxOBJ x : o) KxObjectDelete(x);
        OopsTest::TearDown();
    }
};

// Without a target, each listed object gets the method itself: o[0] answers 1, o[1] answers 0, and
// o[2] is never asked. The stopping answer becomes the result.
TEST_F(Enumerations, ClassEnumerationStopsAtTheFirstAnswerNotAboveZero) {
    EXPECT_EQ(KxSendClassMsg(0, KxRCM_OOENUM, KxRA_List, &list, KxRA_TargetMethod, method, 600, 6,
                             KxTAG_END),
              0u);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, kx::word(o[1]));
    EXPECT_EQ(calls[1].second, 6u) << "the received tags go along";

    // With a target, the target is told who each object is.
    calls.clear();
    // o[2] answers every call here with its own 1, so nothing stops the walk and all three objects
    // are announced in list order.
    KxOBJ target = o[2];
    EXPECT_EQ(KxSendClassMsg(0, KxRCM_OOENUM, KxRA_List, &list, KxRA_TargetObject, target,
                             KxRA_TargetMethod, method, KxTAG_END),
              1u);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, kx::word(o[0]));
    EXPECT_EQ(calls[2].first, kx::word(o[2]));

    KxLIST empty;
    KxNewList(&empty);
    // With nobody to refuse, an empty list counts as success with 1, while a missing list is a
    // failure with 0.
    EXPECT_EQ(KxSendClassMsg(0, KxRCM_OOENUM, KxRA_List, &empty, KxRA_TargetMethod, method,
                             KxTAG_END),
              1u);
    EXPECT_EQ(KxSendClassMsg(0, KxRCM_OOENUM, KxRA_TargetMethod, method, KxTAG_END), 0u)
        << "no list";
}

// The object's own enumeration sends the method once, to the target if there is one and otherwise
// to itself, and returns that answer. Asking it to send the enumeration message to itself would
// recurse without end, so that is refused with 0.
TEST_F(Enumerations, ObjectEnumerationSendsOnce) {
    EXPECT_EQ(KxSendMsg(o[1], KxRM_OOENUM, KxRA_TargetObject, o[0], KxRA_TargetMethod, method,
                        600, 7, KxTAG_END),
              1u) << "o[0] answers";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(kx::word(o[1]), KxTAGDATA{7}));
    EXPECT_EQ(KxSendMsg(o[1], KxRM_OOENUM, KxRA_TargetMethod, method, KxTAG_END), 0u)
        << "o[1] answers for itself";
    EXPECT_EQ(KxSendMsg(o[1], KxRM_OOENUM, KxRA_TargetMethod, KxRM_OOENUM, KxTAG_END), 0u)
        << "never to itself again";
}

// The counter lives in the enumeration record, so it survives between nodes. The second node
// returns -1, which is a huge value in the unsigned KxTAGDATA, so the walk must compare it as
// signed to stop there.
KxTAGDATA count_to_two(KxNODE *, KxENUM *e) { return ++e->data == 2 ? KxTAGDATA(-1) : 1; }

TEST_F(Enumerations, CallbackEnumeration) {
    KxENUM e{count_to_two, 0, &list};
    EXPECT_EQ(KxSendClassMsgA(0, KxRCM_ENUM, 0, 0, reinterpret_cast<KxTAG *>(&e)), KxTAGDATA(-1));
    // The list holds three nodes, so a count of 2 proves that the third was not visited.
    EXPECT_EQ(e.data, 2u);
    KxLIST empty;
    KxNewList(&empty);
    KxENUM none{count_to_two, 0, &empty};
    EXPECT_EQ(KxSendClassMsgA(0, KxRCM_ENUM, 0, 0, reinterpret_cast<KxTAG *>(&none)), 1u);
}

// Each direct subclass is announced to the given object, with the asking class in p1 and the
// subclass in p2. Here a positive 5 ends the walk, unlike the object enumeration, which stops only
// at 0 or below.
TEST_F(Enumerations, SubclassEnumerationVisitsDirectSubclassesOnly) {
    for (KxCLID id : {81, 82, 83}) ASSERT_NE(level(80, id), nullptr);
    ASSERT_NE(level(81, 84), nullptr);
    KxCLASS *top = KxClassFind(80);
    // Newest first: 83 answers 5 and ends the walk.
    EXPECT_EQ(KxSendClassMsg3(80, KxRCM_ENUMSUBCLASSES, o[0], KxMSGNUM(80, KxRCM_ENUMSUBCLASSES),
                              KxTAG_END),
              5u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, kx::word(top));
    calls.clear();
    // The message keeps the number of class 80 though class 81 is asked, because o[0] is an object
    // of class 80 and only answers its own numbers. The one subclass of 81 is 84.
    EXPECT_EQ(KxSendClassMsg3(81, KxRCM_ENUMSUBCLASSES, o[0], KxMSGNUM(80, KxRCM_ENUMSUBCLASSES),
                              KxTAG_END),
              1u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, kx::word(KxClassFind(84)));
}

} // namespace
