// The X lock and the toolkit's event wait, against a real X server: the
// display comes from $DISPLAY, and a run without one fails.
// gtest comes first: Xlib's macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "uxtest.h"
#include "xlock.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <ctime>

using namespace uxtest;

extern "C" void probe_next_event(XtAppContext app, XEvent *event);

namespace {

constexpr long MAGIC = 0x5eed;

// Waits (through the runtime) until pred holds or ms have passed.
template <class P> bool wait_until(P pred, long ms = 3000) {
    auto start = now();
    while (!pred()) {
        if (ms_since(start) > ms) return false;
        wait_ms(5);
    }
    return true;
}

void send_client_message(Display *d, Window w, long value) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "TEST_XLOCK", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = value;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
}

bool is_message(const XEvent &ev, long value) {
    return ev.type == ClientMessage && ev.xclient.data.l[0] == value;
}

// Joins a thread that has ended; one still waiting (the test has failed) is
// killed instead, so that the failure does not hang the run.
void finish(ux_thread_t *t, bool ended) {
    if (ended)
        join(t);
    else
        ux_thread_kill(t);
}

class XLock : public ::testing::Test {
  protected:
    XtAppContext app = nullptr;
    Display *dpy = nullptr;   // the toolkit's connection
    Display *other = nullptr; // another client of the server
    Window win = 0;
    Widget top = nullptr; // the default context's shell

    void SetUp() override { open(false); }

    // The toolkit's context is either one of the test's own or the default
    // context of the toolkit's calls that name none.
    void open(bool default_context) {
        ux_thread_init();
        const char *name = getenv("DISPLAY");
        ASSERT_TRUE(name && *name) << "these tests need an X server: set DISPLAY";
        static char arg0[] = "test_xlock";
        char *argv[] = {arg0, nullptr};
        int argc = 1;
        if (default_context) {
            top = XtInitialize("test_xlock", "TestXlock", nullptr, 0, &argc, argv);
            ASSERT_NE(top, nullptr);
            app = XtWidgetToApplicationContext(top);
            dpy = XtDisplay(top);
        } else {
            XtToolkitInitialize();
            app = XtCreateApplicationContext();
            dpy = XtOpenDisplay(app, nullptr, "test_xlock", "TestXlock", nullptr, 0, &argc, argv);
            ASSERT_NE(dpy, nullptr) << "cannot open display " << name;
        }
        XMutexInit(app);
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 16, 16, 0, 0, 0);
        XSync(dpy, False);
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
    }

    void TearDown() override {
        if (other) XCloseDisplay(other);
        if (top) XtDestroyWidget(top);
        if (app) XtDestroyApplicationContext(app);
    }
};

// An X thread in the manner of the application's: it holds the lock except
// while the toolkit waits.  It keeps nothing on the heap, so that it may be
// killed.
struct XLoop {
    XtAppContext app;
    bool stay = true;
    bool in_wait = false;
    int events = 0;
    XEvent last = {};
};

void x_loop(void *arg) {
    auto *l = static_cast<XLoop *>(arg);
    XMutexLock();
    while (l->stay) {
        l->in_wait = true;
        XtAppNextEvent(l->app, &l->last);
        l->in_wait = false;
        l->events++;
        XtDispatchEvent(&l->last);
    }
    XMutexUnlock();
}

// Starts an X thread and returns once it is in the toolkit's wait.
ux_thread_t *start_waiting(XLoop &loop) {
    ux_thread_t *x = spawn_plain(x_loop, &loop);
    EXPECT_TRUE(wait_until([&] { return loop.in_wait; }));
    return x;
}

// Takes the lock, which must be free: taking it then does not wait, so no
// other thread (the counter) runs meanwhile.
void lock_at_once(const Counter &counter) {
    long before = counter.count;
    XMutexLock();
    EXPECT_EQ(counter.count, before);
}

} // namespace

TEST_F(XLock, OtherThreadsRunAndUseXWhileTheXThreadWaits) {
    Counter counter;
    XLoop loop{app};
    ux_thread_t *x = start_waiting(loop);
    long before = counter.count;
    wait_ms(150);
    EXPECT_GT(counter.count, before);
    EXPECT_EQ(loop.events, 0);

    lock_at_once(counter);
    XWindowAttributes attrs;
    ASSERT_NE(XGetWindowAttributes(dpy, win, &attrs), 0);
    EXPECT_EQ(attrs.width, 16);
    // The round trip reads the event into Xlib's queue, where a wait on the
    // connection alone would never see it: the release must wake the wait.
    send_client_message(dpy, win, MAGIC);
    XSync(dpy, False);
    loop.stay = false;
    XMutexUnlock();
    EXPECT_TRUE(wait_until([&] { return loop.events == 1; }));
    EXPECT_TRUE(is_message(loop.last, MAGIC));
    finish(x, loop.events == 1);
    counter.stop();
}

