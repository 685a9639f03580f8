// Lists, kernel strings, wildcard matching and the small helpers.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

using kxtest::hook_calls;
using kxtest::ScratchDir;
using kxtest::TestApp;

namespace {

// Nodes that own writable name buffers (KxIndexName rewrites names in place).
class Nodes {
  public:
    // Hands out a node whose address and name buffer stay put: appending to a deque does not move
    // its existing elements, so nodes made earlier stay valid while linked into a list.
    KxNODE *make(const char *name, int pri = 0) {
        names_.emplace_back(name ? name : "");
        // Room for digits written in place behind the name; the added bytes are zero, so the text
        // still ends where it did. The data pointer must be taken after this, since resizing can
        // move the buffer.
        names_.back().resize(64);
        nodes_.emplace_back();
        KxNODE *n = &nodes_.back();
        n->name = name ? names_.back().data() : nullptr;
        n->pri = static_cast<KxUBYTE>(pri);
        return n;
    }

  private:
    std::deque<KxNODE> nodes_;
    std::deque<std::string> names_;
};

// Stops at the node whose next is null, which is the list's tail boundary and not a member, so an
// empty list gives an empty vector. Nameless nodes show up as "-" to keep their place visible.
std::vector<std::string> names(KxLIST *list) {
    std::vector<std::string> out;
    for (KxNODE *n = list->head; n->next; n = n->next) out.push_back(n->name ? n->name : "-");
    return out;
}

using V = std::vector<std::string>;

// The list only links nodes and the fixture's Nodes object owns them, so a test may remove nodes
// without freeing them. SetUp must initialise the list before the first add.
struct ListTest : testing::Test {
    KxLIST list;
    Nodes nodes;
    void SetUp() override { KxNewList(&list); }
    KxNODE *add(const char *name, int pri = 0) {
        KxNODE *n = nodes.make(name, pri);
        KxAddTail(&list, n);
        return n;
    }
};

} // namespace

TEST_F(ListTest, EmptyList) {
    EXPECT_TRUE(KxIsListEmpty(&list));
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(KxRemHead(&list), nullptr);
    EXPECT_EQ(KxRemTail(&list), nullptr);
    EXPECT_EQ(KxNodeCount(&list), 0);
    // A marker address that is compared but never followed. On an empty list a failing seek leaves
    // the cursor alone, whereas on a filled list it parks the cursor on a boundary, as the Seek
    // test shows.
    KxNODE *cursor = reinterpret_cast<KxNODE *>(0x1);
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_FIRST, 0), 0);
    EXPECT_EQ(cursor, reinterpret_cast<KxNODE *>(0x1)) << "cursor untouched";
    EXPECT_EQ(KxFindSorted(&list, "a"), nullptr);
}

TEST_F(ListTest, InsertRemoveAtBothEnds) {
    KxNODE *b = add("b");
    KxAddHead(&list, nodes.make("a"));
    add("c");
    // The last argument is the node to insert behind; a null one, as in the next call, puts the
    // node at the head.
    KxInsert(&list, nodes.make("b2"), b);
    KxInsert(&list, nodes.make("first"), nullptr);
    EXPECT_EQ(names(&list), (V{"first", "a", "b", "b2", "c"}));
    EXPECT_EQ(KxNodeCount(&list), 5);
    EXPECT_STREQ(KxRemHead(&list)->name, "first");
    EXPECT_STREQ(KxRemTail(&list)->name, "c");
    KxRemove(b);
    EXPECT_EQ(names(&list), (V{"a", "b2"}));
    // A removed node no longer looks like a member.
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->prev, nullptr);
    // b2 is still in the list and used to follow b, but the removed b has a null next, so a search
    // started from it ends at once.
    EXPECT_EQ(KxFindName(b, "b2"), nullptr);
}

TEST_F(ListTest, PriorityOrderKeepsArrivalOrderAmongEquals) {
    // 5a is queued before 5b with the same priority and must stay ahead of it. The 200 shows that
    // priorities count as unsigned: as a signed byte it would be -56 and sort below 0.
    KxNODE *n5a = nodes.make("5a", 5);
    for (KxNODE *n : {n5a, nodes.make("7", 7), nodes.make("5b", 5), nodes.make("9", 9),
                      nodes.make("100", 100), nodes.make("200", 200), nodes.make("0", 0)})
        KxAddPri(&list, n);
    EXPECT_EQ(names(&list), (V{"200", "100", "9", "7", "5a", "5b", "0"}));
}

