// Recursive mutexes, counting semaphores and read/write locks.
#include "uxtest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace uxtest;

namespace {

// Runs body in another thread and waits for it.
void from_other_thread(std::function<void()> body) {
    join(spawn(std::move(body)));
}

// The tests rely on one call being enough for a thread just spawned to run up to the point where
// it blocks or ends.
void let_others_run() {
    sleep(0);
}

} // namespace

TEST(UxMutex, OwnerLockedThreeTimesNeedsThreeUnlocks) {
    ux_thread_init();
    ux_mutex_t *m = ux_mutex_create();
    EXPECT_EQ(m->locks, 0);
    EXPECT_EQ(m->owner, -1);
    ux_mutex_lock(m);
    ux_mutex_lock(m);
    EXPECT_EQ(ux_mutex_trylock(m), 1); // the owner's try nests too
    EXPECT_EQ(m->locks, 3);
    // Slot 0 is the test's own thread and so a real owner; a free mutex has -1.
    EXPECT_EQ(m->owner, 0);

    int unlocks = 0;
    int taken_after = -1;
    int tried = -1;
    ux_thread_t *t = spawn([&] {
        tried = ux_mutex_trylock(m);
        ux_mutex_lock(m);
        // Keeps how many unlocks had been made when the lock was granted; a mutex let go too early
        // would leave 1 or 2 here.
        taken_after = unlocks;
        EXPECT_EQ(m->owner, current_thread);
        ux_mutex_unlock(m);
    });
    // The thread has to fail its try and block in the lock before the first unlock, or the loop
    // below would prove nothing.
    let_others_run();
    EXPECT_EQ(tried, 0);
    for (int i = 0; i < 3; i++) {
        // Counted before the unlock, so a waiter let in at the unlock's own yield point still
        // reads 3 after the third one.
        unlocks++;
        ux_mutex_unlock(m);
        let_others_run();
    }
    join(t);
    EXPECT_EQ(taken_after, 3);
    EXPECT_EQ(m->locks, 0);
    EXPECT_EQ(m->owner, -1);
    ux_mutex_destroy(m);
}

TEST(UxMutex, UnlockChangesNothingUnlessTheCallerHoldsIt) {
    ux_thread_init();
    ux_mutex_t *m = ux_mutex_create();
    EXPECT_EQ(capture_stderr([&] { ux_mutex_unlock(m); }), ""); // free: a plain yield point
    EXPECT_EQ(m->locks, 0);
    EXPECT_EQ(m->owner, -1);

    ux_mutex_lock(m);
    from_other_thread([&] {
        EXPECT_EQ(capture_stderr([&] { ux_mutex_unlock(m); }),
                  "ux_mutex_unlock(): mutex held by another thread\n");
        EXPECT_EQ(ux_mutex_trylock(m), 0);
    });
    // The refused unlock has left the owner's one hold alone, so a single unlock here frees the
    // mutex for the other thread.
    EXPECT_EQ(m->locks, 1);
    EXPECT_EQ(m->owner, 0);
    ux_mutex_unlock(m);
    from_other_thread([&] {
        EXPECT_EQ(ux_mutex_trylock(m), 1);
        ux_mutex_unlock(m);
    });
    ux_mutex_destroy(m);
}

TEST(UxSema, WaitBlocksAtZeroAndPostDoesNotHandOverAtOnce) {
    ux_thread_init();
    // Two tries take the count from 2 to 0; the third is refused and leaves it at 0, not below.
    ux_sema_t *s = ux_sema_create(2);
    EXPECT_EQ(ux_sema_trywait(s), 1);
    EXPECT_EQ(ux_sema_trywait(s), 1);
    EXPECT_EQ(ux_sema_trywait(s), 0);
    EXPECT_EQ(s->s, 0);

    int passed = 0;
    ux_thread_t *t = spawn([&] {
        ux_sema_wait(s);
        passed++;
        ux_sema_wait(s);
        passed++;
    });
    let_others_run();
    EXPECT_EQ(passed, 0);
    ux_enter_critcal_section(); // no time-slice switch at the post's yield point
    ux_sema_post(s);
    ux_sema_post(s);
    // The posts only raise the count, 0 to 2. The waiter may run again but has not, so it has
    // taken neither.
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(s->s, 2);
    ux_exit_critcal_section();
    // Joining gives the waiter the processor: its two waits take the count from 2 back to 0.
    join(t);
    EXPECT_EQ(passed, 2);
    EXPECT_EQ(s->s, 0);
    ux_sema_destroy(s);
}

