// The FLC plug-in's entry points.  The FLC file class joins the first step
// with its own register function.
#include "kxplugin.h"
#include "kxdtflc.h"
#include "kxdtype.h"
#include "kxflcgd.h"
#include "kxfrio.h"
#include "kxoflc.h"

namespace {

KxLOCALESTR texts[] = {{"FLC", "FLC", 0}};
kx::plugin::Library library("kxflc", "kxflc", texts, 1);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxIMAGEDATA_CLID, KxRegisterDtFlcClass, 0),
    probe_register(KxOUTPUT_CLID, KxRegisterFlcSettingsClass, 0),
    probe_register(KxSETTINGSWINDOWS_CLID, KxRegisterFlcSettingsGadgetClass, 0),
    require(KxCLASSCATALOGUE_CLID),
    open_catalogue(),
    announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, value(KxOFLC_CLID), value(0), text(0)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
