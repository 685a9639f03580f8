// The gadget base kxgadget (21): a widget with a bound model, two flag bits,
// the class-wide conflict colour and the standard texts of every gadget.  A
// gadget joins its parent's children when it is created and leaves them
// when it is deleted.
#include "kxwidget_int.h"
#include "kxgadget.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxtypids.h"

#include <charconv>
#include <cstring>

namespace {

using kxw::Widget;

KxLOCALESTR texts[KxGDSTR_COUNT] = {
    {"NoWindowForGadget", "No window for gadget", 0},
    {"Close", "Close", 0},
    {"Name", "Name", 0},
    {"Yes", "Yes", 0},
    {"No", "No", 0},
    {"Cancel", "Cancel", 0},
    {"OK", "O.K.", 0},
    {"Apply", "Apply", 0},
    {"CloseKey", "C", 0},
    {"YesKey", "Y", 0},
    {"NoKey", "N", 0},
    {"CancelKey", "C", 0},
    {"OKKey", "O", 0},
    {"ApplyKey", "A", 0},
    {"Reserved14", "Reserved", 0},
    {"Reserved15", "Reserved", 0},
    {"Reserved16", "Reserved", 0},
    {"Reserved17", "Reserved", 0},
    {"Reserved18", "Reserved", 0},
    {"Reserved19", "Reserved", 0},
    {"ClassDescription", "Gadget", 0},
};

kx::ClassRegistration registration("kxgadget", texts, KxGDSTR_COUNT);

// One value for the whole process, kept in the registry.
constexpr double kDefaultConflictColor[3] = {1.0, 0.0, 0.0};
double conflictcolor[3] = {1.0, 0.0, 0.0};

KxTAGNAME conflict_color_entry() {
    KxTAGNAME e{};
    e.name = "ConflictColor";
    e.tag = KxGDA_ConflictColor;
    e.type = KxTID_COLOR_RGB;
    return e;
}

const KxTAGNAME class_tags[] = {conflict_color_entry(), KxTAGNAME{}};

constexpr KxULONG kFlag0 = 1;
constexpr KxULONG kFlag1 = 2;

struct Gadget {
    KxOBJ parent; // the creation's parent, which the gadget joins
    KxOBJ model;  // 21501: one reference held
    KxULONG flags;
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

using kx::put;

Gadget *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Gadget *>(KxInstData(cl, obj));
}

void send(KxOBJ to, KxULONG msg) {
    KxSendMsgA(to, msg, 0, 0, nullptr);
}

// The new model is referenced before the old one is released, so that a
// model replaced with itself stays.
void set_model(Gadget *g, KxOBJ model) {
    if (model == g->model) return;
    if (model) send(model, KxRM_REF);
    KxOBJ old = g->model;
    g->model = model;
    if (old) send(old, KxRM_UNREF);
}

void set_flag(Gadget *g, KxULONG bit, KxTAGDATA on) {
    if (on)
        g->flags |= bit;
    else
        g->flags &= ~bit;
}

// What the gadget takes of a set list or of its creation tags; the parent
// goes on to the widget part as well.
bool own_item(Gadget *g, KxTAG *t) {
    switch (t->ident) {
    case KxGDA_Model:
        set_model(g, reinterpret_cast<KxOBJ>(t->value));
        return true;
    case KxGDA_Flag0:
        set_flag(g, kFlag0, t->value);
        return true;
    case KxGDA_Flag1:
        set_flag(g, kFlag1, t->value);
        return true;
    case KxWGA_Parent:
        g->parent = reinterpret_cast<KxOBJ>(t->value);
        return false;
    default:
        return false;
    }
}

KX_HANDLER KxTAGDATA KxGadgetSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Gadget *g = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [g](KxTAG *t) {
        switch (t->ident) {
        case KxGDA_Selectable:
        case KxGDA_Selected:
        case KxGDA_Selected2:
        case KxGDA_Help:
            return true;
        default:
            return own_item(g, t);
        }
    });
}

KX_HANDLER KxTAGDATA KxGadgetGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Gadget *g = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [g](KxTAG *t) {
        switch (t->ident) {
        case KxGDA_Model:
            put(t, w(g->model));
            return true;
        case KxGDA_Selectable:
        case KxGDA_Selected:
        case KxGDA_Selected2:
            put(t, 0);
            return true;
        case KxGDA_Flag0:
            put(t, (g->flags & kFlag0) ? 1 : 0);
            return true;
        case KxGDA_Flag1:
            put(t, (g->flags & kFlag1) ? 1 : 0);
            return true;
        default:
            return false;
        }
    });
}