TEST(UxRwLock, TwelveReadersMakeTheThirteenthWait) {
    ux_thread_init();
    ux_rwlock_t *l = ux_rwlock_create();
    // Starting at zero, it keeps the readers inside the lock until the test posts, one reader for
    // each post.
    ux_sema_t *release = ux_sema_create(0);
    std::vector<ux_thread_t *> readers;
    for (int i = 0; i < UX_RW_READERS; i++) {
        readers.push_back(spawn([&] {
            ux_rw_rdlock(l);
            ux_sema_wait(release);
            ux_rw_unlock(l);
        }));
    }
    let_others_run();
    EXPECT_EQ(l->r, 12);
    EXPECT_EQ(l->w, 0);
    // The table names the holders by thread slot, in the order they came in.
    for (int i = 0; i < UX_RW_READERS; i++)
        EXPECT_EQ(l->readers[i], readers[size_t(i)]->os_thread);

    int tried = -1;
    bool in = false;
    ux_thread_t *thirteenth = spawn([&] {
        tried = ux_rw_tryrdlock(l);
        ux_rw_rdlock(l);
        in = true;
        ux_rw_unlock(l);
    });
    let_others_run();
    EXPECT_EQ(tried, 0);
    EXPECT_FALSE(in);
    // The test's thread holds nothing itself, so the twelve readers keep it from writing.
    EXPECT_EQ(ux_rw_trywrlock(l), 0);

    ux_sema_post(release); // one reader leaves
    // The leaving reader has to run and unlock before the thirteenth can get in, which may take
    // several turns. The limit of ten makes a failure show in the check below instead of looping
    // for ever.
    for (int i = 0; i < 10 && !in; i++)
        let_others_run();
    EXPECT_TRUE(in);
    // Starts at 1 because one post is already made: 1 + 11 lets out the twelve readers.
    for (int i = 1; i < UX_RW_READERS; i++)
        ux_sema_post(release);
    join(thirteenth);
    for (ux_thread_t *t : readers)
        join(t);
    EXPECT_EQ(l->r, 0);
    for (int entry : l->readers)
        EXPECT_EQ(entry, -1);
    ux_sema_destroy(release);
    ux_rwlock_destroy(l);
}

TEST(UxRwLock, TheWritersReadHoldsCountOnItsWriteLock) {
    ux_thread_init();
    ux_rwlock_t *l = ux_rwlock_create();
    ux_rw_wrlock(l);
    ux_rw_rdlock(l);
    EXPECT_EQ(ux_rw_tryrdlock(l), 1);
    // One write hold and two read holds by the same thread make 3; r stays 0, for these reads are
    // not counted as readers.
    EXPECT_EQ(l->w, 3);
    EXPECT_EQ(l->r, 0);
    EXPECT_EQ(l->writer, 0);
    // The entries hold slot 0, the writer itself; an unused entry would be -1.
    EXPECT_EQ(l->readers[0], 0);
    EXPECT_EQ(l->readers[1], 0);
    // Tries both kinds of lock from a thread that holds neither, once with the read holds out and
    // once with the write hold alone.
    auto others_refused = [&] {
        from_other_thread([&] {
            EXPECT_EQ(ux_rw_tryrdlock(l), 0);
            EXPECT_EQ(ux_rw_trywrlock(l), 0);
        });
    };
    others_refused();
    ux_rw_unlock(l);
    ux_rw_unlock(l);
    // Two unlocks bring w from 3 to 1 and empty both reader entries, yet the lock still shuts
    // others out.
    EXPECT_EQ(l->w, 1);
    EXPECT_EQ(l->readers[0], -1);
    EXPECT_EQ(l->readers[1], -1);
    others_refused();
    ux_rw_unlock(l);
    EXPECT_EQ(l->w, 0);
    EXPECT_EQ(l->writer, -1);

    // However many read holds the writer takes, it never waits for itself.
    ux_rw_wrlock(l);
    // 24 read holds are twice what the reader table has room for; with the write hold w comes to
    // 25, and as many unlocks are needed.
    for (int i = 0; i < 2 * UX_RW_READERS; i++)
        ux_rw_rdlock(l);
    EXPECT_EQ(l->w, 2 * UX_RW_READERS + 1);
    for (int i = 0; i < 2 * UX_RW_READERS + 1; i++)
        ux_rw_unlock(l);
    EXPECT_EQ(l->w, 0);
    EXPECT_EQ(l->writer, -1);
    from_other_thread([&] {
        EXPECT_EQ(ux_rw_trywrlock(l), 1);
        ux_rw_unlock(l);
    });
    ux_rwlock_destroy(l);
}

