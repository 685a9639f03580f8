// The saturation model kxsatumd (806).
#include "kxcode.h"
#include "kxfxmodel.h"
#include "kxsatura.h"

#include <cstddef>

namespace {

using namespace kx::fx;

// Describes a one-number effect model as tables and hands them to register_model_class. The fields
// table places the factor inside the object and starts it at 1.0. The attribute, render and layout
// tables refer to that field by its index, so setting, rendering and storing work on the same
// value.
struct SaturationModel {
    double factor;
};

// Position in the fields table; a new field needs its enumerator at the same place in both.
enum { kFactor };

constexpr Field fields[] = {{Value::Double, offsetof(SaturationModel, factor), 1.0}};

constexpr ModelAttr attrs[] = {{KxSAMA_Factor, kFactor, Clamp::Unit}};

const KxTAGNAME public_attrs[] = {
    public_attr("Color Saturation", KxSAMA_Factor, KxTID_FLOAT, true, 0.0, 100.0),
    public_end(),
};

constexpr RenderArg render[] = {{KxSAA_Factor, kFactor}};

constexpr Stored current[] = {{Form::Double, kFactor}};
// Version 0 kept a percentage.
constexpr Stored percent[] = {{Form::Percent, kFactor}};
// Keep the entry for 0 when the stored form changes: add a new version with its own table instead.
constexpr Layout layouts[] = {{1, current}, {0, percent}};

// A black-outlined disc, green on the left and grey on the right.
const char *const icon[] = {
    "16 16 4 1",
    ". c #000000",
    "  c None",
    "+ c #808080",
    "g c #008000",
    "                ",
    "     ......     ",
    "   ..gggg++..   ",
    "  .ggggg+++++.  ",
    "  .ggggg+++++.  ",
    " .gggggg++++++. ",
    " .gggggg++++++. ",
    " .gggggg++++++. ",
    " .gggggg++++++. ",
    " .gggggg++++++. ",
    " .gggggg++++++. ",
    "  .ggggg+++++.  ",
    "  .ggggg+++++.  ",
    "   ..gggg++..   ",
    "     ......     ",
    "                ",
};

constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostImageEffectModelClass,
                                            KxRegisterSaturationRenderClass};

// The count 2 beside texts in the model must follow the length of this table.
KxLOCALESTR texts[] = {{"DefaultName", "Saturation", 0}, {"ClassName", "Saturation", 0}};

ModelClass model{
    KxSATURATIONMODEL_CLID, "kxsatumd", "kxsatura", {"kxsatura", "kxsatumd", texts, 2},
    1, VersionTag::BeforeClassName, sizeof(SaturationModel), fields, attrs, public_attrs,
    KxSATURATION_CLID, render, layouts, icon, bases,
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterSaturationModelClass(KxAPP *app) {
    return register_model_class(model, app);
}
