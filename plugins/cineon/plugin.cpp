// The Cineon plug-in's entry points.
#include "kxplugin.h"
#include "kxcinegd.h"
#include "kxcineon.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxocine.h"

namespace {

KxLOCALESTR texts[] = {{"Cineon", "Cineon", 0}};
kx::plugin::Library library("kxcineon", "plugin", texts, 1);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxIMAGEDATA_CLID, KxRegisterCineonClass, 0),
    probe_register(KxOUTPUT_CLID, KxRegisterCineonSettingsClass, 1),
    probe_register(KxSETTINGSWINDOWS_CLID, KxRegisterCineonSettingsGadgetClass, 1),
    require(KxCLASSCATALOGUE_CLID),
    open_catalogue(),
    announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, value(KxOCINE_CLID), value(0), text(0)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