TEST_F(ListTest, FindByName) {
    add("a");
    KxNODE *x1 = add("x");
    add(nullptr);
    KxNODE *x2 = add("x");
    EXPECT_EQ(KxFindName(&list, "x"), x1);
    // The same call takes either a list or a node as its starting point, so passing each hit back
    // in walks through all the duplicates: x1, then x2, then null.
    EXPECT_EQ(KxFindName(x1, "x"), x2) << "from a node, the search starts after it";
    EXPECT_EQ(KxFindName(x2, "x"), nullptr);
    EXPECT_EQ(KxFindName(&list, nullptr), nullptr);
    EXPECT_EQ(KxFindName(&list, "X"), nullptr) << "case-sensitive";
    int index = -1;
    EXPECT_EQ(KxFindNameAndIndex(&list, "x", &index), x1);
    EXPECT_EQ(index, 1);
    KxFindNameAndIndex(&list, "a", &index);
    EXPECT_EQ(index, 0);
    KxNODE *third = add("third");
    (void)third;
    EXPECT_NE(KxFindNameAndIndex(&list, "third", &index), nullptr);
    // Positions count from 0: a is 0, x is 1, the nameless node 2, the second x 3 and third 4.
    EXPECT_EQ(index, 4) << "nameless nodes are counted";
}

TEST_F(ListTest, SortedInsertion) {
    KxNODE *a = nodes.make("a");
    KxSortedInsert(&list, nodes.make("c"));
    KxSortedInsert(&list, a);
    KxSortedInsert(&list, nodes.make("b"));
    EXPECT_EQ(names(&list), (V{"a", "b", "c"}));
    KxNODE *a2 = nodes.make("a");
    KxSortedInsert(&list, a2);
    EXPECT_EQ(a->next, a2) << "equal names go after the existing ones";
    EXPECT_EQ(KxFindSorted(&list, "0"), nullptr) << "sorts before everything";
    // The search gives the node that the key would be placed behind: "bb" falls between b and c,
    // so b comes back. A key below the first name has no such node and gives null.
    EXPECT_STREQ(KxFindSorted(&list, "bb")->name, "b");

    KxLIST ci;
    KxNewList(&ci);
    Nodes more;
    // By plain byte values "B" (0x42) would come before "a" (0x61); ignoring case puts it between
    // a and c.
    for (const char *n : {"a", "c", "B"}) KxSortedInsertIgnoreCase(&ci, more.make(n));
    EXPECT_EQ(names(&ci), (V{"a", "B", "c"}));
}

TEST_F(ListTest, SortedSearchPassesNodesWithoutNames) {
    add(nullptr);
    KxNODE *b = nodes.make("b");
    // The nameless node has nothing to compare with, so the search steps over it and goes on. It
    // stays in front while a and b are ordered behind it.
    KxSortedInsert(&list, b);
    KxSortedInsert(&list, nodes.make("a"));
    EXPECT_EQ(names(&list), (V{"-", "a", "b"}));
    EXPECT_EQ(KxFindSorted(&list, "c"), b);
}

TEST_F(ListTest, IndexedInsertionMakesNamesUnique) {
    add("Box");
    add("Box0");
    KxNODE *n = nodes.make("Box");
    // Numbers are tried from 0 upwards: Box and Box0 are taken, so the node becomes Box1. The name
    // is rewritten inside the node's own buffer, which must have room for the digits.
    KxSortedInsertIndexed(&list, n, 10);
    EXPECT_STREQ(n->name, "Box1");
    KxNODE *fresh = nodes.make("Cone");
    KxSortedInsertIndexed(&list, fresh, 10);
    EXPECT_STREQ(fresh->name, "Cone");
    EXPECT_EQ(names(&list), (V{"Box", "Box0", "Box1", "Cone"}));
}

