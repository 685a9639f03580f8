// The toolkit-side twin of a stand-in window (its extension, 41539): it
// records every item the widget base sets on it, in order.
#include "kxwidlog.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration registration;

struct Twin {
    kxwid::Log *log;
};

Twin *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Twin *>(KxInstData(cl, obj));
}

// Every item is taken: the twin stands for whatever the toolkit makes of it.
KxTAGDATA record_set(Twin *twin, KxTAG *tags) {
    for (KxTAG *t : kx::Tags(tags))
        if (twin->log) twin->log->add(KxRM_SET, 0, 0, t->value).tag = t->ident;
    return 0;
}

KxTAGDATA make_log(KxCLASS *cl, KxOBJ obj) {
    if (!obj) return 0;
    Twin *twin = own(cl, obj);
    twin->log = kxwid::Log::make();
    if (twin->log) return reinterpret_cast<KxTAGDATA>(obj);
    KxObjectDelete(obj);
    return 0;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return make_log(cl, reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags)));
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Twin *twin = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        kxwid::Log::free(twin->log);
        break;
    case KxRM_COPY:
        return make_log(cl, reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags)));
    case KxRM_SET:
        return record_set(twin, tags);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [twin](KxTAG *t) { return kxwid::get_log(twin->log, t); });
    case KxWIDM_CLEARLOG:
        if (twin->log) twin->log->clear();
        return 1;
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

namespace kxwid {

int register_twin_class(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxWIDTWIN_CLASS, dispatch,
                                                        sizeof(Twin), KxRCA_Name, "kxwidtwin",
                                                        KxRCA_Organization, "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}

} // namespace kxwid
