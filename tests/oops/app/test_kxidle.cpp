// The idle queues, the model loop and the X thread's loop, driven through
// small fakes of the companion task, semaphore and message-port classes, a
// main window and a receiver class.  The program also stands in for the X
// lock and the few toolkit calls the kernel makes: it exports them, and the
// kernel binds to them at load time as it binds to the launcher's.
#include "alloc_failure.h"
#include "oops_fixture.h"
#include "test_support.h"

#include "kxapp_private.h"
#include "uxthr.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <thread>
#include <utility>

namespace {

// What the fakes and the queued work saw, in order.
std::vector<std::string> &trail() {
    // Local to the function, so it exists from the first call on, whichever code makes that call.
    static std::vector<std::string> t;
    return t;
}

// Takes no lock, so only one thread at a time may note. The fake semaphore, which a second thread
// reaches, counts in atomics instead.
void note(const std::string &s) {
    trail().push_back(s);
}

std::string num(KxTAGDATA w) {
    return std::to_string(w);
}

// ---------------------------------------------------------------------------
// Fake companion classes.

constexpr KxCLID kTask = 1, kSemaphore = 2, kPort = 4, kWindow = 41, kReceiver = 700;
// The number is the class times 1000, plus 500, plus the attribute: 4 and 1 give 4501, 41 and 28
// give 41528.
constexpr KxULONG kPortSignal = KxATTRNUM(kPort, 1);    // 4501
constexpr KxULONG kWindowPort = KxATTRNUM(kWindow, 28); // 41528
constexpr KxULONG kAnswer = KxATTRNUM(kReceiver, 0);    // what 20000 answers

// The task that KxFindTask(NULL) answers on this thread.
thread_local KxOBJ current_task = nullptr;
// Makes the fake task class answer 0 to a creation, as if no task could be had. SetUp clears it
// again.
bool fail_task_creation = false;
// Copies of the tags of the latest task creation, kept because the list itself belongs to the
// caller.
std::vector<KxTAG> task_creation_tags;
// The signals of every wait of the model loop, and what runs at a wait.
std::vector<std::vector<KxTAGDATA>> waits;
// The fake wait does not block, so this hook is where a test brings in what would have woken the
// loop: a message, more work or the end.
std::function<void()> at_wait;

// Atomic, as these two are written on the thread that queues work and read on the test's thread.
std::atomic<int> signal_sets{0};
std::atomic<KxOBJ> last_signalled{nullptr};

// Messages waiting at each port: (receiver, message).
std::map<KxOBJ, std::deque<std::pair<KxOBJ, KxTAGDATA>>> inbox;
// Runs when a receiver gets 20000.
std::function<void(KxOBJ)> on_receive;

// A class part of one word, set at creation and answered to KxRM_GET.
KxTAGDATA word_part(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                    KxULONG ident) {
    if (msg == KxRM_CREATE) {
        // The parent classes make the object first, since the word lives in its instance data. A
        // failed creation is passed on as zero.
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (o)
            if (KxTAG *t = KxTagFind(ident, tags))
                *static_cast<KxTAGDATA *>(KxInstData(cl, o)) = t->value;
        return kx::word(o);
    }
    if (msg == KxRM_GET)
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            // False means the attribute is not ours. For the right one, the tag's value is the
            // address where the answer goes.
            if (t->ident != ident) return false;
            *reinterpret_cast<KxTAGDATA *>(t->value) =
                *static_cast<KxTAGDATA *>(KxInstData(cl, obj));
            return true;
        });
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA task_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    switch (msg) {
    case 1001:
        // The kernel asks who is calling. The answer is per thread, which lets a test give a
        // second thread a task of its own.
        return kx::word(current_task);
    case 1000: {
        // The values are copied out so that tests can compare the signals of a wait, and their
        // order, after the loop has returned.
        std::vector<KxTAGDATA> signals;
        for (KxTAG *t : kx::Tags(tags)) {
            EXPECT_EQ(t->ident, 1506u);
            signals.push_back(t->value);
        }
        waits.push_back(signals);
        note("wait");
        // Runs after the wait is recorded, so a hook that looks at waits.size() counts the present
        // wait too.
        if (at_wait) at_wait();
        return 1;
    }
    case KxRM_CREATE:
        // Refused before the parent class is asked, so there is no half-made object to clean up.
        if (fail_task_creation) return 0;
        task_creation_tags.clear();
        for (KxTAG *t : kx::Tags(tags))
            task_creation_tags.push_back(*t);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

KxTAGDATA semaphore_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == 2000) {
        ++signal_sets;
        last_signalled = obj;
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA port_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    switch (msg) {
    case 4003: {
        // Asking for a port that no test has filled creates an empty queue, which then answers 0
        // for "no message". Test messages must therefore not be 0 themselves.
        auto &q = inbox[obj];
        if (q.empty()) return 0;
        // A copy, not a reference, because the entry is removed on the next line. The receiver
        // goes back through the address passed in place of the tags, the message as the result.
        auto [receiver, message] = q.front();
        q.pop_front();
        *reinterpret_cast<KxOBJ *>(tags) = receiver;
        return message;
    }
    case 4004:
        // Noted in decimal: message 0x100 appears as "reply 256".
        note("reply " + num(kx::word(tags)));
        return 1;
    default:
        return word_part(cl, obj, msg, p1, p2, tags, kPortSignal);
    }
}

