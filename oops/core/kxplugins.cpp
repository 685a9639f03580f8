// Plug-in libraries: every library of a directory registers its classes when
// it is opened.
#include "kxplugins.h"
#include "kxsysapi.h"

#include <cstdio>

namespace {

struct ExternalScan {
    KxAPP *app;
    char pattern[16];
};

int open_external(int isdir, const char *name, void *data) {
    auto *scan = static_cast<ExternalScan *>(data);
    if (!isdir && KxStringMatch(name, scan->pattern)) KxLibraryOpen(scan->app, name, 0, nullptr);
    // One failing library does not end the scan.
    return 1;
}

} // namespace

extern "C" int KxOpenHook(int, const char *name, void *app) {
    return KxLibraryOpen(static_cast<KxAPP *>(app), name, 0, nullptr) ? 1 : 0;
}

extern "C" int KxAutoConfig(KxAPP *app, const char *directory) {
    return KxExamineDir(directory, KxOpenHook, app, nullptr);
}

extern "C" int KxRegisterExternalClasses(KxAPP *app, const char *directory) {
    if (!directory) return 1;
    ExternalScan scan{app, {}};
    std::snprintf(scan.pattern, sizeof scan.pattern, "*%s", ".so");
    KxExamineDir(directory, open_external, &scan, const_cast<char *>(directory));
    return 1;
}
