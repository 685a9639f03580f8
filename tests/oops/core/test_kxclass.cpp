// The class table, class records and their layout, replacement, kind tests,
// extension methods, caller memory, sends and the end of the object system.
#include "oops_fixture.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

using ClassTable = OopsTest;

// A fresh object system holds its root under id 0. This test pins the values that other tests here
// build on: 5000 slots, so ids 0 to 4999 fit without growth, and an instance size equal to the
// bare object header.
TEST_F(ClassTable, StartsWithTheRootClassInFiveThousandSlots) {
    EXPECT_EQ(app.lookupsize, 5000u);
    KxCLASS *root = KxClassFind(0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->object.name, "kxroot");
    EXPECT_STREQ(root->description, "Root");
    EXPECT_STREQ(root->organization, "Tarnwell");
    EXPECT_STREQ(root->libraryname, "kxkernel");
    EXPECT_EQ(root->totalisize, sizeof(KxOBJECT));
    EXPECT_EQ(root->super, nullptr);
    // The class list links records through their nodes. The cast compares equal because the node
    // sits at the very start of a class record.
    EXPECT_EQ(reinterpret_cast<KxNODE *>(root), app.classes.head);
    EXPECT_EQ(KxClassFindByName("kxroot"), root);
    // Class names are matched with regard to case.
    EXPECT_EQ(KxClassFindByName("KXROOT"), nullptr);
    EXPECT_EQ(KxClassFind(KxCLID_NONE), nullptr);
    EXPECT_EQ(KxRegisterRootClass(&app), 1) << "a second registration is a no-op";
}

// Shared by all classes that use counting_dispatch, so a test that checks it sets it to zero
// first.
int setclattr_count;
// Counts the attribute message and then passes everything up unchanged, so a class with this
// dispatcher behaves like its superclass. That makes it a second, distinct dispatcher for the
// conflict and replacement tests as well.
KxTAGDATA counting_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg == KxRM_SETCLATTR) ++setclattr_count;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A registration counts as repeated when superclass, dispatcher and size agree with the record
// under that id. The attributes take no part in the comparison: the second call names the class
// "b", yet "a" stays.
TEST_F(ClassTable, RepeatedRegistrationReturnsTheSameRecord) {
    setclattr_count = 0;
    KxCLASS *a = KxClassCreate(0, 42, counting_dispatch, 16, KxRCA_Name, "a", KxTAG_END);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->object.name, "a");
    KxCLASS *again = KxClassCreate(0, 42, counting_dispatch, 16, KxRCA_Name, "b", KxTAG_END);
    EXPECT_EQ(again, a);
    // The one message counted is that of the first registration, which delivers its attributes to
    // the class through KxRM_SETCLATTR.
    EXPECT_EQ(setclattr_count, 1) << "the repeated registration sends nothing";
    EXPECT_STREQ(a->object.name, "a");
}