KxTAGDATA window_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    return word_part(cl, obj, msg, p1, p2, tags, kWindowPort);
}

// Receivers note every message of their class as "msg NAME n p1 p2 tags"
// (n counted from the class's first message) and every delete.  Like a real
// object, one withdraws its queued work when it is deleted.
KxTAGDATA receiver_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    const std::string name = obj->name ? obj->name : "?";
    if (msg == 20000) {
        note("recv " + name + " " + num(kx::word(tags)));
        // Runs before the answer is given, so work queued here is already waiting when the loop
        // looks at the answer. The answer is the word set at creation: 1 goes on, 0 ends the loop.
        if (on_receive) on_receive(obj);
        return *static_cast<KxTAGDATA *>(KxInstData(cl, obj));
    }
    if (msg >= KxMSGNUM(kReceiver, 0) && msg < KxMSGNUM(kReceiver, 500)) {
        // The tag pointer is printed as a number and not followed, so tests may pass any small
        // number there.
        note("msg " + name + " " + num(msg - KxMSGNUM(kReceiver, 0)) + " " + num(p1) + " " +
             num(p2) + " " + num(kx::word(tags)));
        return 1;
    }
    if (msg == KxRM_DELETE) {
        note("delete " + name);
        // An extra entry in the trail if the deletion happens under the idle lock. Tests compare
        // whole trails, so this line alone makes them fail.
        auto *idle_lock = static_cast<ux_mutex_t *>(KxApplicationContext->idle_lock);
        if (idle_lock && idle_lock->locks > 0) note("idle lock held");
        // There is no return here: once its messages are withdrawn, the delete goes on through
        // word_part to the parent class, which ends the object.
        KxAppStripIdleMsgs(KxApplicationContext, obj);
    }
    return word_part(cl, obj, msg, p1, p2, tags, kAnswer);
}

constexpr KxULONG M(int n) {
    return KxMSGNUM(kReceiver, n);
}
// Turns a plain number into a tag pointer for the fake receivers, which only print it.
KxTAG *T(KxTAGDATA w) {
    return reinterpret_cast<KxTAG *>(w);
}

// ---------------------------------------------------------------------------
// Idle work.

void call1(KxTAGDATA a) {
    note("call " + num(a));
}
void other1(KxTAGDATA a) {
    note("other " + num(a));
}
void call2(KxTAGDATA a, KxTAGDATA b) {
    note("call2 " + num(a) + " " + num(b));
}
// Queues call1(a + 100) while it runs.
void chain(KxTAGDATA a) {
    // The two notes around the queuing tell both cases apart: "call 102" after "chained 2" means
    // the work was queued, between the two it means the work ran at once.
    note("chain " + num(a));
    KxAppDoWhenIdle(KxApplicationContext, call1, a + 100);
    note("chained " + num(a));
}

// ---------------------------------------------------------------------------
// The fixture: an application with its idle system started, the model loop's
// task being the calling thread's.

class Idle : public OopsTest {
  protected:
    // Zeroed, so there is no display and no X task unless a test puts one in.
    kxapp_private priv{};
    KxOBJ main_task = nullptr;
    // What TearDown deletes, in order of creation. A loose receiver does not belong here: the
    // release of its last message already deletes it.
    std::vector<KxOBJ> made;

    void SetUp() override {
        OopsTest::SetUp();
        // The fakes' state, for runs of several cases in one process.
        trail().clear();
        waits.clear();
        at_wait = nullptr;
        on_receive = nullptr;
        inbox.clear();
        signal_sets = 0;
        last_signalled = nullptr;
        fail_task_creation = false;
        // The flush hook is set without naming an application, so one left by an earlier test
        // could still run.
        KxAppCallAtFlush(nullptr);
        app.idle_lock = KxLockAlloc();
        app.app_private = &priv;
        // The list must be a valid empty one before a handler is added or TearDown empties it.
        KxNewList(&priv.event_handlers);
        // Tasks and semaphores keep nothing of their own. The other three reserve the one word
        // that word_part reads and writes.
        ASSERT_TRUE(KxClassCreate(0, kTask, task_dispatch, 0, KxTAG_END));
        ASSERT_TRUE(KxClassCreate(0, kSemaphore, semaphore_dispatch, 0, KxTAG_END));
        ASSERT_TRUE(KxClassCreate(0, kPort, port_dispatch, sizeof(KxTAGDATA), KxTAG_END));
        ASSERT_TRUE(KxClassCreate(0, kWindow, window_dispatch, sizeof(KxTAGDATA), KxTAG_END));
        ASSERT_TRUE(KxClassCreate(0, kReceiver, receiver_dispatch, sizeof(KxTAGDATA), KxTAG_END));
        main_task = KxObjectCreate(kTask, KxTAG_END);
        current_task = main_task;
        // Queuing compares the caller with this task to decide whether the model loop needs
        // waking, so by default the tests count as the loop's own thread.
        app.event_thread = main_task;
        // Comes last, because the idle system takes the lock and makes its signal from the
        // semaphore class set up above.
        ASSERT_EQ(QxAppIdleInit(&app), 1);
    }

