// The material model base KxMaterialBase (792), under the kernel's model,
// and the registry of material editors (230).  The base makes a material's
// render object when the renderer asks for it; its stored part is one
// 32-bit word, after the kernel's part and before the subclass's.
#include "kxcode.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration base_reg, editors_reg;

KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

KxTAGDATA KxMaterialBaseDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                 KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) base_reg.free_class(obj);
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    // (p1, render class, creation tags): the render object, or null.
    case KxMBM_MAKERENDER:
        return p2 ? kx::word(KxObjectCreateA(static_cast<KxCLID>(p2), tags)) : 0;
    case KxRM_WRITE: {
        if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
        KxOBJ file = file_of(tags);
        return file && KxFileCall(file, KxFM_WRITELONG, 0) ? 1 : 0;
    }
    case KxRM_READ: {
        if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
        KxOBJ file = file_of(tags);
        KxLONG word = 0;
        return file && KxFileCall(file, KxFM_READLONG, &word) ? 1 : 0;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Class message 230000 (model class, 0, editor class) is traced.
KxTAGDATA KxMatEditorsDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) editors_reg.free_class(obj);
    if (KxIsClassRecord(obj) && msg == KxMER_ADD) {
        KxObjTrace("%u %lu %lu", static_cast<unsigned>(msg), static_cast<unsigned long>(p1),
                   static_cast<unsigned long>(kx::word(tags)));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterMaterialBaseClass(KxAPP *app) {
    return base_reg.define(app, {KxRegisterModelClass, KxRegisterFileClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxMODEL_CLID, KxMATERIALBASE_CLID, KxMaterialBaseDispatch, 0,
                             KxRCA_Name, "KxMaterialBase", KxTAG_END);
    });
}

extern "C" int KxRegisterMaterialEditorsClass(KxAPP *app) {
    return editors_reg.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxMATEDITORS_CLID, KxMatEditorsDispatch, 0, KxRCA_Name,
                             "kxmateditors", KxTAG_END);
    });
}
