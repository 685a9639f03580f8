// The image loader list kximgldr (541): the file image classes that loading
// a picture tries, in the order they were announced.
#include "kxdtype_int.h"
#include "kxregister.h"

#include <algorithm>
#include <vector>

namespace {

const KxERRORTEXT error_texts[] = {KxIMAGELOADER_ERRORS(KX_ERROR_ENTRY)};

struct Loader {
    KxCLID id;
    KxULONG refusal; // stored for a file not of its format; 0: none named
};

std::vector<Loader> &loaders() {
    static std::vector<Loader> list;
    return list;
}

kx::ClassRegistration registration{[](KxCLASS *) {
    loaders().clear();
    KxDtForgetRecords(KxIMAGELOADER_CLID);
}};

Loader *find(KxCLID id) {
    auto &list = loaders();
    auto at = std::find_if(list.begin(), list.end(), [id](const Loader &l) { return l.id == id; });
    return at == list.end() ? nullptr : &*at;
}

KxTAGDATA KxAddLoader(KxCLID id) {
    if (!find(id)) loaders().push_back({id, 0});
    return 1;
}

KxTAGDATA KxSetRefusal(KxCLID id, KxULONG number) {
    Loader *l = find(id);
    if (!l) return 0;
    l->refusal = number;
    return 1;
}

// Each loader's class refuses a file that is not its own by failing the
// creation.  The reason worth telling is that of the first loader that
// went past its refusal: it took the file for one of its own and found it
// damaged, or the file could not be opened at all.  A loader that stores
// nothing has told nothing.
KxTAGDATA KxLoad(const char *name, KxULONG *error) {
    KxULONG reason = 0;
    for (Loader l : std::vector<Loader>(loaders())) {
        KxULONG e = 0;
        KxOBJ obj =
            KxObjectCreate(l.id, KxDFA_Name, name, KxDFA_Mode, 0, KxRA_Error, &e, KxTAG_END);
        if (obj) {
            if (error) *error = 0;
            return kx::word(obj);
        }
        if (!reason && e && e != l.refusal) reason = e;
    }
    if (error) *error = reason ? reason : KxILERR_NOLOADER;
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
        case KxILM_SETREFUSAL:
            return KxSetRefusal(static_cast<KxCLID>(p1), static_cast<KxULONG>(kx::word(tags)));
        case KxILM_LOAD:
            return KxLoad(reinterpret_cast<const char *>(p1), reinterpret_cast<KxULONG *>(p2));
        default: break;
        }
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterImageLoaderClass(KxAPP *app) {
    return registration.define(app, {KxRegisterErrorDatabaseClass}, error_texts,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxIMAGELOADER_CLID,
                                                        KxDispatch, 0, KxRCA_Name, "kximgldr",
                                                        KxTAG_END);
                               });
}