TEST(UxRwLock, ASoleReaderUpgradesAndAnotherReaderMakesItWait) {
    ux_thread_init();
    ux_rwlock_t *l = ux_rwlock_create();
    ux_rw_rdlock(l);
    EXPECT_EQ(ux_rw_trywrlock(l), 1);
    // The upgrade keeps the read hold beside the write hold, so two unlocks are needed to free the
    // lock.
    EXPECT_EQ(l->r, 1);
    EXPECT_EQ(l->w, 1);
    EXPECT_EQ(l->writer, 0);
    ux_rw_unlock(l); // the write goes first
    EXPECT_EQ(l->w, 0);
    EXPECT_EQ(l->writer, -1);
    EXPECT_EQ(l->r, 1);
    ux_rw_unlock(l);
    EXPECT_EQ(l->r, 0);

    // All read holds out being the caller's, it upgrades as well.
    ux_rw_rdlock(l);
    ux_rw_rdlock(l);
    EXPECT_EQ(ux_rw_trywrlock(l), 1);
    // Two read holds and the write hold make three unlocks.
    for (int i = 0; i < 3; i++)
        ux_rw_unlock(l);
    EXPECT_EQ(l->r, 0);
    EXPECT_EQ(l->w, 0);

    ux_sema_t *leave = ux_sema_create(0);
    bool other_left = false;
    ux_rw_rdlock(l);
    ux_thread_t *other = spawn([&] {
        ux_rw_rdlock(l);
        ux_sema_wait(leave);
        // Set before the unlock, so that the test finding it true after its write lock shows that
        // the lock was not granted while this reader was inside.
        other_left = true;
        ux_rw_unlock(l);
    });
    let_others_run();
    EXPECT_EQ(l->r, 2);
    EXPECT_EQ(ux_rw_trywrlock(l), 0);
    ux_sema_post(leave);
    // The post alone does not take the other reader out; it leaves while this call waits. The
    // caller's own read hold does not stand in the way.
    ux_rw_wrlock(l);
    EXPECT_TRUE(other_left);
    EXPECT_EQ(l->r, 1);
    EXPECT_EQ(l->w, 1);
    ux_rw_unlock(l);
    ux_rw_unlock(l);
    join(other);
    ux_sema_destroy(leave);
    ux_rwlock_destroy(l);
}

TEST(UxRwLock, UnlockOfALockTheCallerDoesNotHoldChangesNothing) {
    ux_thread_init();
    ux_rwlock_t *l = ux_rwlock_create();
    const char *refused = "ux_rw_unlock(): lock not held by the calling thread\n";
    // Unlike a free mutex, whose unlock is silent, a free read/write lock reports the call.
    EXPECT_EQ(capture_stderr([&] { ux_rw_unlock(l); }), refused);
    EXPECT_EQ(l->r, 0);
    EXPECT_EQ(l->w, 0);

    ux_rw_wrlock(l);
    from_other_thread([&] { EXPECT_EQ(capture_stderr([&] { ux_rw_unlock(l); }), refused); });
    EXPECT_EQ(l->w, 1);
    // The report from the other thread left the writer's hold as it was, so the writer's own
    // unlock still works.
    EXPECT_EQ(l->writer, 0);
    ux_rw_unlock(l);
    EXPECT_EQ(l->w, 0);
    ux_rwlock_destroy(l);
}
