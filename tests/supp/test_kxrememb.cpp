// The remember allocator: small requests carved out of chunks, large ones in
// blocks of their own, release all at once, objects made in its memory, and
// sizes that cannot overrun a chunk or wrap.
#include "supp_fixture.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct RememberTest : SuppTest {
    static KxOBJ remember(KxTAGDATA chunk, KxTAGDATA threshold) {
        return KxObjectCreate(KxREMEMBER_CLID, KxREMA_ChunkSize, chunk, KxREMA_Threshold, threshold,
                              KxTAG_END);
    }
    static char *alloc(KxOBJ r, KxTAGDATA size) {
        return reinterpret_cast<char *>(KxSendMsgA(r, KxREMM_ALLOCMEM, size, 0, nullptr));
    }
    static KxTAGDATA get(KxOBJ r, KxULONG tag) {
        KxTAGDATA v = 0xdead;
        EXPECT_EQ(KxGetAttrs(r, tag, &v, KxTAG_END), 0u);
        return v;
    }
    static const KxREMEMBER *self(KxOBJ r) {
        return reinterpret_cast<const KxREMEMBER *>(get(r, KxREMA_Self));
    }
    static bool zero(const char *p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (p[i]) return false;
        return true;
    }
};

// Chunk 1000, threshold 100: each 10-byte request takes 24 bytes (16 and 8
// spare), 41 of them fill the first chunk and the 42nd opens a second.
TEST_F(RememberTest, SmallRequestsShareChunks) {
    KxOBJ r = remember(1000, 100);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(get(r, KxREMA_Used), 1000u);
    std::vector<char *> p;
    for (int i = 0; i < 41; ++i) {
        p.push_back(alloc(r, 10));
        ASSERT_NE(p.back(), nullptr);
        EXPECT_TRUE(zero(p.back(), 24));
        std::memset(p.back(), 0x5A, 24);
    }
    const KxREMCHUNK *first = self(r)->chunks;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(p[0], reinterpret_cast<const char *>(first + 1));
    for (int i = 1; i < 41; ++i)
        EXPECT_EQ(p[i] - p[i - 1], 24);
    EXPECT_EQ(get(r, KxREMA_Used), 984u);
    EXPECT_EQ(spy::live_of_size(8 + 1000), 1u);

    char *next = alloc(r, 10);
    EXPECT_EQ(spy::live_of_size(8 + 1000), 2u);
    EXPECT_EQ(self(r)->chunks->previous, first);
    EXPECT_EQ(next, reinterpret_cast<const char *>(self(r)->chunks + 1));
    EXPECT_EQ(get(r, KxREMA_Used), 24u);

    // 150 bytes reach the threshold: a block of its own, headed by 16 bytes.
    char *big = alloc(r, 150);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(spy::live_of_size(16 + 150), 1u);
    EXPECT_EQ(big, reinterpret_cast<const char *>(self(r)->blocks + 1));
    EXPECT_EQ(self(r)->blocks->size, 150u);
    EXPECT_TRUE(zero(big, 150));
    EXPECT_EQ(get(r, KxREMA_Used), 24u);

    EXPECT_EQ(KxSendMsgA(r, KxREMM_FREEMEM, 0, 0, nullptr), 0u);
    EXPECT_EQ(spy::state().live.size(), 0u);
    EXPECT_EQ(self(r)->chunks, nullptr);
    EXPECT_EQ(self(r)->blocks, nullptr);
    EXPECT_EQ(get(r, KxREMA_Used), 1000u);
    ASSERT_NE(alloc(r, 10), nullptr);
    EXPECT_EQ(spy::live_of_size(8 + 1000), 1u);
    EXPECT_EQ(get(r, KxREMA_Used), 24u);

    KxObjectDelete(r);
    EXPECT_EQ(spy::state().live.size(), 0u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(RememberTest, WithoutTagsEveryRequestHasItsOwnBlock) {
    KxOBJ r = KxObjectCreate(KxREMEMBER_CLID, KxTAG_END);
    for (KxTAGDATA size : {0u, 1u, 10u})
        ASSERT_NE(alloc(r, size), nullptr);
    EXPECT_EQ(self(r)->chunks, nullptr);
    EXPECT_EQ(spy::state().live.size(), 3u);
    EXPECT_EQ(spy::live_of_size(16 + 10), 1u);
    KxObjectDelete(r);
    EXPECT_EQ(spy::state().live.size(), 0u);
}

// A threshold above the chunk size minus 8: a request whose slot would not
// fit into a fresh chunk gets a block of its own instead of overrunning one.
TEST_F(RememberTest, RequestsLargerThanAChunkGetOwnBlocks) {
    KxOBJ r = remember(64, 1000);
    char *fits = alloc(r, 56); // slot 64: exactly one chunk
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits, reinterpret_cast<const char *>(self(r)->chunks + 1));
    std::memset(fits, 1, 64);
    char *over = alloc(r, 57); // slot 72
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over, reinterpret_cast<const char *>(self(r)->blocks + 1));
    std::memset(over, 1, 57);
    EXPECT_EQ(spy::live_of_size(8 + 64), 1u);
    EXPECT_EQ(spy::live_of_size(16 + 57), 1u);
    KxObjectDelete(r);

    // No chunk at all below 8 bytes of chunk size.
    r = remember(7, 1000);
    ASSERT_NE(alloc(r, 0), nullptr);
    EXPECT_EQ(self(r)->chunks, nullptr);
    KxObjectDelete(r);
}

