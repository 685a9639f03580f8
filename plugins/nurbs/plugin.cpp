// The helix plug-in's entry points: the interactor where the interactor
// base is, the tool where the tool base is, and each gadget announced to
// its registry where that registry is.
#include "kxnurbs.h"

namespace {

constexpr KxCLID kInteractor = 126, kTool = 187;
constexpr KxCLID kNumericGadgets = 1303, kInteractorGadgets = 1314;
constexpr KxULONG kAddGadget = 1315000;

kx::plugin::Library library("kxnurbs", "plugin", nullptr, 0);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(kInteractor, KxRegisterIaSpiralClass),
    probe_register(kTool, KxRegisterSpiralToolClass),
    probe_register(kNumericGadgets, KxRegisterNumSpiralGadgetClass),
    announce_class(KxNUMSPIRALGADGET_CLID, kNumericGadgets, kAddGadget, value(KxIASPIRAL_CLID),
                   value(0), value(KxNUMSPIRALGADGET_CLID)),
    probe_register(kInteractorGadgets, KxRegisterIaSpiralGadgetClass),
    announce_class(KxIASPIRALGADGET_CLID, kInteractorGadgets, kAddGadget,
                   value(KxIASPIRAL_CLID), value(0), value(KxIASPIRALGADGET_CLID)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
