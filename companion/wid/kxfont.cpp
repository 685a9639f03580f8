// The font (11) of the window-library stand-in, in both of its roles: the
// window library's font, which answers the metrics of the X server's "fixed"
// font, a character cell font (11000 the width of a text, 11501 its height,
// 11504 the baseline offset); and the font base that outline fonts extend,
// which has no outlines of its own.
#include "kxosgadget.h"
#include "kxfailhook.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

struct Metrics {
    KxLONG width = KxFONT_FALLBACK_WIDTH;   // of one character
    KxLONG height = KxFONT_FALLBACK_HEIGHT; // ascent and descent
    KxLONG ascent = KxFONT_FALLBACK_ASCENT;
};

// Asked of the server once, on a connection of its own; without a server
// the usual metrics of "fixed" stand.
const Metrics &metrics() {
    static const Metrics m = [] {
        Metrics r;
        Display *d = XOpenDisplay(nullptr);
        if (!d) return r;
        if (XFontStruct *fs = XLoadQueryFont(d, "fixed")) {
            r.width = fs->max_bounds.width;
            r.ascent = fs->ascent;
            r.height = fs->ascent + fs->descent;
            XFreeFont(d, fs);
        }
        XCloseDisplay(d);
        return r;
    }();
    return m;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        if (fail.fails()) return 0;
        // The window library's own fonts ask the server at once; fonts made
        // only for their outlines (subclasses) never reach it.
        if (obj->clid == KxFONT_CLID) metrics();
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_SETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) { return fail.set(t); });
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) fail.clear();
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj))
        return msg == KxFNM_TEXTWIDTH ? 0 : KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxFNM_TEXTWIDTH:
        return static_cast<KxTAGDATA>(kxwid::text_width(reinterpret_cast<const char *>(tags)));
    // The base has no outlines: a run never begins.
    case KxFNM_BEGINOUTLINE:
    case KxFNM_OUTLINECHAR:
        return 0;
    case KxFNM_ENDOUTLINE:
        return kx::word(obj);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            KxLONG v;
            if (t->ident == KxFNA_Height)
                v = metrics().height;
            else if (t->ident == KxFNA_Baseline)
                v = metrics().ascent;
            else
                return false;
            kx::put(t, static_cast<KxTAGDATA>(v));
            return true;
        });
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

namespace kxwid {

KxLONG text_width(const char *text) {
    return text ? static_cast<KxLONG>(std::strlen(text)) * metrics().width : 0;
}
KxLONG text_height() {
    return metrics().height;
}
KxLONG text_ascent() {
    return metrics().ascent;
}

int register_font_class(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxFONT_CLID, dispatch, 0, KxRCA_Name, "kxfont",
                             KxRCA_Organization, "Tarnwell", KxTAG_END);
    });
}

} // namespace kxwid

extern "C" int KxRegisterFontClass(KxAPP *app) {
    return kxwid::register_font_class(app);
}
