// The blur's settings gadget kxblurgd (1534): the size slider, the chooser
// of the channel to blur, the chooser of the optional threshold channel and
// the threshold field.
#include "kxblurgd.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxpacker.h"
#include "kxraytr.h"

namespace {

namespace fx = kx::fx;

// The blur panel is described as constant tables that one fx::GadgetClass object takes together.
// Rows in children build the controls, shows names which control displays which model attribute,
// and choices turns a chooser's message into the attribute it sets. The tables refer to each other
// by index, so their orders have to agree. The attribute numbers belong to the blur model class,
// not to this gadget, and skip number 1 as the model's own numbering does.
constexpr KxULONG kSize = KxATTRNUM(KxBLURMODEL_CLID, 0), kChannel = KxATTRNUM(KxBLURMODEL_CLID, 2),
                  kThresholdChannel = KxATTRNUM(KxBLURMODEL_CLID, 3),
                  kThreshold = KxATTRNUM(KxBLURMODEL_CLID, 4);
constexpr KxULONG kChannelChanged = KxMSGNUM(KxBLURGADGET_CLID, 0);
constexpr KxULONG kThresholdChannelChanged = KxMSGNUM(KxBLURGADGET_CLID, 1);

// These are positions in children, used by into, shows and the gadget's main child. A control
// added in the middle of children needs its name at the same place here.
enum { kPacker, kSizeSlider, kChooser, kThresholdChooser, kThresholdField };

// Children pick these by position: labels 0, 2, 4 and 6, each followed by its tip. The gadget is
// also told the count, 8, which has to grow with the table.
KxLOCALESTR texts[] = {
    {"Blur", "Blur Level", 0},
    {"BlurTip", "Defines the amount of blur", 0},
    {"Channel", "Blurred Channel", 0},
    {"ChannelTip", "Channel to blur", 0},
    {"ThresholdChannel", "Threshold Channel", 0},
    {"ThresholdChannelTip", "Optional channel which defines when blur is applied", 0},
    {"Threshold", "Threshold", 0},
    {"ThresholdTip", "The minimal channel value triggering the blur", 0},
};

// The channels of the image-processing phase.
const KxCLID phases[] = {KxPHASEIMAGEPROC_CLID, 0};

// The slider and the threshold field name their model attribute in attr. The two choosers have
// none: they send a choice message instead, which choices maps to an attribute. The slider offers
// sizes 1 to 5, a narrower range than the 1 to 10 of the render class.
const fx::Child children[] = {
    {.clid = KxPACKER_CLID, .parent = fx::kNone, .tags = {fx::word(KxPKA_Orientation, 0)}},
    {.clid = KxINTSLIDER_CLID,
     .label = 0,
     .tip = 1,
     .attr = kSize,
     .tags = {fx::word(KxISA_Value, 1), fx::word(KxISA_Minimum, 1), fx::word(KxISA_Maximum, 5)},
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .flags = fx::kFollowsParent},
    {.clid = KxCHANNELGADGET_CLID,
     .label = 2,
     .tip = 3,
     .tags = {fx::word(KxCHGA_Phases, kx::word(phases))},
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .choice = kChannelChanged,
     .flags = fx::kFollowsParent | fx::kTakesObject},
    {.clid = KxCHANNELGADGET_CLID,
     .label = 4,
     .tip = 5,
     .tags = {fx::word(KxCHGA_Phases, kx::word(phases)), fx::word(KxCHGA_Optional, 1)},
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .choice = kThresholdChannelChanged,
     .flags = fx::kFollowsParent | fx::kTakesObject},
    {.clid = KxFLOATGADGET_CLID,
     .label = 6,
     .tip = 7,
     .attr = kThreshold,
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .flags = fx::kFollowsParent | fx::kChecked},
};

// The threshold channel's row names two controls, its chooser and also the threshold field.
const fx::Show shows[] = {
    {kSize, fx::Show::Integer, kSizeSlider},
    {kChannel, fx::Show::Name, kChooser},
    {kThresholdChannel, fx::Show::Name, kThresholdChooser, kThresholdField},
    {kThreshold, fx::Show::Double, kThresholdField},
};

const fx::Choice choices[] = {
    {kChannelChanged, fx::Choice::Name, kChannel},
    {kThresholdChannelChanged, fx::Choice::Name, kThresholdChannel},
};

const kx::RegisterFn bases[] = {KxRegisterBlurModelClass};

fx::GadgetClass gadget{KxBLURGADGET_CLID,
                       "kxblurgd",
                       {"kxblur", "kxblurgd", texts, 8},
                       children,
                       kPacker,
                       bases,
                       shows,
                       choices};

} // namespace

extern "C" int KxRegisterBlurGadgetClass(KxAPP *app) {
    return fx::register_gadget_class(gadget, app);
}
