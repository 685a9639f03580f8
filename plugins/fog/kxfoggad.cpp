// The fog's settings gadget kxfoggad (841): a frame with the fog colour,
// the minimum and maximum distances and a slider of the maximum saturation
// in hundredths.
#include "kxfoggad.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxpacker.h"
#include "kxwindow.h"

namespace {

namespace fx = kx::fx;

// Lays out the fog settings as tables: the child gadgets, the model attributes they show and the
// message by which the slider writes back. The gadget object ties these tables together, and
// registering it is the only action taken here. The colour and distance fields name their model
// attribute directly, while the saturation goes through shows in one direction and choices in the
// other. The attribute indices 0 to 3 follow the order of the model's attributes in kxfog.h.
constexpr KxULONG kColour = KxATTRNUM(KxFOGMODEL_CLID, 0),
                  kMinimum = KxATTRNUM(KxFOGMODEL_CLID, 1),
                  kMaximum = KxATTRNUM(KxFOGMODEL_CLID, 2),
                  kSaturation = KxATTRNUM(KxFOGMODEL_CLID, 3);
constexpr KxULONG kSetSaturation = KxMSGNUM(KxFOGGADGET_CLID, 0);

// These are positions in children, used as parent, container and show target, so both lists must
// keep the same order.
enum { kFrame, kPacker, kColourField, kMinimumField, kMaximumField, kSaturationSlider };

// Children refer to these rows by position, and each tip directly follows its label.
KxLOCALESTR texts[] = {
    {"FogFrame", "Fog Attributes", 0},
    {"FogFrameTip", "", 0},
    {"FogColor", "Fog Color", 0},
    {"FogColorTip", "Define fog color", 0},
    {"MinDistance", "Min Distance", 0},
    {"MinDistanceTip", "The distance where the fog effect starts", 0},
    {"MaxDistance", "Max Distance", 0},
    {"MaxDistanceTip", "The distance where the fog effect is at its maximum", 0},
    {"MaxSaturation", "Max Saturation", 0},
    {"MaxSaturationTip", "Maximum fog saturation", 0},
};

// Relies on the tip standing one row after its label: label 4 is MinDistance and its tip is row 5.
constexpr fx::Child distance(KxULONG attr, int label) {
    return {.clid = KxFLOATGADGET_CLID,
            .parent = kFrame,
            .label = label,
            .tip = label + 1,
            .attr = attr,
            .into = kPacker,
            .anchor = KxPK_ALIGN};
}

// The frame comes first: the packer is framed by it.
const fx::Child children[] = {
    {.clid = KxFRAME_CLID, .label = 0, .tip = 1, .flags = fx::kFollowsParent | fx::kRealised},
    {.clid = KxPACKER_CLID,
     .parent = fx::kNone,
     .tags = {fx::word(KxPKA_Orientation, 0), fx::child_of(KxGMA_Frame, kFrame)}},
    {.clid = KxCOLORGADGET_CLID,
     .parent = kFrame,
     .label = 2,
     .tip = 3,
     .attr = kColour,
     .tags = {fx::word(KxCOGA_Flags, 0)},
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .flags = fx::kChecked},
    distance(kMinimum, 4),
    distance(kMaximum, 6),
    // Not bound: the model keeps a fraction, the slider hundredths.
    {.clid = KxINTSLIDER_CLID,
     .parent = kFrame,
     .label = 8,
     .tip = 9,
     .tags = {fx::word(KxISA_Minimum, 0), fx::word(KxISA_Maximum, 100)},
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .choice = kSetSaturation},
};

// Saturation is shown as a percentage, so a model value of 0.25 puts the slider at 25.
const fx::Show shows[] = {
    {kColour, fx::Show::Colour, kColourField},
    {kMinimum, fx::Show::Double, kMinimumField},
    {kMaximum, fx::Show::Double, kMaximumField},
    {kSaturation, fx::Show::Percent, kSaturationSlider},
};

// The way back for the slider, which has no attr of its own: its message carries hundredths, so 25
// becomes 0.25 in the model.
const fx::Choice choices[] = {{kSetSaturation, fx::Choice::Percent, kSaturation}};

const kx::RegisterFn bases[] = {KxRegisterFogModelClass};

// The 10 is the number of rows in texts and must grow with them. The model's registration function
// is passed in bases because the tables use that class's attributes.
fx::GadgetClass gadget{KxFOGGADGET_CLID,
                       "kxfoggad",
                       {"kxfog", "kxfoggad", texts, 10},
                       children,
                       kPacker,
                       bases,
                       shows,
                       choices};

} // namespace

extern "C" int KxRegisterFogGadgetClass(KxAPP *app) {
    return fx::register_gadget_class(gadget, app);
}
