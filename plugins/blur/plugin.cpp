// The blur plug-in's entry points.
#include "kxblur.h"
#include "kxfxshell.h"

namespace {

// The plug-in's load and unload calls go to one Library object, which on loading is given the
// steps built from the blur's render and model classes.
KxLOCALESTR texts[] = {{"Blur", "Blur", 0}};
kx::plugin::Library library("kxblur", "plugin", texts, 1);

constexpr auto steps =
    kx::fx::effect_steps(KxRegisterBlurRenderClass, KxRegisterBlurModelClass,
                         KxBLURMODEL_CLID, KxBLURGADGET_CLID);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
