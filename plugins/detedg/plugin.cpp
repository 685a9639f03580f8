// The edge detection plug-in's entry points.  The effect model comes first,
// where the code library's class 293 is.
#include "kxcode.h"
#include "kxdetedr.h"
#include "kxfxshell.h"

namespace {

KxLOCALESTR texts[] = {{"EdgeFilter", "Edge Filter", 0}};
kx::plugin::Library library("kxdetedg", "plugin", texts, 1);

constexpr auto steps = kx::fx::model_first(
    kx::plugin::probe_register(KxCODEPROBE_CLID, KxRegisterEdgeDetectionModelClass, 0),
    kx::fx::effect_steps(KxRegisterEdgeDetectionRenderClass, KxRegisterEdgeDetectionModelClass,
                         KxEDGEMODEL_CLID, KxEDGEGADGET_CLID));

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
