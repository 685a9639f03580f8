// The concrete draw context of the window-library stand-in: it records every
// drawing message in order, with the rectangle, points, text or clipping
// rectangle it came with, and answers the messages the kernel's widgets send.
#include "kxwidlog.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration registration;

struct RecordingDc {
    kxwid::Log *log;
};

RecordingDc *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<RecordingDc *>(KxInstData(cl, obj));
}

bool drawing_message(KxULONG msg) {
    return msg >= KxDC_CLID * 1000u && msg < KxDC_CLID * 1000u + 500u;
}

const KxWORD *words(KxTAG *tags) {
    return reinterpret_cast<const KxWORD *>(tags);
}

// Records msg; true when this draw context answers it itself.
bool record(kxwid::Log *log, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxWIDLOGENTRY scratch{};
    KxWIDLOGENTRY &e = log ? log->add(msg, p1, p2, reinterpret_cast<KxTAGDATA>(tags)) : scratch;
    switch (msg) {
    case KxDCM_FILL:
    case KxDCM_SETPEN:
    case KxDCM_SETMODE:
        return true;
    case KxDCM_RECTFILL:
        kxwid::put_words(e, words(tags), 4);
        return true;
    case KxDCM_TEXT:
        kxwid::put_text(e, reinterpret_cast<const char *>(tags));
        return true;
    case KxDCM_POLYLINE: {
        KxULONG n = static_cast<KxULONG>(p1);
        if (n > KxWIDLOG_DATA / 2) n = KxWIDLOG_DATA / 2;
        kxwid::put_words(e, words(tags), 2 * n);
        return true;
    }
    case KxDCM_CLIP: {
        KxTAGDATA r[4] = {0, 0, 0, 0};
        KxTagGet(tags, KxDCA_ClipLeft, &r[0], KxDCA_ClipTop, &r[1], KxDCA_ClipRight, &r[2],
                 KxDCA_ClipBottom, &r[3], KxTAG_END);
        for (KxTAGDATA v : r)
            kxwid::put_data(e, static_cast<KxLONG>(v));
        return false; // the base answers it
    }
    default:
        return false;
    }
}

KxTAGDATA make_log(KxCLASS *cl, KxOBJ obj) {
    if (!obj) return 0;
    RecordingDc *dc = own(cl, obj);
    dc->log = kxwid::Log::make();
    if (dc->log) return reinterpret_cast<KxTAGDATA>(obj);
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
    RecordingDc *dc = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        kxwid::Log::free(dc->log);
        break;
    case KxRM_COPY:
        return make_log(cl, reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags)));
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [dc](KxTAG *t) { return kxwid::get_log(dc->log, t); });
    case KxWIDM_CLEARLOG:
        if (dc->log) dc->log->clear();
        return 1;
    default:
        if (drawing_message(msg) && record(dc->log, msg, p1, p2, tags)) return 1;
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

namespace kxwid {

int register_dc_class(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterDrawContextClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxDC_CLID, KxWIDDC_CLASS, dispatch,
                                                        sizeof(RecordingDc), KxRCA_Name, "kxwiddc",
                                                        KxRCA_Organization, "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}

} // namespace kxwid
