// The FLC settings window kxflcgd (574).
#include "kxflcgd.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxoflc.h"
#include "kxpacker.h"
#include "kxsetwin.h"

namespace {

using namespace kx::plugin::windows;

// Builds an animation settings window around one integer field, which refresh fills from the
// settings object's speed, and registers it once the base, settings and field classes are
// registered.
KxLOCALESTR texts[] = {
    {"ClassName", "FLC", 0},
    {"ClassDescription", "FLC Gadget", 0},
    {"Speed", "FLC Speed:", 0},
    {"SpeedTip", "Speed in frames per second", 0},
};
// The 4 must match the number of entries in texts.
kx::ClassRegistration registration("kxflc", "kxflcgd", texts, 4);

// The 2 and 3 are positions in texts, the label and the tip.
const Gadget gadgets[] = {
    {KxINTFIELD_CLID, 2, 3, {}, KxPK_LEFT, KxFLCGDM_SPEED, KxOFLCA_Speed},
};

// Nothing while hidden; without a settings object the field shows 0.
bool refresh(KxOBJ, const Window &w, KxOBJ model, KxULONG) {
    if (!w.visible) return false;
    // Index 0 is the speed field's place in gadgets, so an entry put before it would shift this.
    show(w.gadgets[0], KxIFA_Value, model ? attr(model, KxOFLCA_Speed) : 0);
    return true;
}

const WindowClass window{"kxflcgd", true, true, true, gadgets, refresh, &registration};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFlcSettingsGadgetClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterAnimSettingsGadgetClass, KxRegisterFlcSettingsClass,
         KxRegisterIntFieldGadgetClass},
        {},
        [](KxLOCALESTR *t) {
            // Entry 1 is the description; the built-in text stands in when the table passed or its
            // text is null.
            return KxClassCreate(KxANIMSETTINGSGADGET_CLID, KxFLCGD_CLID, dispatch_of<window>,
                                 sizeof(Window), KxRCA_Name, "kxflcgd", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxflc", KxRCA_Description,
                                 t && t[1].text ? t[1].text : texts[1].text, KxTAG_END);
        },
        [](KxCLASS *) { add_window(KxFLCGD_CLID, KxOFLC_CLID, registration); });
}
