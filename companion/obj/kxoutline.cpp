// The outline (592) of the object-library stand-in: a primitive that holds
// a text and a font, runs the font over the text and keeps the curves that
// come back as its children.
#include "kxobj.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobjio.h"
#include "kxregister.h"
#include "kxwindow.h"

#include <cstring>

namespace {

// Implements an object class on top of the primitive, whose instance data is one owned string and
// one font reference. Messages enter at dispatch, which settles creation and class records first,
// then hands each message to its handler or the superclass. KxOLM_OUTLINE starts run, which feeds
// the text to the font one character at a time; the font answers to the same object with
// KxOLM_ADDCURVE, where add_curve makes the curve a child. Setting the text or font stores it and
// announces KxMM_CHANGED, but set itself does not run the font.
constexpr const char *kModule = "kxoutline";

kx::ClassRegistration registration;

struct Outline {
    char *text; // kernel string, or null
    KxOBJ font; // one reference held, or null
};

Outline *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Outline *>(KxInstData(cl, obj)); }

// Asks through the attribute instead of reading the instance data, so the object's own answer
// decides. The result is borrowed, with no reference taken, and is null when no font is answered.
KxOBJ font_of(KxOBJ obj) {
    KxTAGDATA font = 0;
    KxGetAttrs(obj, KxOLA_Font, &font, KxTAG_END);
    return reinterpret_cast<KxOBJ>(font);
}

// The new font is referenced before the old one is released, so that a font
// replaced with itself stays.
void set_font(Outline *o, KxOBJ font) {
    if (font) KxSendMsgA(font, KxRM_REF, 0, 0, nullptr);
    KxOBJ old = o->font;
    o->font = font;
    if (old) KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
}

// Copies before freeing: on a failed copy the old text stays, and the text passed in may be the
// stored string itself. Null clears the text and cannot fail.
bool set_text(Outline *o, const char *text) {
    char *copy = nullptr;
    if (text && !(copy = KxStrDup(text))) return false;
    KxStrFree(o->text);
    o->text = copy;
    return true;
}

// The next character of a UTF-8 text; a byte that starts no complete
// sequence is the character of its value.
KxULONG next_char(const unsigned char *&p) {
    const unsigned char b = *p;
    // The lead byte gives the number of bytes that follow. E2 82 AC has two: 0x2, then 0x2 << 6 |
    // 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
    int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    if (b >= 0xF8) extra = 0;
    KxULONG c = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : extra == 1 ? b & 0x1Fu : b;
    for (int i = 1; i <= extra; ++i) {
        // The ending zero is no continuation byte, so a sequence cut off by the end of the text
        // stops here and nothing past the zero is read.
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return b;
        }
        c = c << 6 | (p[i] & 0x3Fu);
    }
    p += 1 + extra;
    return c;
}

KX_HANDLER KxTAGDATA run(KxOBJ obj, const Outline *o) {
    // The old curves go before the font is asked, so an outline without a font, or whose font
    // refuses to begin, ends up with no children.
    KxObjClearChildren(obj);
    KxOBJ font = font_of(obj);
    if (!font || !KxSendMsgA(font, KxFNM_BEGINOUTLINE, 0, 0, nullptr)) return 0;
    // The font may be replaced while it runs: it is held until its end.
    KxSendMsgA(font, KxRM_REF, 0, 0, nullptr);
    const auto *p = reinterpret_cast<const unsigned char *>(o->text ? o->text : "");
    while (*p) {
        const KxULONG c = next_char(p);
        // The font is told whom to answer (obj) and with which message; the last argument carries
        // the character code itself, not an address, so 'A' travels as 0x41.
        KxSendMsgA(font, KxFNM_OUTLINECHAR, kx::word(obj), KxOLM_ADDCURVE,
                   reinterpret_cast<KxTAG *>(KxTAGDATA{c}));
    }
    KxSendMsgA(font, KxFNM_ENDOUTLINE, 0, 0, nullptr);
    KxSendMsgA(font, KxRM_UNREF, 0, 0, nullptr);
    return 1;
}

// A curve that comes back is taken over: a child holds it.
KxTAGDATA add_curve(KxOBJ obj, KxOBJ curve) {
    if (!curve) return 0;
    if (KxObjAddChild(obj, curve)) return 1;
    // On success the parent holds a reference. A refused curve that nobody holds would be lost, so
    // it is deleted; one with references is left to its holders.
    if (curve->ref_count == 0) KxObjectDelete(curve);
    return 0;
}

