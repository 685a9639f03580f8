// The operating-system gadget (26) of the window-library stand-in: a gadget
// that shows a label or an image, can be selectable and chosen, and may
// carry a popup menu.  It keeps what it is set (the label as a copy, the
// image with a reference) and answers it.  A user's click chooses it and
// hands the change on; a plain set of its state never does.  A choice that a
// subclass reports (42003) is handed on the same way.
#include "kxosgadget.h"
#include "kxfailhook.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

using kx::put;

kxwid::OSGadget *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<kxwid::OSGadget *>(KxInstData(cl, obj));
}

// The new image is referenced before the old one goes, so that an image
// set again stays.
void set_image(kxwid::OSGadget *g, KxOBJ image) {
    if (image == g->image) return;
    if (image) KxSendMsgA(image, KxRM_REF, 0, 0, nullptr);
    KxOBJ old = g->image;
    g->image = image;
    if (old) KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
}

KxTAGDATA *word_of(kxwid::OSGadget *g, KxULONG ident) {
    switch (ident) {
    case KxGDA_Help:
        return &g->help;
    case KxGDA_Selectable:
        return &g->selectable;
    case KxGDA_Selected2:
        return &g->selected2;
    case KxGDA_Disabled:
        return &g->disabled;
    case KxGDA_AlwaysNotify:
        return &g->always_notify;
    case KxOGA_Frame:
        return &g->frame;
    case KxOGA_ImageOnly:
        return &g->image_only;
    case KxOGA_Menu:
        return &g->menu;
    default:
        return nullptr;
    }
}

// One item of a set or of the creation tags: true when the gadget took it.
bool set_item(KxOBJ obj, kxwid::OSGadget *g, KxTAG *t) {
    if (KxTAGDATA *word = word_of(g, t->ident)) {
        *word = t->value;
        return true;
    }
    switch (t->ident) {
    case KxGDA_Label:
        g->label.set(reinterpret_cast<const char *>(t->value));
        kxwid::osgadget_changed(obj, g);
        return true;
    case KxGDA_Image:
        set_image(g, reinterpret_cast<KxOBJ>(t->value));
        kxwid::osgadget_changed(obj, g);
        return true;
    case KxGDA_Selected:
        if ((t->value != 0) != (g->selected != 0)) {
            g->selected = t->value ? 1 : 0;
            kxwid::osgadget_changed(obj, g);
        }
        return true;
    default:
        return false;
    }
}

bool get_item(kxwid::OSGadget *g, KxTAG *t) {
    if (KxTAGDATA *word = word_of(g, t->ident)) {
        put(t, *word);
        return true;
    }
    switch (t->ident) {
    case KxGDA_Label:
        put(t, w(g->label.get()));
        return true;
    case KxGDA_Image:
        put(t, w(g->image));
        return true;
    case KxGDA_Selected:
        put(t, g->selected);
        return true;
    case KxOGA_Window:
        put(t, g->window);
        return true;
    case KxOGA_Dragged:
        put(t, w(g->dragged));
        return true;
    default:
        return false;
    }
}

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (fail.fails()) return 0;
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    kxwid::OSGadget *g = own(cl, obj);
    for (KxTAG *t : kx::Tags(tags))
        set_item(obj, g, t);
    // Sized for what it shows, unless the caller gave a size.
    if (!KxTagFind(KxWGA_MinWidth, tags) && !KxTagFind(KxWGA_Width, tags)) {
        KxLONG width = kxwid::text_width(g->label.get()), height = kxwid::text_height();
        if (g->image) {
            KxTAGDATA iw = 0, ih = 0;
            KxGetAttrs(g->image, KxIMA_Width, &iw, KxIMA_Height, &ih, KxTAG_END);
            width = static_cast<KxLONG>(iw);
            height = static_cast<KxLONG>(ih);
        }
        KxSetAttrs(obj, KxWGA_MinWidth, width + 2 * kxwid::kGadgetPad, KxWGA_MinHeight,
                   height + 2 * kxwid::kGadgetPad, KxTAG_END);
    }
    return w(obj);
}

// Keeps what a drag answered (an object, or nothing), in place of the last.
void keep_dragged(kxwid::OSGadget *g, KxOBJ answer) {
    if (answer == g->dragged) return;
    if (answer) KxSendMsgA(answer, KxRM_REF, 0, 0, nullptr);
    KxOBJ old = g->dragged;
    g->dragged = answer;
    if (old) KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
}

void release(KxOBJ obj, kxwid::OSGadget *g) {
    kxwid::osgadget_unrealize(obj, g);
    g->label.clear();
    set_image(g, nullptr);
    keep_dragged(g, nullptr);
}

// A user's drag: the widget's drag handler answers; the answer is kept.
KxTAGDATA drag(KxOBJ obj, kxwid::OSGadget *g) {
    const KxTAGDATA answer = KxSendMsgA(obj, KxWGM_DRAG, 0, 0, nullptr);
    keep_dragged(g, reinterpret_cast<KxOBJ>(answer));
    return answer;
}

// A user's click: the gadget is chosen and hands the change on.
KxTAGDATA click(KxOBJ obj, kxwid::OSGadget *g) {
    if (!g->selected) {
        g->selected = 1;
        kxwid::osgadget_changed(obj, g);
    }
    return KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(1));
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return create(cl, obj, p1, p2, tags);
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
        return msg == KxOGM_REPORTCHOICE || msg == KxOGM_TESTCLICK || msg == KxOGM_TESTDRAG
                   ? 0
                   : KxInheritA(cl, obj, msg, p1, p2, tags);
    kxwid::OSGadget *g = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        release(obj, g);
        break;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        kxwid::OSGadget *c = own(cl, copy);
        c->window = 0;
        c->x = nullptr;
        c->dragged = nullptr;
        if (!c->label.detach()) {
            // Only the levels that made the copy take it back: a subclass's
            // part is not made yet.
            c->image = nullptr;
            KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        if (c->image) KxSendMsgA(c->image, KxRM_REF, 0, 0, nullptr);
        return w(copy);
    }
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) { return set_item(obj, g, t); });
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [g](KxTAG *t) { return get_item(g, t); });
    case KxRealize: {
        KxTAGDATA r = KxInheritA(cl, obj, msg, p1, p2, tags);
        kxwid::osgadget_realize(obj, g);
        return r;
    }
    case KxOGM_REPORTCHOICE: {
        const KxTAGDATA n = tags ? tags->value : 0;
        return KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(n));
    }
    case KxOGM_TESTCLICK:
        return click(obj, g);
    case KxOGM_TESTDRAG:
        return drag(obj, g);
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

namespace kxwid {

KxTAGDATA osgadget_click(KxOBJ obj) {
    return KxSendMsgA(obj, KxOGM_TESTCLICK, 0, 0, nullptr);
}

OSGadget *osgadget_part(KxOBJ obj) {
    return static_cast<OSGadget *>(kx::part_of(registration.record(), obj));
}

} // namespace kxwid

extern "C" int KxRegisterOSGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app) || !kxwid::register_dc_class(app) ||
        !kxwid::register_twin_class(app) || !kxwid::register_label_class(app) ||
        !kxwid::register_menu_class(app) || !kxwid::register_font_class(app))
        return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxGADGET_CLID, KxOSGADGET_CLID, dispatch,
                                                        sizeof(kxwid::OSGadget), KxRCA_Name,
                                                        "kxosgadget", KxRCA_Organization,
                                                        "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
