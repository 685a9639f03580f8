// The Cineon settings window kxcinegd (858).
#include "kxcinegd.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxocine.h"
#include "kxpacker.h"
#include "kxsetwin.h"

#include <algorithm>

namespace {

using namespace kx::plugin::windows;

// The gadget table names these texts by position, counted from 0: its first row's 1 and 2 are the
// bits label and its tip. Inserting a text in the middle shifts all later numbers, and the count
// of 7 given to the registration must follow.
KxLOCALESTR texts[] = {
    {"Cineon", "Cineon", 0},
    {"BitsPerPixel", "Bits per pixel", 0},
    {"BitsPerPixelTip", "Define depth of the image", 0},
    {"ColorChannels", "Color Channels", 0},
    {"ColorChannelsTip", "Number of color channels", 0},
    {"BWChannels", "B&W Channels", 0},
    {"BWChannelsTip", "Number of black & white channels", 0},
};
kx::ClassRegistration registration("kxcineon", "kxcinegd", texts, 7);

// Positions in the gadget table below, so the order of its rows must match.
constexpr int kBits = 0, kColour = 1, kBW = 2;

// The starting maxima of 2 and 8 are what each count may reach while the other is 0. The refresh
// function narrows them once a model is shown.
const Gadget gadgets[] = {
    {KxINTSLIDER_CLID, 1, 2, {{KxISA_Minimum, 1}, {KxISA_Maximum, 32}, {KxISA_Flag, 1}},
     KxPK_ALIGN, KxCINEGDM_BITS, KxOCINEA_Bits},
    {KxINTSLIDER_CLID, 3, 4, {{KxISA_Minimum, 0}, {KxISA_Maximum, 2}, {KxISA_Flag, 1}},
     KxPK_ALIGN, KxCINEGDM_COLOURGROUPS, KxOCINEA_ColourGroups},
    {KxINTSLIDER_CLID, 5, 6, {{KxISA_Minimum, 0}, {KxISA_Maximum, 8}, {KxISA_Flag, 1}},
     KxPK_ALIGN, KxCINEGDM_BWCHANNELS, KxOCINEA_BWChannels},
};

// Signed on purpose: with 3 colour groups, 8 - 9 must come out as -1 for the limit of 0 to catch
// it.
KxLONG as_long(KxTAGDATA v) { return static_cast<KxLONG>(v); }

// Eight channels at most: three per colour group, one per black-and-white
// channel.  A maximum never goes below 0, whatever the counts.
bool refresh(KxOBJ, const Window &w, KxOBJ model, KxULONG changed) {
    if (!w.visible || !w.gadgets[kBits] || !model) return false;
    if (changed == 0 || changed == KxOCINEA_Bits)
        show(w.gadgets[kBits], KxISA_Value, attr(model, KxOCINEA_Bits));
    // Each count sets its own slider's value and the other slider's maximum. One colour group
    // leaves room for 5 black-and-white channels, two leave 2.
    if (changed == 0 || changed == KxOCINEA_ColourGroups) {
        const KxLONG c = as_long(attr(model, KxOCINEA_ColourGroups));
        show(w.gadgets[kBW], KxISA_Maximum, kx::word(std::max<KxLONG>(0, 8 - 3 * c)));
        show(w.gadgets[kColour], KxISA_Value, kx::word(c));
    }
    if (changed == 0 || changed == KxOCINEA_BWChannels) {
        const KxLONG b = as_long(attr(model, KxOCINEA_BWChannels));
        // The division rounds down to whole groups: 3 black-and-white channels leave 5, which is
        // room for one colour group, and 6 leave room for none.
        show(w.gadgets[kColour], KxISA_Maximum, kx::word(std::max<KxLONG>(0, (8 - b) / 3)));
        show(w.gadgets[kBW], KxISA_Value, kx::word(b));
    }
    return true;
}

const WindowClass window{"kxcinegd", false, true, false, gadgets, refresh, &registration};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterCineonSettingsGadgetClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterOutputGadgetClass, KxRegisterDataTypeGadgetClass, KxRegisterCineonSettingsClass,
         KxRegisterIntSliderGadgetClass},
        {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxDATATYPEGADGET_CLID, KxCINEGD_CLID, dispatch_of<window>,
                                 sizeof(Window), KxTAG_END);
        },
        [](KxCLASS *) { add_window(KxCINEGD_CLID, KxOCINE_CLID, registration); });
}
