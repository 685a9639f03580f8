// The Cineon plug-in's entry points: one format row.
#include "kximageformat.h"
#include "kxcinegd.h"
#include "kxocine.h"
#include "kxcineon.h"

namespace {

// Describes the plug-in as one format row, tying together the register functions of its file,
// settings and gadget classes. A FormatLibrary object built on that row does the work behind both
// exported entry points.
KxLOCALESTR texts[] = {{"Cineon", "Cineon", 0}};
const kx::image::Format format = {"kxcineon", "plugin", texts,
                                  KxRegisterCineonClass,
                                  KxRegisterCineonSettingsClass,
                                  KxRegisterCineonSettingsGadgetClass,
                                  KxOCINE_CLID, 1, 1};
kx::image::FormatLibrary library(format);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app); }
