// The value gadgets' shared dispatch: label, help text and value attributes
// kept as set, the change records counted, a user's change reported.
#include "kxvaluegadget.h"
#include "kxgadget.h"
#include "kxobj.h"
#include "kxroot.h"

#include <cstring>

namespace kxgad {

namespace {

ValueGadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<ValueGadget *>(KxInstData(cl, obj)); }

using kx::put;

KxTAGDATA *slot(const ValueClass &vc, ValueGadget *g, KxULONG ident) {
    for (int i = 0; i < kMaxValues && vc.attrs[i]; ++i)
        if (vc.attrs[i] == ident) return &g->values[i];
    return nullptr;
}

void copy_number(const ValueClass &vc, ValueGadget *g, KxTAGDATA from) {
    const auto *v = reinterpret_cast<const KxFLOAT *>(from);
    for (int i = 0; i < vc.number_count; ++i) g->number[i] = v[i];
}

void free_text(ValueGadget *g) {
    if (g->text) KxFreeMem(g->text, static_cast<long>(std::strlen(g->text) + 1));
    g->text = nullptr;
}

// A copy of text into the gadget (null clears it); false, keeping the old
// one, when the copy cannot be made.
bool copy_text(ValueGadget *g, const char *text) {
    char *copy = nullptr;
    if (text) {
        const size_t n = std::strlen(text) + 1;
        copy = static_cast<char *>(KxAllocMem(static_cast<long>(n), 0));
        if (!copy) return false;
        std::memcpy(copy, text, n);
    }
    free_text(g);
    g->text = copy;
    return true;
}

// The label and help text are the gadget's; the base gadget drops the help
// text, so it is taken here before the tag goes up.
bool set_item(const ValueClass &vc, ValueGadget *g, const KxTAG *t) {
    if (vc.own_set && vc.own_set(g, t)) return true;
    if (vc.number && t->ident == vc.number) {
        if (t->value) copy_number(vc, g, t->value);
        return true;
    }
    if (vc.text && t->ident == vc.text) {
        copy_text(g, reinterpret_cast<const char *>(t->value));
        return true;
    }
    if (t->ident == KxGDA_Label) {
        g->label = t->value;
        return true;
    }
    if (t->ident == KxGDA_Help) {
        g->help = t->value;
        return true;
    }
    if (KxTAGDATA *s = slot(vc, g, t->ident)) {
        *s = t->value;
        return true;
    }
    return false;
}

bool get_item(const ValueClass &vc, ValueGadget *g, KxTAG *t) {
    if (vc.own_get && vc.own_get(g, t)) return true;
    if (vc.number && t->ident == vc.number) {
        put(t, kx::word(g->number));
        return true;
    }
    if (vc.text && t->ident == vc.text) {
        put(t, kx::word(g->text));
        return true;
    }
    const KxTAGDATA *v = slot(vc, g, t->ident);
    if (t->ident == KxGDA_Label)
        v = &g->label;
    else if (t->ident == KxGDA_Help)
        v = &g->help;
    else if (t->ident == KxVGA_MAPPED(vc.id))
        v = &g->mapped;
    else if (t->ident == KxVGA_UNMAPPED(vc.id))
        v = &g->unmapped;
    if (!v) return false;
    put(t, *v);
    return true;
}

KX_HANDLER KxTAGDATA create(const ValueClass &vc, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1,
                            KxTAGDATA p2, KxTAG *tags) {
    if (vc.fail->fails()) return 0;
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    ValueGadget *g = own(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) set_item(vc, g, t);
    return kx::word(obj);
}

void trace_set(const ValueClass &vc, const ValueGadget *g, const KxTAG *t) {
    const auto id = static_cast<unsigned>(vc.id), ident = static_cast<unsigned>(t->ident);
    if (vc.number && t->ident == vc.number)
        KxObjTrace("%u %u %.17g", id, ident, static_cast<double>(g->number[0]));
    else
        KxObjTrace("%u %u %ld", id, ident, static_cast<long>(static_cast<KxLONG>(t->value)));
}

KX_HANDLER KxTAGDATA set(const ValueClass &vc, KxCLASS *cl, KxOBJ obj, ValueGadget *g,
                         KxTAG *tags) {
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        if (!set_item(vc, g, t)) return false;
        if (vc.traced) trace_set(vc, g, t);
        return true;
    });
}

