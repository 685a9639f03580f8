// The PPM plug-in's entry points: one format row.
#include "kximageformat.h"
#include "kxppmgd.h"
#include "kxoppm.h"
#include "kxppm.h"

namespace {

KxLOCALESTR texts[] = {{"PPM", "PPM", 0}};
// Ties the file class, its settings class and the settings window together, so one library object
// can register all three.
const kx::image::Format format = {"kxppm", "plugin", texts,
                                  KxRegisterPPMClass,
                                  KxRegisterPPMSettingsClass,
                                  KxRegisterPPMSettingsGadgetClass,
                                  KxOPPM_CLID, 1, 1};
// Defined after the format it is built from, since objects in one source file are initialised in
// order.
kx::image::FormatLibrary library(format);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app); }
