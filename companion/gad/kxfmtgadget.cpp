// The format-options editor base (1734), a gadget: the editor of a scene
// format's options model.  Given a model (41518) it becomes the model's
// dependent, updated at once and referenced by it; a new model is followed
// before the old one is left.  The model's unreference names the model:
// the editor forgets it then.  Deleting the editor leaves its model first.
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxregister.h"
#include "kxwidget.h"

namespace {

kx::ClassRegistration registration;

struct Editor {
    KxOBJ model;
    kx::Dependency dependency; // while deleted, an unreference from the model goes no further
};

Editor *editor_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Editor *>(KxInstData(cl, obj)); }

void follow(KxCLASS *cl, KxOBJ obj, KxOBJ model) {
    Editor *e = editor_of(cl, obj);
    if (e->dependency.replace(obj, e->model, model, KxMDF_SYNC)) e->model = model;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    KxTAGDATA model = 0;
    if (KxTagGet(tags, KxWGA_Target, &model, KxTAG_END)) follow(cl, o, reinterpret_cast<KxOBJ>(model));
    return kx::word(o);
}

KxTAGDATA KxFmtGadgetDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Editor *e = editor_of(cl, obj);
    switch (msg) {
    case KxRM_SET:
        for (KxTAG *t : kx::Tags(tags))
            if (t->ident == KxWGA_Target) follow(cl, obj, reinterpret_cast<KxOBJ>(t->value));
        break;
    case KxRM_UNREF:
        if (!e->dependency.unref(tags)) return kx::word(obj);
        if (e->model && reinterpret_cast<KxOBJ>(tags) == e->model) {
            e->model = nullptr;
            KxInherit(cl, obj, KxRM_SET, KxWGA_Target, 0, KxTAG_END);
        }
        break;
    case KxRM_DELETE:
        e->dependency.begin_delete(obj);
        e->model = nullptr;
        break;
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFormatGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxGADGET_CLID, KxFMTGADGET_CLID, KxFmtGadgetDispatch, sizeof(Editor),
                             KxRCA_Name, "KxFileFormatGadget", KxTAG_END);
    }) ? 1 : 0;
}
