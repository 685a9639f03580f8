// A plug-in that counts how often it was initialised and freed.
#include "kxapp.h"

extern "C" {
__attribute__((visibility("default"))) int plugin_init_calls = 0;
__attribute__((visibility("default"))) int plugin_free_calls = 0;
__attribute__((visibility("default"))) int plugin_init_answer = 1;

__attribute__((visibility("default"))) int KxLibraryInit(KxAPP *) {
    ++plugin_init_calls;
    return plugin_init_answer;
}

__attribute__((visibility("default"))) void KxLibraryFree(KxAPP *) { ++plugin_free_calls; }
}
