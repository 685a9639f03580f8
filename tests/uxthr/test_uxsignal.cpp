// Signal bits: waits, timed waits and the thread's 32 bits.
#include "uxtest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace uxtest;

TEST(UxSignal, WaitReturnsEverySetSignalAndClearsThemAll) {
    ux_thread_init();
    ux_signal_t *s[3] = {ux_signal_create(), ux_signal_create(), ux_signal_create()};
    EXPECT_EQ(ux_signal_bit(s[0]), 1u);
    EXPECT_EQ(ux_signal_bit(s[1]), 2u);
    EXPECT_EQ(ux_signal_bit(s[2]), 4u);

    // Set with nobody waiting: they stay set until a wait takes them.
    ux_signal_set(s[0]);
    ux_signal_set(s[2]);
    EXPECT_TRUE(ux_signal_is_set(s[0]));
    EXPECT_FALSE(ux_signal_is_set(s[1]));
    // Bits 1 and 4 come back together as 5; 2 is missing because s[1] was not set.
    EXPECT_EQ(ux_wait_signals(3, s), 1u | 4u);
    for (ux_signal_t *sig : s)
        EXPECT_FALSE(ux_signal_is_set(sig));

    ux_thread_t *setter = spawn([&] { ux_signal_set(s[1]); });
    // The answer is 2 alone: had the first wait left its signals set, 1 and 4 would come back too,
    // without waiting for the setter.
    EXPECT_EQ(ux_wait_signals(3, s), 2u);
    join(setter);
    for (ux_signal_t *sig : s)
        ux_signal_destroy(sig);
}

TEST(UxSignal, TimedWaitTimesOutWhileAnotherThreadRuns) {
    ux_thread_init();
    ux_signal_t *sig = ux_signal_create();
    Counter counter;
    auto start = now();
    EXPECT_EQ(ux_wait_timed_signals(1, &sig, 100), 0u);
    EXPECT_GE(ms_since(start), 100);
    // The counter got turns during the wait, so the wait held up only its own thread.
    EXPECT_GT(counter.count, 0);
    counter.stop();
    ux_signal_destroy(sig);
}

TEST(UxSignal, OtherSignalsDoNotPutOffTheDeadline) {
    ux_thread_init();
    ux_signal_t *mine = ux_signal_create();
    bool done = false;
    int broadcasts = 0;
    // Sets a signal of its own every 30 ms for up to 5 s: each setting wakes
    // every signal waiter.
    ux_thread_t *noisy = spawn([&] {
        // Made in this thread, it takes a bit of this thread's own, so setting it wakes the waiter
        // without satisfying its wait.
        ux_signal_t *other = ux_signal_create();
        auto start = now();
        while (!done && ms_since(start) < 5000) {
            ux_signal_set(other);
            broadcasts++;
            wait_ms(30);
        }
        ux_signal_destroy(other);
    });
    auto start = now();
    EXPECT_EQ(ux_wait_timed_signals(1, &mine, 300), 0u);
    long long took = ms_since(start);
    // Ends the noisy loop; otherwise the join would last until its 5 s are over.
    done = true;
    join(noisy);
    EXPECT_GE(took, 300);
    // If each wake started the 300 ms afresh, settings 30 ms apart would hold the wait open until
    // the noisy thread stopped at about 5 s. The bound lies well below that, with room for a slow
    // machine.
    EXPECT_LT(took, 2500);
    EXPECT_GT(broadcasts, 2);
    ux_signal_destroy(mine);
}

TEST(UxSignal, TimedWaitReturnsASignalSetMeanwhile) {
    ux_thread_init();
    ux_signal_t *sig[2] = {ux_signal_create(), ux_signal_create()};
    ux_thread_t *setter = spawn([&] {
        wait_ms(50);
        ux_signal_set(sig[1]);
    });
    // The answer is the bit of the second signal, not its index. The 10 s limit is far beyond the
    // setter's 50 ms, so 0 would mean the setting was missed.
    EXPECT_EQ(ux_wait_timed_signals(2, sig, 10000), 2u);
    join(setter);
    for (ux_signal_t *s : sig)
        ux_signal_destroy(s);
}

TEST(UxSignal, AThreadHasThirtyTwoBits) {
    ux_thread_init();
    std::vector<ux_signal_t *> sigs;
    unsigned int all = 0;
    for (int i = 0; i < 32; i++) {
        sigs.push_back(ux_signal_create());
        // Bits are given out from the lowest up: 1 for the first signal, 0x80000000 for the last.
        EXPECT_EQ(sigs.back()->bit, 1u << i);
        all |= sigs.back()->bit;
    }
    EXPECT_EQ(all, 0xffffffffu);

    ux_signal_t *extra = nullptr;
    EXPECT_EQ(capture_stderr([&] { extra = ux_signal_create(); }),
              "ux_signal_create(): Maximum number of signals exceeded\n");
    // It shares a bit, so a wait on it still ends when it is set.
    EXPECT_EQ(extra->bit, 1u << 31);
    ux_signal_set(extra);
    EXPECT_EQ(ux_wait_signals(1, &extra), 1u << 31);
    ux_signal_destroy(extra);

    // Bits belong to the thread that made the signal.
    join(spawn([] {
        ux_signal_t *own = ux_signal_create();
        EXPECT_EQ(own->bit, 1u);
        ux_signal_destroy(own);
    }));

    ux_signal_destroy(sigs[5]);
    ux_signal_t *again = ux_signal_create();
    // The bit given back is used again: the new signal gets 32, the bit of the sixth.
    EXPECT_EQ(again->bit, 1u << 5);
    ux_signal_destroy(again);
    // Number 5 was destroyed above and must not be destroyed twice.
    for (size_t i = 0; i < sigs.size(); i++)
        if (i != 5) ux_signal_destroy(sigs[i]);
}
