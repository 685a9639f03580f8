// The Targa plug-in's entry points.
#include "kxplugin.h"
#include "kxtgagd.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxotga.h"
#include "kxtga.h"

namespace {

KxLOCALESTR texts[] = {{"Targa", "Targa", 0}};
kx::plugin::Library library("kxtga", "plugin", texts, 1);

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxIMAGEDATA_CLID, KxRegisterTGAClass, 0),
    probe_register(KxOUTPUT_CLID, KxRegisterTgaSettingsClass, 1),
    probe_register(KxSETTINGSWINDOWS_CLID, KxRegisterTgaSettingsGadgetClass, 1),
    require(KxCLASSCATALOGUE_CLID),
    open_catalogue(),
    announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, value(KxOTGA_CLID), value(0), text(0)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