// The receiver of information lines: keeps each line and its level.
std::vector<std::pair<KxTAGDATA, std::string>> info_lines;
// For message 604000 the tags argument is not a tag list but the finished text, and p1 is the
// level. The message must therefore be caught here and not go up the chain. The text is copied
// into a string so that it can be checked after the send is over.
KxTAGDATA info_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (msg == 604000) {
        info_lines.emplace_back(p1, reinterpret_cast<const char *>(tags));
        // An arbitrary non-zero answer, which lets a test see that KxAppInfo hands the receiver's
        // answer back to its caller.
        return 9;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Installs an object of class 604 as the application's receiver of information lines. The class
// has to be registered before the object can be made.
class WithInfo : public OopsTest {
  protected:
    KxOBJ info = nullptr;
    void SetUp() override {
        OopsTest::SetUp();
        info_lines.clear();
        ASSERT_NE(KxClassCreate(0, 604, info_dispatch, 0, KxTAG_END), nullptr);
        app.info = info = KxObjectCreate(604, KxTAG_END);
    }
    void TearDown() override {
        // The fixture deletes through its own pointer because a test may already have set app.info
        // to null. The object goes while its class still exists, before the base fixture's
        // teardown.
        KxObjectDelete(info);
        app.info = nullptr;
        OopsTest::TearDown();
    }
};

// Class 42 stands with superclass 0, counting_dispatch and size 16. Each case changes exactly one
// of the three: the dispatcher, then the size (24), then the superclass. One difference is enough
// for a refusal.
TEST_F(WithInfo, ConflictingRegistrationIsRefused) {
    ASSERT_NE(KxClassCreate(0, 42, counting_dispatch, 16, KxTAG_END), nullptr);
    struct Case {
        KxCLID super;
        KxDISPATCHER dispatcher;
        KxULONG size;
    } cases[] = {{0, level_dispatch, 16}, {0, counting_dispatch, 24}, {KxCLID_NONE, counting_dispatch, 16}};
    for (const Case &c : cases) {
        // Cleared in each round so that the count of one below belongs to this case alone.
        info_lines.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(KxClassCreate(c.super, 42, c.dispatcher, c.size, KxTAG_END), nullptr);
        // The message may still sit in the C library's buffer; it has to be flushed before the
        // captured output is compared.
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Duplicate class id 42\n");
        // A conflict is told twice, with different words: once on standard output and once as an
        // information line at error level.
        ASSERT_EQ(info_lines.size(), 1u);
        EXPECT_EQ(info_lines[0].first, KxTAGDATA{KxAPP_ERROR});
        EXPECT_EQ(info_lines[0].second, "Error: Conflicting ClassID: 42");
    }
}

TEST_F(WithInfo, InformationLinesAreLabelledByLevel) {
    EXPECT_EQ(KxAppInfo(&app, KxAPP_WARNING, "%d left", 3), 9u);
    // Level 7 has no label of its own. The line gets the placeholder, while the number still
    // reaches the receiver unchanged in p1.
    KxAppInfo(&app, 7, "odd");
    std::string long_text(400, 'x');
    KxAppInfo(&app, KxAPP_DEBUG, "%s", long_text.c_str());
    ASSERT_EQ(info_lines.size(), 3u);
    EXPECT_EQ(info_lines[0].second, "Warning: 3 left");
    EXPECT_EQ(info_lines[1].second, "???: : odd");
    EXPECT_EQ(info_lines[1].first, 7u);
    // The limit covers label and text together: "Debug: " takes 7 characters, which leaves 248 of
    // the 400 x's.
    EXPECT_EQ(info_lines[2].second, "Debug: " + std::string(248, 'x')) << "255 characters at most";
    // Without a receiver the line is dropped and the answer is 0.
    app.info = nullptr;
    EXPECT_EQ(KxAppInfo(&app, KxAPP_INFO, "nobody listens"), 0u);
}

TEST_F(ClassTable, GrowsOnlyForRegistration) {
    // Kept in a constant because registration changes lookupsize. With 5000 slots, id 5000 is the
    // first one that does not fit.
    const KxCLID id = app.lookupsize;
    ASSERT_NE(level(0, id), nullptr);
    // The table grows to the new id plus 100, here 5100 slots. Id 5001 then has a slot that is
    // empty, and 5100 is the first id past the end; both lookups answer null.
    EXPECT_EQ(app.lookupsize, id + 100);
    EXPECT_EQ(app.max_clid, id);
    EXPECT_NE(KxClassFind(id), nullptr);
    EXPECT_EQ(KxClassFind(id + 1), nullptr);
    EXPECT_EQ(KxClassFind(id + 100), nullptr);

    // An id from outside only looks: nothing grows, the miss is reported.
    const KxCLID stored = 3000000;
    reports().clear();
    EXPECT_EQ(KxClassFind(stored), nullptr);
    EXPECT_EQ(KxObjectCreate(stored, KxTAG_END), nullptr);
    EXPECT_EQ(KxSendClassMsg(stored, KxRCM_FREECACHE, KxTAG_END), 0u);
    // The answer 0 is also what a successful call gives, so a missing class shows in the report
    // and not in the return value.
    EXPECT_EQ(KxSetClassAttrs(stored, KxTAG_END), 0);
    EXPECT_EQ(app.lookupsize, id + 100);
    // Four calls, three reports: KxClassFind misses silently, while the create and the two class
    // sends each report the id they could not find.
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_EQ(reports()[0].text, "Class Not Installed: 3000000");
    EXPECT_EQ(reports()[0].source, "kxoops");
}

TEST_F(ClassTable, IdsWhoseNumbersDoNotFitAreRefused) {
    // The first id is just one past the limit, the second is the "no class" value and the third
    // has its top bit set. The braces give the list one element type.
    for (KxCLID id : {KxCLID_MAX + 1, KxCLID_NONE, KxCLID{0x80000000u}}) {
        reports().clear();
        EXPECT_EQ(level(0, id), nullptr);
        EXPECT_EQ(KxClassReplace(0, id, level_dispatch, 0, KxTAG_END), nullptr);
        EXPECT_EQ(app.lookupsize, 5000u);
        // One report comes from the plain registration and one from the replacement; both refuse
        // the id before the table grows.
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_EQ(reports()[0].text, "Class id " + std::to_string(id) + " out of range");
    }
    // The highest id whose numbers fit is taken.
    ASSERT_NE(level(0, KxCLID_MAX), nullptr);
    EXPECT_EQ(app.lookupsize, KxCLID_MAX + 100);
    // A number is the class id times 1000 plus an index up to 999. For 4294966 the highest is
    // 4294966999, which fits 32 bits; the next id would reach 4294967999, beyond the limit of
    // 4294967295.
    EXPECT_EQ(KxMSGNUM(KxCLID_MAX, 999), 4294966999u);
}

TEST_F(ClassTable, MissingSuperclassIsReported) {
    // The class that is reported is the absent superclass 77, not the one being registered, and no
    // record for 78 is left behind.
    EXPECT_EQ(level(77, 78), nullptr);
    EXPECT_EQ(KxClassFind(78), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Class Not Installed: 77"});
    // Class ids are unsigned: the highest prints as such, not as -1.
    reports().clear();
    EXPECT_EQ(KxObjectCreate(KxCLID_NONE, KxTAG_END), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Class Not Installed: 4294967295"});
}

TEST_F(ClassTable, LayoutPlacesEachClassBehindItsSuperclass) {
    // Own size 12 behind a superclass of 40 bytes.
    KxCLASS *top = KxClassCreate(KxCLID_NONE, 100, level_dispatch, 40, KxTAG_END);
    // The part of class 101 starts where its superclass ends, at 40. Its end at 40 + 12 = 52 is
    // rounded up to a multiple of 8, which gives 56 in all, while instancesize keeps the 12 that
    // was asked for.
    KxCLASS *below = KxClassCreate(100, 101, level_dispatch, 12, KxTAG_END);
    ASSERT_TRUE(top && below);
    EXPECT_EQ(below->offset, 40u);
    EXPECT_EQ(below->totalisize, 56u);
    EXPECT_EQ(below->instancesize, 12u);
    EXPECT_EQ(reinterpret_cast<KxNODE *>(top), app.classes.head) << "listed with the root";
    // New classes are linked at the head of a list: a class without a superclass in the
    // application's list, others in their superclass's list of subclasses.
    EXPECT_EQ(reinterpret_cast<KxNODE *>(below), top->subclasses.head);

    // Under the root, sizes come from the header's own size.
    KxCLASS *a = KxClassCreate(0, 110, level_dispatch, 1, KxTAG_END);
    KxCLASS *b = KxClassCreate(110, 111, level_dispatch, 0, KxTAG_END);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->offset, sizeof(KxOBJECT));
    // An own size of 1 is rounded up to 8. Class 111 adds nothing, so its offset equals its total
    // size and it has no bytes of its own to use.
    EXPECT_EQ(a->totalisize, sizeof(KxOBJECT) + 8);
    EXPECT_EQ(b->offset, a->totalisize);
    EXPECT_EQ(b->totalisize, a->totalisize);
    // A class keeps a copy of its superclass's dispatcher, taken when it is registered.
    EXPECT_EQ(b->superproc, level_dispatch);

    // An instance whose size would not fit is refused.
    EXPECT_EQ(KxClassCreate(0, 112, level_dispatch, 0xFFFFFFF0u, KxTAG_END), nullptr);
    EXPECT_EQ(KxClassFind(112), nullptr);
}

TEST_F(ClassTable, ReplacementRefusedWhileObjectsLive) {
    ASSERT_NE(level(0, 5), nullptr);
    ASSERT_NE(level(5, 6), nullptr);
    // A live object blocks the replacement of its own class and also of a class above it, since
    // the move would change the layout the object was made with. The first round has an object of
    // class 5, the second one of its subclass 6.
    for (KxCLID live : {KxCLID{5}, KxCLID{6}}) {
        reports().clear();
        KxOBJ obj = KxObjectCreate(live, KxTAG_END);
        EXPECT_EQ(KxClassReplace(5, 7, level_dispatch, 64, KxTAG_END), nullptr);
        EXPECT_EQ(texts(), std::vector<std::string>{"Cannot Replace Class: 5->7"});
        // Deleted within the round, so that the second refusal can be due only to the object of
        // class 6.
        KxObjectDelete(obj);
    }
    EXPECT_EQ(KxClassFind(7), nullptr);
}

TEST_F(ClassTable, ReplacementAnswersToBothIdsAndMovesSubclasses) {
    KxCLASS *five = level(0, 5);
    KxCLASS *six = level(5, 6);
    KxCLASS *deep = level(6, 8);
    ASSERT_TRUE(five && six && deep);
    KxCLASS *r = KxClassReplace(5, 7, counting_dispatch, 100, KxRCA_Version, 3, KxTAG_END);
    // The record is changed in place, so pointers to it stay valid. Both the old and the new id
    // lead to it, but the record itself carries the new id 7.
    ASSERT_EQ(r, five);
    EXPECT_EQ(KxClassFind(5), five);
    EXPECT_EQ(KxClassFind(7), five);
    EXPECT_EQ(five->object.clid, 7u);
    EXPECT_EQ(five->object.proc, counting_dispatch);
    EXPECT_EQ(five->version, 3u);
    // The highest id stays 8, from the deepest subclass; the replacement's 7 is lower and must not
    // pull it down.
    EXPECT_EQ(app.max_clid, 8u);
    // The new own size of 100 is rounded up to 104. The offsets of the subclasses have to follow
    // down the whole chain: class 6 starts at the new end of 7, and class 8 at the new end of 6.
    EXPECT_EQ(five->totalisize, sizeof(KxOBJECT) + 104);
    EXPECT_EQ(six->offset, five->totalisize);
    EXPECT_EQ(deep->offset, six->totalisize);
    EXPECT_EQ(deep->totalisize, six->totalisize + sizeof(LevelPart));
    EXPECT_EQ(six->superproc, level_dispatch) << "subclasses keep the dispatcher they copied";
    EXPECT_EQ(KxClassReplace(99, 100, level_dispatch, 0, KxTAG_END), nullptr);
    EXPECT_EQ(reports().back().text, "Class Not Installed: 99");
}

TEST_F(ClassTable, KindTestsWalkTheChain) {
    ASSERT_NE(level(0, 5), nullptr);
    ASSERT_NE(level(5, 127), nullptr);
    ASSERT_NE(level(0, 6), nullptr);
    KxOBJ iff = KxObjectCreate(127, KxTAG_END);
    ASSERT_NE(iff, nullptr);
    // For an object the answer is a distance plus one: 1 for its own class, 2 for the superclass,
    // 3 for the root, and 0 when the class is not in its chain. The test by class id below answers
    // plain 1 or 0.
    EXPECT_EQ(KxObjectIsOfKind(iff, 127), 1u);
    EXPECT_EQ(KxObjectIsOfKind(iff, 5), 2u);
    EXPECT_EQ(KxObjectIsOfKind(iff, 0), 3u);
    EXPECT_EQ(KxObjectIsOfKind(iff, 6), 0u);
    EXPECT_EQ(KxClassIdIsOfKind(127, 5), 1);
    EXPECT_EQ(KxClassIdIsOfKind(127, 127), 1);
    EXPECT_EQ(KxClassIdIsOfKind(5, 127), 0);
    // Id 4000 has a slot but no class, so it is not even of the root's kind.
    EXPECT_EQ(KxClassIdIsOfKind(4000, 0), 0);
    KxObjectDelete(iff);
}

// The three methods give answers that tell them apart. This one adds both parameters to 100, so 1
// and 2 make 103.
KxTAGDATA method_a(KxOBJ, KxTAGDATA p1, KxTAGDATA p2, KxTAG *) { return 100 + p1 + p2; }
KxTAGDATA method_b(KxOBJ, KxTAGDATA, KxTAGDATA, KxTAG *) { return 200; }
// Reads the value straight from the item found, so a send that reaches this method must carry an
// item 600.
KxTAGDATA method_c(KxOBJ, KxTAGDATA, KxTAGDATA, KxTAG *tags) { return KxTagFind(600, tags)->value; }

TEST_F(ClassTable, ExtensionMethodsAreFoundUpTheChainInOrder) {
    ASSERT_NE(level(0, 10), nullptr);
    ASSERT_NE(level(10, 11), nullptr);
    KxOBJ obj = KxObjectCreate(11, KxTAG_END);
    EXPECT_EQ(KxClassAddExtensionMethod(10, "measure", method_a), 1);
    EXPECT_EQ(KxClassAddExtensionMethod(10, "tags", method_c), 1);
    EXPECT_EQ(KxSendEMsg3(obj, "measure", 1, 2, KxTAG_END), 103u) << "found in the superclass";
    EXPECT_EQ(KxSendEMsg(obj, "tags", 600, 77, KxTAG_END), 77u);

    // Adding a name a second time to the same class succeeds but does not take over: the search
    // stops at method_b, added first. It also hides the method of the same name in class 10.
    EXPECT_EQ(KxClassAddExtensionMethod(11, "measure", method_b), 1);
    EXPECT_EQ(KxClassAddExtensionMethod(11, "measure", method_a), 1);
    EXPECT_EQ(KxSendEMsg2(obj, "measure", 1, KxTAG_END), 200u) << "own class first, first added";

    reports().clear();
    EXPECT_EQ(KxSendEMsg(obj, "Measure", KxTAG_END), 0u);
    // A null name answers 0 without a report, both here and when a method is added. That is why
    // four failing calls leave two reports. The first of them names the object's class 11,
    // although the search went further up.
    EXPECT_EQ(KxSendEMsgA3(obj, nullptr, 0, 0, nullptr), 0u);
    EXPECT_EQ(KxClassAddExtensionMethod(10, nullptr, method_a), 0);
    EXPECT_EQ(KxClassAddExtensionMethod(12, "x", method_a), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Extension method Measure not installed for class 11",
                                                 "Class Not Installed: 12"}));
    KxObjectDelete(obj);
}

