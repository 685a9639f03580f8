// Handlers of root messages whose work lies in other modules of the kernel:
// public attribute descriptors and the stored form of objects.  Each takes
// the arguments of the dispatcher that routes to it.  (Attribute paths are
// exported functions of their own, declared in kxtypids.h.)
#ifndef KXROOT_INT_H
#define KXROOT_INT_H

#include "kxclass.h"

#define KX_ROOT_HANDLER(name)                                                                      \
    KxTAGDATA name(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags)

// Descriptors.
KX_ROOT_HANDLER(KxMakeTagList);
KX_ROOT_HANDLER(KxFreeTagList);
KX_ROOT_HANDLER(KxNameForTag);
KX_ROOT_HANDLER(KxFindTagDescr);
KX_ROOT_HANDLER(KxFindTagDescrByName);
KX_ROOT_HANDLER(KxFindIndexedTagDescr);
KX_ROOT_HANDLER(KxNameForIndexedTag);
// Stored objects.
KX_ROOT_HANDLER(KxReadMth);
KX_ROOT_HANDLER(KxRootWrite);
KX_ROOT_HANDLER(KxRootLoadObject);

#endif
