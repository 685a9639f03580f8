// The constraint plug-in's entry points: what it registers depends on the
// companion classes the host has.
#include "kxconstr.h"
#include "kxplugin.h"

namespace {

kx::plugin::Library library("kxconstr", "plugin", nullptr, 0);

constexpr KxCLID kPrimitive = 140;
constexpr KxCLID kWindows = 225;

using namespace kx::plugin;
constexpr Step steps[] = {
    probe_register(kPrimitive, KxRegisterConstraintClass),
    probe_register(kWindows, KxRegisterConstraintLanguageGadgetClass),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
