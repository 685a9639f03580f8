// Tag lists: walks, searches, fetches, copies, the gathering of the
// variable-argument forms and the typed front.
#include "oops_fixture.h"

#include <array>
#include <utility>

// C linkage lets this function be defined in a C source and be called from here.
extern "C" int c_caller_round_trip(void);

namespace {

// The cursor is a local copy, so the caller's list pointer stays where it is. A null list gives an
// empty result.
std::vector<KxULONG> walk(KxTAG *list) {
    std::vector<KxULONG> idents;
    KxTAG *cursor = list;
    while (KxTAG *t = KxTagNext(&cursor)) idents.push_back(t->ident);
    return idents;
}

using Idents = std::vector<KxULONG>;

TEST(TagNext, FollowsMoreLinksAndStaysAtTheEnd) {
    // The lists are declared last one first, because each KxTAG_MORE item holds the address of the
    // list that follows it.
    KxTAG third[] = {{700, 7}, {KxTAG_END, 0}};
    KxTAG second[] = {{600, 6}, {KxTAG_MORE, kx::word(third)}};
    KxTAG first[] = {{500, 5}, {KxTAG_IGNORE, 0}, {KxTAG_MORE, kx::word(second)}};
    // KxTagNext hands out KxTAG_IGNORE like an ordinary item, so skipping it is up to the caller.
    // KxTAG_MORE is followed and not handed out.
    EXPECT_EQ(walk(first), (Idents{500, KxTAG_IGNORE, 600, 700}));

    KxTAG *cursor = first;
    while (KxTagNext(&cursor)) {
    }
    EXPECT_EQ(cursor, &third[1]) << "the cursor stays on the END item";
    EXPECT_EQ(KxTagNext(&cursor), nullptr);
    EXPECT_EQ(KxTagNext(&cursor), nullptr);
}

TEST(TagNext, EmptyListsYieldNothing) {
    KxTAG only_end[] = {{KxTAG_END, 99}};
    KxTAG null_more[] = {{500, 1}, {KxTAG_MORE, 0}, {600, 2}, {KxTAG_END, 0}};
    EXPECT_EQ(walk(only_end), Idents{});
    EXPECT_EQ(walk(nullptr), Idents{});
    EXPECT_EQ(walk(null_more), Idents{500}) << "a MORE with a null value ends the walk";
    // The first call yields item 500. The second meets the null KxTAG_MORE and leaves the cursor
    // null, whereas at a KxTAG_END the cursor stays on that item.
    KxTAG *cursor = null_more;
    KxTagNext(&cursor);
    EXPECT_EQ(KxTagNext(&cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);
}

TEST(TagNext, SwitchGoesOnInTheSecondWord) {
    KxTAG other[] = {{800, 8}, {801, 9}, {KxTAG_END, 0}};
    KxTAG list[] = {{500, 5}, {501, 6}, {KxTAG_SWITCH, 0}, {502, 7}, {KxTAG_END, 0}};
    // A list that contains KxTAG_SWITCH needs a cursor of two words: the current list and the one
    // to go on with. Here 500 and 501 come from the first, then 800 and 801 from the second, and
    // 502 behind the switch is not reached.
    KxTAG *cursor[2] = {list, other};
    Idents seen;
    while (KxTAG *t = KxTagNext(cursor)) seen.push_back(t->ident);
    EXPECT_EQ(seen, (Idents{500, 501, 800, 801}));
    EXPECT_EQ(cursor[0], &list[2]) << "the first word stays on the switch";
    EXPECT_EQ(KxTagNext(cursor), nullptr);
}

TEST(TagNext, SecondSwitchEndsTheWalkInsteadOfReadingAThirdWord) {
    KxTAG other[] = {{800, 8}, {KxTAG_SWITCH, 0}, {801, 9}, {KxTAG_END, 0}};
    KxTAG list[] = {{KxTAG_SWITCH, 0}, {KxTAG_END, 0}};
    // A third word that must never be read: a walk through it would yield 900.
    KxTAG trap[] = {{900, 0}, {KxTAG_END, 0}};
    // The switch in the first list leads to the second one, which yields 800. The switch after it
    // ends the walk, so 801 is not seen either.
    KxTAG *cursor[3] = {list, other, trap};
    Idents seen;
    while (KxTAG *t = KxTagNext(cursor)) seen.push_back(t->ident);
    EXPECT_EQ(seen, Idents{800});
}

TEST(TagFind, FindsTheFirstOccurrenceBehindTwoMoreLinks) {
    // Two items have the ident 600, so comparing the address shows which of them was found.
    KxTAG third[] = {{600, 1}, {600, 2}, {KxTAG_END, 0}};
    KxTAG second[] = {{KxTAG_MORE, kx::word(third)}};
    KxTAG first[] = {{500, 0}, {KxTAG_MORE, kx::word(second)}};
    EXPECT_EQ(KxTagFind(600, first), &third[0]);
    EXPECT_EQ(KxTagFind(601, first), nullptr);
    EXPECT_EQ(KxTagFind(KxTAG_MORE, first), nullptr) << "controls are never found";
    EXPECT_EQ(KxTagFind(500, nullptr), nullptr);
}

TEST(TagGet, StoresWhatIsFoundAndLeavesTheRest) {
    KxTAG more[] = {{502, 22}, {KxTAG_END, 0}};
    KxTAG list[] = {{500, 10}, {501, 11}, {KxTAG_MORE, kx::word(more)}};
    // The 77 is a marker: a request whose ident is not in the list must leave its target as it
    // was.
    KxTAGDATA a = 0, missing = 77, c = 0;
    KxTAG requests[] = {{500, kx::word(&a)}, {999, kx::word(&missing)}, {502, kx::word(&c)},
                        {KxTAG_END, 0}};
    // The result is 0 because 999 is missing, although the other two values were stored. The call
    // below finds both of its requests and answers 1.
    EXPECT_EQ(KxTagGetA(list, requests), 0);
    EXPECT_EQ(a, 10u);
    EXPECT_EQ(c, 22u);
    EXPECT_EQ(missing, 77u);

    KxTAGDATA b = 0;
    // The requests are in the opposite order to the list, so each one has to be searched from the
    // start.
    EXPECT_EQ(KxTagGet(list, 501, &b, 500, &a, KxTAG_END), 1);
    EXPECT_EQ(b, 11u);
}

TEST(TagCopy, FlattensChainsAndEndsWithOneEnd) {
    KxTAG dest[4];
    dest[0] = {123, 456};
    KxTAG empty[] = {{KxTAG_END, 0}};
    KxTagCopyA(dest, empty);
    EXPECT_EQ(dest[0].ident, KxTAG_END);
    EXPECT_EQ(dest[0].value, 456u) << "the value word of the END is left as it was";

    KxTAG more[] = {{600, 6}, {KxTAG_END, 0}};
    KxTAG list[] = {{500, 5}, {KxTAG_MORE, kx::word(more)}};
    // The KxTAG_MORE item is not copied itself; its list is joined on. Two items and the KxTAG_END
    // take three of the four places.
    KxTagCopyA(dest, list);
    EXPECT_EQ(dest[0].ident, 500u);
    EXPECT_EQ(dest[1].ident, 600u);
    EXPECT_EQ(dest[1].value, 6u);
    EXPECT_EQ(dest[2].ident, KxTAG_END);
}

// ---------------------------------------------------------------------------
// Gathering.  The C entry points are called as a C caller would, through
// their own addresses, with every argument a word.

using GatherFn = void (*)(KxTAG *, ...);

template <std::size_t N, std::size_t... I>
void call_gather(KxTAG *dest, const std::array<KxTAGDATA, N> &w, std::index_sequence<I...>) {
    // The cast picks the variadic function itself, and the pack expansion passes each array
    // element as a separate word.
    static_cast<GatherFn>(&KxTagCopy)(dest, w[I]...);
}

template <std::size_t N> std::vector<KxTAG> gathered(const std::array<KxTAGDATA, N> &w) {
    // KxTagCopyA and KxTagCopy get no size for the destination, so it must be large enough
    // beforehand. 200 places hold the longest result here, 65 items and the KxTAG_END.
    std::vector<KxTAG> dest(200);
    call_gather(dest.data(), w, std::make_index_sequence<N>{});
    std::vector<KxTAG> items;
    for (const KxTAG &t : dest) {
        if (t.ident == KxTAG_END) break;
        items.push_back(t);
    }
    return items;
}

// n ordinary items 1000.., each with value ident + 1, then the tail words.
template <std::size_t N> std::array<KxTAGDATA, N> items(std::size_t n, std::vector<KxTAGDATA> tail) {
    // N must be at least 2 * n plus the length of the tail. For 63 items and a lone KxTAG_END that
    // is 2 * 63 + 1 = 127 words.
    std::array<KxTAGDATA, N> w{};
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        w[k++] = 1000 + i;
        w[k++] = 1001 + i;
    }
    for (KxTAGDATA t : tail) w[k++] = t;
    return w;
}

class Gathering : public OopsTest {};

TEST_F(Gathering, SixtyThreeItemsAndEndArriveWhole) {
    auto got = gathered(items<127>(63, {KxTAG_END}));
    ASSERT_EQ(got.size(), 63u);
    EXPECT_EQ(got[62].ident, 1062u);
    EXPECT_EQ(got[62].value, 1063u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Gathering, SixtyFourItemsAreCutToSixtyThreeWithAReport) {
    // The words hold 64 pairs and a KxTAG_END, 129 in all. The last pair is dropped, the list is
    // still ended, and a single report is entered.
    auto got = gathered(items<129>(64, {KxTAG_END}));
    EXPECT_EQ(got.size(), 63u);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, "too many tags");
    EXPECT_EQ(reports()[0].source, "kxtags");
}

TEST_F(Gathering, MoreAfterSixtyThreeItemsIsFollowed) {
    KxTAG behind[] = {{2000, 1}, {2001, 2}, {KxTAG_END, 0}};
    // The KxTAG_MORE pair is the 64th pair but does not count as one item too many. The result is
    // 63 + 2 = 65 items.
    auto got = gathered(items<128>(63, {KxTAG_MORE, kx::word(behind)}));
    ASSERT_EQ(got.size(), 65u);
    EXPECT_EQ(got[63].ident, 2000u);
    EXPECT_EQ(got[64].ident, 2001u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Gathering, MoreFirstDeliversExactlyTheReferencedList) {
    KxTAG behind[] = {{2000, 1}, {KxTAG_END, 0}};
    // KxTAG_MORE ends the gathering, so the words 3000 and 4 are not taken and no KxTAG_END is
    // needed after them.
    auto got = gathered(std::array<KxTAGDATA, 4>{KxTAG_MORE, kx::word(behind), 3000, 4});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ident, 2000u);
}

// Each variable-argument operation reports from its own module.
template <std::size_t... I> void send_too_many(KxOBJ obj, std::index_sequence<I...>) {
    using Send = KxTAGDATA (*)(KxOBJ, KxULONG, ...);
    static_cast<Send>(&KxSendMsg)(obj, KxRM_TRANSFORM, KxTAGDATA{KxTAG_IGNORE + 0 * I}...,
                                  KxTAGDATA{KxTAG_END});
}
template <std::size_t... I> void alt_too_many(KxMEMPARAM *mp, std::index_sequence<I...>) {
    using Create = KxOBJ (*)(KxCLID, KxMEMPARAM *, ...);
    KxOBJ o = static_cast<Create>(&KxAltObjectCreate)(KxCLID{0}, mp,
                                                      KxTAGDATA{KxTAG_IGNORE + 0 * I}...,
                                                      KxTAGDATA{KxTAG_END});
    KxAltObjectDelete(o, mp);
}

void *plain_alloc(KxTAGDATA, long size, KxULONG flags, KxMEMPARAM *) {
    return KxAllocMem(size, flags);
}
void plain_free(KxTAGDATA, void *block, long size) { KxFreeMem(block, size); }

TEST_F(Gathering, ReportsNameTheModuleOfTheOperation) {
    KxOBJ obj = KxObjectCreate(KxROOT_CLID, KxTAG_END);
    send_too_many(obj, std::make_index_sequence<128>{});
    // The object must be created and deleted with the same KxMEMPARAM, so that its block goes back
    // through plain_free.
    KxMEMPARAM mp{plain_alloc, plain_free, 0};
    alt_too_many(&mp, std::make_index_sequence<128>{});
    KxObjectDelete(obj);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].source, "kxoops");
    EXPECT_EQ(reports()[1].source, "kxaltmem");
}