// How the wait is entered.
enum class Entry { app_context, default_context, from_library };

class XLockEntry : public XLock, public ::testing::WithParamInterface<Entry> {
  protected:
    void SetUp() override { open(GetParam() == Entry::default_context); }
};

TEST_P(XLockEntry, EventOfAnotherClientWakesTheWait) {
    XEvent ev = {};
    bool in_wait = false, got = false;
    ux_thread_t *x = spawn([&] {
        XMutexLock();
        in_wait = true;
        switch (GetParam()) {
        case Entry::app_context:
            XtAppNextEvent(app, &ev);
            break;
        case Entry::default_context:
            XtNextEvent(&ev);
            break;
        case Entry::from_library:
            probe_next_event(app, &ev);
            break;
        }
        got = true;
        XMutexUnlock();
    });
    ASSERT_TRUE(wait_until([&] { return in_wait; }));
    // The thread waits, and the wait lets the test's thread run.
    wait_ms(50);
    EXPECT_FALSE(got);
    // Sent outside the lock, so that only the connection can end the wait
    // (the other client shares no state with the toolkit's).
    send_client_message(other, win, MAGIC + 1);
    EXPECT_TRUE(wait_until([&] { return got; }));
    EXPECT_TRUE(is_message(ev, MAGIC + 1));
    finish(x, got);
}

INSTANTIATE_TEST_SUITE_P(Contexts, XLockEntry,
                         ::testing::Values(Entry::app_context, Entry::default_context,
                                           Entry::from_library));

namespace {

struct Sources {
    int fds[2] = {-1, -1};
    std::chrono::steady_clock::time_point added;
    long long timer_after = -1;
    int input = 0, signal = 0, once = 0, staying = 0;
};

void on_timer(XtPointer p, XtIntervalId *) {
    auto *s = static_cast<Sources *>(p);
    s->timer_after = ms_since(s->added);
}

void on_input(XtPointer p, int *fd, XtInputId *) {
    char c;
    if (read(*fd, &c, 1) == 1) static_cast<Sources *>(p)->input++;
}

void on_signal(XtPointer p, XtSignalId *) {
    static_cast<Sources *>(p)->signal++;
}

Boolean work_once(XtPointer p) {
    static_cast<Sources *>(p)->once++;
    return True;
}

Boolean work_staying(XtPointer p) {
    static_cast<Sources *>(p)->staying++;
    return False;
}

} // namespace

// The wait serves the toolkit's own sources while no X event comes, and a
// work procedure that stays registered keeps neither the other threads nor
// the lock from them.
TEST_F(XLock, ToolkitSourcesAreServedWhileTheWaitHasNoEvent) {
    Sources s;
    ASSERT_EQ(pipe(s.fds), 0);
    Counter counter;
    XLoop loop{app};
    XMutexLock();
    s.added = now();
    XtAppAddTimeOut(app, 60, on_timer, &s);
    XtAppAddInput(app, s.fds[0], reinterpret_cast<XtPointer>(XtInputReadMask), on_input, &s);
    XtSignalId sig = XtAppAddSignal(app, on_signal, &s);
    XtAppAddWorkProc(app, work_once, &s);
    XMutexUnlock();
    ux_thread_t *x = spawn_plain(x_loop, &loop);

    ASSERT_TRUE(wait_until([&] { return s.timer_after >= 0 && s.once > 0; }));
    EXPECT_GE(s.timer_after, 60);
    ASSERT_EQ(write(s.fds[1], "i", 1), 1);
    EXPECT_TRUE(wait_until([&] { return s.input == 1; }));
    XtNoticeSignal(sig);
    EXPECT_TRUE(wait_until([&] { return s.signal == 1; }));
    EXPECT_EQ(s.once, 1);
    EXPECT_EQ(loop.events, 0);

    XMutexLock();
    XtWorkProcId staying = XtAppAddWorkProc(app, work_staying, &s);
    XMutexUnlock();
    ASSERT_TRUE(wait_until([&] { return s.staying > 0; }));
    long before = counter.count;
    EXPECT_TRUE(wait_until([&] { return counter.count > before; }));
    XMutexLock();
    XtRemoveWorkProc(staying);
    loop.stay = false;
    XMutexUnlock();
    send_client_message(other, win, MAGIC);
    EXPECT_TRUE(wait_until([&] { return loop.events == 1; }));
    finish(x, loop.events == 1);
    counter.stop();
    XtRemoveSignal(sig);
    close(s.fds[0]);
    close(s.fds[1]);
}