TEST(KxIndexName, Cases) {
    struct Case {
        const char *name;
        int number, maxlen, result;
        const char *after;
    };
    // The limit counts characters without the terminator: 12 in at most 8 turns Abcdefgh into
    // Abcdef12, and 999999 in 6 leaves no letters. Old digits near the end are replaced, so Box12
    // becomes Box4, while the early digit in 3D or B1ox stays. A number that is longer than the
    // limit, or 1000000 even with room to spare, is refused with 0 and the name is kept.
    const Case cases[] = {
        {"Box", 3, 10, 1, "Box3"},
        {"Box12", 4, 10, 1, "Box4"},
        {"Box2x", 5, 10, 1, "Box5"},
        {"3D", 1, 10, 1, "3D1"},
        {"B1ox", 2, 10, 1, "B1ox2"},
        {"Abcdefgh", 12, 8, 1, "Abcdef12"},
        {"Abc", 999999, 6, 1, "999999"},
        {"Abc", 1000000, 20, 0, "Abc"},
        {"Abc", 123, 2, 0, "Abc"},
        {"Abc", 0, 3, 1, "Ab0"},
    };
    for (const Case &c : cases) {
        // The name is changed in place, so each case needs a writable copy of its literal.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", c.name);
        EXPECT_EQ(KxIndexName(buf, c.number, c.maxlen), c.result) << c.name << " " << c.number;
        EXPECT_STREQ(buf, c.after) << c.name << " " << c.number;
    }
}

TEST_F(ListTest, Seek) {
    KxNODE *n1 = add("1");
    add("2");
    KxNODE *n3 = add("3");
    KxNODE *cursor = nullptr;
    // Offsets count from 0, so first plus 2 is the third node. One step more runs past the end:
    // the seek fails but still moves the cursor to the tail boundary.
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_FIRST, 2), 1);
    EXPECT_EQ(cursor, n3);
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_FIRST, 3), 0);
    EXPECT_EQ(cursor, reinterpret_cast<KxNODE *>(&list.tail)) << "on the tail boundary";
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_CURRENT, 0), 0);
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_LAST, -2), 1);
    EXPECT_EQ(cursor, n1);
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_CURRENT, -1), 0);
    EXPECT_EQ(cursor, reinterpret_cast<KxNODE *>(&list.head)) << "on the head boundary";
    // The two boundaries differ here: staying in place fails on the tail boundary but succeeds on
    // the head boundary. A result of 1 for a zero step therefore does not prove that the cursor is
    // on a real node.
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_CURRENT, 0), 1);
    EXPECT_EQ(KxListSeek(&list, &cursor, KxSEEK_LAST, 0), 1);
    EXPECT_EQ(cursor, n3);

    ScratchDir dir;
    TestApp app;
    KxNODE *kept = n1;
    // An unknown seek code is reported as an error, fails and leaves the cursor where it was. The
    // application created just before supplies the hook that records the report.
    EXPECT_EQ(KxListSeek(&list, &kept, 7, 1), 0);
    EXPECT_EQ(kept, n1);
    ASSERT_EQ(hook_calls().size(), 1u);
    EXPECT_EQ(hook_calls()[0].text, "Illegal seek code");
    EXPECT_EQ(hook_calls()[0].source, "kxlists");
}

TEST(KxStringMatch, Table) {
    struct Case {
        const char *string, *pattern;
        int match, match_nocase;
    };
    // The whole string has to match, so "ab" does not match "abc". A range may be written
    // backwards, an unclosed bracket ends with the pattern, and a lone backslash at the end
    // matches nothing. Ignoring case folds plain and escaped characters but not bracket sets: "B"
    // fails against [a-c] in both columns.
    const Case cases[] = {
        {"abc", "a*", 1, 1},        {"abc", "*c", 1, 1},        {"abc", "a?c", 1, 1},
        {"abc", "[a-c]bc", 1, 1},   {"abc", "[c-a]bc", 1, 1},   {"abc", "*", 1, 1},
        {"abc", "ab", 0, 0},        {"abc", "a[xy]c", 0, 0},    {"abc", "abc\\", 0, 0},
        {"a-b", "a*b", 1, 1},       {"ab", "a*b", 1, 1},        {"", "*", 1, 1},
        {"", "", 1, 1},             {"", "?", 0, 0},            {"abc", "abc", 1, 1},
        {"ABC", "abc", 0, 1},       {"B", "[a-c]", 0, 0},       {"a*c", "a\\*c", 1, 1},
        {"abc", "a\\*c", 0, 0},     {"A*C", "a\\*c", 0, 1},     {"x", "[abx", 1, 1},
        {"xy", "[abx", 0, 0},       {"q", "[ab", 0, 0},         {"b", "[ab]", 1, 1},
        {"abcbc", "*bc", 1, 1},     {"abcbd", "a*b*d", 1, 1},   {"abcbd", "a*b*e", 0, 0},
        {"aab", "**b", 1, 1},       {"ab", "a**", 1, 1},        {"abc", "?", 0, 0},
        {"\xe9", "[\xe0-\xef]", 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KxStringMatch(c.string, c.pattern), c.match)
            << "'" << c.string << "' ~ '" << c.pattern << "'";
        EXPECT_EQ(KxStringMatchIgnoreCase(c.string, c.pattern), c.match_nocase)
            << "'" << c.string << "' ~i '" << c.pattern << "'";
    }
}

