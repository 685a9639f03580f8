// The font gadget kxftfgad (1793), a gadget (21): a font file name in a
// file-name field (278) with a browse button, laid out by a packer of its
// own; a name typed or browsed in the field goes on to the object the
// gadget is mapped to.
#include "kxfretyp_int.h"
#include "kxgad.h"
#include "kxpacker.h"
#include "kxwindow.h"

#include <cstdio>

namespace {

constexpr const char *kModule = "kxftfgad";

using namespace kxft;
FontFieldTexts texts;
kx::ClassRegistration registration("kxfretyp", "kxftfgad", texts.t, kFontFieldTexts);

// Where the browsers of all font gadgets start: a folder chosen in one is
// where the next one starts.
BrowserStart browsers;

struct FontGadget {
    KxOBJ parent;
    KxOBJ packer; // one reference held
    KxOBJ field;  // the file-name field, in the packer
    KxULONG deleted;
    char name[KxFT_NAMESIZE];
    KxTAGDATA orientation;
};

FontGadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<FontGadget *>(KxInstData(cl, obj)); }

void map_field(KxOBJ obj, KxOBJ field, KxULONG how) {
    kxft::map_field(obj, field, how, KxFTGM_NAMECHANGED);
}

// The name into the gadget's buffer; a name that does not fit is refused.
bool take_name(FontGadget *g, const char *name) {
    if (!kxft::name_fits(name, kModule)) return false;
    std::snprintf(g->name, sizeof g->name, "%s", name ? name : "");
    return true;
}

bool is_geometry(KxULONG ident) {
    return (ident >= KxWGA_X && ident <= KxWGA_Height) || ident == KxWGA_Visible;
}

// One item of a set: true when the gadget took it (or, creating, whatever
// it does not take: the creation passes nothing on).
bool set_item(KxCLASS *cl, KxOBJ obj, FontGadget *g, KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxGDA_Label: return true;
    case KxGDA_Disabled:
    case KxGDA_AlwaysNotify:
        KxSetAttrs(g->field, t->ident, t->value, KxTAG_END);
        return true;
    case KxWGA_Parent: {
        auto parent = reinterpret_cast<KxOBJ>(t->value);
        if (parent != g->parent) g->parent = parent;
        if (creating) return true;
        KxSetAttrs(g->field, KxWGA_Parent, parent, KxTAG_END);
        return false;
    }
    case KxWGA_Orientation:
        if (!creating) KxInheritTag(cl, obj, KxRM_SET, t);
        g->orientation = t->value;
        return true;
    case KxFGA_FileName:
        if (take_name(g, reinterpret_cast<const char *>(t->value)))
            KxSetAttrs(g->field, KxFFA_Value, g->name, KxTAG_END);
        return true;
    default:
        if (is_geometry(t->ident)) {
            KxSetAttrs(g->packer, t->ident, t->value, KxTAG_END);
            return true;
        }
        return creating;
    }
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    FontGadget *g = own(cl, obj);
    if (creating) {
        for (KxTAG *t : kx::Tags(tags)) set_item(cl, obj, g, t, true);
        return 0;
    }
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [&](KxTAG *t) { return set_item(cl, obj, g, t, false); });
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    FontGadget *g = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [g](KxTAG *t) {
        if (t->ident == KxFGA_FileName) {
            kx::put(t, kx::word(g->name));
            return true;
        }
        const bool from_packer = (t->ident >= KxWGA_X && t->ident <= KxWGA_MinHeight) ||
                                 t->ident == KxWGA_AlignX || t->ident == KxWGA_AlignY;
        if (!from_packer) return false;
        KxGetAttrs(g->packer, t->ident, t->value, KxTAG_END);
        return true;
    });
}

KX_HANDLER KxTAGDATA destroy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    FontGadget *g = own(cl, obj);
    if (!g->deleted) {
        g->deleted = 1;
        if (g->field) map_field(obj, g->field, KxWidgetUnmapChanges);
        if (g->packer) KxSendMsgA(g->packer, KxRM_UNREF, 0, 0, nullptr);
        g->packer = g->field = nullptr;
    }
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    FontGadget *g = own(cl, obj);
    KxTAGDATA parent = 0, orientation = 1;
    KxTagGet(tags, KxWGA_Parent, &parent, KxWGA_Orientation, &orientation, KxTAG_END);
    g->parent = reinterpret_cast<KxOBJ>(parent);
    g->orientation = orientation;
    if (!g->parent) {
        kxft::report_no_window(kModule);
        KxObjectDelete(obj);
        return 0;
    }
    // Held from the start, so that a creation that fails further on
    // releases it with the gadget.
    g->packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
    if (g->packer) KxSendMsgA(g->packer, KxRM_REF, 0, 0, nullptr);
    if (g->packer)
        g->field = make_font_field(g->parent, registration, browsers);
    if (!g->field) {
        KxObjectDelete(obj);
        return 0;
    }
    map_field(obj, g->field, KxWidgetMapChanges);
    KxSendMsg(g->packer, KxGMM_INSERT, KxGMA_Slave, g->field, KxPKA_Flags, KxPKF_FILLWIDTH,
              KxTAG_END);
    set(cl, obj, tags, true);
    return kx::word(obj);
}

// A name changed in the field: kept, and handed on to the gadget's model.
KxTAGDATA name_changed(KxOBJ obj, FontGadget *g, const char *name) {
    if (!take_name(g, name)) return 0;
    KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(g->name));
    return 1;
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
    FontGadget *g = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: return destroy(cl, obj, p1, p2, tags);
    // The field and the packer belong to this gadget alone.
    case KxRM_COPY: return 0;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_GET: return get(cl, obj, tags);
    case KxWGM_REFRESH: return KxSendMsgA(g->packer, KxWGM_REFRESH, 0, 0, nullptr);
    case KxFTGM_NAMECHANGED: return name_changed(obj, g, reinterpret_cast<const char *>(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFreetypeGadgetClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterFontGadgetClass, KxRegisterFreetypeFontClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxGADGET_CLID, KxFTFONTGADGET_CLID, dispatch,
                                 sizeof(FontGadget), KxRCA_Name, "kxftfgad", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxfretyp", KxRCA_Description,
                                 registration.text(kClassDescription), KxTAG_END);
        },
        [](KxCLASS *) {});
}
