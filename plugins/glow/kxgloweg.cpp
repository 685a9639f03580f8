// The glow's settings gadget kxgloweg (838): the saturation and accuracy
// fields and a text that says what the effect does.
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxglowgd.h"
#include "kxpacker.h"
#include "kxwindow.h"

namespace {

namespace fx = kx::fx;

// Attributes 0 and 1 of the model's class. Each is used twice, by the child that edits it and by
// the row of shows that displays it, and both uses must name the same attribute.
constexpr KxULONG kSaturation = KxATTRNUM(KxGLOWMODEL_CLID, 0),
                  kAccuracy = KxATTRNUM(KxGLOWMODEL_CLID, 1);

// Places in the children list below, so both orders must match: a child put in before the label
// shifts the ones after it.
enum { kPacker, kSaturationField, kAccuracyField, kInfo };

// Addressed by position: the saturation field takes label 1 and tip 2, the label gadget text 0.
// The count 5 in the class record must follow the number of entries.
KxLOCALESTR texts[] = {
    {"Glow info", "This effect is responsible for rendering glow material property", 0},
    {"GlowSaturation", "Saturation", 0},
    {"GlowSaturationTip", "The higher the value, the stronger the effect", 0},
    {"GlowAccuracy", "Accuracy", 0},
    {"GlowAccuracyTip", "Computation quality of the effect", 0},
};

// The packer stands first without a parent; the other three name it through .into by its place, 0.
const fx::Child children[] = {
    {.clid = KxPACKER_CLID, .parent = fx::kNone, .tags = {fx::word(KxPKA_Orientation, 0)}},
    {.clid = KxFLOATGADGET_CLID,
     .label = 1,
     .tip = 2,
     .attr = kSaturation,
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .anchor = KxPK_ALIGN,
     .flags = fx::kFollowsParent | fx::kChecked},
    {.clid = KxFLOATGADGET_CLID,
     .label = 3,
     .tip = 4,
     .attr = kAccuracy,
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .anchor = KxPK_ALIGN,
     .flags = fx::kFollowsParent},
    {.clid = KxLABEL_CLID,
     .tags = {fx::word(KxLBA_Style, 1), fx::word(KxLBA_Lines, 5), fx::text_of(KxLBA_Text, 0)},
     .into = kPacker,
     .fill = KxPKF_EXPAND | KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT,
     .flags = fx::kFollowsParent | fx::kChecked},
};

const fx::Show shows[] = {
    {kSaturation, fx::Show::Double, kSaturationField},
    {kAccuracy, fx::Show::Double, kAccuracyField},
};

// The fields work on attributes of the model class, so its registration is listed here.
const kx::RegisterFn bases[] = {KxRegisterGlowImageEffectModelClass};

fx::GadgetClass gadget{KxGLOWGADGET_CLID,
                       "kxgloweg",
                       {"kxglow", "kxgloweg", texts, 5},
                       children,
                       kPacker,
                       bases,
                       shows,
                       {},
                       true};

} // namespace

extern "C" int KxRegisterGlowImageEffectGadgetClass(KxAPP *app) {
    return fx::register_gadget_class(gadget, app);
}