// A caller's allocator that knows every block it handed out.
struct Arena {
    // Maps each block still out to the size it was asked for. An empty map at the end means that
    // the blocks all came back with matching sizes.
    std::map<void *, long> live;
    int allocs = 0, frees = 0, bad_frees = 0;
    KxMEMPARAM mp{alloc, release, 0};

    // The key carries the arena's address to the static callbacks. A copy of an arena would still
    // hold the key of the first one, so arenas are used in place.
    Arena() { mp.key = reinterpret_cast<KxTAGDATA>(this); }
    static void *alloc(KxTAGDATA key, long size, KxULONG flags, KxMEMPARAM *) {
        auto *a = reinterpret_cast<Arena *>(key);
        // Honours the request for cleared memory; without the flag the contents of the block are
        // undefined.
        void *b = (flags & KxMEMF_CLEAR) ? std::calloc(1, size) : std::malloc(size);
        a->live[b] = size;
        ++a->allocs;
        return b;
    }
    static void release(KxTAGDATA key, void *block, long size) {
        auto *a = reinterpret_cast<Arena *>(key);
        auto it = a->live.find(block);
        // A wrong size is treated like an unknown block: it stays in the map, so the mistake shows
        // in bad_frees, and a known block also shows as still live.
        if (it == a->live.end() || it->second != size) {
            ++a->bad_frees; // not ours, or freed with another size: leave it
            return;
        }
        a->live.erase(it);
        ++a->frees;
        std::free(block);
    }
};

