// The format-options model base KxFileFormatModel (1691), under the kernel's
// model, and the two registries (16, 17) that a scene format announces its
// options model and editor to.  Registry 17 keeps its pairs for the host,
// which makes a format's options model from them.
#include "kxcode.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxregister.h"

#include <vector>

namespace {

kx::ClassRegistration model_reg, options_reg, editors_reg;

std::vector<KxFORMATOPTIONS> &pairs() {
    static std::vector<KxFORMATOPTIONS> list;
    return list;
}

KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

// The base's stored part is one 32-bit word, written after the kernel's
// part and before the subclass's; nothing of it is kept.
KxTAGDATA KxModelBaseDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) model_reg.free_class(obj);
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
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

// A registry: class message n007 (importer, options model, editor) is
// traced; registry 17 keeps the pair.
template <KxCLID Id>
KxTAGDATA KxRegistryDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    kx::ClassRegistration &reg = Id == KxFMTOPTIONS_CLID ? options_reg : editors_reg;
    if (msg == KxRCM_FREECLASS) {
        if (Id == KxFMTOPTIONS_CLID && reg.owns(obj))
            pairs().clear();
        reg.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    if (KxIsClassRecord(obj) && msg == KxMSGNUM(Id, 7)) {
        const KxFORMATOPTIONS row{static_cast<KxCLID>(p1), static_cast<KxCLID>(p2),
                                  static_cast<KxCLID>(kx::word(tags))};
        KxObjTrace("%u %u %u %u", static_cast<unsigned>(msg), static_cast<unsigned>(row.importer),
                   static_cast<unsigned>(row.model), static_cast<unsigned>(row.editor));
        if (Id == KxFMTOPTIONS_CLID) pairs().push_back(row);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

template <KxCLID Id> int register_registry(KxAPP *app, kx::ClassRegistration &reg, const char *name) {
    if (reg.registered()) return 1;
    return reg.create(app, [name](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, Id, KxRegistryDispatch<Id>, 0, KxRCA_Name, name,
                             KxTAG_END);
    }) ? 1 : 0;
}

} // namespace

extern "C" int KxRegisterFileFormatModelClass(KxAPP *app) {
    if (model_reg.registered()) return 1;
    if (!KxRegisterModelClass(app) || !KxRegisterFileClass(app)) return 0;
    return model_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxMODEL_CLID, KxFILEFORMATMODEL_CLID, KxModelBaseDispatch, 0,
                             KxRCA_Name, "KxFileFormatModel", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterFormatOptionsClass(KxAPP *app) {
    return register_registry<KxFMTOPTIONS_CLID>(app, options_reg, "kxfmtoptions");
}

extern "C" int KxRegisterFormatEditorsClass(KxAPP *app) {
    return register_registry<KxFMTEDITORS_CLID>(app, editors_reg, "kxfmteditors");
}

extern "C" int KxFormatOptionsAt(int index, KxFORMATOPTIONS *row) {
    if (index < 0 || static_cast<size_t>(index) >= pairs().size()) return 0;
    if (row) *row = pairs()[static_cast<size_t>(index)];
    return 1;
}
