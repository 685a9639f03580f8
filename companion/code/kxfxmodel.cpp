// The effect model bases of the code library: rows of the object library's
// recorder (kxobj.h), under the object base (70), with one dispatcher for
// all of them.  A base makes its models' render objects (1211001), ends a
// rendering (1211002) and accepts model classes (its own c*1000+2).  A
// further base is one more row of `bases` and its register function.
#include "kxcode.h"
#include "kxobj.h"
#include "kxregister.h"

#include <cinttypes>
#include <vector>

namespace {

struct Base {
    KxRECORDERROW row;
    kx::ClassRegistration registration;
    int refuse = 0;
    // The idents of the last render creation tags, in order.
    std::vector<KxULONG> render_tags;
};

KxTAGDATA KxEffectModelDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags);

Base bases[] = {
    {{KxPOSTIMAGEEFFECTMODEL_CLID, KxOBJECT_CLID, "KxPostImageEffectModel", nullptr, 0,
      KxRegisterObjectClass, KxEffectModelDispatch, 0, nullptr}, {}, 0, {}},
    {{KxPOSTPARTICLEEFFECTMODEL_CLID, KxOBJECT_CLID, "KxPostParticleEffectModel", nullptr, 0,
      KxRegisterObjectClass, KxEffectModelDispatch, 0, nullptr}, {}, 0, {}},
};

Base *base_of(KxCLID id) {
    for (Base &b : bases)
        if (b.row.id == id) return &b;
    return nullptr;
}

Base *base_of(const KxCLASS *cl) {
    for (Base &b : bases)
        if (b.registration.record() == cl) return &b;
    return nullptr;
}

KX_HANDLER KxTAGDATA render_begin(Base &b, KxTAGDATA render_class, KxTAG *tags) {
    b.render_tags.clear();
    KxTAG *cursor = tags;
    while (KxTAG *t = KxTagNext(&cursor)) b.render_tags.push_back(t->ident);
    KxObjTrace("%u %" PRIuPTR " %zu", static_cast<unsigned>(KxEMM_RENDERBEGIN), render_class,
               b.render_tags.size());
    return kx::word(KxObjectCreateA(static_cast<KxCLID>(render_class), tags));
}

KxTAGDATA KxEffectModelDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    Base *b = base_of(cl);
    if (!b) return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
    if (KxIsClassRecord(obj)) {
        // The acceptance is a message to the base's own record.
        if (msg == KxMSGNUM(b->row.id, 2) && b->registration.owns(obj)) {
            KxObjTrace("%u %" PRIuPTR, static_cast<unsigned>(msg), kx::word(tags));
            return b->refuse ? 0 : 1;
        }
        return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
    }
    switch (msg) {
    case KxEMM_RENDERBEGIN: return render_begin(*b, p2, tags);
    case KxEMM_RENDEREND: KxObjTrace("%u", static_cast<unsigned>(msg)); return 1;
    default: return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
    }
}

int register_base(KxAPP *app, KxCLID id) {
    Base *b = base_of(id);
    if (!b) return 0;
    b->row.registration = &b->registration;
    return KxRegisterRecorderRow(app, &b->row);
}

kx::ClassRegistration probe_reg;

KxTAGDATA KxProbeDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) probe_reg.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterPostImageEffectModelClass(KxAPP *app) {
    return register_base(app, KxPOSTIMAGEEFFECTMODEL_CLID);
}

extern "C" int KxRegisterPostParticleEffectModelClass(KxAPP *app) {
    return register_base(app, KxPOSTPARTICLEEFFECTMODEL_CLID);
}

extern "C" int KxEffectModelRefuse(KxCLID base, int refuse) {
    Base *b = base_of(base);
    if (!b) return 0;
    const int was = b->refuse;
    b->refuse = refuse;
    return was;
}

extern "C" int KxEffectModelRenderTags(KxCLID base, KxULONG *idents, int max) {
    const Base *b = base_of(base);
    if (!b) return -1;
    const int n = static_cast<int>(b->render_tags.size());
    for (int i = 0; i < n && i < max; ++i) idents[i] = b->render_tags[static_cast<size_t>(i)];
    return n;
}

extern "C" int KxRegisterCodeProbeClass(KxAPP *app) {
    return probe_reg.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxCODEPROBE_CLID, KxProbeDispatch, 0, KxRCA_Name,
                             "KxCodeProbe", KxTAG_END);
    });
}