TEST_F(ClassTable, ObjectsInCallerMemoryAreNotCounted) {
    KxCLASS *cl = level(0, 20);
    ASSERT_NE(cl, nullptr);
    Arena arena;
    // The attribute with index 1 of class 20 ends up in words[1] of that class's part of the
    // instance, which is read back below.
    KxOBJ obj = KxAltObjectCreate(20, &arena.mp, KxRA_Name, "pooled", KxATTRNUM(20, 1), 5,
                                  KxTAG_END);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(arena.allocs, 2) << "block and name";
    // The allocator is asked for the class's whole instance size, header and superclass parts
    // included.
    EXPECT_EQ(arena.live[obj], long{cl->totalisize});
    EXPECT_EQ(cl->instances, 0u);
    EXPECT_EQ(cl->total_instances, 0u);
    EXPECT_STREQ(obj->name, "pooled");
    EXPECT_EQ(static_cast<LevelPart *>(KxInstData(cl, obj))->words[1], 5u);
    // The same memory parameter has to be given again on deletion, because both the block and the
    // name go back through it.
    EXPECT_EQ(KxAltObjectDelete(obj, &arena.mp), 1u);
    EXPECT_TRUE(arena.live.empty());
    EXPECT_EQ(arena.bad_frees, 0);
    EXPECT_EQ(cl->instances, 0u);
    EXPECT_EQ(KxClassFind(0)->total_instances, 0u);

    EXPECT_EQ(KxAltObjectCreate(21, &arena.mp, KxTAG_END), nullptr);
    EXPECT_EQ(reports().back().source, "kxaltmem");
}

