// The memory pool: reuse of freed elements up to max cached, the direct
// routines, the creation-only sizes, refused FREEs and registration.
#include "supp_fixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The header before each element: a list node, the pool and a state, padded
// to 16 bytes.
constexpr long kHead = 48;

struct PoolTest : SuppTest {
    static constexpr long kElement = 40;
    static constexpr long kBlock = kHead + kElement;

    static KxOBJ pool(KxTAGDATA maxcached, KxTAGDATA size = kElement) {
        return KxObjectCreate(KxMPOOL_CLID, KxMPA_MaxCached, maxcached, KxMPA_ElementSize, size,
                              KxTAG_END);
    }
    static void *alloc(KxOBJ p) {
        return reinterpret_cast<void *>(KxSendMsgA(p, KxMPM_ALLOC, 0, 0, nullptr));
    }
    static KxTAGDATA free(KxOBJ p, void *element) {
        return KxSendMsgA(p, KxMPM_FREE, 0, 0, static_cast<KxTAG *>(element));
    }
    static KxTAGDATA get(KxOBJ p, KxULONG tag) {
        KxTAGDATA v = 0xdead;
        EXPECT_EQ(KxGetAttrs(p, tag, &v, KxTAG_END), 0u);
        return v;
    }
};

// Four elements out and back with max cached 2: the first two freed go back
// to the kernel, the last two stay, and the next ALLOC hands out the one freed
// last.
TEST_F(PoolTest, KeepsAtMostMaxCachedFreedBlocks) {
    KxOBJ p = pool(2);
    ASSERT_NE(p, nullptr);
    std::vector<void *> e;
    for (int i = 0; i < 4; ++i) {
        e.push_back(alloc(p));
        ASSERT_NE(e.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e.back()) % 16, 0u);
        std::memset(e.back(), 0xA5, kElement);
    }
    EXPECT_EQ(spy::live_of_size(kBlock), 4u);
    for (void *x : e)
        EXPECT_EQ(free(p, x), 0u);
    EXPECT_EQ(spy::live_of_size(kBlock), 2u);

    EXPECT_EQ(alloc(p), e[3]);
    EXPECT_EQ(alloc(p), e[2]);
    EXPECT_EQ(spy::live_of_size(kBlock), 2u);
    ASSERT_NE(alloc(p), nullptr);
    EXPECT_EQ(spy::live_of_size(kBlock), 3u);

    KxObjectDelete(p);
    EXPECT_EQ(spy::live_of_size(kBlock), 0u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(PoolTest, MaxCachedZeroOrBelowReleasesEveryFreedBlock) {
    for (KxTAGDATA max : {KxTAGDATA{0}, kx::word(-1)}) {
        KxOBJ p = pool(max);
        void *a = alloc(p), *b = alloc(p);
        ASSERT_TRUE(a && b);
        free(p, a);
        free(p, b);
        EXPECT_EQ(spy::live_of_size(kBlock), 0u);
        KxObjectDelete(p);
    }
}

// A pool deleted with elements out and cached releases both.
TEST_F(PoolTest, DeleteReleasesHandedOutAndCachedBlocks) {
    KxOBJ p = pool(8);
    void *a = alloc(p);
    alloc(p);
    free(p, a);
    EXPECT_EQ(spy::live_of_size(kBlock), 2u);
    KxObjectDelete(p);
    EXPECT_EQ(spy::live_of_size(kBlock), 0u);
}

TEST_F(PoolTest, DirectRoutinesActAsTheMessages) {
    KxOBJ p = pool(1);
    auto alloc_fn = reinterpret_cast<KxMPOOLFUNC>(get(p, KxMPA_AllocFunc));
    auto free_fn = reinterpret_cast<KxMPOOLFUNC>(get(p, KxMPA_FreeFunc));
    ASSERT_TRUE(alloc_fn && free_fn);
    KxCLASS *cl = KxClassFind(KxMPOOL_CLID);

    void *a = alloc_fn(cl, p, nullptr, 0);
    ASSERT_NE(a, nullptr);
    void *b = alloc(p);
    EXPECT_EQ(free_fn(cl, p, b, 0), nullptr); // two allocated, one may stay: released
    EXPECT_EQ(free_fn(cl, p, nullptr, 0), nullptr);
    free(p, a); // cached
    EXPECT_EQ(spy::live_of_size(kBlock), 1u);
    EXPECT_EQ(alloc_fn(cl, p, nullptr, 0), a);
    free_fn(cl, p, a, 0);
    EXPECT_EQ(alloc(p), a);
    // The record of a subclass finds the pool's part as well.
    KxCLASS *sub = KxClassCreate(KxMPOOL_CLID, 901, level_dispatch, sizeof(LevelPart), KxTAG_END);
    ASSERT_NE(sub, nullptr);
    KxOBJ q = KxObjectCreate(901, KxMPA_ElementSize, kElement, KxTAG_END);
    void *c = alloc_fn(sub, q, nullptr, 0);
    ASSERT_NE(c, nullptr);
    free(q, c);
    KxObjectDelete(q);
    KxObjectDelete(p);
    EXPECT_TRUE(reports().empty());
}

TEST_F(PoolTest, AttributesAndTheCreateOnlySet) {
    KxOBJ p = pool(kx::word(-3), 24);
    EXPECT_EQ(static_cast<std::intptr_t>(get(p, KxMPA_MaxCached)), -3);
    EXPECT_EQ(get(p, KxMPA_ElementSize), 24u);

    KxTAG list[] = {{KxMPA_ElementSize, 99}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(p, KxRM_SET, 0, 0, list), kx::word(&list[0]));
    KxTAG two[] = {{KxRA_Name, kx::word("pool")}, {KxMPA_MaxCached, 5}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(p, KxRM_SET, 0, 0, two), kx::word(&two[1]));
    EXPECT_STREQ(p->name, "pool");
    EXPECT_EQ(sourced(), (std::vector<std::string>{"kxmpool: Sorry, Create only",
                                                   "kxmpool: Sorry, Create only"}));
    EXPECT_EQ(get(p, KxMPA_ElementSize), 24u);
    EXPECT_EQ(static_cast<std::intptr_t>(get(p, KxMPA_MaxCached)), -3);
    KxObjectDelete(p);
}

// A block that this pool did not hand out, or handed out and got back
// already, is refused with a report; the lists stay whole.
TEST_F(PoolTest, DoubleAndForeignFreesAreRefused) {
    KxOBJ p = pool(4), other = pool(4);
    void *a = alloc(p), *b = alloc(p), *x = alloc(other);
    free(p, a);
    reports().clear();

    free(p, a); // twice
    free(p, x); // another pool's
    // A block of the right shape that no pool made.
    auto *stray = static_cast<unsigned char *>(std::calloc(1, kBlock));
    free(p, stray + kHead);
    EXPECT_EQ(reports().size(), 3u);
    for (const Report &r : reports())
        EXPECT_EQ(r.source, "kxmpool");

    // a was handed out once more only: the next two ALLOCs differ.
    void *first = alloc(p), *second = alloc(p);
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a);
    EXPECT_NE(second, b);
    free(other, x);
    KxObjectDelete(p);
    KxObjectDelete(other);
    std::free(stray);
    EXPECT_EQ(spy::live_of_size(kBlock), 0u);
}

