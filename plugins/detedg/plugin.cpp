// The edge detection plug-in's entry points.  (The effect model, which the
// host probes class 293 for, comes first once it exists.)
#include "kxdetedr.h"
#include "kxfxshell.h"

namespace {

KxLOCALESTR texts[] = {{"EdgeFilter", "Edge Filter", 0}};
kx::plugin::Library library("kxdetedg", "plugin", texts, 1);

constexpr auto steps =
    kx::fx::effect_steps_without_model(KxRegisterEdgeDetectionRenderClass, KxEDGEMODEL_CLID, KxEDGEGADGET_CLID);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