// The blocks of deleted objects are handed out again: each comes back as
// clear as a new one, and is still an allocation that is counted and can
// fail.
TEST_F(ClassTable, ObjectsInTheBlocksOfDeletedOnesStartClear) {
    // Registers 22 and then 23 below it, so that each object has two parts that must come back
    // clear.
    KxCLASS *cl = level(level(0, 22)->object.clid, 23);
    ASSERT_NE(cl, nullptr);
    // A non-zero answer means that the allocation hooks are present. Without them the block counts
    // and the forced failure are skipped, and the other checks still run.
    const bool hooks = KxTestFailAlloc(0) != 0;
    KxLIST list;
    KxNewList(&list);
    KxOBJ objs[4];
    // Leaves traces in the name, the list node, the reference count and the words of both classes.
    // A field that was not cleared on reuse would show up in the next loop.
    for (KxOBJ &o : objs) {
        o = KxObjectCreate(23, KxRA_Name, "used", KxRA_List, &list, KxATTRNUM(22, 3), 7,
                           KxATTRNUM(23, 0), 9, KxTAG_END);
        ASSERT_NE(o, nullptr);
        KxSendMsg(o, KxRM_REF, KxTAG_END);
    }
    // A deletion goes ahead although a reference was taken, and it unlinks the object from its
    // list.
    for (KxOBJ o : objs) KxObjectDelete(o);
    EXPECT_EQ(KxNodeCount(&list), 0);
    // Counted after the deletions, so blocks merely kept for reuse are part of the base line. The
    // new objects have no names and add one block each, hence live + 4.
    const long live = KxTestLiveBlocks();

    for (KxOBJ &o : objs) {
        o = KxObjectCreate(23, KxTAG_END);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->name, nullptr);
        EXPECT_EQ(o->node.next, nullptr);
        EXPECT_EQ(o->node.prev, nullptr);
        EXPECT_EQ(o->ref_count, 0u);
        for (KxCLID id : {22, 23}) {
            const auto *part = static_cast<LevelPart *>(KxInstData(KxClassFind(id), o));
            for (KxTAGDATA w : part->words) EXPECT_EQ(w, 0u) << "class " << id;
        }
    }
    EXPECT_EQ(cl->instances, 4u);
    if (hooks) {
        EXPECT_EQ(KxTestLiveBlocks(), live + 4);
    }
    for (KxOBJ o : objs) KxObjectDelete(o);

    if (hooks) {
        // Makes the next allocation fail. The four blocks just given up could serve the request,
        // but the creation must fail all the same.
        KxTestFailAlloc(1);
        EXPECT_EQ(KxObjectCreate(23, KxTAG_END), nullptr);
        EXPECT_EQ(KxTestAllocFailed(), 1);
        // Disarmed before anything else allocates. The equal block count then shows that the
        // failed creation kept nothing.
        KxTestFailAlloc(0);
        EXPECT_EQ(KxTestLiveBlocks(), live);
    }
    EXPECT_EQ(cl->instances, 0u);
    EXPECT_EQ(KxClassFind(22)->total_instances, 0u);
}

// ---------------------------------------------------------------------------
// Sends

class Chain : public OopsTest {
  protected:
    // A chain of three levels below the root, 30 over 31 over 32, each with its own storage for
    // attributes.
    KxCLASS *a = nullptr, *b = nullptr, *c = nullptr;
    void SetUp() override {
        OopsTest::SetUp();
        a = level(0, 30);
        b = level(30, 31);
        c = level(31, 32);
        ASSERT_TRUE(a && b && c);
    }
};

TEST_F(Chain, WordsArriveIntactThroughTheTypedFront) {
    int x = 0;
    KxOBJ obj = KxObjectCreate(32, KxTAG_END);
    // The typed front turns each argument into a full word, so a plain int, a pointer and a
    // negative number can be mixed. The -1 arrives with all bits of the word set.
    EXPECT_EQ(KxSetAttrs(obj, KxATTRNUM(30, 0), -1, KxATTRNUM(31, 0), &x, KxATTRNUM(32, 0), 7,
                         KxTAG_END),
              0u);
    KxTAGDATA minus = 0, pointer = 0, small = 0;
    // For a get, the value of each item is the address of the word that receives the result.
    EXPECT_EQ(KxGetAttrs(obj, KxATTRNUM(30, 0), &minus, KxATTRNUM(31, 0), &pointer,
                         KxATTRNUM(32, 0), &small, KxTAG_END),
              0u);
    EXPECT_EQ(minus, ~KxTAGDATA{0});
    EXPECT_EQ(static_cast<int>(minus), -1);
    EXPECT_EQ(reinterpret_cast<int *>(pointer), &x);
    EXPECT_EQ(small, 7u);

    EXPECT_EQ(KxSendMsg3(obj, KxMSGNUM(30, 1), -1, &x, KxATTRNUM(30, 0), 7, 600, -1, KxTAG_END), 1u);
    const Echo &e = last_echo();
    EXPECT_EQ(e.p1, ~KxTAGDATA{0});
    EXPECT_EQ(e.p2, reinterpret_cast<KxTAGDATA>(&x));
    // Two items were sent; the end marker is not counted.
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(e.items[0].value, 7u);
    EXPECT_EQ(e.items[1].value, ~KxTAGDATA{0});
    KxObjectDelete(obj);
}

