// The concrete draw context of the window-library stand-in: it records every
// drawing message in order, with the rectangle, points, text or clipping
// rectangle it came with, and answers the messages the kernel's widgets send.
// Once its window is realized it also draws them on the window's surface.
#include "kxwidx.h"

namespace {

kx::ClassRegistration registration;

struct DcPart {
    kxwid::Logged logged; // first: the log helpers take the part as a Logged
    kxwid::Surface *surface;
};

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

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    DcPart *part = KxIsClassRecord(obj) ? nullptr : static_cast<DcPart *>(KxInstData(cl, obj));
    if (part && msg == KxRM_DELETE && part->surface) {
        kxwid::XLocked lock;
        kxwid::surface_free(part->surface);
    }
    if (part && part->surface && drawing_message(msg)) {
        kxwid::XLocked lock;
        kxwid::surface_draw(part->surface, msg, p1, p2, tags);
    }
    KxTAGDATA r = kxwid::logged_dispatch(
        registration, cl, obj, msg, p1, p2, tags,
        [](kxwid::Log *log, KxULONG m, KxTAGDATA a1, KxTAGDATA a2, KxTAG *t, KxTAGDATA *answer) {
            if (!drawing_message(m) || !record(log, m, a1, a2, t)) return false;
            *answer = 1;
            return true;
        });
    // A copy draws nowhere until a window takes it.
    if (part && msg == KxRM_COPY && r)
        static_cast<DcPart *>(KxInstData(cl, reinterpret_cast<KxOBJ>(r)))->surface = nullptr;
    return r;
}

} // namespace

namespace kxwid {

Surface *&dc_surface(KxOBJ dc) {
    static Surface *none = nullptr;
    if (!registration.registered() || !dc || KxIsClassRecord(dc) ||
        !KxObjectIsOfKind(dc, KxWIDDC_CLID)) {
        none = nullptr;
        return none;
    }
    return static_cast<DcPart *>(KxInstData(registration.record(), dc))->surface;
}

int register_dc_class(KxAPP *app) {
    return registration.define(app, {KxRegisterDrawContextClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxDC_CLID, KxWIDDC_CLID, dispatch, sizeof(DcPart), KxRCA_Name,
                             "kxwiddc", KxRCA_Organization, "Tarnwell", KxTAG_END);
    });
}

} // namespace kxwid
