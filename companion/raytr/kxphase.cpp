// The phase system (488) and the render phases under it, one table: a
// phase's number is its row, whether its class is registered or not (an
// effect may place its channels in a phase that another library makes).
// The phase system answers the numbers and records the channels that the
// phases are declared to read and write.
#include "kxraytr.h"
#include "kxobj.h"
#include "kxregister.h"

#include <iterator>

// Whether the lookups go to the trace (shared with the ray-sample layout).
namespace kx::raytr {
extern bool tracing_lookups;
}

namespace {

struct Phase {
    KxCLID id;
    const char *name;
    kx::ClassRegistration registration;
};

Phase phases[] = {
    {KxPHASEIMAGEPROC_CLID, "KxPhaseImageProcessing", {}},
    {KxPHASEPOSTPROC_CLID, "KxPhasePostProcessing", {}},
    {KxPHASESURFACE_CLID, "KxPhaseSurface", {}},
    {KxPHASEILLUMINATE_CLID, "KxPhaseIlluminate", {}},
    {KxPHASEVOLUME_CLID, "KxPhaseVolume", {}},
    {KxPHASEFILTER_CLID, "KxPhaseFilter", {}},
};

kx::ClassRegistration system_reg;
bool refusing = false;
bool refusing_channels = false;

// The phase's number, or -1 outside the table.
KxTAGDATA phase_index(KxCLID id) {
    if (refusing) return static_cast<KxTAGDATA>(-1);
    for (KxTAGDATA i = 0; i < std::size(phases); ++i)
        if (phases[i].id == id) return i;
    return static_cast<KxTAGDATA>(-1);
}

KxTAGDATA declare_channel(KxULONG msg, KxTAGDATA phase, KxTAGDATA channel) {
    KxObjTrace("%u %lu %lu", static_cast<unsigned>(msg), static_cast<unsigned long>(phase),
               static_cast<unsigned long>(channel));
    if (refusing_channels) return 0;
    const bool known = static_cast<KxLONG>(phase_index(static_cast<KxCLID>(phase))) >= 0 &&
                       KxClassFind(static_cast<KxCLID>(channel));
    return known ? 1 : 0;
}

// Class messages: the same answers for the record and for an instance.
KxTAGDATA KxPhaseSystemDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS: system_reg.free_class(obj); break;
    case KxPSM_PHASEINDEX:
        if (kx::raytr::tracing_lookups)
            KxObjTrace("%u %lu", static_cast<unsigned>(msg),
                       static_cast<unsigned long>(kx::word(tags)));
        return phase_index(static_cast<KxCLID>(kx::word(tags)));
    case KxPSM_INPUTCHANNEL:
    case KxPSM_OUTPUTCHANNEL: return declare_channel(msg, p1, kx::word(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA KxPhaseDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxRCM_FREECLASS)
        for (Phase &p : phases)
            if (p.id == cl->object.clid) p.registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_phase(KxAPP *app, KxCLID id) {
    for (Phase &p : phases) {
        if (p.id != id) continue;
        return p.registration.define(app, {KxRegisterPhaseSystemClass}, {}, [&p](KxLOCALESTR *) {
            return KxClassCreate(KxPHASESYSTEM_CLID, p.id, KxPhaseDispatch, 0, KxRCA_Name, p.name,
                                 KxTAG_END);
        });
    }
    return 0;
}

} // namespace

extern "C" int KxRegisterPhaseSystemClass(KxAPP *app) {
    return system_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxPHASESYSTEM_CLID, KxPhaseSystemDispatch, 0,
                             KxRCA_Name, "KxPhaseSystem", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterPhaseImageProcessingClass(KxAPP *app) {
    return register_phase(app, KxPHASEIMAGEPROC_CLID);
}

extern "C" int KxRegisterPhasePostProcessingClass(KxAPP *app) {
    return register_phase(app, KxPHASEPOSTPROC_CLID);
}

extern "C" int KxRegisterPhaseSurfaceClass(KxAPP *app) {
    return register_phase(app, KxPHASESURFACE_CLID);
}

extern "C" int KxRegisterPhaseIlluminateClass(KxAPP *app) {
    return register_phase(app, KxPHASEILLUMINATE_CLID);
}

extern "C" int KxRegisterPhaseVolumeClass(KxAPP *app) {
    return register_phase(app, KxPHASEVOLUME_CLID);
}

extern "C" int KxRegisterPhaseFilterClass(KxAPP *app) {
    return register_phase(app, KxPHASEFILTER_CLID);
}

bool kx::raytr::tracing_lookups = false;

extern "C" int KxRaytrTraceLookups(int on) {
    const int was = kx::raytr::tracing_lookups ? 1 : 0;
    kx::raytr::tracing_lookups = on != 0;
    return was;
}

extern "C" void KxPhaseSystemRefuse(int refuse) { refusing = refuse != 0; }

extern "C" void KxPhaseSystemRefuseChannels(int refuse) { refusing_channels = refuse != 0; }
