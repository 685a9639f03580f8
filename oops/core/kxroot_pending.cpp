// Root messages whose module is not in the kernel yet: attribute paths
// answer 0 (nothing found, nothing set).  Each definition leaves this file
// when its module comes.
#include "kxroot_int.h"

#define KX_ROOT_ANSWERS_0(name)                                                                    \
    KX_ROOT_HANDLER(name) {                                                                        \
        (void)cl, (void)obj, (void)msg, (void)p1, (void)p2, (void)tags;                            \
        return 0;                                                                                  \
    }

KX_ROOT_ANSWERS_0(KxGetPubAttr)
KX_ROOT_ANSWERS_0(KxSetPubAttr)
