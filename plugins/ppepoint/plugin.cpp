// The point-particle plug-in's entry points: the render class where the
// renderer has particle effects; its model and gadget where the host keeps
// a particle effect list, which is told of them, as is the class catalogue.
#include "kxdtype.h"
#include "kxppepoint.h"
#include "kxraytr.h"

namespace {

kx::plugin::Library library("kxppepoint", nullptr, nullptr, 0);

// The name the effect goes by in the lists, the same in every language.
constexpr const char *kName = "Particle Discs";

using namespace kx::plugin;
constexpr Step steps[] = {
    probe_register(KxPOSTPARTICLE_CLID, KxRegisterSDKPPEPointRenderClass, 0),
    probe_register(KxPARTICLELIST_CLID, KxRegisterSDKPPEPointModelClass, 1),
    probe_register(KxPARTICLELIST_CLID, KxRegisterSDKPPEPointGadgetClass, 1),
    announce(KxPARTICLELIST_CLID, KxPLM_ADDEFFECT, value(KxPPEPOINTMODEL_CLID), pointer(kName),
             value(KxPPEPOINTGADGET_CLID), 1),
    // No catalogue lists a model that is not there.
    announce_class(KxPPEPOINTMODEL_CLID, KxCLASSCATALOGUE_CLID, KxCCM_ADDPARTICLEEFFECT,
                   value(KxPPEPOINTMODEL_CLID), value(0), pointer(kName)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *) { return 0; }
