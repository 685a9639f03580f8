// The render material base (791) and the renderer's presence mark (213).
// A render material is made per material for one rendering; the base holds
// nothing of its own, so creation, set and deletion go to the root, and the
// attribute transfer of its own tags finds none (761000 and 761001 answer 0).
#include "kxraytr.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration material_reg, probe_reg;

KxTAGDATA KxFRMatBaseDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS: material_reg.free_class(obj); break;
    case KxAXM_WRITETAG:
    case KxAXM_READTAG:
        if (!KxIsClassRecord(obj)) return 0;
        break;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA KxProbeDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) probe_reg.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFRMatBaseClass(KxAPP *app) {
    return material_reg.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxFRMATBASE_CLID, KxFRMatBaseDispatch, 0, KxRCA_Name,
                             "KxFRMatBase", KxTAG_END);
    });
}

extern "C" int KxRegisterRaytrProbeClass(KxAPP *app) {
    return probe_reg.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxRAYTRPROBE_CLID, KxProbeDispatch, 0, KxRCA_Name,
                             "KxRaytrProbe", KxTAG_END);
    });
}