    void TearDown() override {
        // First, since work still queued may run now and needs its receivers alive. Tests that
        // already shut the system down pass here a second time.
        QxAppIdleDelete(&app);
        while (KxNODE *n = KxRemHead(&priv.event_handlers))
            KxFreeMem(n, sizeof(kxevent_handler));
        for (KxOBJ o : made)
            KxObjectDelete(o);
        KxObjectDelete(main_task);
        // Checked after all kept objects are gone: a receiver left now is held by a reference that
        // nobody gave back.
        EXPECT_EQ(KxClassFind(kReceiver)->instances, 0u) << "a reference was leaked";
        OopsTest::TearDown();
        // After the deletions, because a receiver looks at the lock while it is being deleted.
        KxLockFree(app.idle_lock);
    }

    // An object that the test deletes itself, or that TearDown deletes.
    KxOBJ keep(KxOBJ o) {
        made.push_back(o);
        return o;
    }
    // A receiver that nobody holds: the reference of a queued message is its
    // only one.
    static KxOBJ loose_receiver(const char *name, KxTAGDATA answer = 1) {
        // Starts with a count of 0, so one queued message makes it 1 and the release after that
        // message deletes the object.
        return KxObjectCreate(kReceiver, KxRA_Name, name, kAnswer, answer, KxTAG_END);
    }
    // A receiver that its owner holds (count 1), released by TearDown.
    KxOBJ owned_receiver(const char *name, KxTAGDATA answer = 1) {
        KxOBJ o = loose_receiver(name, answer);
        // Raises the count to 1, so messages that come and go do not delete the object.
        KxSendMsg(o, KxRM_REF, KxTAG_END);
        return keep(o);
    }
    KxULONG receivers() const { return KxClassFind(kReceiver)->instances; }
    using Trail = std::vector<std::string>;
};

// ---------------------------------------------------------------------------
// Queues and order

TEST_F(Idle, HeadOfQueueFirstThenNormalThenLowPriority) {
    KxOBJ a = owned_receiver("a");
    // Queued in deliberately mixed order. The high-priority message comes fifth and runs first,
    // both low-priority records run last, and within each group the order of queuing holds.
    KxAppDoWhenIdleLowPri(&app, call1, 1);
    KxAppDoWhenIdle(&app, call1, 2);
    KxAppDoMsgA2WhenIdle(&app, a, M(1), 5, T(50));
    KxAppDoWhenIdle2(&app, call2, 3, 4);
    KxAppDoMsgAWhenIdleHiPri(&app, a, M(2), T(20));
    KxAppDoMsgAWhenIdleLowPri(&app, a, M(3), T(30));
    KxAppDoMsgA3WhenIdle(&app, a, M(4), 6, 7, T(40));
    KxAppDoMsgAWhenIdle(&app, a, M(5), T(60));
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 1);
    EXPECT_EQ(KxAppFlushIdle(&app), 0);
    EXPECT_EQ(trail(), (Trail{"msg a 2 0 0 20", "call 2", "msg a 1 5 0 50", "call2 3 4",
                              "msg a 4 6 7 40", "msg a 5 0 0 60", "call 1", "msg a 3 0 0 30"}));
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 0);
    EXPECT_EQ(KxAppDoIdle(&app), 0);
}

TEST_F(Idle, LowPriorityWaitsWhileNormalWorkKeepsArriving) {
    KxAppDoWhenIdleLowPri(&app, call1, 1);
    // The first turn runs chain(2), which queues call1(102) as normal work. The second turn finds
    // that record and takes it ahead of the older low-priority one, which has to wait for the
    // third.
    KxAppDoWhenIdle(&app, chain, 2);
    EXPECT_EQ(KxAppDoIdle(&app), 1);
    EXPECT_EQ(KxAppDoIdle(&app), 1);
    EXPECT_EQ(trail(), (Trail{"chain 2", "chained 2", "call 102"})) << "the chained call first";
    EXPECT_EQ(KxAppDoIdle(&app), 1);
    EXPECT_EQ(trail().back(), "call 1");
    EXPECT_EQ(KxAppDoIdle(&app), 0);
}

TEST_F(Idle, FlushRunsWhatIsQueuedAndTellsWhetherMoreArrived) {
    // Two records are queued, so the flush takes two turns. The answer 1 says that something is
    // still waiting, which keeps a flush from running for ever on work that queues more work.
    KxAppDoWhenIdle(&app, chain, 1);
    KxAppDoWhenIdleLowPri(&app, call1, 2);
    // The low-priority turn takes the normal record that chain queued: what
    // is left is the low-priority one.
    EXPECT_EQ(KxAppFlushIdle(&app), 1);
    EXPECT_EQ(trail(), (Trail{"chain 1", "chained 1", "call 101"}));
    EXPECT_EQ(KxAppFlushIdle(&app), 0);
    EXPECT_EQ(trail().back(), "call 2");
}

