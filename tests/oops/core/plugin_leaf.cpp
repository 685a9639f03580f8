// Test plug-in: registers the settings class 9002 "kxtestleaf", but only when
// the class it extends (9001) is there.
#include "settings_class.h"
#include "kxplugin.h"

namespace {
settings::Values values;
settings::Table table{9002};
} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *) {
    if (!KxClassFind(9001)) return 1; // nothing to extend: register nothing
    return settings::create(9001, 9002, "kxtestleaf", &values, &table) ? 1 : 0;
}

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *) {
    settings::trace("library leaf");
    return 0;
}
