// The ILBM plug-in's entry points: no catalogue and no announcement of its
// own; the class announces itself to the image loader list.
#include "kxdtiff.h"
#include "kxdtype.h"
#include "kxplugin.h"

namespace {

kx::plugin::Library library("kxiff", nullptr, nullptr, 0);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxIMAGEDATA_CLID, KxRegisterDTIFFClass, 0),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) {
    return library.init(app, steps);
}

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) {
    return library.free(app, 1);
}