// An item of a set: true when the outline took it; what changed is kept in
// changed, to be announced.
bool set_item(KxOBJ obj, Outline *o, KxTAG *t, KxTAG *changed, int *nchanged) {
    switch (t->ident) {
    case KxOLA_Font:
        set_font(o, reinterpret_cast<KxOBJ>(t->value));
        break;
    case KxOLA_Text:
        // The item counts as taken even when the copy fails, but it stays out of changed, since
        // the old text is still there.
        if (!set_text(o, reinterpret_cast<const char *>(t->value))) return true;
        break;
    case KxOLA_FontFile:
        if (KxOBJ font = font_of(obj)) KxSetAttrs(font, KxFNA_FileName, t->value, KxTAG_END);
        break;
    default:
        return false;
    }
    // At most three entries, because set writes KxTAG_END at changed[n] and its array has four
    // places.
    if (*nchanged < 3) changed[(*nchanged)++] = *t;
    return true;
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Outline *o = own(cl, obj);
    KxTAG changed[4];
    int n = 0;
    KxTAGDATA r = kx::walk_attrs(cl, obj, KxRM_SET, tags,
                                 [&](KxTAG *t) { return set_item(obj, o, t, changed, &n); });
    // Sent once, after the whole list has been stored, so receivers see the final state. The list
    // lives on this stack frame and must not be kept.
    if (n) {
        changed[n] = {KxTAG_END, 0};
        KxSendMsgA(obj, KxMM_CHANGED, 0, 0, changed);
    }
    return r;
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Outline *o = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&](KxTAG *t) {
        KxTAGDATA v = 0;
        switch (t->ident) {
        case KxOLA_Font: v = kx::word(o->font); break;
        // The caller gets the object's own string, not a copy; it is valid only until the text is
        // next set or the object is deleted.
        case KxOLA_Text: v = kx::word(o->text); break;
        case KxOLA_FontFile:
            if (KxOBJ font = font_of(obj)) KxGetAttrs(font, KxFNA_FileName, &v, KxTAG_END);
            break;
        case KxOLA_CurveCount: v = static_cast<KxTAGDATA>(KxObjChildCount(obj)); break;
        default: return false;
        }
        kx::put(t, v);
        return true;
    });
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Outline *o = own(cl, obj);
    // Text and font are stored directly, without KxMM_CHANGED. If an ident occurs twice, the later
    // item wins.
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxOLA_Text && !set_text(o, reinterpret_cast<const char *>(t->value))) {
            KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        if (t->ident == KxOLA_Font) set_font(o, reinterpret_cast<KxOBJ>(t->value));
    }
    return kx::word(obj);
}

void release(Outline *o) {
    set_text(o, nullptr);
    set_font(o, nullptr);
}

KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto c = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    Outline *o = own(cl, c);
    const char *text = o->text;
    // The new instance data still holds the source's pointer. It is cleared first, as set_text
    // would otherwise free a string that belongs to the source.
    o->text = nullptr;
    // The copied font pointer needs a reference of its own before set_text can fail, because
    // release then drops one.
    if (o->font) KxSendMsgA(o->font, KxRM_REF, 0, 0, nullptr);
    if (!set_text(o, text)) {
        release(o);
        // Goes straight to the superclass: this level's share has already been released.
        KxInheritA(cl, c, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(c);
}

KX_HANDLER KxTAGDATA assign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    const Outline *source = own(cl, reinterpret_cast<KxOBJ>(tags));
    Outline *o = own(cl, obj);
    if (source == o) return 1;
    // The step that can fail comes first, so on a shortage of memory this level keeps both its old
    // text and its old font.
    if (!set_text(o, source->text)) return 0;
    set_font(o, source->font);
    return 1;
}

// The stored text: a zero-ended string within KxOUTLINE_TEXTSIZE bytes, read
// whole ("" is no text).
KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The superclass part comes first in the file, and read takes the parts in the same order.
    // This level adds only the text, not the font.
    if (!KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    const char *text = own(cl, obj)->text;
    // The ending zero must fit too: with a size of 8, seven bytes pass and eight are refused.
    if (text && std::strlen(text) >= KxOUTLINE_TEXTSIZE) {
        KX_ERROR(kModule, "Outline text too long to store");
        return 0;
    }
    return KxFileCall(reinterpret_cast<KxOBJ>(file), KxFM_WRITESTR, text ? text : "") ? 1 : 0;
}

KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    if (KxVersionForClid(KxOUTLINE_CLID, tags) > 0) {
        KX_ERROR(kModule, "Outline stored by a newer version");
        return 0;
    }
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    auto f = reinterpret_cast<KxOBJ>(file);
    if (!f) return 0;
    char text[KxOUTLINE_TEXTSIZE];
    if (!kx::read_ended_string(f, text, sizeof text)) {
        KX_ERROR(kModule, "Outline text cut or not ended");
        return 0;
    }
    // A null text was written as "", so both come back as null.
    return set_text(own(cl, obj), text[0] ? text : nullptr) ? 1 : 0;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    // A class record is not an outline and has no Outline data, so it must be dealt with before
    // own is called.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Outline *o = own(cl, obj);
    switch (msg) {
    // Only this level's text and font go here; the message then travels on so that the
    // superclasses can delete the rest.
    case KxRM_DELETE: release(o); break;
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return assign(cl, obj, p1, p2, tags);
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxOLM_OUTLINE: return run(obj, o);
    case KxOLM_ADDCURVE: return add_curve(obj, reinterpret_cast<KxOBJ>(tags));
    case KxOLM_CHECKFONTFILE: return 0;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterOutlineClass(KxAPP *app) {
    if (registration.registered()) return 1;
    // The primitive is the superclass named below, so it has to be registered before this class is
    // created.
    if (!KxRegisterPrimitiveClass(app) || !KxRegisterCurveClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxPRIMITIVE_CLID, KxOUTLINE_CLID, dispatch,
                                                        sizeof(Outline), KxRCA_Name, "KxOutline",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
