// The fog plug-in's entry points.
#include "kxfog.h"
#include "kxfxshell.h"

namespace {

// Sets up the fog plug-in from the render and model registration functions and the numbers of the
// model and gadget classes; both entry points forward to one library object.
KxLOCALESTR texts[] = {{"Fog", "Fog", 0}};
kx::plugin::Library library("kxfog", "plugin", texts, 1);

constexpr auto steps =
    kx::fx::effect_steps(KxRegisterFogRenderClass, KxRegisterFogModelClass, KxFOGMODEL_CLID,
                         KxFOGGADGET_CLID);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
