// Test plug-in: registers the settings class 9001 "kxtestbase" under the root.
#include "settings_class.h"
#include "kxplugin.h"

namespace {
settings::Values values;
settings::Table table{9001};
} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *) {
    return settings::create(0, 9001, "kxtestbase", &values, &table) ? 1 : 0;
}

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *) {
    settings::trace("library base");
    return 0;
}
