// The version-3 material library's entry points: with the renderer present,
// the render material is registered.
#include "kxplugin.h"
#include "kxraytr.h"
#include "kxv3mat.h"

namespace {

kx::plugin::Library library("kxv3mat", "plugin", nullptr, 0);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxRAYTRPROBE_CLID, KxRegisterV3MaterialClass, 0),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