TEST_F(Chain, WordsArriveIntactThroughTheCEntryPoints) {
    // What a C caller's call looks like once every argument is a word.
    using Attrs = KxTAGDATA (*)(KxOBJ, ...);
    using Send3 = KxTAGDATA (*)(KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA, ...);
    int x = 0;
    KxOBJ obj = KxObjectCreate(32, KxTAG_END);
    const KxTAGDATA minus = ~KxTAGDATA{0}, ptr = reinterpret_cast<KxTAGDATA>(&x);
    // The cast picks the variable-argument entry point from the overloads. Nothing widens the
    // arguments there, so each one after the object must already be a word, the end marker
    // included.
    static_cast<Attrs>(&KxSetAttrs)(obj, KxTAGDATA{KxATTRNUM(30, 0)}, minus,
                                    KxTAGDATA{KxATTRNUM(31, 0)}, ptr, KxTAGDATA{KxATTRNUM(32, 0)},
                                    KxTAGDATA{7}, KxTAGDATA{KxTAG_END});
    KxTAGDATA got[3] = {};
    static_cast<Attrs>(&KxGetAttrs)(obj, KxTAGDATA{KxATTRNUM(30, 0)}, kx::word(&got[0]),
                                    KxTAGDATA{KxATTRNUM(31, 0)}, kx::word(&got[1]),
                                    KxTAGDATA{KxATTRNUM(32, 0)}, kx::word(&got[2]),
                                    KxTAGDATA{KxTAG_END});
    EXPECT_EQ(got[0], minus);
    EXPECT_EQ(got[1], ptr);
    EXPECT_EQ(got[2], 7u);
    // The message number is a named parameter and is converted by the compiler; only what follows
    // p2 goes through the variable arguments.
    static_cast<Send3>(&KxSendMsg3)(obj, KxMSGNUM(31, 1), minus, ptr, KxTAGDATA{600}, KxTAGDATA{7},
                                    KxTAGDATA{KxTAG_END});
    EXPECT_EQ(last_echo().p1, minus);
    EXPECT_EQ(last_echo().p2, ptr);
    EXPECT_EQ(last_echo().items[0].value, 7u);
    KxObjectDelete(obj);
}

TEST_F(Chain, MessagesClimbToTheClassThatDefinesThem) {
    KxOBJ obj = KxObjectCreate(32, KxTAG_END);
    // Message 0 of a class answers 1000 plus the id of the class that handled it. For this object
    // of class 32, 1030 shows that the message climbed two levels.
    EXPECT_EQ(KxSendMsg(obj, KxMSGNUM(30, 0), KxTAG_END), 1030u);
    EXPECT_EQ(KxSendMsg(obj, KxMSGNUM(32, 0), KxTAG_END), 1032u);
    EXPECT_EQ(KxSendMsg(obj, KxRM_REF, KxTAG_END), kx::word(obj)) << "answered by the root";
    EXPECT_EQ(KxSendClassMsg(30, KxRCM_FREECACHE, KxTAG_END), 1u);
    // Creation is itself a message to a class, and the new object comes back as a word.
    auto made = reinterpret_cast<KxOBJ>(KxSendClassMsg2(30, KxRM_CREATE, 0, KxTAG_END));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->clid, 30u);
    KxObjectDelete(made);
    KxObjectDelete(obj);
}

// Sees the lists that reach the top of the chain.
std::vector<int> lengths_seen;
// Counts the items up to the end marker and then acts as an ordinary level. It does not follow
// KxTAG_MORE, so it measures just the list that it is handed.
KxTAGDATA top_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    if (msg == KxRM_SET) {
        int n = 0;
        for (KxTAG *cursor = tags; cursor->ident != KxTAG_END; ++cursor) ++n;
        lengths_seen.push_back(n);
    }
    return level_dispatch(cl, obj, msg, p1, p2, tags);
}

class PassUp : public OopsTest {
  protected:
    KxOBJ obj = nullptr;
    void SetUp() override {
        OopsTest::SetUp();
        ASSERT_NE(KxClassCreate(0, 40, top_dispatch, sizeof(LevelPart), KxTAG_END), nullptr);
        ASSERT_NE(level(40, 41), nullptr);
        ASSERT_NE(level(41, 42), nullptr);
        obj = KxObjectCreate(42, KxTAG_END);
        // Cleared last, so that whatever was sent while the object was being made does not count.
        lengths_seen.clear();
    }
    void TearDown() override {
        KxObjectDelete(obj);
        OopsTest::TearDown();
    }
    // Calls the dispatcher directly, so that it sees the caller's own array and the pointer it
    // answers can be compared with that array's elements.
    KxTAGDATA set(KxTAG *list) { return obj->proc(obj->kxclass, obj, KxRM_SET, 0, 0, list); }
};

// Attribute numbers that none of the classes in these chains defines.
constexpr KxULONG kUnknown = 99999, kOther = 99998;

TEST_F(PassUp, ItemsGoUpOneAtATimeAndTheCallersItemIsAnswered) {
    KxTAG list[] = {{KxATTRNUM(42, 0), 1}, {KxATTRNUM(40, 1), 2}, {kUnknown, 3},
                    {KxATTRNUM(41, 2), 4}, {KxTAG_END, 0}};
    EXPECT_EQ(set(list), kx::word(&list[2])) << "the item of the caller's list, not a copy";
    // Class 42 keeps its own item and class 41 takes 41:2, so class 40 is reached twice: by 40:1
    // and by the unknown item on its way to the root.
    EXPECT_EQ(lengths_seen, (std::vector<int>{1, 1})) << "one item and END per hand-off";
    EXPECT_EQ(texts(), std::vector<std::string>{"Undefined Attribute: 42:99999"});
    KxTAGDATA v[3] = {};
    EXPECT_EQ(KxGetAttrs(obj, KxATTRNUM(40, 1), &v[0], KxATTRNUM(41, 2), &v[1], KxATTRNUM(42, 0),
                         &v[2], KxTAG_END),
              0u);
    EXPECT_EQ(v[0], 2u);
    EXPECT_EQ(v[1], 4u);
    EXPECT_EQ(v[2], 1u);
}