// Many stars against a long string that almost matches: this used to be the
// shape of pattern that makes naive matchers take exponential time.
TEST(KxStringMatch, HostilePatternFinishesQuickly) {
    // With no b in the string, each way of sharing 4000 letters among 60 stars fails only at the
    // very end. There is no time limit in the test, so a matcher that tries them all would simply
    // hang here.
    std::string s(4000, 'a');
    std::string p;
    for (int i = 0; i < 60; ++i) p += "a*";
    p += "b";
    EXPECT_EQ(KxStringMatch(s.c_str(), p.c_str()), 0);
    // One b at the end makes the same pattern match, so the quick answer cannot come from giving
    // up on long input.
    s += "b";
    EXPECT_EQ(KxStringMatch(s.c_str(), p.c_str()), 1);
}

TEST(KxStrings, CopyConcatCompare) {
    char buf[16];
    // The count excludes the terminator: copying 3 characters writes 4 bytes.
    EXPECT_STREQ(KxStrCpy(buf, "abcdef", 3), "abc");
    EXPECT_STREQ(KxStrCpy(buf, "ab", 8), "ab");
    std::strcpy(buf, "abc");
    // Here the count limits the length of the whole result, not the number of characters appended
    // as with strncat: "abc" plus "def" at 4 gives "abcd".
    EXPECT_STREQ(KxStrCat(buf, "def", 4), "abcd");
    std::strcpy(buf, "abcdef");
    EXPECT_STREQ(KxStrCat(buf, "xyz", 3), "abc") << "ends the result at n even when already longer";
    EXPECT_LT(KxStrCaseCmp("abc", "ABD"), 0);
    EXPECT_EQ(KxStrCaseCmp("HeLLo", "hello"), 0);
    // 0xE9 is 233 unsigned and above "a" (97); as a signed char it would be negative and sort
    // first.
    EXPECT_GT(KxStrCaseCmp("\xe9", "a"), 0) << "bytes compare unsigned";
    // Only the first two characters are compared, so c against D is not reached. A count of 0
    // makes any two strings equal, and a count past the end stops at the shorter string's
    // terminator.
    EXPECT_EQ(KxStrNCaseCmp("abc", "ABD", 2), 0);
    EXPECT_EQ(KxStrNCaseCmp("abc", "xyz", 0), 0);
    EXPECT_LT(KxStrNCaseCmp("ab", "abc", 5), 0);

    // The copy belongs to the caller and goes back through KxStrFree. Both calls accept null.
    char *copy = KxStrDup("kernel");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "kernel");
    KxStrFree(copy);
    EXPECT_EQ(KxStrDup(nullptr), nullptr);
    KxStrFree(nullptr);
}

TEST(KxHelpers, SwapAndUniqueIds) {
    unsigned char b[4] = {1, 2, 3, 4};
    KxSwap(b, 4);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{4, 3, 2, 1}));
    unsigned char c[4] = {1, 2, 3, 4};
    // Only the first three bytes are reversed and the fourth stays put; counts of zero or below
    // change nothing.
    KxSwap(c, 3);
    EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{3, 2, 1, 4}));
    KxSwap(c, 0);
    KxSwap(c, -3);
    EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{3, 2, 1, 4}));
    unsigned char d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    KxSwap(d, 8);
    EXPECT_EQ(std::vector<int>(d, d + 8), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));

    EXPECT_EQ(KxCopyUniqueId(0), 1024u);
    EXPECT_EQ(KxCopyUniqueId(1024), 3072u);
    KxULONG first = KxUniqueId();
    // The mask keeps the low 14 bits, where the running count sits. They read 1 only for the first
    // id drawn in the process, because each further id adds one.
    EXPECT_EQ(first & 0x3FFFu, 1u) << "time shifted left by 14, plus 1";
    EXPECT_EQ(KxUniqueId(), first + 1);
}
