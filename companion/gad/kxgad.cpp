// The gadget-library stand-in's set-up, which the host makes before it
// loads the plug-ins.
#include "kxgad.h"

extern "C" int KxGadSetup(KxAPP *app) {
    int ok = KxRegisterObjectPropertyWindowClass(app);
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
    ok &= KxRegisterImageEffectGadgetClass(app);
    ok &= KxRegisterChannelGadgetClass(app);
    ok &= KxRegisterColorGadgetClass(app);
    ok &= KxRegisterCycleGadgetClass(app);
    ok &= KxRegisterPropertyPanelClass(app);
    ok &= KxRegisterChannelValueGadgetClass(app);
    ok &= KxRegisterVectorGadgetClass(app);
    return ok;
}
