// The field evaluator plug-in's entry points: the evaluator where the
// primitives are, its property window where the interactor gadgets are,
// the class told to the plug-in registry and the attributes that change at
// each time step to the update registry.
#include "kxfieldev.h"
#include "kxobj.h"

namespace {

KxLOCALESTR texts[] = {{"FieldEvaluator", "Field evaluator", 0}};
kx::plugin::Library library("kxfieldev", "plugin", texts, 1);

const KxULONG update_events[] = {KxFEA_Acceleration, KxFEA_AngularAcceleration, KxFEA_Velocity,
                                 KxFEA_Spin, 0};

using namespace kx::plugin;

// The interactor gadgets' class: where it is, property windows are shown.
constexpr KxCLID kInteractorGadgets = 225;

const Step steps[] = {
    probe_register(KxPRIMITIVE_CLID, KxRegisterFieldEvaluatorClass),
    probe_register(kInteractorGadgets, KxRegisterFieldEvaluatorGadgetClass),
    open_catalogue(KxPLUGINREGISTRY_CLID),
    announce(KxPLUGINREGISTRY_CLID, KxPRGM_ADDCLASS, value(KxFIELDEV_CLID), text(0), value(0)),
    announce(KxUPDATEREGISTRY_CLID, KxURM_ADDATTRS, value(0), value(0), pointer(update_events)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
