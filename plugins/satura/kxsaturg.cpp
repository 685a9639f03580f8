// The saturation's settings gadget kxsaturg (805): the factor field.
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxpacker.h"
#include "kxsaturg.h"

namespace {

namespace fx = kx::fx;

// Lays out the settings page of the saturation effect as tables: a packer with one number field
// inside it. The field is tied to the model's factor attribute through children and shows. The
// model class is listed as a base, because the page works on its attribute.
constexpr KxULONG kFactor = KxATTRNUM(KxSATURATIONMODEL_CLID, 0);

// Positions in children, which into and shows use to name a child; keep both in the same order.
enum { kPacker, kFactorField };

KxLOCALESTR texts[] = {
    {"ColorSaturation", "Color Saturation", 0},
    {"ColorSaturationTip", "Define color saturation", 0},
};

const fx::Child children[] = {
    {.clid = KxPACKER_CLID, .parent = fx::kNone, .tags = {fx::word(KxPKA_Orientation, 0)}},
    {.clid = KxFLOATGADGET_CLID,
     .label = 0,
     .tip = 1,
     .attr = kFactor,
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .flags = fx::kFollowsParent | fx::kChecked},
};

const fx::Show shows[] = {{kFactor, fx::Show::Double, kFactorField}};

const kx::RegisterFn bases[] = {KxRegisterSaturationModelClass};

fx::GadgetClass gadget{KxSATURATIONGADGET_CLID,
                       "kxsaturg",
                       {"kxsatura", "kxsaturg", texts, 2},
                       children,
                       kPacker,
                       bases,
                       shows,
                       {},
                       true};

} // namespace

extern "C" int KxRegisterSaturationGadgetClass(KxAPP *app) {
    return fx::register_gadget_class(gadget, app);
}