TEST_F(Idle, RecordsAreRecycledAndAnUnknownKindIsAPanic) {
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppDoIdle(&app);
    EXPECT_EQ(KxNodeCount(app.idlereply), 1);
    // The cast relies on the list node being at the start of the record. Only the address is kept,
    // to see whether the next request gets the same memory.
    auto *used = reinterpret_cast<KxIMSG *>(app.idlereply->head);
    KxAppDoWhenIdle2(&app, call2, 3, 4);
    EXPECT_EQ(reinterpret_cast<KxIMSG *>(app.idleport->head), used) << "taken from the free list";
    KxAppDoIdle(&app);
    EXPECT_EQ(trail(), (Trail{"call 1", "call2 3 4"}));

    // Put into the queue by hand, as the queuing calls do not make such a kind. Cleared memory
    // leaves its function and target empty.
    auto *bad = static_cast<KxIMSG *>(KxAllocMem(sizeof(KxIMSG), KxMEMF_CLEAR));
    bad->kind = 9;
    KxAddTail(app.idleport, &bad->node);
    // The turn counts as used although nothing could be run.
    EXPECT_EQ(KxAppDoIdle(&app), 1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].source, "kxapp");
    EXPECT_EQ(reports()[0].text, "Panic");
    // The first record, used twice and returned, and the bad one.
    EXPECT_EQ(KxNodeCount(app.idlereply), 2) << "recycled";
    EXPECT_EQ(trail().size(), 2u) << "nothing ran";
}

TEST_F(Idle, QueuingFromAnotherThreadWakesTheModelLoop) {
    KxOBJ a = owned_receiver("a");
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppDoMsgAWhenIdle(&app, a, M(1), nullptr);
    EXPECT_EQ(signal_sets.load(), 0) << "the model thread does not wake itself";

    KxOBJ worker = keep(KxObjectCreate(kTask, KxTAG_END));
    std::thread t([&] {
        // Sets the variable of this thread only. The test's thread keeps its own task and remains
        // the model thread.
        current_task = worker;
        KxAppDoMsgAWhenIdle(&app, a, M(2), nullptr);
        KxAppDoWhenIdleLowPri(&app, call1, 2);
    });
    // The trail and the counts are read only after the other thread has ended.
    t.join();
    EXPECT_EQ(signal_sets.load(), 2);
    EXPECT_EQ(last_signalled.load(), app.idlesignal);
    // One from the owner and one for each of the two queued messages; a queued function call holds
    // no reference.
    EXPECT_EQ(a->ref_count, 3u);
    KxAppFlushIdle(&app);
    EXPECT_EQ(trail(), (Trail{"call 1", "msg a 1 0 0 0", "msg a 2 0 0 0", "call 2"}));
    EXPECT_EQ(a->ref_count, 1u);
}

// ---------------------------------------------------------------------------
// Disabling

TEST_F(Idle, DisabledWorkIsHeldAndEnableRunsItInHeldOrder) {
    KxOBJ a = owned_receiver("a");
    KxAppDisableIdleProcessing(&app);
    // All four go to one list of held work. Low priority means nothing there, but high priority
    // still goes to the head, so "call 2" runs before the message queued after it.
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppDoWhenIdleLowPri(&app, call1, 2);
    KxAppDoMsgAWhenIdleAlways(&app, a, M(1), nullptr);
    KxAppDoMsgAWhenIdleHiPri(&app, a, M(2), nullptr);
    EXPECT_EQ(KxAppDoIdle(&app), 0);
    EXPECT_EQ(KxAppFlushIdle(&app), 0);
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 1) << "held work is pending";
    EXPECT_TRUE(trail().empty());

    // Held work runs inside this very call and not at a later idle turn, so the trail is complete
    // when it returns.
    KxAppEnableIdleProcessing(&app);
    EXPECT_EQ(trail(), (Trail{"msg a 2 0 0 0", "call 1", "call 2", "msg a 1 0 0 0"}));
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 0);
    EXPECT_EQ(a->ref_count, 1u);

    KxAppDoWhenIdle(&app, call1, 3);
    EXPECT_EQ(trail().size(), 4u) << "queued again, not run at once";
    EXPECT_EQ(KxAppDoIdle(&app), 1);
    EXPECT_EQ(trail().back(), "call 3");
}

TEST_F(Idle, EveryEnableRunsTheHeldWorkButOnlyTheLastEndsHolding) {
    KxAppDisableIdleProcessing(&app);
    // Disabling is counted, so it takes two enables to get back to normal queuing.
    KxAppDisableIdleProcessing(&app);
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppEnableIdleProcessing(&app);
    EXPECT_EQ(trail(), Trail{"call 1"});
    KxAppDoWhenIdle(&app, call1, 2);
    // The first enable ran what was held but left the count at 1, so new work is held once more.
    EXPECT_EQ(KxAppDoIdle(&app), 0) << "still disabled once";
    KxAppEnableIdleProcessing(&app);
    EXPECT_EQ(trail(), (Trail{"call 1", "call 2"}));
    KxAppDoWhenIdle(&app, call1, 3);
    EXPECT_EQ(KxAppDoIdle(&app), 1);
}

