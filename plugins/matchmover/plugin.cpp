// The MatchMover library's entry points.
#include "kxcamtrack.h"
#include "kxmatchmover.h"

namespace {

// Supplies the library's init and free entry points, both working on one library object; init runs
// steps fixed at compile time from the three register functions.
kx::plugin::Library library("kxmatchmover", "plugin", nullptr, 0);

constexpr auto steps = kx::camtrack::library_steps(RegisterREALViZClass, RegisterREALViZModelClass, RegisterREALViZGadgetClass, KxREALVIZ_CLID, KxREALVIZMODEL_CLID, KxREALVIZGADGET_CLID);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
