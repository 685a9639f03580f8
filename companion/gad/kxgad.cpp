// The gadget-library stand-in's set-up, which the host makes before it
// loads the plug-ins, and the class that plug-ins only look for (225).
#include "kxgad.h"
#include "kxregister.h"

namespace {

// Registers the library's classes in one pass and folds their results into one answer. The class
// defined here adds no behaviour: its dispatcher hands each message to the superclass, and shares
// this registration record with the function that creates the class.
kx::ClassRegistration probe_registration;

KxTAGDATA probe_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    // The record is told first, and the message still goes up, so the superclass also sees the
    // class being freed.
    if (msg == KxRCM_FREECLASS) probe_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterPropertyWindowProbeClass(KxAPP *app) {
    return probe_registration.define(app, {}, {}, [](KxLOCALESTR *) {
        // Instance size 0: the dispatcher must not keep per-object data unless this grows.
        return KxClassCreate(KxROOT_CLID, KxPROPWINDOWPROBE_CLID, probe_dispatch, 0, KxRCA_Name,
                             "kxpropwindowprobe", KxTAG_END);
    });
}

extern "C" int KxGadSetup(KxAPP *app) {
    int ok = KxRegisterObjectPropertyWindowClass(app);
    // &= rather than && keeps going after a failure, so later classes still get registered. It
    // needs answers of exactly 1 or 0: 1 & 2 would give 0.
    ok &= KxRegisterFileFieldClass(app);
    ok &= KxRegisterDataTypeGadgetClass(app);
    ok &= KxRegisterAnimSettingsGadgetClass(app);
    ok &= KxRegisterOutputGadgetClass(app);
    ok &= KxRegisterCheckBoxClass(app);
    ok &= KxRegisterIntSliderGadgetClass(app);
    ok &= KxRegisterChoiceGadgetClass(app);
    ok &= KxRegisterIntFieldGadgetClass(app);
    ok &= KxRegisterFloatGadgetClass(app);
    ok &= KxRegisterFormatGadgetClass(app);
    ok &= KxRegisterPropertyWindowProbeClass(app);
    ok &= KxRegisterImageEffectGadgetClass(app);
    ok &= KxRegisterChannelGadgetClass(app);
    ok &= KxRegisterColorGadgetClass(app);
    ok &= KxRegisterCycleGadgetClass(app);
    ok &= KxRegisterMaterialEditorClass(app);
    ok &= KxRegisterPropertyPanelClass(app);
    ok &= KxRegisterChannelValueGadgetClass(app);
    ok &= KxRegisterVectorGadgetClass(app);
    return ok;
}
