/*
 * Saves process-wide state on construction and restores it on destruction, for the working
 * directory and the current application pointer, so nested objects must end in reverse order; hook
 * calls collect in one shared list.
 */
#include "test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace kxtest {

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/kxtest-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // The error_code overloads report failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<HookCall> &hook_calls() {
    static std::vector<HookCall> calls;
    return calls;
}

int recording_hook(const char *source, int line, const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    hook_calls().push_back({source ? source : "(null)", line, format ? format : "(null)", text});
    return 0;
}

TestApp::TestApp(KxERRORHOOK hook, const char *version) : previous_(KxApplicationContext) {
    app_.kxerror = hook;
    std::snprintf(app_.version_string, sizeof app_.version_string, "%s", version);
    KxApplicationContext = &app_;
    // A nested TestApp also discards the calls its outer one recorded.
    hook_calls().clear();
}

TestApp::~TestApp() { KxApplicationContext = previous_; }

} // namespace kxtest
