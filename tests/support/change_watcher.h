// A dependent (class 9720) that records each change an object announces to
// it, in order: (tag, value).  Added with KxMDF_SYNC, it hears each change
// at once.
#ifndef CHANGE_WATCHER_H
#define CHANGE_WATCHER_H

#include "kxmodel.h"
#include "kxroot.h"

#include <utility>
#include <vector>

namespace kxtest {

constexpr KxCLID kWatcherClass = 9720;
using Change = std::pair<KxULONG, KxTAGDATA>;

inline std::vector<Change> &changes() {
    static std::vector<Change> c;
    return c;
}

inline KxTAGDATA watcher_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                  KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        changes().emplace_back(static_cast<KxULONG>(kx::word(tags)), p1);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The class, once per object system.
inline bool register_watcher() {
    return KxClassFind(kWatcherClass) ||
           KxClassCreate(KxROOT_CLID, kWatcherClass, watcher_dispatch, 0, KxTAG_END);
}

// A watcher that model holds (its one reference) and tells of each change
// at once; it goes with the model.  Null when it cannot be added.
inline KxOBJ watch(KxOBJ model) {
    KxOBJ w = register_watcher() ? KxObjectCreate(kWatcherClass, KxTAG_END) : nullptr;
    if (w && !KxSendMsgA(model, KxMM_ADDDEPENDENT, KxMDF_SYNC, 0, reinterpret_cast<KxTAG *>(w))) {
        KxObjectDelete(w);
        return nullptr;
    }
    return w;
}

} // namespace kxtest

#endif