// ---------------------------------------------------------------------------
// References

TEST_F(Idle, AQueuedMessageKeepsItsTargetAliveUntilItHasRun) {
    KxOBJ a = owned_receiver("a");
    KxAppDoMsgA3WhenIdle(&app, a, M(1), 1, 2, T(3));
    EXPECT_EQ(a->ref_count, 2u);
    KxAppDoIdle(&app);
    EXPECT_EQ(a->ref_count, 1u) << "back to what it was before queuing";

    KxOBJ b = loose_receiver("b");
    KxAppDoMsgAWhenIdleLowPri(&app, b, M(2), nullptr);
    KxAppDoMsgA2WhenIdle(&app, b, M(3), 4, nullptr);
    // Nobody owns b; the count is just its two queued messages.
    EXPECT_EQ(b->ref_count, 2u);
    KxAppDoIdle(&app);
    // The normal message ran first and gave back one reference. The low-priority one releases the
    // last, and that deletes b at once.
    EXPECT_EQ(receivers(), 2u) << "the low-priority message still holds b";
    KxAppDoIdle(&app);
    EXPECT_EQ(trail(), (Trail{"msg a 1 1 2 3", "msg b 3 4 0 0", "msg b 2 0 0 0", "delete b"}));
    EXPECT_EQ(receivers(), 1u);
}

// The last reference of a queued message is given back without the idle
// lock: a deletion may wait or take other locks, and must not keep every
// other thread from queuing meanwhile.
TEST_F(Idle, TheLastReferenceIsGivenBackWithoutTheIdleLock) {
    // The message holds the only reference, so b and a are each deleted by the idle code itself,
    // once after running and once when dropped. Either deletion under the lock would add "idle
    // lock held" to the trail.
    KxAppDoMsgAWhenIdle(&app, loose_receiver("a"), M(1), nullptr);
    KxAppDoIdle(&app);
    KxAppDisableIdleProcessing(&app);
    KxAppDoMsgAWhenIdle(&app, loose_receiver("b"), M(2), nullptr);
    QxAppIdleDelete(&app); // drops the held message
    EXPECT_EQ(trail(), (Trail{"msg a 1 0 0 0", "delete a", "delete b"}));
    // Evens out the disable above.
    KxAppEnableIdleProcessing(&app);
}

// ---------------------------------------------------------------------------
// Stripping

TEST_F(Idle, DeletingAnObjectWithdrawsItsQueuedAndHeldMessages) {
    KxOBJ a = loose_receiver("a");
    KxOBJ b = owned_receiver("b");
    KxAppDoMsgAWhenIdle(&app, a, M(1), nullptr);
    KxAppDoMsgAWhenIdleLowPri(&app, a, M(2), nullptr);
    KxAppDoMsgAWhenIdle(&app, b, M(3), nullptr);
    // The address of a is only a number here. Withdrawing looks at the target of messages, so this
    // call has to survive.
    KxAppDoWhenIdle(&app, call1, kx::word(a));
    KxAppDisableIdleProcessing(&app);
    KxAppDoMsgAWhenIdle(&app, a, M(4), nullptr);
    KxAppDoMsgAWhenIdle(&app, b, M(5), nullptr);
    // The owner deletes a outright; its delete withdraws its messages.
    KxObjectDelete(a);
    // Held work runs first, here in the enable: "msg b 5" comes before "msg b 3", which was queued
    // earlier but waits for the flush.
    KxAppEnableIdleProcessing(&app);
    KxAppFlushIdle(&app);
    EXPECT_EQ(trail(),
              (Trail{"delete a", "msg b 5 0 0 0", "msg b 3 0 0 0", "call " + num(kx::word(a))}))
        << "nothing runs on the deleted object; other work does";
    EXPECT_EQ(b->ref_count, 1u);
}

TEST_F(Idle, StripLeavesTheReferencesWithTheOwner) {
    KxOBJ a = owned_receiver("a");
    KxAppDoMsgAWhenIdle(&app, a, M(1), nullptr);
    KxAppDoMsgAWhenIdleLowPri(&app, a, M(2), nullptr);
    EXPECT_EQ(a->ref_count, 3u);
    KxAppStripIdleMsgs(&app, a);
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 0);
    // Withdrawing does not release, because it is called while the target is being deleted and
    // giving back the last reference then would delete it again.
    EXPECT_EQ(a->ref_count, 3u);
    // Gives back by hand the two references that the withdrawn messages had taken.
    a->ref_count = 1;
}

TEST_F(Idle, StripIdleWithdrawsOneFunctionAndArgument) {
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppDoWhenIdleLowPri(&app, call1, 1);
    KxAppDoWhenIdle(&app, call1, 2);
    KxAppDoWhenIdle(&app, other1, 1);
    KxAppDisableIdleProcessing(&app);
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppDoWhenIdle(&app, call1, 3);
    // Both function and argument have to match. That removes call1(1) from the normal, the
    // low-priority and the held work, and keeps call1(2), call1(3) and other1(1).
    KxAppStripIdle(&app, call1, 1);
    KxAppEnableIdleProcessing(&app);
    KxAppFlushIdle(&app);
    EXPECT_EQ(trail(), (Trail{"call 3", "call 2", "other 1"}));
}