TEST_F(PassUp, TheLastUnhandledItemIsAnsweredWhateverTheShapeOfTheList) {
    KxTAG tail[] = {{kOther, 0}, {KxTAG_END, 0}};
    KxTAG a[] = {{kUnknown, 0}, {kOther, 0}, {KxTAG_END, 0}};
    KxTAG b[] = {{kUnknown, 0}, {KxATTRNUM(40, 0), 5}, {KxTAG_END, 0}};
    KxTAG c[] = {{KxATTRNUM(40, 0), 5}, {kUnknown, 0}, {KxTAG_END, 0}};
    KxTAG d[] = {{kUnknown, 0}, {KxTAG_MORE, kx::word(tail)}};
    KxTAG e[] = {{KxATTRNUM(41, 0), 5}, {KxTAG_MORE, kx::word(tail)}};
    KxTAG f[] = {{kUnknown, 0}, {KxTAG_END, 0}};
    KxTAG g[] = {{KxATTRNUM(40, 0), 5}, {KxATTRNUM(41, 0), 6}, {KxTAG_END, 0}};
    struct Case {
        KxTAG *list;
        KxTAG *want;
        // In case b a handled item follows the unknown one, and the answer is still b[0]. In d and
        // e the list goes on through KxTAG_MORE and the answer lies in the second array. In g
        // everything is handled, so the answer is null.
        size_t reports;
    } cases[] = {{a, &a[1], 2}, {b, &b[0], 1}, {c, &c[1], 1}, {d, &tail[0], 2},
                 {e, &tail[0], 1}, {f, &f[0], 1}, {g, nullptr, 0}};
    // Passed up directly, an item in the middle of a list is copied; the
    // answer is still the caller's item.
    KxTAG *up = KxInheritTag(obj->kxclass, obj, KxRM_SET, &a[0]);
    EXPECT_EQ(up, &a[0]);
    EXPECT_EQ(KxInheritTag(obj->kxclass, obj, KxRM_SET, &b[1]), nullptr);

    int i = 0;
    for (const Case &k : cases) {
        // Drops the reports of the previous case and, in the first round, those of the direct
        // calls above.
        reports().clear();
        EXPECT_EQ(set(k.list), kx::word(k.want)) << "case " << i;
        EXPECT_EQ(reports().size(), k.reports) << "case " << i;
        ++i;
    }
}

// Fails its own part when creation names 12345 (after the level above made
// the object and the root counted, named and listed it).
KxTAGDATA failing_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    if (msg == KxRM_CREATE && KxTagFind(12345, tags)) {
        // The levels above do their part first and answer the new object, or 0 if one of them
        // failed, in which case there is nothing to undo.
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        // The delete goes to the levels above, not through the object's own dispatcher, because
        // this level and those below it have not set up their parts yet.
        if (o) KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return level_dispatch(cl, obj, msg, p1, p2, tags);
}

TEST_F(OopsTest, CreationFailingAtOneLevelLeavesNothingBehind) {
    ASSERT_NE(level(0, 50), nullptr);
    ASSERT_NE(KxClassCreate(50, 51, failing_dispatch, 8, KxTAG_END), nullptr);
    ASSERT_NE(level(51, 52), nullptr);
    KxLIST list;
    KxNewList(&list);
    // A neighbour in the same list and of the root class. It shows that the failed creation takes
    // back its own entry and counts and no others.
    KxOBJ keep = KxObjectCreate(0, KxRA_List, &list, KxTAG_END);
    // The failure comes at class 51, in the middle: the root and 50 have finished, while 52 waits
    // below and has to pass the failure on.
    EXPECT_EQ(KxObjectCreate(52, KxRA_Name, "half", KxRA_List, &list, 12345, 0, KxTAG_END), nullptr);
    EXPECT_EQ(KxNodeCount(&list), 1);
    EXPECT_EQ(list.head, reinterpret_cast<KxNODE *>(keep));
    for (KxCLID id : {50, 51, 52}) {
        EXPECT_EQ(KxClassFind(id)->instances, 0u);
        EXPECT_EQ(KxClassFind(id)->total_instances, 0u);
    }
    // The one that remains is the neighbour object.
    EXPECT_EQ(KxClassFind(0)->total_instances, 1u);
    KxObjectDelete(keep);
}