// Sizes are unsigned and never wrap: what the allocator refuses gives null,
// reports nothing and leaves used where it was.
TEST_F(RememberTest, RefusedSizesGiveNullAndChangeNothing) {
    const KxTAGDATA huge = kx::word(-1);
    KxOBJ r = remember(1000, huge);
    ASSERT_NE(alloc(r, 10), nullptr);
    for (KxTAGDATA size : {huge, huge - 7, huge - 8, KxTAGDATA{LONG_MAX}}) {
        EXPECT_EQ(alloc(r, size), nullptr) << size;
        EXPECT_EQ(get(r, KxREMA_Used), 24u);
    }
    KxObjectDelete(r);

    // A chunk too large to allocate: the small request fails, used stays.
    r = remember(huge, huge);
    EXPECT_EQ(alloc(r, 10), nullptr);
    EXPECT_EQ(get(r, KxREMA_Used), huge);
    EXPECT_EQ(self(r)->chunks, nullptr);
    KxObjectDelete(r);

    // Short memory: null, no report.
    r = remember(1000, 100);
    spy::fail_next();
    EXPECT_EQ(alloc(r, 10), nullptr);
    spy::fail_next();
    EXPECT_EQ(alloc(r, 500), nullptr);
    EXPECT_EQ(get(r, KxREMA_Used), 1000u);
    KxObjectDelete(r);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(spy::state().live.size(), 0u);
}

TEST_F(RememberTest, AttributesSetAndGet) {
    int owner = 0;
    KxOBJ r = KxObjectCreate(KxREMEMBER_CLID, KxREMA_ChunkSize, 512, KxREMA_Threshold, 64,
                             KxREMA_UserData, &owner, KxTAG_END);
    EXPECT_EQ(get(r, KxREMA_ChunkSize), 512u);
    EXPECT_EQ(get(r, KxREMA_Threshold), 64u);
    EXPECT_EQ(get(r, KxREMA_UserData), kx::word(&owner));
    EXPECT_EQ(get(r, KxREMA_Reserved), 0u);
    EXPECT_EQ(self(r)->userdata, kx::word(&owner));

    EXPECT_EQ(
        KxSetAttrs(r, KxREMA_ChunkSize, 2048, KxREMA_Threshold, 128, KxREMA_UserData, 7, KxTAG_END),
        0u);
    EXPECT_EQ(get(r, KxREMA_ChunkSize), 2048u);
    EXPECT_EQ(get(r, KxREMA_Used), 2048u);
    EXPECT_EQ(get(r, KxREMA_Threshold), 128u);
    EXPECT_EQ(get(r, KxREMA_UserData), 7u);

    // Used and the record are read only: the root reports them.
    KxTAG list[] = {{KxREMA_Used, 0}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(r, KxRM_SET, 0, 0, list), kx::word(&list[0]));
    KxObjectDelete(r);
}