// ---------------------------------------------------------------------------
// Shut-down

TEST_F(Idle, ShutDownRunsQueuedWorkAndWhatItQueues) {
    KxOBJ a = loose_receiver("a");
    KxAppDoWhenIdleLowPri(&app, chain, 1);
    KxAppDoWhenIdleLowPri(&app, call1, 2);
    KxAppDoWhenIdle(&app, chain, 3);
    KxAppDoMsgAWhenIdle(&app, a, M(1), nullptr);
    // Normal work is emptied first, including the call1(103) that chain(3) adds. In the
    // low-priority step there is no queue left to add to, so call1(101) runs between "chain 1" and
    // "chained 1".
    QxAppIdleDelete(&app);
    EXPECT_EQ(trail(), (Trail{"chain 3", "chained 3", "msg a 1 0 0 0", "delete a", "call 103",
                              "chain 1", "call 101", "chained 1", "call 2"}))
        << "work queued in the low-priority step runs at once";
    EXPECT_EQ(app.idleport, nullptr);
    EXPECT_EQ(app.idlereply, nullptr);
    EXPECT_EQ(app.idlesignal, nullptr);
    EXPECT_EQ(KxClassFind(kSemaphore)->instances, 0u);

    // With the system gone, queuing turns into a direct call, so late work is neither lost nor
    // stored in freed lists.
    KxAppDoWhenIdle(&app, call1, 4);
    EXPECT_EQ(trail().back(), "call 4") << "no idle system: at once";
    EXPECT_EQ(KxAppDoIdle(&app), 0);
    EXPECT_EQ(KxAppFlushIdle(&app), 0);
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 0);
}

TEST_F(Idle, WorkHeldAtShutDownIsDroppedWithItsReferencesReleased) {
    KxOBJ a = owned_receiver("a");
    KxOBJ b = loose_receiver("b");
    KxAppDisableIdleProcessing(&app);
    KxAppDoMsgAWhenIdle(&app, a, M(1), nullptr);
    KxAppDoMsgA3WhenIdle(&app, b, M(2), 1, 2, nullptr);
    KxAppDoWhenIdle(&app, call1, 1);
    EXPECT_EQ(a->ref_count, 2u);
    // Dropping held messages still gives back their references: a returns to its owner's 1, and b
    // loses its only one and is deleted.
    QxAppIdleDelete(&app);
    EXPECT_EQ(trail(), Trail{"delete b"}) << "nothing held runs";
    EXPECT_EQ(a->ref_count, 1u);
    EXPECT_EQ(receivers(), 1u);
    // Without an idle system nothing would ever run held work.
    KxAppDoWhenIdle(&app, call1, 2);
    EXPECT_EQ(trail().back(), "call 2");
    KxAppEnableIdleProcessing(&app);
}

// The idle system started, work of every kind queued and run, and the system
// shut down, with each allocation failing in turn: work that gets no record
// is dropped (and takes no reference), and nothing is left behind.
TEST_F(Idle, QueuingSurvivesShortMemory) {
    kxtest::ScratchDir dir; // the failures' reports go to its log
    // The fixture's system goes first, so that starting one is part of what is tried with failing
    // allocations.
    QxAppIdleDelete(&app);
    // Made outside the trial, so none of its own allocations is made to fail.
    KxOBJ r = owned_receiver("r");
    const int runs = kxtest::each_allocation_failing([this, r] {
        trail().clear();
        // A failed start does not end the trial. The calls below then run their work directly, and
        // shutting down has to cope with a system that is not there.
        const bool started = QxAppIdleInit(&app) == 1;
        KxAppDoWhenIdle(&app, call1, 1);
        KxAppDoMsgA2WhenIdle(&app, r, M(1), 2, nullptr);
        KxAppDoWhenIdleLowPri(&app, call1, 3);
        KxAppFlushIdle(&app);
        QxAppIdleDelete(&app);
        EXPECT_EQ(r->ref_count, 1u) << "a reference was leaked or taken twice";
        // True only for a run that started and lost no work. A run with a failed allocation may
        // miss entries but must still pass the reference check above.
        return started && trail() == Trail{"call 1", "msg r 1 2 0 0", "call 3"};
    });
    EXPECT_NE(runs, 1) << "the operation allocates";
    // Restores what the fixture set up, for TearDown.
    ASSERT_EQ(QxAppIdleInit(&app), 1);
}

// ---------------------------------------------------------------------------
// The model loop

class ModelLoop : public Idle {
  protected:
    KxOBJ port = nullptr, window = nullptr;
    void SetUp() override {
        Idle::SetUp();
        // The window answers with this port when asked for it, and the port answers with 0x51, the
        // signal expected first in each wait.
        port = keep(KxObjectCreate(kPort, kPortSignal, 0x51, KxTAG_END));
        window = keep(KxObjectCreate(kWindow, kWindowPort, port, KxTAG_END));
        // A loop that waits with nothing to wake it would hang the test.
        at_wait = [this] {
            // A test that sets its own hook replaces this guard, so that hook has to bring the
            // loop to its end itself.
            if (waits.size() > 10) {
                ADD_FAILURE() << "the loop does not end";
                KxAppTerminate(&app);
            }
        };
    }
};

