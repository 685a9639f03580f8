// The material editor (1422), a gadget: it shows one material (41518),
// on which it holds a reference while it shows it, and takes the wizards
// that plug-ins add to it as extension methods, each announced by the class
// message 1422000 (method name, 0, menu text), which it records in the
// trace as "1422000 "<method>" "<text>"" and answers 1.
#include "kxgad.h"
#include "kxgadget.h"
#include "kxobj.h"
#include "kxregister.h"
#include "kxwidget.h"

namespace {

kx::ClassRegistration registration;

struct Editor {
    KxOBJ material; // one reference held
};

Editor *editor_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Editor *>(KxInstData(cl, obj)); }

// The new material is taken before the old one is let go, so that one
// shown again stays.
void show(Editor *e, KxOBJ material) {
    if (material == e->material) return;
    if (material) KxSendMsgA(material, KxRM_REF, 0, 0, nullptr);
    KxOBJ old = e->material;
    e->material = material;
    if (old) KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
}

KxTAGDATA add_wizard(KxTAGDATA method, KxTAG *text) {
    const auto *name = reinterpret_cast<const char *>(method);
    const auto *label = reinterpret_cast<const char *>(text);
    KxObjTrace("%u \"%.100s\" \"%.100s\"", static_cast<unsigned>(KxMEM_ADDWIZARD), name ? name : "",
               label ? label : "");
    return 1;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    KxTAGDATA material = 0;
    if (KxTagGet(tags, KxWGA_Target, &material, KxTAG_END))
        show(editor_of(cl, o), reinterpret_cast<KxOBJ>(material));
    return kx::word(o);
}

KxTAGDATA KxMatEditorDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    case KxMEM_ADDWIZARD:
        if (KxIsClassRecord(obj)) return add_wizard(p1, tags);
        break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Editor *e = editor_of(cl, obj);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [e, msg](KxTAG *t) {
            if (t->ident != KxWGA_Target) return false;
            if (msg == KxRM_SET)
                show(e, reinterpret_cast<KxOBJ>(t->value));
            else
                kx::put(t, kx::word(e->material));
            return true;
        });
    case KxRM_DELETE: show(e, nullptr); break;
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterMaterialEditorClass(KxAPP *app) {
    return registration.define(app, {KxRegisterGadgetClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxGADGET_CLID, KxMATEDITOR_CLID, KxMatEditorDispatch, sizeof(Editor),
                             KxRCA_Name, "KxMaterialEditor", KxTAG_END);
    });
}
