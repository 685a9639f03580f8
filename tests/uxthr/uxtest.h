// Helpers for the thread runtime's tests: threads from lambdas, a wall clock,
// runtime-friendly millisecond waits, and stderr capture.
#ifndef UXTEST_H
#define UXTEST_H

#include "uxthr.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define UXTEST_LSAN 1
#endif

namespace uxtest {

#define UXTEST_WORDS                                                                               \
    KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,        \
        KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,    \
        KxTAGDATA, KxTAGDATA

inline void function_entry(KxTAGDATA fn, KxTAGDATA, UXTEST_WORDS) {
    auto *body = reinterpret_cast<std::function<void()> *>(fn);
    (*body)();
    delete body;
}

inline void plain_entry(KxTAGDATA fn, KxTAGDATA arg, UXTEST_WORDS) {
    reinterpret_cast<void (*)(void *)>(fn)(reinterpret_cast<void *>(arg));
}

// Test bodies use gtest's checks, so they get a roomy stack.
inline ux_thread_t *run_thread(ux_thread_func entry, KxTAGDATA a0, KxTAGDATA a1, int prio) {
    ux_thread_t *t = ux_thread_alloc();
    ux_thread_start_func(t, entry);
    ux_thread_arg(t, 0, a0);
    ux_thread_arg(t, 1, a1);
    ux_thread_stack_size(t, 256 * 1024);
    ux_thread_prio(t, prio);
    ux_thread_run(t);
    return t;
}

// Runs body in a new thread of the runtime (it first runs at a yield point).
inline ux_thread_t *spawn(std::function<void()> body, int prio = 0) {
    auto *heap = new std::function<void()>(std::move(body));
    return run_thread(function_entry, reinterpret_cast<KxTAGDATA>(heap), 0, prio);
}

// For threads that are killed: they hold nothing on the heap.
inline ux_thread_t *spawn_plain(void (*fn)(void *), void *arg) {
    return run_thread(plain_entry, reinterpret_cast<KxTAGDATA>(fn),
                      reinterpret_cast<KxTAGDATA>(arg), 0);
}

inline void join(ux_thread_t *t) {
    ux_thread_join(t);
    ux_thread_free(t);
}

// A busy thread that counts, passing a yield point each time, until stopped.
struct Counter {
    long count = 0;
    bool done = false;
    ux_thread_t *thread;
    Counter() {
        thread = spawn([this] {
            while (!done) {
                count++;
                ux_context_switch();
            }
        });
    }
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;
    void stop() {
        done = true;
        join(thread);
    }
};

inline long long ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

inline std::chrono::steady_clock::time_point now() {
    return std::chrono::steady_clock::now();
}

// Blocks the calling thread of the runtime for ms (through the runtime's
// select, which the test program exports).
inline int wait_ms(long ms) {
    struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(0, nullptr, nullptr, nullptr, &tv);
}

// Standard error written while fn runs.
inline std::string capture_stderr(const std::function<void()> &fn) {
    fflush(stderr);
    FILE *tmp = tmpfile();
    int saved = dup(2);
    dup2(fileno(tmp), 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    rewind(tmp);
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0)
        text.append(buf, n);
    fclose(tmp);
    return text;
}

struct ChildResult {
    int status;
    std::string err;
};

// Runs fn in a child process and reports how it ended and what it wrote to
// standard error.  The address sanitizer's own notes (lines that start with
// "==pid==") are left out.
inline ChildResult run_in_child(const std::function<void()> &fn) {
    fflush(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        dup2(pipefd[1], 2);
#ifdef UXTEST_LSAN
        // The child may end on a thread's own stack, where the leak checker
        // no longer sees the initial stack and takes what it holds for lost:
        // check now, while it does.
        __lsan_do_leak_check();
#endif
        fn();
        _exit(0);
    }
    close(pipefd[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        size_t mark = line.rfind("==", 0) == 0 ? line.find("==", 2) : std::string::npos;
        bool sanitizer_note = mark != std::string::npos && mark > 2 &&
                              line.find_first_not_of("0123456789", 2) == mark;
        if (!sanitizer_note) kept += line;
        at = end;
    }
    return {status, kept};
}

} // namespace uxtest

#endif
