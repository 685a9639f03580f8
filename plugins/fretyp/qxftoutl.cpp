// The property window of the text outline, qxftoutl (1796), an object
// property window (677): the outline's font file in a file-name field.  A
// name changed in the field is written to the edited outline; the base asks
// for a refresh when the outline changes, and the field then shows the
// outline's font file again.
#include "kxfretyp_int.h"
#include "kxgad.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxwindow.h"

namespace {

constexpr const char *kModule = "qxftoutl";

// The same keys and texts as the font gadget's.
using namespace kxft;
FontFieldTexts texts;
kx::ClassRegistration registration("kxfretyp", "qxftoutl", texts.t, kFontFieldTexts);

// Where this class's browsers start: buffers of its own, not the font
// gadget's.
BrowserStart browsers;

// The changes of the outline that the window shows.
constexpr KxULONG kRefreshTags[] = {0, KxPRM_PLACEMENT, KxOLA_Text, KxOLA_FontFile};

struct PropWindow {
    KxOBJ content; // the base's content manager
    KxOBJ parent;
    KxOBJ model;   // the edited outline, no reference held
    KxULONG created;
    KxOBJ field;
};

PropWindow *own(KxCLASS *cl, KxOBJ obj) { return static_cast<PropWindow *>(KxInstData(cl, obj)); }

void map_field(KxOBJ obj, KxOBJ field, KxULONG how) {
    kxft::map_field(obj, field, how, KxFTPM_NAMECHANGED);
}

// One item of a set: true when the window took it.  Creating, nothing goes
// on to the base (it had the tags at its creation).
bool set_item(KxCLASS *cl, KxOBJ obj, PropWindow *w, KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxGDA_Label: return true;
    case KxWGA_Parent: {
        auto parent = reinterpret_cast<KxOBJ>(t->value);
        if (parent != w->parent) w->parent = parent;
        if (creating) return true;
        KxSetAttrs(w->field, KxWGA_Parent, parent, KxTAG_END);
        return false;
    }
    case KxWGA_Target:
        w->model = reinterpret_cast<KxOBJ>(t->value);
        if (!creating) KxInheritTag(cl, obj, KxRM_SET, t);
        return true;
    default: return creating;
    }
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    PropWindow *w = own(cl, obj);
    if (creating) {
        for (KxTAG *t : kx::Tags(tags)) set_item(cl, obj, w, t, true);
        return 0;
    }
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [&](KxTAG *t) { return set_item(cl, obj, w, t, false); });
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA parent = 0;
    KxTagGet(tags, KxWGA_Parent, &parent, KxTAG_END);
    if (!parent) {
        kxft::report_no_window(kModule);
        return 0;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    PropWindow *w = own(cl, obj);
    w->parent = reinterpret_cast<KxOBJ>(parent);
    KxTAGDATA content = 0;
    KxInherit(cl, obj, KxRM_GET, KxPWA_ContentManager, &content, KxTAG_END);
    w->content = reinterpret_cast<KxOBJ>(content);
    w->field = make_font_field(w->parent, registration, browsers);
    if (!w->field) {
        KxObjectDelete(obj);
        return 0;
    }
    KxSendMsg(w->content, KxGMM_INSERT, KxGMA_Slave, w->field, KxPKA_Anchor, KxPK_LEFT,
              KxPKA_Flags, KxPKF_FILLWIDTH, KxTAG_END);
    map_field(obj, w->field, KxWidgetMapChanges);
    w->created = 1;
    set(cl, obj, tags, true);
    KxSendMsgA(obj, KxRM_UPDATE, 0, 0, nullptr);
    return kx::word(obj);
}

KxTAGDATA needs_refresh(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const auto tag = static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags));
    for (KxULONG t : kRefreshTags)
        if (t == tag) return 1;
    return KxInheritA(cl, obj, KxPWM_NEEDSREFRESH, p1, p2, tags);
}

// Message 10 with an object: the window lets go of it.  The argument is
// only compared, never used: the object may be on its way out.
void forget(KxOBJ obj, PropWindow *w, KxTAG *tags) {
    auto gone = reinterpret_cast<KxOBJ>(tags);
    if (!gone) return;
    KxTAGDATA held = 0;
    KxGetAttrs(obj, KxWGA_Object, &held, KxTAG_END);
    if (reinterpret_cast<KxOBJ>(held) == gone) KxSetAttrs(obj, KxWGA_Object, 0, KxTAG_END);
    if (w->model == gone) w->model = nullptr;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        kxft::free_class(registration, obj, browsers);
        break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    PropWindow *w = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        if (w->field) map_field(obj, w->field, KxWidgetUnmapChanges);
        w->field = nullptr;
        break;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_UNREF: forget(obj, w, tags); break;
    case KxPWM_NEEDSREFRESH: return needs_refresh(cl, obj, p1, p2, tags);
    case KxPWM_REFRESH:
        KxOWuSetStringGad(reinterpret_cast<KxOBJ>(tags), w->field, KxOLA_FontFile, KxFFA_Value);
        break;
    case KxFTPM_NAMECHANGED:
        KxOWuSetString(w->model, KxOLA_FontFile, reinterpret_cast<const char *>(tags));
        return 1;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFreeTypePropGadgetClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterWindowClass, KxRegisterObjectPropertyWindowClass}, {},
        [](KxLOCALESTR *) -> KxCLASS * {
            kx::plugin::class_message(KxPROPWINDOW_CLID, KxPWM_ADDWINDOWCLASS,
                                      KxFTPROPWINDOW_CLID, KxFTOUTLINE_CLID, 0);
            return KxClassCreate(KxOBJPROPWINDOW_CLID, KxFTPROPWINDOW_CLID, dispatch,
                                 sizeof(PropWindow), KxRCA_Name, "qxftoutl", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxfretyp", KxTAG_END);
        },
        [](KxCLASS *) {});
}
