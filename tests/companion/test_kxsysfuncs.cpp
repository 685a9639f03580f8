// The system library's functions that the plug-ins call: label arrays made
// texts, native file names and random numbers.
#include "kxsystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

KxLOCALESTR labels[] = {{"Type", "Type", 0}, {"P3", "P3", 0}, {"P6", "P6", 0}};

} // namespace

TEST(LocaleStringArray, TurnsEntryNumbersIntoTheCataloguesTexts) {
    KxLOCALESTR *handle = KxAppOpenLocale(nullptr, "kxppm", "kxppmgd", labels, 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxppm", "kxppmgd"), 1);
    // Pointer-wide words: a text pointer fits where the number stood.
    KxTAGDATA words[] = {1, 2, 0};
    EXPECT_EQ(KxLocaleStringArray(words, handle, 2), 2);
    EXPECT_STREQ(reinterpret_cast<const char *>(words[0]), "P3");
    EXPECT_STREQ(reinterpret_cast<const char *>(words[1]), "P6");
    EXPECT_EQ(words[2], 0u) << "the end stays";
    // A number outside the catalogue becomes an empty text, not a read
    // beyond the table.
    KxTAGDATA outside[] = {3, 0};
    EXPECT_EQ(KxLocaleStringArray(outside, handle, 1), 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(outside[0]), "");
    KxAppCloseLocale(nullptr, handle, 3);
    EXPECT_EQ(KxLocaleOpenCount("kxppm", "kxppmgd"), 0);
    // Closed, the handle is no catalogue any more.
    KxTAGDATA closed[] = {1, 0};
    KxLocaleStringArray(closed, handle, 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(closed[0]), "");
}

// A supplied text replaces its key's text in that catalogue only, from its
// next opening on; the table the caller gave stays as it was.
TEST(LocaleStringArray, SuppliedTextsReplaceTheirKeysOnly) {
    ASSERT_EQ(KxLocaleSetText("kxppm", "kxppmgd", "P3", "Plain"), 1);
    KxLOCALESTR *handle = KxAppOpenLocale(nullptr, "kxppm", "kxppmgd", labels, 3);
    KxLOCALESTR *other = KxAppOpenLocale(nullptr, "kxppm", "other", labels, 3);
    KxTAGDATA words[] = {0, 1, 0};
    EXPECT_EQ(KxLocaleStringArray(words, handle, 2), 2);
    EXPECT_STREQ(reinterpret_cast<const char *>(words[0]), "Type");
    EXPECT_STREQ(reinterpret_cast<const char *>(words[1]), "Plain");
    EXPECT_STREQ(other[1].text, "P3");
    EXPECT_STREQ(labels[1].text, "P3");
    KxAppCloseLocale(nullptr, handle, 3);
    KxAppCloseLocale(nullptr, other, 3);
    EXPECT_EQ(KxLocaleOpenCount("kxppm", "kxppmgd"), 0);
    KxLocaleSetText(nullptr, nullptr, nullptr, nullptr);
}

TEST(FileNameToNative, WritesTheNativeFormWithinTheBuffer) {
    char buffer[KxNATIVE_PATHSIZE];
    EXPECT_EQ(KxFileNameToNative(buffer, "fonts\\sans\\Vera.ttf"), 1);
    EXPECT_STREQ(buffer, "fonts/sans/Vera.ttf");
    const std::string longest(KxNATIVE_PATHSIZE - 1, 'a');
    EXPECT_EQ(KxFileNameToNative(buffer, longest.c_str()), 1);
    EXPECT_EQ(std::string(buffer), longest);
    EXPECT_EQ(KxFileNameToNative(buffer, (longest + "b").c_str()), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KxFileNameToNative(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(Random, DrawsFromZeroToOneTheSameSequenceEachRun) {
    KxRandomReset();
    std::vector<double> first;
    std::set<double> distinct;
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        double v = KxRandom();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        if (i < 100) first.push_back(v);
        distinct.insert(v);
        sum += v;
    }
    EXPECT_EQ(distinct.size(), 10000u);
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    KxRandomReset();
    for (double v : first) EXPECT_EQ(KxRandom(), v);
}

// Given values come in turn, from the first again after the last; the
// seeded sequence goes on where it stood once they are taken back.
TEST(Random, AnswersGivenValuesInTurnUntilTakenBack) {
    KxRandomReset();
    const double a = KxRandom();
    const double given[] = {0.5, -1.0, 2.0};
    ASSERT_EQ(KxRandomSetValues(given, 3), 1);
    for (int round = 0; round < 2; ++round)
        for (double v : given) EXPECT_EQ(KxRandom(), v);
    ASSERT_EQ(KxRandomSetValues(nullptr, 0), 1);
    const double b = KxRandom();
    KxRandomReset();
    EXPECT_EQ(KxRandom(), a);
    EXPECT_EQ(KxRandom(), b);
    ASSERT_EQ(KxRandomSetValues(given, 1), 1);
    KxRandomReset();
    EXPECT_EQ(KxRandom(), a) << "a reset forgets the given values";
}
