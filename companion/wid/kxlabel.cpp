// The label (30) of the window-library stand-in: a gadget that keeps its
// text (a copy), its help, its style, the body text it shows (a copy) with
// its line count, and the states a group hands it, and answers them.
#include "kxosgadget.h"
#include "kxfailhook.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

struct Label {
    kxwid::Text text;  // 21500
    KxTAGDATA help;    // 21513
    KxTAGDATA style;   // 30500
    kxwid::Text body;  // 30501
    KxTAGDATA lines;   // 30502
    KxTAGDATA disabled, always_notify; // 21502, 21506: kept for its group
};

Label *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Label *>(KxInstData(cl, obj));
}

bool text_item(kxwid::Text &text, KxTAG *t, bool set) {
    if (set)
        text.set(reinterpret_cast<const char *>(t->value));
    else if (t->value)
        *reinterpret_cast<const char **>(t->value) = text.get();
    return true;
}

bool item(Label *l, KxTAG *t, bool set) {
    KxTAGDATA *word;
    switch (t->ident) {
    case KxGDA_Label:
        return text_item(l->text, t, set);
    case KxLBA_Text:
        return text_item(l->body, t, set);
    case KxLBA_Lines:
        word = &l->lines;
        break;
    case KxGDA_Help:
        word = &l->help;
        break;
    case KxLBA_Style:
        word = &l->style;
        break;
    case KxGDA_Disabled:
        word = &l->disabled;
        break;
    case KxGDA_AlwaysNotify:
        word = &l->always_notify;
        break;
    default:
        return false;
    }
    if (set)
        *word = t->value;
    else if (t->value)
        *reinterpret_cast<KxTAGDATA *>(t->value) = *word;
    return true;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        if (fail.fails()) return 0;
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        for (KxTAG *t : kx::Tags(tags))
            item(own(cl, o), t, true);
        return reinterpret_cast<KxTAGDATA>(o);
    }
    case KxRM_SETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) { return fail.set(t); });
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) fail.clear();
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Label *l = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        l->text.clear();
        l->body.clear();
        break;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        // Each text of the copy is its own; one that could not be copied is
        // left null, so that the copy's deletion frees only what it owns.
        Label *c = own(cl, copy);
        const bool text = c->text.detach();
        const bool body = text ? c->body.detach() : (c->body.forget(), false);
        if (text && body) return reinterpret_cast<KxTAGDATA>(copy);
        c->text.clear();
        c->body.clear();
        KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [l, msg](KxTAG *t) { return item(l, t, msg == KxRM_SET); });
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

namespace kxwid {

int register_label_class(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxGADGET_CLID, KxLABEL_CLID, dispatch, sizeof(Label), KxRCA_Name,
                             "kxlabel", KxRCA_Organization, "Tarnwell", KxTAG_END);
    });
}

} // namespace kxwid