TEST_F(PoolTest, FailedAllocationLeavesTheCountAlone) {
    KxOBJ p = pool(1);
    spy::fail_next();
    EXPECT_EQ(alloc(p), nullptr);
    // Had the failure been counted, the count would now exceed max cached and
    // this FREE would release the block instead of keeping it.
    void *a = alloc(p);
    free(p, a);
    EXPECT_EQ(spy::live_of_size(kBlock), 1u);
    EXPECT_EQ(alloc(p), a);
    KxObjectDelete(p);
}

TEST_F(PoolTest, BadElementSizesMakeNoPool) {
    for (KxTAGDATA size : {kx::word(-1), KxTAGDATA{0x100000000u}}) {
        reports().clear();
        EXPECT_EQ(pool(2, size), nullptr);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].source, "kxmpool");
    }
    EXPECT_EQ(KxClassFind(KxMPOOL_CLID)->instances, 0u);
    // The largest 32-bit size is a size: the pool is made.
    KxOBJ big = pool(0, 0xFFFFFFFFu);
    ASSERT_NE(big, nullptr);
    KxObjectDelete(big);
}

// Messages sent to the class record, and a copy of a pool, touch no blocks.
TEST_F(PoolTest, ClassRecordAndCopyOwnNoBlocks) {
    KxCLASS *cl = KxClassFind(KxMPOOL_CLID);
    EXPECT_EQ(KxSendMsgA(&cl->object, KxMPM_ALLOC, 0, 0, nullptr), 0u);
    EXPECT_EQ(reports().size(), 1u); // the root's undefined method

    KxOBJ p = pool(4);
    void *a = alloc(p);
    free(p, a);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(p, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(get(copy, KxMPA_ElementSize), static_cast<KxTAGDATA>(kElement));
    void *c = alloc(copy);
    EXPECT_NE(c, a);
    KxObjectDelete(p);
    free(copy, c);
    KxObjectDelete(copy);
    EXPECT_EQ(spy::live_of_size(kBlock), 0u);
}

// ---------------------------------------------------------------------------
// Registration

TEST_F(SuppTest, PoolClassIsPrivateUnderTheRoot) {
    KxCLASS *cl = KxClassFind(KxMPOOL_CLID);
    ASSERT_NE(cl, nullptr);
    EXPECT_STREQ(cl->object.name, "private");
    ASSERT_NE(cl->super, nullptr);
    EXPECT_EQ(cl->super->object.clid, KxROOT_CLID);
    EXPECT_EQ(KxRegisterMPoolClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxMPOOL_CLID), cl);
}

TEST_F(SuppTest, PoolRegistrationIsTriedAgainAndMadeAnewInEachObjectSystem) {
    // An object system without the root class: no superclass to build on.
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    EXPECT_EQ(KxRegisterMPoolClass(&app), 0);
    EXPECT_EQ(KxClassFind(KxMPOOL_CLID), nullptr);
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxRegisterMPoolClass(&app), 1);
    EXPECT_NE(KxClassFind(KxMPOOL_CLID), nullptr);

    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxRegisterMPoolClass(&app), 1);
    KxOBJ p = KxObjectCreate(KxMPOOL_CLID, KxMPA_ElementSize, 8, KxTAG_END);
    ASSERT_NE(p, nullptr);
    KxObjectDelete(p);
}

} // namespace
