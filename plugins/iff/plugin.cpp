// The library's entry points.
#include "kxclass.h"
#include "kxplugin.h"

extern "C" int KxLibraryInit(KxAPP *) {
    return 1;
}

extern "C" int KxLibraryFree(KxAPP *) {
    return 1;
}
