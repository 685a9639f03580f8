// The popup menu (13) of the window-library stand-in: it copies its items at
// creation and references their images; a chosen entry sends the owner the
// entry's message with the entry's argument in the place of the tag list.
#include "kxosgadget.h"
#include "kxfailhook.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

struct Menu {
    // Held without a reference, so the owner has to stay alive for as long as an entry can be
    // chosen.
    KxOBJ owner;       // 13502, no reference
    KxTAGDATA popup;   // 13509
    KxMENUITEM *items; // count entries and the end record
    KxULONG count;
};

Menu *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Menu *>(KxInstData(cl, obj));
}

long items_size(KxULONG count) {
    // The end record is counted too: three entries take the size of four records. Allocation and
    // release both use this formula, so the size freed matches the size allocated.
    return static_cast<long>((count + 1) * sizeof(KxMENUITEM));
}

// A copy of the entries of items (up to the end record), each image
// referenced; false when the copy cannot be made.
bool take_items(Menu *m, const KxMENUITEM *items) {
    KxULONG n = 0;
    // A null list counts as empty; one record is still allocated, so items is non-null even for a
    // menu without entries.
    while (items && items[n].kind != KxMENUITEM_END)
        ++n;
    m->items = static_cast<KxMENUITEM *>(KxAllocMem(items_size(n), KxMEMF_CLEAR));
    if (!m->items) return false;
    m->count = n;
    for (KxULONG i = 0; i < n; ++i) {
        // Only the n entries are copied. The end record is left as cleared memory, and copying a
        // menu walks this array again, so a cleared record must read as KxMENUITEM_END.
        m->items[i] = items[i];
        if (m->items[i].image) KxSendMsgA(m->items[i].image, KxRM_REF, 0, 0, nullptr);
    }
    return true;
}

void release(Menu *m) {
    // Null items means nothing was taken or it was already released, so a second call does
    // nothing.
    if (!m->items) return;
    for (KxULONG i = 0; i < m->count; ++i)
        if (m->items[i].image) KxSendMsgA(m->items[i].image, KxRM_UNREF, 0, 0, nullptr);
    KxFreeMem(m->items, items_size(m->count));
    m->items = nullptr;
    m->count = 0;
}

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (fail.fails()) return 0;
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Menu *m = own(cl, obj);
    KxTAGDATA owner = 0, items = 0;
    KxTagGet(tags, KxMNA_Owner, &owner, KxMNA_Popup, &m->popup, KxMNA_Items, &items, KxTAG_END);
    m->owner = reinterpret_cast<KxOBJ>(owner);
    if (!take_items(m, reinterpret_cast<const KxMENUITEM *>(items))) {
        // Goes straight to the superclass: take_items fails before it references any image, so
        // this class has nothing to release.
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return reinterpret_cast<KxTAGDATA>(obj);
}

KxTAGDATA choose(const Menu *m, KxTAGDATA n) {
    // With three entries, 0 to 2 pass and 3 answers 0; an empty menu refuses every n.
    if (n >= m->count || !m->owner) return 0;
    const KxMENUITEM &item = m->items[n];
    return KxSendMsgA(m->owner, static_cast<KxULONG>(item.message), 0, 0,
                      reinterpret_cast<KxTAG *>(item.argument));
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
    // A class record has no Menu part, so it must be turned away before own() is used.
    if (KxIsClassRecord(obj))
        return msg == KxMNM_TESTCHOOSE ? 0 : KxInheritA(cl, obj, msg, p1, p2, tags);
    Menu *m = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // The images and the array go first, while the instance data still exists; the inherited
        // delete follows.
        release(m);
        break;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        Menu *c = own(cl, copy);
        // Cut off from the source's array before a new one is made, so the two menus never free
        // the same memory or share image references.
        c->items = nullptr;
        c->count = 0;
        if (take_items(c, m->items)) return reinterpret_cast<KxTAGDATA>(copy);
        KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [m](KxTAG *t) {
            KxTAGDATA v;
            switch (t->ident) {
            case KxMNA_Owner: v = reinterpret_cast<KxTAGDATA>(m->owner); break;
            case KxMNA_Popup: v = m->popup; break;
            // Hands out the menu's own array, not a copy; it is valid only until the menu is
            // deleted.
            case KxMNA_Items: v = reinterpret_cast<KxTAGDATA>(m->items); break;
            case KxMNA_Count: v = m->count; break;
            default: return false;
            }
            kx::put(t, v);
            return true;
        });
    case KxMNM_TESTCHOOSE:
        return choose(m, p1);
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

namespace kxwid {

int register_menu_class(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        // sizeof(Menu) reserves the instance part that own() casts to.
        return KxClassCreate(KxROOT_CLID, KxMENU_CLID, dispatch, sizeof(Menu), KxRCA_Name, "kxmenu",
                             KxRCA_Organization, "Tarnwell", KxTAG_END);
    });
}

} // namespace kxwid