TEST_F(ModelLoop, PortMessagesComeBeforeIdleWorkAndAZeroAnswerEnds) {
    KxOBJ r1 = owned_receiver("r1");
    KxOBJ r2 = owned_receiver("r2", 0);
    KxOBJ port2 = keep(KxObjectCreate(kPort, kPortSignal, 0x52, KxTAG_END));
    // The first message has no receiver: it must be answered without being delivered, and the loop
    // must go on to the next.
    inbox[port] = {{nullptr, 0x100}, {r1, 0x101}};
    KxAppDoWhenIdle(&app, call1, 1);
    KxAppCallAtFlush([] { note("flush"); });
    at_wait = [&] {
        // The zero answer of r2 ends the loop. The call queued beside it shows that port messages
        // are taken first, as it does not run before the end.
        inbox[port].push_back({r2, 0x102});
        KxAppDoWhenIdle(&app, call1, 2);
    };
    on_receive = [&](KxOBJ) { KxAppDoWhenIdle(&app, call1, 3); };
    KxOBJ other = keep(KxObjectCreate(kTask, KxTAG_END));
    // Another task on purpose, so that the check below can see the loop put in the caller's.
    app.event_thread = other;

    // Through the exported variable-argument entry, as a C caller reaches it.
    int (*process)(KxAPP *, KxOBJ, ...) = KxProcessEvents;
    EXPECT_EQ(
        process(&app, window, KxTAGDATA{KxAPPA_MsgPort}, kx::word(port2), KxTAGDATA{KxTAG_END}), 1);

    EXPECT_EQ(trail(), (Trail{"reply 256", "recv r1 257", "reply 257", "call 1", "call 3", "flush",
                              "wait", "recv r2 258", "reply 258"}))
        << "a message without receiver is answered; the loop ends after the reply";
    ASSERT_EQ(waits.size(), 1u);
    // The order is fixed: the window's port, the idle signal, then the further ports from the
    // tags.
    EXPECT_EQ(waits[0], (std::vector<KxTAGDATA>{0x51, kx::word(app.idlesignal), 0x52}));
    EXPECT_EQ(app.stay, 0u);
    EXPECT_EQ(app.event_thread, main_task) << "the calling thread's task";
    // Two records remain: call1(2) from the wait hook and the call1(3) that r2 queued on receipt.
    EXPECT_EQ(KxAppFlushIdle(&app), 0);
    EXPECT_EQ(trail().back(), "call 3") << "left for later";
    KxAppCallAtFlush(nullptr);
}

TEST_F(ModelLoop, TerminateEndsTheLoopAndFurtherPortsAreCapped) {
    KxOBJ p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = keep(KxObjectCreate(kPort, kPortSignal, 0x60 + i, KxTAG_END));
    at_wait = [&] { KxAppTerminate(&app); };
    // Four further ports are given but three are waited on. The fourth, 0x63, is left out of the
    // signals and reported instead of being written past the room for them.
    EXPECT_EQ(KxProcessEvents(&app, window, KxAPPA_MsgPort, p[0], KxAPPA_MsgPort, p[1],
                              KxAPPA_MsgPort, p[2], KxAPPA_MsgPort, p[3], KxTAG_END),
              1);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], (std::vector<KxTAGDATA>{0x51, kx::word(app.idlesignal), 0x60, 0x61, 0x62}));
    EXPECT_EQ(texts(), std::vector<std::string>{"Too many message ports: 1 not waited on"});
}

} // namespace

// ---------------------------------------------------------------------------
// The X side: this program's X lock and toolkit calls.

namespace {
// How many times the X lock is held now, so that the notes of other calls show whether they ran
// under it.
int x_lock_depth = 0;
std::deque<Window> x_events;
// An address that is only compared and printed: 0xD15 is the 3349 of the expected trails.
Display *const kDisplay = reinterpret_cast<Display *>(0xD15);
} // namespace

extern "C" {
void XMutexLock(void) {
    ++x_lock_depth;
    note("xlock");
}
void XMutexUnlock(void) {
    --x_lock_depth;
    note("xunlock");
}
Display *XtDisplay(Widget w) {
    // One more than the widget's address, so widget 0x1000 gives display 4097 and the trail proves
    // that the display was derived from the widget.
    return reinterpret_cast<Display *>(reinterpret_cast<uintptr_t>(w) + 1);
}
int XFlush(Display *d) {
    note("XFlush " + num(kx::word(d)) + " lock " + num(x_lock_depth));
    return 1;
}
int XChangeWindowAttributes(Display *d, Window w, unsigned long mask, XSetWindowAttributes *a) {
    note("attributes " + num(kx::word(d)) + " " + num(w) + " " + num(mask) + " " +
         num(static_cast<KxTAGDATA>(a->event_mask)));
    return 1;
}
void XtAppNextEvent(XtAppContext, XEvent *event) {
    *event = XEvent{};
    // Takes from the front without asking whether an event is there, so a test must supply at
    // least one before the loop starts.
    event->xany.window = x_events.front();
    x_events.pop_front();
    note("next " + num(event->xany.window) + " lock " + num(x_lock_depth));
    // The real call would block on an empty queue. Ending the loop with the last event still lets
    // that event be dispatched first.
    if (x_events.empty()) KxAppTerminate(KxApplicationContext);
}
Boolean XtDispatchEvent(XEvent *event) {
    note("dispatch " + num(event->xany.window));
    return True;
}
}

