// The creator plug-in's entry points: the creator where the primitives are,
// its property window where the interactor gadgets are, the class told to
// the plug-in registry and (none of its attributes changes at each step)
// an empty list to the update registry.
#include "kxcreator.h"
#include "kxobj.h"

namespace {

KxLOCALESTR texts[] = {{"Creator", "Creator", 0}};
kx::plugin::Library library("kxcreator", "plugin", texts, 1);

const KxULONG update_events[] = {0};

using namespace kx::plugin;

// The interactor gadgets' class: where it is, property windows are shown.
constexpr KxCLID kInteractorGadgets = 225;

const Step steps[] = {
    probe_register(KxPRIMITIVE_CLID, KxRegisterCreatorClass),
    probe_register(kInteractorGadgets, KxRegisterCreatorGadgetClass),
    open_catalogue(KxPLUGINREGISTRY_CLID),
    announce(KxPLUGINREGISTRY_CLID, KxPRGM_ADDCLASS, value(KxCREATOR_CLID), text(0), value(0)),
    announce(KxUPDATEREGISTRY_CLID, KxURM_ADDATTRS, value(0), value(0), pointer(update_events)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
