// The array helpers: insertion, removal and removal of flagged elements, bad
// indices and sizes, and short memory.
#include "supp_fixture.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Arrays of 4-byte elements, written and read as strings of one letter each
// ("ABC" is 'A', 'B', 'C', each padded with three blanks).
struct ArrayTest : SuppTest {
    static constexpr int kSize = 4;

    static void *make(const std::string &letters) {
        auto *p = static_cast<char *>(KxAllocMem(static_cast<long>(letters.size()) * kSize, 0));
        for (size_t i = 0; i < letters.size(); ++i)
            element(letters[i], p + i * kSize);
        return p;
    }
    static void element(char letter, char *out) {
        out[0] = letter;
        std::memset(out + 1, ' ', kSize - 1);
    }
    // The letters of n elements; '0' for an element of zero bytes.
    static std::string letters(const void *array, int n) {
        std::string s;
        auto *p = static_cast<const char *>(array);
        for (int i = 0; i < n; ++i) {
            const char *e = p + i * kSize;
            bool zero = !e[0] && !e[1] && !e[2] && !e[3];
            s += zero ? '0' : e[0];
        }
        return s;
    }
    static void release(void *array, int n) { KxFreeMem(array, static_cast<long>(n) * kSize); }
};

TEST_F(ArrayTest, Insert) {
    struct Case {
        int index;
        const char *expected;
    } cases[] = {{0, "XABC"}, {1, "AXBC"}, {3, "ABCX"}};
    for (const Case &c : cases) {
        void *a = make("ABC");
        char x[kSize];
        element('X', x);
        EXPECT_EQ(KxArrInsert(&a, c.index, x, 3, kSize), 1);
        EXPECT_EQ(letters(a, 4), c.expected);
        release(a, 4);
    }
    // A null element leaves a zeroed slot; a null array is a new one, zeroed
    // but for the element.
    void *a = make("ABC");
    EXPECT_EQ(KxArrInsert(&a, 2, nullptr, 3, kSize), 1);
    EXPECT_EQ(letters(a, 4), "AB0C");
    release(a, 4);
    void *fresh = nullptr;
    char y[kSize];
    element('Y', y);
    EXPECT_EQ(KxArrInsert(&fresh, 1, y, 2, kSize), 1);
    EXPECT_EQ(letters(fresh, 3), "0Y0");
    release(fresh, 3);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(spy::state().live.size(), 0u);
}

// The element may be one of the array's own: it is read before the old block
// goes.
TEST_F(ArrayTest, InsertsACopyOfItsOwnElement) {
    void *a = make("ABC");
    EXPECT_EQ(KxArrInsert(&a, 0, static_cast<char *>(a) + 2 * kSize, 3, kSize), 1);
    EXPECT_EQ(letters(a, 4), "CABC");
    release(a, 4);
}

