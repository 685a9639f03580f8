// Root messages whose modules are not in the kernel yet: the stored form of
// objects and attribute paths answer 0 (nothing found, nothing
// read or written).  Each definition leaves this file when its module comes.
#include "kxroot_int.h"

#define KX_ROOT_ANSWERS_0(name)                                                                    \
    KX_ROOT_HANDLER(name) {                                                                        \
        (void)cl, (void)obj, (void)msg, (void)p1, (void)p2, (void)tags;                            \
        return 0;                                                                                  \
    }

KX_ROOT_ANSWERS_0(KxReadMth)
KX_ROOT_ANSWERS_0(KxRootWrite)
KX_ROOT_ANSWERS_0(KxRootLoadObject)
KX_ROOT_ANSWERS_0(KxGetPubAttr)
KX_ROOT_ANSWERS_0(KxSetPubAttr)
