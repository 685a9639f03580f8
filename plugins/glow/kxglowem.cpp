// The glow model kxglowem (836).
#include "kxcode.h"
#include "kxfxmodel.h"
#include "kxglow.h"

#include <cstddef>

namespace {

using namespace kx::fx;

// Reached by offset through the fields table, so a new member also needs an entry there and in the
// enum.
struct GlowModel {
    double saturation;
    double accuracy;
};

// Indices into fields. The attribute, render and storage tables refer to a value by these, so the
// enum and fields must keep the same order.
enum { kSaturation, kAccuracy };

constexpr Field fields[] = {
    {Value::Double, offsetof(GlowModel, saturation), 0.5},
    {Value::Double, offsetof(GlowModel, accuracy), 0.5},
};

constexpr ModelAttr attrs[] = {
    {KxGLMA_Saturation, kSaturation, Clamp::None, Notice::After},
    {KxGLMA_Accuracy, kAccuracy, Clamp::None, Notice::After},
};

// Saturation reaches the render class as its strength, which multiplies a source's weight there;
// accuracy sets what that class keeps as its tolerance.
constexpr RenderArg render[] = {
    {KxGLA_Strength, kSaturation, 0.5},
    {KxGLA_Accuracy, kAccuracy},
};

// The layout of version 2, saturation before accuracy. Stored data depends on it, so a change
// belongs in a new layout with a higher version.
constexpr Stored current[] = {{Form::Double, kSaturation}, {Form::Double, kAccuracy}};
// Version 1 kept percentages; version 0 nothing of its own.
constexpr Stored percent[] = {{Form::Percent, kSaturation}, {Form::Percent, kAccuracy}};
constexpr Layout layouts[] = {{2, current}, {1, percent}, {0, {}}};

// A blue ring around a light disc with a white centre.
const char *const icon[] = {
    "16 16 4 1",
    "# c #C0C0C0",
    "  c None",
    "o c #FFFFFF",
    ". c #0000FF",
    "                ",
    "     ......     ",
    "   ..........   ",
    "  ...######...  ",
    "  ..########..  ",
    " ..####oo####.. ",
    " ..###oooo###.. ",
    " ..##oooooo##.. ",
    " ..##oooooo##.. ",
    " ..###oooo###.. ",
    " ..####oo####.. ",
    "  ..########..  ",
    "  ...######...  ",
    "   ..........   ",
    "     ......     ",
    "                ",
};

// The render class is registered ahead of the model, which names it by KxGLOW_CLID.
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostImageEffectModelClass,
                                            KxRegisterGlowRenderClass};

KxLOCALESTR texts[] = {{"DefaultName", "Glow", 0}, {"ClassName", "Glow", 0}};

// The 2 after texts counts its entries; the next 2 is the version and matches the newest layout.
ModelClass model{
    KxGLOWMODEL_CLID, "kxglowem", "kxglow", {"kxglow", "kxglowem", texts, 2},
    2, VersionTag::Last, sizeof(GlowModel), fields, attrs, nullptr,
    KxGLOW_CLID, render, layouts, icon, bases,
    kEffectModelBase, false, true,
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterGlowImageEffectModelClass(KxAPP *app) {
    return register_model_class(model, app);
}
