// The PPM settings window kxppmgd (577).
#include "kxppmgd.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxmx.h"
#include "kxoppm.h"
#include "kxpacker.h"
#include "kxsetwin.h"
#include "kxsystem.h"

namespace {

using namespace kx::plugin::windows;

KxLOCALESTR texts[] = {
    {"PPM", "PPM", 0},
    {"P3Label", "P3", 0},
    {"P6Label", "P6", 0},
    {"Type", "Type", 0},
    {"TypeTip", "Type", 0},
    {"MaxChannelValue", "Maximum Channel Value", 0},
    {"MaxChannelValueTip", "Maximum Channel Value", 0},
};
kx::ClassRegistration registration("kxppm", "kxppmgd", texts, 7);

// The choice's labels, class-wide: the catalogue entries of "P3" and "P6",
// turned into their texts at registration.
constexpr KxTAGDATA kLabelEntries[] = {1, 2, 0};
KxTAGDATA labels[] = {kLabelEntries[0], kLabelEntries[1], kLabelEntries[2]};

// Ordinal 0 is the text form, 1 the byte form; no other is a form.
bool type_of(KxTAGDATA ordinal, KxTAGDATA *type) {
    if (ordinal > 1) return false;
    *type = ordinal;
    return true;
}

const Gadget gadgets[] = {
    {KxCHOICE_CLID, 3, 4, {{KxCHA_Labels, kx::word(labels)}}, KxPK_ALIGN, KxPPMGDM_TYPE,
     KxOPPMA_Type, type_of},
    {KxINTFIELD_CLID, 5, 6, {}, KxPK_ALIGN, KxPPMGDM_MAXIMUM, KxOPPMA_Maximum},
};

// The choice shows "P6" for every form but the text form, which is what
// the settings write.
bool refresh(KxOBJ, const Window &w, KxOBJ model, KxULONG changed) {
    if (!w.visible || !w.gadgets[0]) return false;
    if (changed == 0 || changed == KxOPPMA_Type)
        show(w.gadgets[0], KxCHA_Ordinal, model && attr(model, KxOPPMA_Type) ? 1 : 0);
    if (changed == 0 || changed == KxOPPMA_Maximum)
        show(w.gadgets[1], KxIFA_Value, model ? attr(model, KxOPPMA_Maximum) : 255);
    return true;
}

const WindowClass window{"kxppmgd", false, true, false, gadgets, refresh, &registration};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterPPMSettingsGadgetClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterDataTypeGadgetClass, KxRegisterPPMSettingsClass, KxRegisterChoiceGadgetClass,
         KxRegisterIntFieldGadgetClass},
        {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxDATATYPEGADGET_CLID, KxPPMGD_CLID, dispatch_of<window>,
                                 sizeof(Window),
                                 KxRCA_Name, "kxppmgd", KxRCA_Organization, "Tarnwell",
                                 KxRCA_Library, "kxppm", KxTAG_END);
        },
        [](KxCLASS *) {
            // A second object system registers the class again: the entry
            // numbers come back before they are turned into texts.
            for (size_t i = 0; i < std::size(labels); ++i)
                labels[i] = kLabelEntries[i];
            KxLocaleStringArray(labels, registration.texts(), 2);
            add_window(KxPPMGD_CLID, KxOPPM_CLID, registration);
        });
}
