// The toolkit-side twin of a stand-in window (its extension, 41539): it
// records every item the widget base sets on it, in order.
#include "kxwidlog.h"

namespace {

kx::ClassRegistration registration;

// Every item is taken: the twin stands for whatever the toolkit makes of it.
bool record_set(kxwid::Log *log, KxULONG msg, KxTAG *tags, KxTAGDATA *answer) {
    if (msg != KxRM_SET) return false;
    for (KxTAG *t : kx::Tags(tags))
        if (log) log->add(KxRM_SET, 0, 0, t->value).tag = t->ident;
    *answer = 0;
    return true;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxwid::logged_dispatch(registration, cl, obj, msg, p1, p2, tags,
                                  [](kxwid::Log *log, KxULONG m, KxTAGDATA, KxTAGDATA, KxTAG *t,
                                     KxTAGDATA *answer) { return record_set(log, m, t, answer); });
}

} // namespace

namespace kxwid {

int register_twin_class(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxWIDTWIN_CLASS, dispatch,
                                                        sizeof(kxwid::Logged), KxRCA_Name,
                                                        "kxwidtwin", KxRCA_Organization, "Tarnwell",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}

} // namespace kxwid
