// The frame (37) of the window-library stand-in: a window drawn around a
// manager's slaves.  It answers its insets, the offsets of its origin and
// the minimum width it was created with (the room of its title), whatever
// size the manager gives it later, and keeps its title and help text as
// its caller's words.
#include "kxgadget.h"
#include "kxwidlog.h"
#include "kxwindow.h"

namespace {

kx::ClassRegistration registration;

struct Frame {
    KxLONG insets[4]; // left, top, right, bottom: 41522 to 41525
    KxLONG offset_x, offset_y; // 41509, 41510
    KxLONG title_width;        // 41505 as created
    KxTAGDATA label, help;     // 21500, 21513: the caller's, not copied
};

Frame *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Frame *>(KxInstData(cl, obj));
}

KxLONG *field(Frame *f, KxULONG ident) {
    switch (ident) {
    case KxWGA_InsetLeft:
    case KxWGA_InsetTop:
    case KxWGA_InsetRight:
    case KxWGA_InsetBottom:
        return &f->insets[ident - KxWGA_InsetLeft];
    case KxWGA_AlignX:
        return &f->offset_x;
    case KxWGA_AlignY:
        return &f->offset_y;
    default:
        return nullptr;
    }
}

KxTAGDATA *text(Frame *f, KxULONG ident) {
    return ident == KxGDA_Label ? &f->label : ident == KxGDA_Help ? &f->help : nullptr;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        Frame *f = own(cl, o);
        for (KxTAG *t : kx::Tags(tags)) {
            if (KxLONG *v = field(f, t->ident)) *v = static_cast<KxLONG>(t->value);
            if (KxTAGDATA *v = text(f, t->ident)) *v = t->value;
            if (t->ident == KxWGA_MinWidth) f->title_width = static_cast<KxLONG>(t->value);
        }
        return reinterpret_cast<KxTAGDATA>(o);
    }
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Frame *f = own(cl, obj);
    if (msg == KxRM_SET)
        return kx::walk_attrs(cl, obj, msg, tags, [f](KxTAG *t) {
            if (KxTAGDATA *s = text(f, t->ident)) {
                *s = t->value;
                return true;
            }
            KxLONG *v = field(f, t->ident);
            if (v) *v = static_cast<KxLONG>(t->value);
            return v != nullptr;
        });
    if (msg == KxRM_GET)
        return kx::walk_attrs(cl, obj, msg, tags, [f](KxTAG *t) {
            if (const KxTAGDATA *s = text(f, t->ident)) {
                kx::put(t, *s);
                return true;
            }
            const KxLONG *v = t->ident == KxWGA_MinWidth ? &f->title_width : field(f, t->ident);
            if (v && t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(*v);
            return v != nullptr;
        });
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFrameClass(KxAPP *app) {
    return kxwid::register_window_subclass(registration, app, KxFRAME_CLID, dispatch,
                                           sizeof(Frame), "kxframe");
}
