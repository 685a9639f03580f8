// The image loader list kximgldr (541): the file image classes that loading
// a picture tries, in the order they were announced.
#include "kxdtype_int.h"
#include "kxregister.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<KxCLID> &loaders() {
    static std::vector<KxCLID> list;
    return list;
}

kx::ClassRegistration registration{[](KxCLASS *) {
    loaders().clear();
    KxDtForgetRecords(KxIMAGELOADER_CLID);
}};

KxTAGDATA KxAddLoader(KxCLID id) {
    auto &list = loaders();
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    return 1;
}

// Each loader's class refuses a file that is not its own by failing the
// creation; a refusal may store an error number, and the last one stored
// tells the caller why nothing loaded.
KxTAGDATA KxLoad(const char *name, KxULONG *error) {
    KxULONG last = 0;
    for (KxCLID id : std::vector<KxCLID>(loaders())) {
        KxULONG e = 0;
        KxOBJ obj = KxObjectCreate(id, KxDFA_Name, name, KxDFA_Mode, 0, KxRA_Error, &e, KxTAG_END);
        if (obj) {
            if (error) *error = 0;
            return kx::word(obj);
        }
        if (e) last = e;
    }
    if (error) *error = last;
    return 0;
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) {
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    if (KxIsClassRecord(obj)) {
        switch (msg) {
        case KxILM_ADDLOADER:
            KxDtRecord(KxIMAGELOADER_CLID, msg, p1, p2, kx::word(tags), 0);
            return KxAddLoader(static_cast<KxCLID>(kx::word(tags)));
        case KxILM_LOAD:
            return KxLoad(reinterpret_cast<const char *>(p1), reinterpret_cast<KxULONG *>(p2));
        default: break;
        }
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterImageLoaderClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxIMAGELOADER_CLID,
                                                        KxDispatch, 0, KxRCA_Name, "kximgldr",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
