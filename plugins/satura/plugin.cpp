// The saturation plug-in's entry points.
#include "kxsatura.h"
#include "kxfxshell.h"

namespace {

// Answers the host's load and unload calls through one library object; its step list joins the
// render and model register functions with the ids of the model and gadget classes.
KxLOCALESTR texts[] = {{"Saturation", "Saturation", 0}};
kx::plugin::Library library("kxsatura", "plugin", texts, 1);

constexpr auto steps =
    kx::fx::effect_steps(KxRegisterSaturationRenderClass, KxRegisterSaturationModelClass,
                         KxSATURATIONMODEL_CLID, KxSATURATIONGADGET_CLID);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
