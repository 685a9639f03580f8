// The version-3 scene reader's entry points.  With the host's format list
// the importer is registered; a host without it but with the primitive base
// gets the polygon classes, which the object records need.
#include "kxplugin.h"
#include "kxcode.h"
#include "kxobj.h"
#include "kxv3io.h"

namespace {

kx::plugin::Library library("kxv3io", "plugin", nullptr, 0);

using namespace kx::plugin;
const Step steps[] = {
    return_register(KxFILER_CLID, KxRegisterV3IOClass),
    require(KxPRIMITIVE_CLID),
    probe_register(KxPRIMITIVE_CLID, KxRegisterPolygonClass),
    probe_register(KxPRIMITIVE_CLID, KxRegisterPolyhedronClass),
    probe_register(KxPRIMITIVE_CLID, KxRegisterPolymidClass),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
