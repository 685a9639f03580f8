// The edge detection's settings gadget kxdetedg (1503): the threshold
// field and the choosers of the channel edges are detected in and of the
// channel they are drawn to.
#include "kxdetedg.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxpacker.h"
#include "kxraytr.h"

namespace {

namespace fx = kx::fx;

// These three are numbered from the model's class, not the gadget's: they are attributes of the
// edge detection object that the gadget edits.
constexpr KxULONG kThreshold = KxATTRNUM(KxEDGEMODEL_CLID, 0),
                  kInput = KxATTRNUM(KxEDGEMODEL_CLID, 1), kOutput = KxATTRNUM(KxEDGEMODEL_CLID, 2);
// Each message number appears twice, in the chooser that carries it and in choices, where it is
// matched to a model attribute.
constexpr KxULONG kInChannelChanged = KxMSGNUM(KxEDGEGADGET_CLID, 0);
constexpr KxULONG kOutChannelChanged = KxMSGNUM(KxEDGEGADGET_CLID, 1);

// Positions in children, in the same order: kPacker is 0 and kOutputChooser 3. Reordering that
// array alone would make shows address the wrong gadget.
enum { kPacker, kThresholdField, kInputChooser, kOutputChooser };

// Texts go in pairs, a label and then its tip, which chooser() relies on.
KxLOCALESTR texts[] = {
    {"ThresholdValue", "Threshold value", 0},
    {"ThresholdValueTip", "The minimal signal change which creates an edge", 0},
    {"ThresholdChannel", "Threshold channel", 0},
    {"ThresholdChannelTip", "Edges are detected from this channel", 0},
    {"OutputChannel", "Output channel", 0},
    {"OutputChannelTip", "Edges are drawn to this channel", 0},
};

// The list ends with 0 and is handed on by address, so it needs static storage.
const KxCLID phases[] = {KxPHASEIMAGEPROC_CLID, 0};

// The tip is the text after the label: chooser(4, ...) takes text 4, "OutputChannel", and tip 5.
// No attr is set, unlike in the threshold field; the choice message leads to the attribute
// instead.
constexpr fx::Child chooser(int label, KxULONG choice) {
    return {.clid = KxCHANNELGADGET_CLID,
            .label = label,
            .tip = label + 1,
            .tags = {fx::word(KxCHGA_Phases, kx::word(phases))},
            .into = kPacker,
            .fill = KxPKF_FILLWIDTH,
            .anchor = KxPK_ALIGN,
            .choice = choice,
            .flags = fx::kFollowsParent | fx::kTakesObject | fx::kRealised};
}

// The threshold field is a child of the window like the choosers, and
// follows a new window with them.
const fx::Child children[] = {
    {.clid = KxPACKER_CLID, .parent = fx::kNone, .tags = {fx::word(KxPKA_Orientation, 0)}},
    {.clid = KxFLOATGADGET_CLID,
     .label = 0,
     .tip = 1,
     .attr = kThreshold,
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .anchor = KxPK_ALIGN,
     .flags = fx::kFollowsParent | fx::kChecked},
    chooser(2, kInChannelChanged),
    chooser(4, kOutChannelChanged),
};

// From model to gadgets: the threshold is shown as a double, the channels by name.
const fx::Show shows[] = {
    {kThreshold, fx::Show::Double, kThresholdField},
    {kInput, fx::Show::Name, kInputChooser},
    {kOutput, fx::Show::Name, kOutputChooser},
};

// The way back for the choosers; the threshold field needs no entry, as it names its attribute
// itself.
const fx::Choice choices[] = {
    {kInChannelChanged, fx::Choice::Name, kInput},
    {kOutChannelChanged, fx::Choice::Name, kOutput},
};

const kx::RegisterFn bases[] = {KxRegisterEdgeDetectionModelClass};

// The 6 must match the number of texts.
fx::GadgetClass gadget{KxEDGEGADGET_CLID,
                       "kxdetedg",
                       {"kxdetedg", "kxdetedg", texts, 6},
                       children,
                       kPacker,
                       bases,
                       shows,
                       choices};

} // namespace

extern "C" int KxRegisterEdgeDetectionGadgetClass(KxAPP *app) {
    return fx::register_gadget_class(gadget, app);
}
