// The FLC plug-in's entry points: one format row.
#include "kximageformat.h"
#include "kxdtflc.h"
#include "kxflcgd.h"
#include "kxoflc.h"

namespace {

// Describes the FLC format in one row, made of its texts, three registration functions and the
// settings class number, and gives it to a library object that answers both exported entry points.
KxLOCALESTR texts[] = {{"FLC", "FLC", 0}};
const kx::image::Format format = {"kxflc", "kxflc", texts,
                                  KxRegisterDtFlcClass,
                                  KxRegisterFlcSettingsClass,
                                  KxRegisterFlcSettingsGadgetClass,
                                  KxOFLC_CLID, 0, 0};
// Built from format, so it has to stay below it.
kx::image::FormatLibrary library(format);

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app); }
