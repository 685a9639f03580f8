// The gadget library's set-up, made by the host before it loads the
// plug-ins: every class of it.
#include "kxgad.h"

extern "C" int KxGadSetup(KxAPP *app) {
    int ok = KxRegisterDataTypeGadgetClass(app);
    ok &= KxRegisterAnimSettingsGadgetClass(app);
    ok &= KxRegisterOutputGadgetClass(app);
    ok &= KxRegisterCheckBoxClass(app);
    ok &= KxRegisterIntSliderGadgetClass(app);
    ok &= KxRegisterChoiceGadgetClass(app);
    ok &= KxRegisterIntFieldGadgetClass(app);
    return ok;
}