// A chunk size set while chunks are held applies once they are released:
// the open chunk is filled to its own size and each goes back with the size
// it was allocated with.
TEST_F(RememberTest, ChunkSizeSetWhileChunksAreHeld) {
    KxOBJ r = remember(64, 1000);
    ASSERT_NE(alloc(r, 8), nullptr);
    KxSetAttrs(r, KxREMA_ChunkSize, 4096, KxTAG_END);
    ASSERT_NE(alloc(r, 40), nullptr); // 16 + 48 = 64: still the first chunk
    ASSERT_NE(alloc(r, 40), nullptr); // a second chunk of the held size
    EXPECT_EQ(spy::live_of_size(8 + 64), 2u);
    ASSERT_NE(alloc(r, 100), nullptr); // fits no 64-byte chunk
    EXPECT_EQ(spy::live_of_size(16 + 100), 1u);
    KxSendMsgA(r, KxREMM_FREEMEM, 0, 0, nullptr);
    EXPECT_EQ(get(r, KxREMA_Used), 4096u);
    ASSERT_NE(alloc(r, 100), nullptr);
    EXPECT_EQ(spy::live_of_size(8 + 4096), 1u);
    KxObjectDelete(r);
    EXPECT_EQ(spy::state().live.size(), 0u);
}

// An object made through the remember's KxMEMPARAM lives in its chunk; it
// cannot be freed alone, and goes with the remember object's memory.
TEST_F(RememberTest, ObjectsLiveInRememberedMemory) {
    KxOBJ r = remember(4096, 1024);
    KxMEMPARAM mp{};
    EXPECT_EQ(KxGetAttrs(r, KxREMA_MemParam, &mp, KxTAG_END), 0u);
    ASSERT_TRUE(mp.alloc && mp.free);
    EXPECT_EQ(mp.key, kx::word(self(r)));

    KxCLASS *cl = KxClassFind(KxREMEMBER_CLID);
    const KxULONG before = cl->instances;
    KxOBJ obj = KxAltObjectCreate(KxREMEMBER_CLID, &mp, KxREMA_ChunkSize, 256, KxTAG_END);
    ASSERT_NE(obj, nullptr);
    auto *chunk = reinterpret_cast<const char *>(self(r)->chunks + 1);
    EXPECT_EQ(reinterpret_cast<const char *>(obj), chunk);
    EXPECT_EQ(get(obj, KxREMA_ChunkSize), 256u);
    EXPECT_EQ(cl->instances, before);

    KxAltObjectDelete(obj, &mp);
    EXPECT_EQ(sourced(), (std::vector<std::string>{"kxrememb: free not supported"}));
    EXPECT_EQ(mp.alloc(mp.key, -1, 0, &mp), nullptr);
    KxObjectDelete(r);
    EXPECT_EQ(spy::state().live.size(), 0u);
}

// A copy starts with no memory of its own; each object releases only its
// own chunks.  Assignment takes the settings.
TEST_F(RememberTest, CopyAndAssign) {
    KxOBJ r = remember(256, 64);
    ASSERT_NE(alloc(r, 8), nullptr);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(r, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(self(copy)->chunks, nullptr);
    EXPECT_EQ(get(copy, KxREMA_Used), 256u);
    ASSERT_NE(alloc(copy, 8), nullptr);
    EXPECT_NE(self(copy)->chunks, self(r)->chunks);

    KxOBJ other = remember(32, 16);
    EXPECT_EQ(KxSendMsgA(other, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(r)), 1u);
    EXPECT_EQ(get(other, KxREMA_ChunkSize), 256u);
    EXPECT_EQ(get(other, KxREMA_Threshold), 64u);
    KxCLASS *cl = KxClassFind(KxREMEMBER_CLID);
    EXPECT_EQ(KxSendMsgA(other, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(cl)), 0u);

    for (KxOBJ o : {r, copy, other})
        KxObjectDelete(o);
    EXPECT_EQ(spy::state().live.size(), 0u);
}

// Every call asks the kernel, which answers the class that exists.
TEST_F(SuppTest, RememberClassIsPrivateAndRegisteredRepeatedly) {
    KxCLASS *cl = KxClassFind(KxREMEMBER_CLID);
    ASSERT_NE(cl, nullptr);
    EXPECT_STREQ(cl->object.name, "private");
    EXPECT_EQ(cl->super->object.clid, KxROOT_CLID);
    EXPECT_EQ(KxRegisterRememberClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxREMEMBER_CLID), cl);

    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    EXPECT_EQ(KxRegisterRememberClass(&app), 0);
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxRegisterRememberClass(&app), 1);
    EXPECT_NE(KxClassFind(KxREMEMBER_CLID), nullptr);
}

} // namespace