// "r,g,b" in the "C" locale.  A text of 5 characters or fewer is ignored; a
// component that does not read leaves its colour component as it was.
void set_conflict_color_text(const char *text) {
    if (!text || std::strlen(text) <= 5) return;
    const char *p = text;
    for (double &component : conflictcolor) {
        const char *end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        const char *q = p;
        while (q < end && (*q == ' ' || *q == '\t'))
            ++q;
        if (q < end && *q == '+') ++q;
        double v;
        if (std::from_chars(q, end, v).ec == std::errc()) component = v;
        if (!*end) break;
        p = end + 1;
    }
}

KX_HANDLER KxTAGDATA KxGadgetSetClAttr(KxCLASS *cl, KxOBJ rec, KxTAG *tags) {
    return kx::walk_attrs(cl, rec, KxRM_SETCLATTR, tags, [](KxTAG *t) {
        switch (t->ident) {
        case KxGDA_ConflictColorText:
            set_conflict_color_text(reinterpret_cast<const char *>(t->value));
            return true;
        case KxGDA_ConflictColor:
            if (t->value)
                std::memcpy(conflictcolor, reinterpret_cast<const void *>(t->value),
                            sizeof conflictcolor);
            return true;
        default:
            return false;
        }
    });
}

KX_HANDLER KxTAGDATA KxGadgetGetClAttr(KxCLASS *cl, KxOBJ rec, KxTAG *tags) {
    return kx::walk_attrs(cl, rec, KxRM_GETCLATTR, tags, [](KxTAG *t) {
        if (t->ident != KxGDA_ConflictColor) return false;
        if (t->value)
            std::memcpy(reinterpret_cast<void *>(t->value), conflictcolor, sizeof conflictcolor);
        return true;
    });
}

// The widget has applied the creation tags; the gadget takes its own (and
// passes nothing on a second time), then joins its parent.
KX_HANDLER KxTAGDATA KxGadgetCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Gadget *g = own(cl, obj);
    for (KxTAG *t : kx::Tags(tags))
        own_item(g, t);
    if (g->parent) KxSendMsgA(g->parent, KxAddChildren, 0, 0, kxw::as_tags(obj));
    return w(obj);
}

// The gadget leaves the parent that its widget part names.  It is going:
// it is taken out of the children list that holds it without the
// unreference that would delete it a second time.
KX_HANDLER KxTAGDATA KxGadgetDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    Gadget *g = own(cl, obj);
    Widget *wp = kxw::part(obj);
    if (wp && wp->parent) {
        if (wp->listed_by) {
            KxSendMsgA(obj, KxRM_REMOVE, 0, 0, nullptr);
            wp->listed_by = nullptr;
        }
        wp->parent = nullptr;
    }
    g->parent = nullptr;
    KxOBJ model = g->model;
    g->model = nullptr;
    if (model) send(model, KxRM_UNREF);
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// A copy holds a reference of its own on the model and has no parent.
KX_HANDLER KxTAGDATA KxGadgetCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Gadget *g = own(cl, copy);
    g->parent = nullptr;
    if (g->model) send(g->model, KxRM_REF);
    return w(copy);
}

KX_HANDLER KxTAGDATA free_class(KxOBJ rec) {
    if (registration.owns(rec))
        std::memcpy(conflictcolor, kDefaultConflictColor, sizeof conflictcolor);
    registration.free_class(rec);
    return 0;
}

KxTAGDATA KxGadgetDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxGadgetCreate(cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
        return KxGadgetSetClAttr(cl, obj, tags);
    case KxRM_GETCLATTR:
        return KxGadgetGetClAttr(cl, obj, tags);
    case KxRCM_FREECLASS:
        return free_class(obj);
    case KxGDM_RESERVED0:
    case KxGDM_RESERVED1:
        return 0;
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE:
        return KxGadgetDelete(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxGadgetSet(cl, obj, tags);
    case KxRM_GET:
        return KxGadgetGet(cl, obj, tags);
    case KxRM_COPY:
        return KxGadgetCopy(cl, obj, p1, p2, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterWidgetClass(app)) return 0;
    return registration.create(
               app,
               [](KxLOCALESTR *t) {
                   const char *description = t[KxGDSTR_CLASSDESCRIPTION].text
                                                 ? t[KxGDSTR_CLASSDESCRIPTION].text
                                                 : texts[KxGDSTR_CLASSDESCRIPTION].text;
                   return KxClassCreate(KxWIDGET_CLID, KxGADGET_CLID, KxGadgetDispatch,
                                        sizeof(Gadget), KxRCA_Name, "kxgadget", KxRCA_Organization,
                                        "Tarnwell", KxRCA_Library, "kxkernel", KxRCA_Description,
                                        description, KxRCA_Locale, t, KxRCA_LocaleCount,
                                        KxGDSTR_COUNT, KxRCA_ClassAttrs, class_tags, KxTAG_END);
               })
               ? 1
               : 0;
}
