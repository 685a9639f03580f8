// The RZ3 library's entry points: the importer with the
// host's format list; its options model and editor with the host's option
// registries, announced once both are registered.
#include "kxplugin.h"
#include "kxcode.h"
#include "kxrz3.h"

namespace {

kx::plugin::Library library("kxrz3", "plugin", nullptr, 0);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxFILER_CLID, RegisterRZ3Class, 0),
    probe_register(KxFMTOPTIONS_CLID, RegisterRZ3ModelClass, 1),
    probe_register(KxFMTOPTIONS_CLID, RegisterRZ3GadgetClass, 1),
    announce_class(KxRZ3GADGET_CLID, KxFMTOPTIONS_CLID, KxFOM_ADD, value(KxRZ3_CLID),
                   value(KxRZ3MODEL_CLID), value(KxRZ3GADGET_CLID)),
    announce_class(KxRZ3GADGET_CLID, KxFMTEDITORS_CLID, KxFEM_ADD, value(KxRZ3_CLID),
                   value(KxRZ3MODEL_CLID), value(KxRZ3GADGET_CLID)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
