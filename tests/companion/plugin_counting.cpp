// A plug-in that counts how often it was initialised and freed.
#include "kxapp.h"
#include "kxplugin.h"

extern "C" {
__attribute__((visibility("default"))) int plugin_init_calls = 0;
__attribute__((visibility("default"))) int plugin_free_calls = 0;
__attribute__((visibility("default"))) int plugin_init_answer = 1;

KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *) {
    ++plugin_init_calls;
    return plugin_init_answer;
}

KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *) {
    ++plugin_free_calls;
    return 0;
}
}
