/*
 * Keeps one application record and one memory file in static storage, so that every later call
 * reuses them; neither is released before the process ends.
 */
#include "fuzz_support.h"
#include "kxiff.h"
#include "kxoops.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int silent(const char *, int, const char *, ...) { return 0; }

} // namespace

KxAPP *kxfuzz::app() {
    static KxAPP application{};
    static bool started = false;
    if (!started) {
        // Millions of inputs report through the log: keep it small (a
        // setting given from outside wins).
        setenv("KXERROR_LOG_LIMIT", "65536", 0);
        // Set before KxOopsInit, so that the record already carries the hook when the start-up
        // calls receive it.
        application.kxerror = silent;
        if (!KxOopsInit(&application) || !KxRegisterRootClass(&application) ||
            !KxRegisterIFFClass(&application))
            std::abort();
        started = true;
    }
    return &application;
}

const char *kxfuzz::input_file(const std::uint8_t *data, std::size_t size) {
    static int fd = -1;
    static char name[64];
    if (fd < 0) {
        fd = memfd_create("kxfuzz-input", 0);
        if (fd < 0) std::abort();
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    }
    // Without this a shorter input would keep the tail of the one before: 4 bytes written after 10
    // would leave 6 old ones.
    if (ftruncate(fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        // One call may write less than asked; the explicit offset resumes at done.
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    // The name stays the same between calls while the content changes, so finish reading one input
    // before passing the next.
    return name;
}