TEST_F(ArrayTest, Remove) {
    for (int index : {0, 1, 2}) {
        void *a = make("ABC");
        EXPECT_EQ(KxArrRemove(&a, index, 3, kSize), 1);
        std::string expected = "ABC";
        expected.erase(index, 1);
        EXPECT_EQ(letters(a, 2), expected);
        release(a, 2);
    }
    // The last element leaves a minimal block, freed with size 0.
    void *a = make("A");
    EXPECT_EQ(KxArrRemove(&a, 0, 1, kSize), 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(spy::live_of_size(0), 1u);
    KxFreeMem(a, 0);
    void *none = nullptr;
    EXPECT_EQ(KxArrRemove(&none, 5, 0, kSize), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(spy::state().live.size(), 0u);
}

TEST_F(ArrayTest, RemoveSelected) {
    struct Case {
        std::vector<KxUBYTE> flags;
        int removed;
        const char *left; // null: the array is gone
    } cases[] = {
        {{1, 0, 1, 0}, 2, "BD"}, {{0, 0, 0, 0}, 0, "ABCD"}, {{1, 1, 1, 1}, 4, nullptr},
        {{0, 1, 1, 0}, 2, "AD"}, {{1, 1, 0, 0}, 2, "CD"},   {{0, 0, 0, 7}, 1, "ABC"},
        {{0, 2, 0, 1}, 2, "AC"},
    };
    for (const Case &c : cases) {
        void *a = make("ABCD");
        void *before = a;
        EXPECT_EQ(KxArrRemoveSelected(&a, c.flags.data(), 4, kSize), c.removed);
        if (!c.left) {
            EXPECT_EQ(a, nullptr);
            continue;
        }
        const int n = static_cast<int>(std::strlen(c.left));
        EXPECT_EQ(letters(a, n), c.left);
        if (c.removed == 0) {
            EXPECT_EQ(a, before);
        }
        release(a, n);
    }
    const KxUBYTE one = 1;
    void *none = nullptr;
    EXPECT_EQ(KxArrRemoveSelected(&none, &one, 1, kSize), 0);
    void *a = make("A");
    EXPECT_EQ(KxArrRemoveSelected(&a, &one, 0, kSize), 0);
    release(a, 1);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(spy::state().live.size(), 0u);
}

// Bad indices, counts and sizes: a report from kxarray, 0, and the array
// as it was.
TEST_F(ArrayTest, BadInputChangesNothing) {
    void *a = make("ABC");
    void *const before = a;
    char x[kSize];
    element('X', x);
    const KxUBYTE flags[3] = {1, 1, 1};
    struct Case {
        const char *what;
        int result;
    } cases[] = {
        {"insert at -1", KxArrInsert(&a, -1, x, 3, kSize)},
        {"insert at 4", KxArrInsert(&a, 4, x, 3, kSize)},
        {"insert, count -1", KxArrInsert(&a, 0, x, -1, kSize)},
        {"insert, size -1", KxArrInsert(&a, 0, x, 3, -1)},
        {"insert, no array", KxArrInsert(nullptr, 0, x, 3, kSize)},
        {"remove at 3", KxArrRemove(&a, 3, 3, kSize)},
        {"remove at -1", KxArrRemove(&a, -1, 3, kSize)},
        {"remove, count 0", KxArrRemove(&a, 0, 0, kSize)},
        {"remove, size -4", KxArrRemove(&a, 0, 3, -4)},
        {"remove selected, count -3", KxArrRemoveSelected(&a, flags, -3, kSize)},
        {"remove selected, size -1", KxArrRemoveSelected(&a, flags, 3, -1)},
        {"remove selected, no flags", KxArrRemoveSelected(&a, nullptr, 3, kSize)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(reports().size(), std::size(cases));
    for (const Report &r : reports())
        EXPECT_EQ(r.source, "kxarray") << r.text;
    EXPECT_EQ(a, before);
    EXPECT_EQ(letters(a, 3), "ABC");

    // Sizes are counted in 64 bits, where no count times size overflows;
    // what no block can hold the allocator refuses, with its report.
    reports().clear();
    EXPECT_EQ(KxArrInsert(&a, 0, x, INT_MAX, INT_MAX), 0);
    EXPECT_EQ(KxArrRemove(&a, 0, INT_MAX, INT_MAX), 0);
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(a, before);
    EXPECT_EQ(letters(a, 3), "ABC");
    release(a, 3);
}

// Short memory: 0 with the array unchanged; when only the final shrink of a
// selected removal fails, the compacted elements keep the old block.
TEST_F(ArrayTest, ShortMemory) {
    void *a = make("ABCD");
    void *const before = a;
    char x[kSize];
    element('X', x);
    spy::fail_next();
    EXPECT_EQ(KxArrInsert(&a, 1, x, 4, kSize), 0);
    spy::fail_next();
    EXPECT_EQ(KxArrRemove(&a, 1, 4, kSize), 0);
    EXPECT_EQ(a, before);
    EXPECT_EQ(letters(a, 4), "ABCD");

    const KxUBYTE flags[4] = {0, 1, 0, 0};
    spy::fail_next();
    EXPECT_EQ(KxArrRemoveSelected(&a, flags, 4, kSize), 1);
    EXPECT_EQ(a, before);
    EXPECT_EQ(letters(a, 3), "ACD");
    release(a, 4);
    EXPECT_EQ(spy::state().wrong_sizes, 0);
}

} // namespace