TEST_F(Gathering, CCallersPassWords) {
    EXPECT_EQ(c_caller_round_trip(), 1);
    // The count of 0 shows that the C caller left no instance of the root class behind.
    EXPECT_EQ(KxClassFind(0)->instances, 0u);
    EXPECT_TRUE(reports().empty());
}

// ---------------------------------------------------------------------------
// The typed front

enum Colour : short { red = -2, blue = 3 };

TEST(TypedFront, ConvertsEveryArgumentToAWord) {
    int x = 0;
    EXPECT_EQ(kx::word(-1), ~KxTAGDATA{0}) << "ints are sign-extended";
    EXPECT_EQ(kx::word(0xFFFFFFFFu), KxTAGDATA{0xFFFFFFFFu}) << "unsigned ints are not";
    EXPECT_EQ(kx::word(&x), reinterpret_cast<KxTAGDATA>(&x));
    // The enum is stored as a short with value -2. Its sign must be kept when it is widened, which
    // gives all bits set but the lowest, the same as ~1.
    EXPECT_EQ(kx::word(red), ~KxTAGDATA{1});
    EXPECT_EQ(kx::word(nullptr), 0u);
    EXPECT_EQ(kx::word(true), 1u);
}

TEST(TypedFront, BuildsPairsAndAlwaysEnds) {
    // Three arguments make one pair, 500 with -1, and the KxTAG_END that closes the list.
    kx::TagArgs<int, int, int> whole(500, -1, KxTAG_END);
    EXPECT_EQ(whole.items[0].ident, 500u);
    EXPECT_EQ(whole.items[0].value, ~KxTAGDATA{0});
    EXPECT_EQ(whole.items[1].ident, KxTAG_END);

    // An END left out by the caller is there all the same; a lone last
    // ident without its value ends the list.
    kx::TagArgs<int, const char *> no_end(500, "x");
    EXPECT_EQ(no_end.items[1].ident, KxTAG_END);
    kx::TagArgs<int, int, int> no_value(500, 1, 600);
    EXPECT_EQ(no_value.items[1].ident, KxTAG_END);
    // The first pair is a link, so the walk goes straight to the items of the earlier object. That
    // object must stay alive while the list is used.
    kx::TagArgs<int, KxTAG *> more_first(KxTAG_MORE, whole.items);
    KxTAG *cursor = more_first.items;
    EXPECT_EQ(KxTagNext(&cursor), &whole.items[0]);
    EXPECT_EQ(KxTagNext(&cursor), nullptr);
}

} // namespace
