// Runs a fuzz target's entry point over every file of the folders (or the
// files) given, without libFuzzer: the seed corpus as an ordinary test.
// Reports land in a scratch folder's error log, removed at the end.
//
// Like libFuzzer's -malloc_limit_mb, one allocation above a limit (64 MB,
// or KXFUZZ_MALLOC_LIMIT_MB) is a finding: a reader that asks memory out
// of proportion to its input.  Under the address sanitizer the sanitizer's
// own limit serves (its options are set by the test); elsewhere the
// allocation functions are wrapped here.
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define KXFUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KXFUZZ_SANITIZED 1
#endif
#endif

#ifndef KXFUZZ_SANITIZED
#include <cerrno>
#include <cstdlib>

extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);
extern "C" void *__libc_memalign(std::size_t, std::size_t);

namespace {

std::size_t malloc_limit() {
    static const std::size_t limit = [] {
        const char *mb = std::getenv("KXFUZZ_MALLOC_LIMIT_MB");
        const long n = mb ? std::atol(mb) : 64;
        return static_cast<std::size_t>(n > 0 ? n : 64) << 20;
    }();
    return limit;
}

void check_size(std::size_t n) {
    if (n <= malloc_limit()) return;
    // No allocation here: the report is written as it stands.
    static const char text[] = "fuzz: an allocation above the malloc limit\n";
    (void)!write(2, text, sizeof text - 1);
    std::abort();
}

} // namespace

extern "C" void *malloc(std::size_t n) {
    check_size(n);
    return __libc_malloc(n);
}
extern "C" void *calloc(std::size_t n, std::size_t size) {
    if (size && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    check_size(n * size);
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, std::size_t n) {
    check_size(n);
    return __libc_realloc(p, n);
}
extern "C" void *aligned_alloc(std::size_t alignment, std::size_t n) {
    check_size(n);
    return __libc_memalign(alignment, n);
}
extern "C" int posix_memalign(void **out, std::size_t alignment, std::size_t n) {
    check_size(n);
    void *p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
#endif

int main(int argc, char **argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        fs::path p = fs::absolute(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto &e : fs::directory_iterator(p))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else {
            inputs.push_back(p);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    fs::path scratch = fs::temp_directory_path() / ("kxfuzz-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    for (const fs::path &p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", p.filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    std::printf("%zu inputs\n", inputs.size());
    return 0;
}
