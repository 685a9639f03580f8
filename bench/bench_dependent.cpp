// The dependent class of the model benchmark, in a library of its own: a
// dependent's class lives in a plug-in or a companion library, apart from
// both the kernel that notifies it and the code that sends to it directly,
// so that both of them call across libraries alike.
#include "kxoops.h"

namespace {

KxTAGDATA heard;

KxTAGDATA dependent_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRM_UPDATE) {
        heard += p1 + p2;
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" __attribute__((visibility("default"))) KxCLASS *KxBenchDependentClass(KxCLID id) {
    return KxClassCreate(0, id, dependent_dispatch, 0, KxRCA_Name, "dependent", KxTAG_END);
}

extern "C" __attribute__((visibility("default"))) KxTAGDATA KxBenchDependentHeard() {
    return heard;
}
