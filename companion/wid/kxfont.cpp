// The font (11) of the window-library stand-in, in both of its roles: the
// window library's font, which answers the metrics of the X server's "fixed"
// font, a character cell font (11000 the width of a text, 11501 its height,
// 11504 the baseline); and the font base that outline fonts extend, which
// has no outlines of its own.  The font gadget (590) is the empty base of
// the gadgets that choose a font file.
#include "kxoops.h"
#include "kxregister.h"
#include "kxwindow.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

kx::ClassRegistration font_registration;
kx::ClassRegistration gadget_registration;

struct Metrics {
    KxLONG width = KxFONT_FALLBACK_WIDTH; // of one character
    KxLONG height = KxFONT_FALLBACK_HEIGHT;
    KxLONG ascent = KxFONT_FALLBACK_ASCENT;
};

// Asked of the server once, on a connection of its own, the first time a
// metric is wanted: fonts made only for their outlines never reach the
// server.  Without a server the usual metrics of "fixed" stand.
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

KxTAGDATA text_width(const char *text) {
    return text ? static_cast<KxTAGDATA>(std::strlen(text) * metrics().width) : 0;
}

KxTAGDATA font_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) font_registration.free_class(obj);
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxFNM_TEXTWIDTH:
        return text_width(reinterpret_cast<const char *>(tags));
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
            if (t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(v);
            return true;
        });
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

KxTAGDATA gadget_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) gadget_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFontClass(KxAPP *app) {
    if (font_registration.registered()) return 1;
    return font_registration.create(app,
                                    [](KxLOCALESTR *) {
                                        return KxClassCreate(KxROOT_CLID, KxFONT_CLID,
                                                             font_dispatch, 0, KxRCA_Name,
                                                             "kxfont", KxRCA_Organization,
                                                             "Tarnwell", KxTAG_END);
                                    })
               ? 1
               : 0;
}

extern "C" int KxRegisterFontGadgetClass(KxAPP *app) {
    if (gadget_registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return gadget_registration.create(app,
                                      [](KxLOCALESTR *) {
                                          return KxClassCreate(KxGADGET_CLID, KxFONTGADGET_CLID,
                                                               gadget_dispatch, 0, KxRCA_Name,
                                                               "kxfontgadget", KxRCA_Organization,
                                                               "Tarnwell", KxTAG_END);
                                      })
               ? 1
               : 0;
}