TEST_F(XLock, HolderOfTwoLevelsBlocksEveryThreadUntilInputArrives) {
    constexpr long DELAY_MS = 150;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another client, which sends an event a while after the word.
        Display *d = XOpenDisplay(nullptr);
        char c;
        if (!d || read(go[0], &c, 1) != 1) _exit(1);
        struct timespec delay = {0, DELAY_MS * 1000000};
        nanosleep(&delay, nullptr);
        send_client_message(d, win, MAGIC + 2);
        XCloseDisplay(d);
        _exit(0);
    }
    close(go[0]);

    Counter counter;
    XEvent ev = {};
    long during = -1;
    long long waited = -1;
    ux_thread_t *x = spawn([&] {
        // No time-slice switch either: only a wait can let the others run.
        ux_enter_critcal_section();
        XMutexLock();
        XMutexLock();
        long before = counter.count;
        auto start = now();
        EXPECT_EQ(write(go[1], "g", 1), 1);
        XtAppNextEvent(app, &ev);
        waited = ms_since(start);
        during = counter.count - before;
        XMutexUnlock();
        XMutexUnlock();
        ux_exit_critcal_section();
    });
    join(x);
    counter.stop();
    close(go[1]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(is_message(ev, MAGIC + 2));
    EXPECT_GE(waited, DELAY_MS - 5);
    EXPECT_EQ(during, 0);
}

// Ending the X thread the safe way: with the lock taken first, the X thread
// is known to be in the wait, outside the lock, and ends there.
TEST_F(XLock, XThreadEndedUnderTheLockLeavesItAndTheDisplayUsable) {
    Counter counter;
    XLoop loop{app};
    ux_thread_t *x = start_waiting(loop);
    lock_at_once(counter);
    ux_thread_kill(x);
    XMutexUnlock();

    send_client_message(other, win, MAGIC);
    wait_ms(50);
    EXPECT_EQ(loop.events, 0); // nobody waits any more
    bool used = false;
    join(spawn([&] {
        XMutexLock();
        XEvent ev;
        XtAppNextEvent(app, &ev); // the event the ended thread never took
        used = is_message(ev, MAGIC);
        XMutexUnlock();
    }));
    EXPECT_TRUE(used);
    counter.stop();
}

namespace {

ux_sema_t *never = nullptr;

void hold_and_block(void *) {
    XMutexLock();
    ux_sema_wait(never);
}

void hold_and_return(void *) {
    XMutexLock();
    XMutexLock();
}

} // namespace

// A thread that ends while it holds the lock does not keep it: neither a
// thread killed at a yield point inside its X work nor one that returns.  A
// later thread of its slot must not inherit the hold either.
TEST_F(XLock, LockOfAThreadThatEndsHoldingItIsGivenUp) {
    never = ux_sema_create(0);
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "returned");
        ux_thread_t *holder = spawn_plain(killed ? hold_and_block : hold_and_return, nullptr);
        int slot = holder->os_thread;
        wait_ms(20);
        if (killed)
            ux_thread_kill(holder);
        else
            join(holder);
        wait_ms(5); // the scheduler frees the slot

        bool taken = false, checked = false;
        auto take = [](bool &flag) {
            XMutexLock();
            flag = true;
            XMutexUnlock();
        };
        ux_thread_t *taker = spawn([&] { take(taken); });
        ux_thread_t *checker = spawn([&] {
            while (!taken)
                wait_ms(5);
            take(checked);
        });
        EXPECT_EQ(taker->os_thread, slot);
        EXPECT_TRUE(wait_until([&] { return checked; }, 1000));
        if (!checked) return; // a thread waits for the lock for ever
        join(taker);
        join(checker);
    }
    ux_sema_destroy(never);
}

// The exit flag, set by another thread while the loop waits, ends it: the
// release of the lock wakes the wait.
TEST_F(XLock, MainLoopRunsUnderTheLockUntilTheExitFlag) {
    Counter counter;
    bool ended = false;
    ux_thread_t *x = spawn([&] {
        ThreadXtAppMainLoop(app);
        ended = true;
    });
    wait_ms(30);           // the counter's time slice, then the loop's start
    lock_at_once(counter); // the loop waits outside the lock
    EXPECT_FALSE(ended);
    XtAppSetExitFlag(app);
    XMutexUnlock();
    EXPECT_TRUE(wait_until([&] { return ended; }));
    finish(x, ended);
    XMutexLock(); // and gave the lock up when it ended
    XMutexUnlock();
    counter.stop();
}
