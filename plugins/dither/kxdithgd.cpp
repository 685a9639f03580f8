// The dithering's settings gadget kxdithgd (802): a frame with the red,
// green and blue bit sliders, and a cycle of the ray channels, whose names
// the ray-sample class reports when the gadget is made.
#include "kxdithgd.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxpacker.h"
#include "kxraytr.h"
#include "kxwindow.h"

namespace {

namespace fx = kx::fx;

// The second argument counts in the order of the KxDIMA_ attributes in kxdither.h: red bits, green
// bits, blue bits, channel.
constexpr KxULONG kRed = KxATTRNUM(KxDITHERMODEL_CLID, 0), kGreen = KxATTRNUM(KxDITHERMODEL_CLID, 1),
                  kBlue = KxATTRNUM(KxDITHERMODEL_CLID, 2),
                  kChannel = KxATTRNUM(KxDITHERMODEL_CLID, 3);
constexpr KxULONG kAddRayChannel = KxMSGNUM(KxDITHERGADGET_CLID, 0);
// Links the cycle to the model: the cycle names this message as its choice, and the row in choices
// turns it into a change of kChannel.
constexpr KxULONG kChannelChanged = KxMSGNUM(KxDITHERGADGET_CLID, 1);

// Positions in children, used there for parents and containers and again in shows. A child added
// to the table needs its place here too.
enum { kPacker, kFrame, kInner, kRedSlider, kGreenSlider, kBlueSlider, kCycle };

// A label is followed directly by its tip, which bits() relies on; the children refer to these
// rows by number, so a row put in between shifts the numbers after it.
KxLOCALESTR texts[] = {
    {"DepthFrame", "Depth to dither", 0},
    {"DepthFrameTip", "", 0},
    {"RedBits", "Red bits", 0},
    {"RedBitsTip", "Number of red bits after dithering", 0},
    {"GreenBits", "Green bits", 0},
    {"GreenBitsTip", "Number of green bits after dithering", 0},
    {"BlueBits", "Blue bits", 0},
    {"BlueBitsTip", "Number of blue bits after dithering", 0},
    {"Channel", "Channel", 0},
    {"ChannelTip", "Channel to dither", 0},
};

// One bit slider, from 1 to 32 and made with 8. The tip is the text after the label: label 2 is
// "Red bits" and its tip is row 3. The render class also accepts counts outside this range, but
// the slider does not offer them.
constexpr fx::Child bits(KxULONG attr, int label, unsigned flags = 0) {
    return {.clid = KxINTSLIDER_CLID,
            .parent = kFrame,
            .label = label,
            .tip = label + 1,
            .attr = attr,
            .tags = {fx::word(KxISA_Value, 8), fx::word(KxISA_Minimum, 1),
                     fx::word(KxISA_Maximum, 32)},
            .into = kInner,
            .fill = KxPKF_FILLWIDTH,
            .anchor = KxPK_ALIGN,
            .flags = flags};
}

// The outer packer holds the cycle, and the inner one holds the sliders and is tied to the frame
// through KxGMA_Frame. The sliders take the frame as parent but are laid out in the inner packer.
const fx::Child children[] = {
    {.clid = KxPACKER_CLID, .parent = fx::kNone, .tags = {fx::word(KxPKA_Orientation, 0)}},
    {.clid = KxFRAME_CLID, .label = 0, .tip = 1, .flags = fx::kFollowsParent | fx::kRealised},
    // Inserted once the three sliders are made.
    {.clid = KxPACKER_CLID,
     .parent = fx::kNone,
     .tags = {fx::word(KxPKA_Orientation, 0), fx::child_of(KxGMA_Frame, kFrame)},
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .after = kBlueSlider},
    bits(kRed, 2, fx::kChecked),
    bits(kGreen, 4),
    bits(kBlue, 6),
    {.clid = KxCYCLE_CLID,
     .label = 8,
     .tip = 9,
     .tags = {fx::names(KxCYA_List)},
     .into = kPacker,
     .fill = KxPKF_EXPAND | KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT,
     .choice = kChannelChanged,
     .flags = fx::kFollowsParent},
};

// From the model to the gadget. The bit counts go to the sliders as numbers; the channel is a name
// in the model but a position in the cycle's list, hence Index.
const fx::Show shows[] = {
    {kRed, fx::Show::Integer, kRedSlider},
    {kGreen, fx::Show::Integer, kGreenSlider},
    {kBlue, fx::Show::Integer, kBlueSlider},
    {kChannel, fx::Show::Index, kCycle},
};

// The way back for the channel. The sliders need no row here, as they carry their model attribute
// themselves.
const fx::Choice choices[] = {{kChannelChanged, fx::Choice::Index, kChannel}};

// The ray-sample class is needed for the channel names in the cycle; the model class brings in the
// render class through its own bases.
const kx::RegisterFn bases[] = {KxRegisterRaySampleClass, KxRegisterDitheringModelClass};

fx::GadgetClass gadget{KxDITHERGADGET_CLID,
                       "kxdithgd",
                       {"kxdither", "kxdithgd", texts, 10},
                       children,
                       kPacker,
                       bases,
                       shows,
                       choices,
                       false,
                       kAddRayChannel};

} // namespace

extern "C" int KxRegisterDitheringGadgetClass(KxAPP *app) {
    return fx::register_gadget_class(gadget, app);
}