TEST_F(OopsTest, ClassAttributesThroughTheSends) {
    KxCLASS *cl = level(0, 60);
    KxOBJ o1 = KxObjectCreate(60, KxTAG_END);
    static const char *name = "sixty";
    // The answer 0 means that every item was taken; KxTAG_IGNORE is skipped and does not count as
    // unhandled.
    EXPECT_EQ(KxSetClassAttrs(60, KxRCA_Data, -1, KxRCA_Version, 4, KxRCA_Name, name,
                              KxRCA_LibBase, 9, KxTAG_IGNORE, 0, KxTAG_END),
              0);
    KxTAGDATA data = 0, version = 0, got_name = 0, isize = 0, instances = 0, total = 0, id = 0,
              proc = 0, base = 0;
    EXPECT_EQ(KxGetClassAttrs(60, KxRCA_Data, &data, KxRCA_Version, &version, KxRCA_Name,
                              &got_name, KxRCA_ISize, &isize, KxRCA_Instances, &instances,
                              KxRCA_TotalInstances, &total, KxRCA_ClassID, &id,
                              KxRCA_Dispatcher, &proc, KxRCA_LibBase, &base, KxTAG_END),
              0);
    EXPECT_EQ(data, ~KxTAGDATA{0});
    EXPECT_EQ(version, 4u);
    // The get answers the same pointer, so the class holds the address and not a copy. The string
    // has to live as long as the class uses it.
    EXPECT_EQ(got_name, kx::word(name));
    EXPECT_EQ(isize, cl->totalisize) << "the get answers the whole size";
    EXPECT_EQ(instances, 1u);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(id, 60u);
    EXPECT_EQ(proc, kx::word(level_dispatch));
    EXPECT_EQ(base, 9u);
    EXPECT_EQ(KxClassFindByName("sixty"), cl);
    EXPECT_TRUE(reports().empty());

    // Set-only and get-only attributes are undefined the other way round.
    KxTAGDATA locale = 0;
    // Two items are refused here, yet the answer is 1: it is a flag, not a count. The reports list
    // them singly, and the refused set leaves the instance count as it was.
    EXPECT_EQ(KxSetClassAttrs(60, KxRCA_Instances, 3, KxRCA_TotalInstances, 3, KxTAG_END), 1);
    EXPECT_EQ(KxGetClassAttrs(60, KxRCA_Locale, &locale, KxTAG_END), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Undefined Attribute 60:500",
                                                 "Undefined Attribute 60:509",
                                                 "Undefined Attribute 60:508"}));
    EXPECT_EQ(cl->instances, 1u);
    KxObjectDelete(o1);
}

KxOBJ the_task;
KxTAGDATA task_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    // Message number 1 of class 1. It answers the task only when no tags pointer comes along,
    // which is how a search with a null argument arrives.
    if (msg == 1001) return tags ? 0 : kx::word(the_task);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

TEST_F(OopsTest, FindTaskAsksTheTaskClass) {
    // Before class 1 is registered the search answers null and reports the missing class.
    EXPECT_EQ(KxFindTask(nullptr), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Class Not Installed: 1"});
    ASSERT_NE(KxClassCreate(0, 1, task_dispatch, 0, KxTAG_END), nullptr);
    the_task = KxObjectCreate(1, KxTAG_END);
    EXPECT_EQ(KxFindTask(nullptr), the_task);
    KxObjectDelete(the_task);
}

TEST_F(OopsTest, MessagesOfModulesStillToComeAnswerZero) {
    KxOBJ obj = KxObjectCreate(0, KxTAG_END);
    KxTAG none[] = {{KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(obj, KxRM_WRITE, 0, 0, none), 0u);
    EXPECT_EQ(KxObjectSave(obj, KxTAG_END), 0u);
    EXPECT_EQ(KxObjectLoad(nullptr, KxTAG_END), nullptr);
    // These messages are known and answered with 0 or null, so unlike an undefined attribute they
    // leave no report.
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(obj);
}

// ---------------------------------------------------------------------------
// The end of the object system

std::vector<std::string> shutdown_log;
KxTAGDATA logging_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    // Each level logs what was sent to its own class or objects, not what a
    // subclass passes up.
    std::string who = std::to_string(cl->object.clid);
    // A message to a class has the class record itself as its object. When it is passed up, cl
    // changes and the object does not, so the comparison holds at the first level alone.
    bool to_class = obj == &cl->object;
    if (to_class && msg == KxRCM_FREECACHE) shutdown_log.push_back("cache " + who);
    if (to_class && msg == KxRCM_FREECLASS) shutdown_log.push_back("class " + who);
    if (msg == KxRM_DELETE && obj->kxclass == cl) shutdown_log.push_back("delete " + who);
    // Passed up after logging, so the log shows the order in which the messages arrived.
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

TEST_F(OopsTest, ShutDownFreesChildrenBeforeParents) {
    ASSERT_NE(KxClassCreate(0, 70, logging_dispatch, 0, KxTAG_END), nullptr);
    ASSERT_NE(KxClassCreate(70, 71, logging_dispatch, 0, KxTAG_END), nullptr);
    ASSERT_NE(KxClassCreate(0, 72, logging_dispatch, 0, KxTAG_END), nullptr);
    // Gives class 71 an extension method, so that the shutdown also meets a class that has one.
    ASSERT_EQ(KxClassAddExtensionMethod(71, "m", method_b), 1);
    // The shutdown is expected to delete this object itself and to clear the pointer.
    app.main_thread = KxObjectCreate(72, KxTAG_END);
    shutdown_log.clear();
    KxOopsFree(&app);
    // Newest subclasses first: 72 was linked at the root's head after 70.
    EXPECT_EQ(shutdown_log, (std::vector<std::string>{"cache 72", "cache 71", "cache 70",
                                                      "delete 72", "class 72", "class 71",
                                                      "class 70"}));
    EXPECT_EQ(app.main_thread, nullptr);
    EXPECT_EQ(app.lookup, nullptr);
    EXPECT_EQ(app.lookupsize, 0u);
    // A lookup after the end finds no table and answers null.
    EXPECT_EQ(KxClassFind(0), nullptr);

    // The object system starts again in the same process.
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_STREQ(KxClassFind(0)->object.name, "kxroot");
}

} // namespace
