// The Targa plug-in's entry points.
#include "kxframe.h"
#include "kxdtype.h"
#include "kxtga.h"

namespace {

KxLOCALESTR texts[] = {{"Targa", "Targa", 0}};
kx::plugin::Library library("kxtga", "plugin", texts, 1);

// The Targa output settings class (553) is what the catalogue offers.
constexpr KxCLID kTgaSettings = 553;

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxIMAGEDATA_CLID, KxRegisterTGAClass, 0),
    require(KxCLASSCATALOGUE_CLID),
    open_catalogue(),
    announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, value(kTgaSettings), value(0), text(0)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
