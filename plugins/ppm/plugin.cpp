// The PPM plug-in's entry points.
#include "kxplugin.h"
#include "kxppmgd.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxoppm.h"
#include "kxppm.h"

namespace {

KxLOCALESTR texts[] = {{"PPM", "PPM", 0}};
kx::plugin::Library library("kxppm", "plugin", texts, 1);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxIMAGEDATA_CLID, KxRegisterPPMClass, 0),
    probe_register(KxOUTPUT_CLID, KxRegisterPPMSettingsClass, 1),
    probe_register(KxSETTINGSWINDOWS_CLID, KxRegisterPPMSettingsGadgetClass, 1),
    require(KxCLASSCATALOGUE_CLID),
    open_catalogue(),
    announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, value(KxOPPM_CLID), value(0), text(0)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