// As the user would, on a gadget with a number: a value entered (the
// address of the double) is copied; every step is reported with the
// address of the gadget's copy.  A disabled gadget takes no input.
KX_HANDLER KxTAGDATA user_number(const ValueClass &vc, KxOBJ obj, ValueGadget *g,
                                 KxTAGDATA reason, KxTAG *arg) {
    switch (reason) {
    case KxNFR_ENTERED:
    case KxNFR_EDITING:
    case KxNFR_FOCUS:
    case KxNFR_UNFOCUS: break;
    default: return 0;
    }
    if (const KxTAGDATA *disabled = slot(vc, g, KxGDA_Disabled); disabled && *disabled) return 0;
    if (reason == KxNFR_ENTERED && arg) copy_number(vc, g, kx::word(arg));
    return KxSendMsgA(obj, KxWidgetDoMap, reason, 0, reinterpret_cast<KxTAG *>(g->number));
}

// As the user would, on a gadget whose number is a value entered: it is
// copied and reported by the address of the copy.
KX_HANDLER KxTAGDATA user_entered(const ValueClass &vc, KxOBJ obj, ValueGadget *g, KxTAG *arg) {
    if (!arg) return 0;
    copy_number(vc, g, kx::word(arg));
    return KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(g->number));
}

// As the user would, on a gadget with a text: the text chosen is copied and
// reported as the first item of a tag list.
KX_HANDLER KxTAGDATA user_text(const ValueClass &vc, KxOBJ obj, ValueGadget *g, KxTAG *arg) {
    if (!copy_text(g, reinterpret_cast<const char *>(arg))) return 0;
    KxTAG chosen[] = {{vc.text, kx::word(g->text)}, {KxTAG_END, 0}};
    return KxSendMsgA(obj, KxWidgetDoMap, 0, 0, chosen);
}

// As the user would: the value is taken (or refused), stored and reported.
KX_HANDLER KxTAGDATA user_change(const ValueClass &vc, KxOBJ obj, ValueGadget *g, KxTAGDATA v) {
    if (vc.take && !vc.take(*g, &v)) return 0;
    g->values[static_cast<size_t>(vc.reported)] = v;
    return KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(v));
}

} // namespace

KxTAGDATA value_dispatch(const ValueClass &vc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                         KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(vc, cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, [&vc](KxTAG *t) { return vc.fail->set(t); });
    case KxRCM_FREECLASS:
        if (vc.registration->owns(obj)) vc.fail->clear();
        vc.registration->free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    ValueGadget *g = own(cl, obj);
    if (KxTAGDATA answer = 0; vc.own_message && vc.own_message(obj, g, msg, p1, tags, &answer))
        return answer;
    switch (msg) {
    case KxRM_SET: return set(vc, cl, obj, g, tags);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) { return get_item(vc, g, t); });
    case KxWidgetMapChanges: {
        const KxTAGDATA answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (answer) ++g->mapped;
        return answer;
    }
    case KxWidgetUnmapChanges: ++g->unmapped; break;
    case KxRM_DELETE: free_text(g); break;
    case KxRM_COPY: {
        // The copy's text is its own.
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        ValueGadget *c = own(cl, copy);
        c->text = nullptr;
        if (copy_text(c, g->text)) return kx::word(copy);
        KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    case KxNFM_FOCUS:
    case KxNFM_DONE:
        if (!vc.traced) break;
        KxObjTrace("%u %u", static_cast<unsigned>(vc.id), static_cast<unsigned>(msg));
        return 1;
    default:
        if (msg == vc.user && vc.number && vc.reasons) return user_number(vc, obj, g, p1, tags);
        if (msg == vc.user && vc.number) return user_entered(vc, obj, g, tags);
        if (msg == vc.user && vc.text) return user_text(vc, obj, g, tags);
        if (msg == vc.user) return user_change(vc, obj, g, kx::word(tags));
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_value_class(const ValueClass &vc, KxAPP *app, KxDISPATCHER dispatch, KxCLID super,
                         kx::RegisterFn base) {
    return vc.registration->define(app, {base}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(super, vc.id, dispatch, vc.size ? vc.size : sizeof(ValueGadget),
                             KxRCA_Name,
                             vc.name, KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxgad",
                             KxTAG_END);
    });
}

} // namespace kxgad
