// A plug-in for the launcher's end-to-end tests: it registers a class,
// starts a thread that counts while the program runs, and prints what the
// shut-down sends it, in order.
#include "kxoops.h"
#include "kxplugin.h"

#include <cstdio>

namespace {

constexpr KxCLID kTraceClass = 9500;
long ticks;
KxAPP *application;

// Counts while the application runs, then deletes its own task.
void tick(KxTAGDATA) {
    while (application->stay) {
        ++ticks;
        KxSleepMs(5);
    }
    KxObjectDelete(KxFindTask(nullptr));
}

void say(const char *what) {
    std::printf("trace: %s\n", what);
    std::fflush(stdout);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (obj == &cl->object && msg == KxRCM_FREECACHE) {
        std::printf("trace: ticks %s\n", ticks > 0 ? "counted" : "none");
        say("free cache");
    }
    if (obj == &cl->object && msg == KxRCM_FREECLASS) say("free class");
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) {
    application = app;
    if (!KxClassCreate(0, kTraceClass, dispatch, 8, KxRCA_Name, "kxtesttrace", KxTAG_END)) return 0;
    KxObjectCreate(KxTASK_CLID, KxTKA_Entry, tick, KxTAG_END);
    say("init");
    return 1;
}

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *) {
    say("library free");
    return 0;
}