namespace {

void handler(unsigned long window, KxTAGDATA data, XEvent *event, char *cont) {
    // The last number is 1 when a place for the "continue" answer was passed; the handler itself
    // leaves it alone.
    note("handler " + num(window) + " " + num(data) + " " + num(event->xany.window) + " " +
         num(static_cast<KxTAGDATA>(cont != nullptr)));
}

using XSide = Idle;

TEST_F(XSide, FlushTakesTheXLockAndCallsTheHook) {
    KxAppCallAtFlush([] { note("hook " + num(x_lock_depth)); });
    KxAppFlush(&app);
    EXPECT_EQ(trail(), Trail{"hook 0"}) << "no display: only the hook";
    trail().clear();
    // A made-up widget is enough, as it only goes to the fake XtDisplay.
    priv.top_level = reinterpret_cast<Widget>(0x1000);
    KxAppFlush(&app);
    // The hook runs with the depth at 1, so it may make X calls of its own before the lock is
    // given back.
    EXPECT_EQ(trail(), (Trail{"xlock", "XFlush 4097 lock 1", "hook 1", "xunlock"}));
    KxAppCallAtFlush(nullptr);
}

TEST_F(XSide, EventLoopPassesEventsToTheFirstHandlerOfTheirWindow) {
    priv.xt_app = reinterpret_cast<XtAppContext>(0x2000);
    KxAppAddEventHandler(&app, kDisplay, 7, ButtonPressMask, handler, 11);
    // A second handler on window 7, told from the first by its data (22, not 11), to show which of
    // the two gets the event.
    KxAppAddEventHandler(&app, kDisplay, 7, KeyPressMask, handler, 22);
    KxAppAddEventHandler(&app, kDisplay, 8, ExposureMask, handler, 33);
    EXPECT_EQ(trail(), (Trail{"attributes 3349 7 " + num(CWEventMask) + " " + num(ButtonPressMask),
                              "attributes 3349 7 " + num(CWEventMask) + " " + num(KeyPressMask),
                              "attributes 3349 8 " + num(CWEventMask) + " " + num(ExposureMask)}));
    trail().clear();

    // The loop runs while this is set; the fake XtAppNextEvent clears it through KxAppTerminate.
    app.stay = 1;
    x_events = {7, 8, 9};
    KxAppEventLoop(&app);
    // One lock spans the whole loop. Window 7 reaches only the first of its handlers, and window
    // 9, which has none, still goes to the toolkit.
    EXPECT_EQ(trail(),
              (Trail{"xlock", "next 7 lock 1", "handler 7 11 7 1", "dispatch 7", "next 8 lock 1",
                     "handler 8 33 8 1", "dispatch 8", "next 9 lock 1", "dispatch 9", "xunlock"}));

    trail().clear();
    // Removes one record, not all of the window's. The call for window 9 finds nothing and changes
    // nothing.
    KxAppRemoveEventHandler(&app, 7);
    KxAppRemoveEventHandler(&app, 9);
    XEvent event{};
    event.xany.window = 7;
    QxAppXEventDispatch(&app, &event);
    EXPECT_EQ(trail(), Trail{"handler 7 22 7 1"}) << "the second record is reached now";
}

TEST_F(XSide, StartMainLoopCreatesTheXThreadsTask) {
    ASSERT_EQ(KxAppStartMainLoop(&app), 1);
    ASSERT_NE(priv.x_task, nullptr);
    // Sorted by identifier, so the comparison does not depend on the order in which the kernel
    // lists its tags.
    std::map<KxULONG, KxTAGDATA> tags;
    for (const KxTAG &t : task_creation_tags)
        tags[t.ident] = t.value;
    EXPECT_EQ(
        tags,
        (std::map<KxULONG, KxTAGDATA>{
            {1500, 100000}, {1501, kx::word(&KxAppEventLoop)}, {1504, kx::word(&app)}, {1505, 3}}));
    // This task is not in the fixture's list, so the test deletes it and clears the pointer before
    // trying the failing case.
    KxObjectDelete(priv.x_task);
    priv.x_task = nullptr;

    fail_task_creation = true;
    EXPECT_EQ(KxAppStartMainLoop(&app), 0);
    // After a failure the pointer stays null, so nothing later takes it for a running X thread.
    EXPECT_EQ(priv.x_task, nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].source, "kxapp");
    EXPECT_EQ(reports()[0].text, "XtAppMainLoop task creation failed\n");
}

} // namespace
