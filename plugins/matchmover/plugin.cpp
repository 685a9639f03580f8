// The MatchMover library's entry points: the importer and exporter with the
// host's format list; its options model and editor with the host's option
// registries, announced once both are registered.
#include "kxplugin.h"
#include "kxcode.h"
#include "kxmatchmover.h"

namespace {

kx::plugin::Library library("kxmatchmover", "plugin", nullptr, 0);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxFILER_CLID, RegisterREALViZClass, 0),
    probe_register(KxFMTOPTIONS_CLID, RegisterREALViZModelClass, 1),
    probe_register(KxFMTOPTIONS_CLID, RegisterREALViZGadgetClass, 1),
    announce_class(KxREALVIZGADGET_CLID, KxFMTOPTIONS_CLID, KxFOM_ADD, value(KxREALVIZ_CLID),
                   value(KxREALVIZMODEL_CLID), value(KxREALVIZGADGET_CLID)),
    announce_class(KxREALVIZGADGET_CLID, KxFMTEDITORS_CLID, KxFEM_ADD, value(KxREALVIZ_CLID),
                   value(KxREALVIZMODEL_CLID), value(KxREALVIZGADGET_CLID)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
