// Shared fixtures of the kernel tests: a scratch working directory (the
// error log is written to the current directory), an application record with
// a recording error hook, and file reading.
#pragma once

#include "kxoops.h"

#include <string>
#include <vector>

namespace kxtest {

// Makes a fresh directory, enters it, and on destruction leaves and removes it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

std::string read_file(const std::string &path);

// One call of the application's error hook, as it arrived.
struct HookCall {
    std::string source;
    int line;
    std::string format;
    std::string text; // format applied to the arguments
};

// The calls recorded by recording_hook since the last clear.
std::vector<HookCall> &hook_calls();
int recording_hook(const char *source, int line, const char *format, ...);

// An application record, cleared, installed as the current application for
// the lifetime of the object.
class TestApp {
  public:
    explicit TestApp(KxERRORHOOK hook = recording_hook, const char *version = "04.25.36");
    ~TestApp();
    KxAPP *get() { return &app_; }

  private:
    KxAPP app_{};
    KxAPP *previous_;
};

} // namespace kxtest
