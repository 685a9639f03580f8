// The plain loop of the model benchmark, in a library of its own: like the
// kernel's notification, it calls the dependents' class in another library.
#include "kxoops.h"

extern "C" __attribute__((visibility("default"))) void KxBenchSendUpdates(KxOBJ *objects, int n,
                                                                          KxTAGDATA value,
                                                                          KxULONG ident) {
    auto *tags = reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(ident));
    for (int i = 0; i < n; ++i)
        KxSendMsgA(objects[i], KxRM_UPDATE, value, static_cast<KxTAGDATA>(i), tags);
}
