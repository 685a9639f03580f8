// The point-particle plug-in's entry points: the render class where the
// renderer has particle effects; its model and gadget where the host keeps
// a particle effect list, which is told of them.
#include "kxdtype.h"
#include "kxppepoint.h"
#include "kxraytr.h"

namespace {

kx::plugin::Library library("kxppepoint", nullptr, nullptr, 0);

using namespace kx::plugin;
constexpr Step steps[] = {
    probe_register(KxPOSTPARTICLE_CLID, KxRegisterSDKPPEPointRenderClass, 0),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *) { return 0; }
