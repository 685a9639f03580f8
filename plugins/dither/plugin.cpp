// The dithering plug-in's entry points.
#include "kxdither.h"
#include "kxfxshell.h"

namespace {

KxLOCALESTR texts[] = {{"Dithering", "Dithering", 0}};
kx::plugin::Library library("kxdither", "plugin", texts, 1);

// The classes are given as functions, the model and gadget also by class id. The gadget's own
// register function is not needed here.
constexpr auto steps =
    kx::fx::effect_steps(KxRegisterDitheringRenderClass, KxRegisterDitheringModelClass,
                         KxDITHERMODEL_CLID, KxDITHERGADGET_CLID);

} // namespace

// Init and free work on the same library object, so what one sets up the other can release.
extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
