// The Targa settings window kxtgagd (552).
#include "kxtgagd.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxotga.h"
#include "kxpacker.h"
#include "kxsetwin.h"

namespace {

using namespace kx::plugin::windows;

// Row order matters: the gadget table below picks rows 1 and 2 by number for the check box's label
// and tip.
KxLOCALESTR texts[] = {
    {"Targa", "Targa", 0},
    {"AlphaChannel", "Alpha Channel", 0},
    {"AlphaChannelTip", "Check if the image contains an alpha channel", 0},
};
// The 3 is the number of rows in texts and must change with it.
kx::ClassRegistration registration("kxtga", "kxtgagd", texts, 3);

// A row's position is the index refresh uses, so this check box is w.gadgets[0].
const Gadget gadgets[] = {
    {KxCHECKBOX_CLID, 1, 2, {}, KxPK_LEFT, KxTGAGDM_ALPHA, KxOTGAA_Alpha},
};

// Nothing while the base's window is hidden, without a settings object or
// without the check box.
bool refresh(KxOBJ window, const Window &w, KxOBJ model, KxULONG changed) {
    if (!attr(window, KxWGA_Visible) || !model || !w.gadgets[0]) return false;
    // A changed of 0 names no single attribute and updates the box just as KxOTGAA_Alpha does;
    // another attribute leaves the box alone, yet the answer is still true.
    if (changed == 0 || changed == KxOTGAA_Alpha)
        show(w.gadgets[0], KxCBA_Value, attr(model, KxOTGAA_Alpha));
    return true;
}

const WindowClass window{"kxtgagd", true, false, true, gadgets, refresh, &registration};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterTgaSettingsGadgetClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterDataTypeGadgetClass, KxRegisterTgaSettingsClass, KxRegisterOutputGadgetClass,
         KxRegisterCheckBoxClass},
        {},
        [](KxLOCALESTR *) {
            // Each instance's data is a Window, the structure from which refresh takes the check
            // box.
            return KxClassCreate(KxDATATYPEGADGET_CLID, KxTGAGD_CLID, dispatch_of<window>,
                                 sizeof(Window),
                                 KxRCA_Name, "kxtgagd", KxRCA_Organization, "Tarnwell",
                                 KxRCA_Library, "kxtga", KxTAG_END);
        },
        [](KxCLASS *) { add_window(KxTGAGD_CLID, KxOTGA_CLID, registration); });
}
