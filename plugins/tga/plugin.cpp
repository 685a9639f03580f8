// The Targa plug-in's entry points: one format row.
#include "kximageformat.h"
#include "kxtgagd.h"
#include "kxotga.h"
#include "kxtga.h"

namespace {

KxLOCALESTR texts[] = {{"Targa", "Targa", 0}};
// The three functions register the image class, the output settings class and its settings window,
// in that order; KxOTGA_CLID is the class whose alpha attribute that window shows.
const kx::image::Format format = {"kxtga", "plugin", texts,
                                  KxRegisterTGAClass,
                                  KxRegisterTgaSettingsClass,
                                  KxRegisterTgaSettingsGadgetClass,
                                  KxOTGA_CLID, 1, 1};
kx::image::FormatLibrary library(format);

} // namespace

// Init and free share the one library object, so both act on the same format row.
extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app); }
