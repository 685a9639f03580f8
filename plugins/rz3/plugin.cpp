// The RZ3 library's entry points.
#include "kxcamtrack.h"
#include "kxrz3.h"

namespace {

// Answers the host's load and unload calls through one library object, whose step list joins the
// three register functions with their class ids.
kx::plugin::Library library("kxrz3", "plugin", nullptr, 0);

constexpr auto steps = kx::camtrack::library_steps(RegisterRZ3Class, RegisterRZ3ModelClass, RegisterRZ3GadgetClass, KxRZ3_CLID, KxRZ3MODEL_CLID, KxRZ3GADGET_CLID);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
