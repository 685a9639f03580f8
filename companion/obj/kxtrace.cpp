// The trace of the scene-host stand-ins: one line per message they were
// sent, in order, for tests and tools to read.
#include "kxobj.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps formatted lines in one static list, from which readers take a count and then each line by
// index. Switching the trace off stops new lines but keeps the old ones, and clearing leaves the
// switch as it was.
struct Trace {
    std::vector<std::string> lines;
    bool on = true;
};

Trace &trace() {
    static Trace t;
    return t;
}

} // namespace

extern "C" void KxObjTrace(const char *format, ...) {
    Trace &t = trace();
    if (!t.on || !format) return;
    char line[KxOBJTRACE_LINESIZE];
    va_list ap;
    va_start(ap, format);
    // Text beyond the buffer is cut off. A formatting error still adds a line, an empty one.
    if (std::vsnprintf(line, sizeof line, format, ap) < 0) line[0] = '\0';
    va_end(ap);
    t.lines.emplace_back(line);
}

extern "C" int KxObjTraceCount(void) { return static_cast<int>(trace().lines.size()); }

extern "C" const char *KxObjTraceLine(int index) {
    const Trace &t = trace();
    if (index < 0 || static_cast<size_t>(index) >= t.lines.size()) return nullptr;
    // The pointer goes into the list: a later trace line or a clear can invalidate it.
    return t.lines[static_cast<size_t>(index)].c_str();
}

extern "C" void KxObjTraceClear(void) { trace().lines.clear(); }

extern "C" int KxObjTraceEnable(int on) {
    Trace &t = trace();
    const int was = t.on ? 1 : 0;
    t.on = on != 0;
    return was;
}

extern "C" int KxObjTracing(void) { return trace().on ? 1 : 0; }
