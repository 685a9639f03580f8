// The fog model kxfogmod (840).
#include "kxcode.h"
#include "kxfog.h"
#include "kxfxmodel.h"

#include <cstddef>

namespace {

using namespace kx::fx;

// Holds the fog's settings as an effect model, described wholly by tables that the shared model
// code works from. Each table refers to the same four fields: for creation values, for attributes,
// for the arguments of the render class and for the stored form. The model object collects the
// tables, and registration hands it over.
struct FogModel {
    KxCOLOR3 colour;
    double min_distance, max_distance, max_saturation;
};

// Positions in fields; the other tables use them as indices, so a new field must take the same
// place in both.
enum { kColour, kMin, kMax, kSaturation };

constexpr Field fields[] = {
    {Value::Colour, offsetof(FogModel, colour)},
    {Value::Double, offsetof(FogModel, min_distance), 0.1},
    {Value::Double, offsetof(FogModel, max_distance), 10.0},
    {Value::Double, offsetof(FogModel, max_saturation), 1.0},
};

constexpr ModelAttr attrs[] = {
    {KxFGMA_Colour, kColour},
    {KxFGMA_MinDistance, kMin},
    {KxFGMA_MaxDistance, kMax},
    {KxFGMA_MaxSaturation, kSaturation},
};

// The closing public_end() entry marks the end of the list and must stay last.
const KxTAGNAME public_attrs[] = {
    public_attr("Fog Color", KxFGMA_Colour, KxTID_COLOR_RGB, true, 0.0, 100.0),
    public_attr("Min Distance", KxFGMA_MinDistance, KxTID_FLOAT, true, 0.0, 100.0),
    public_attr("Max Distance", KxFGMA_MaxDistance, KxTID_FLOAT, true, 0.0, 100.0),
    public_attr("Max Saturation", KxFGMA_MaxSaturation, KxTID_FLOAT, true, 0.0, 100.0),
    public_end(),
};

// Pairs each attribute of the render class with the model field that supplies it; these values are
// what the fog's KxRender calculates with.
constexpr RenderArg render[] = {
    {KxFGA_Colour, kColour},
    {KxFGA_MinDistance, kMin},
    {KxFGA_MaxDistance, kMax},
    {KxFGA_MaxSaturation, kSaturation},
};

// The order here is the order in the stored data, so moving an entry would make existing data read
// into the wrong fields.
constexpr Stored current[] = {
    {Form::Colour, kColour}, {Form::Double, kMin}, {Form::Double, kMax}, {Form::Double, kSaturation}};
constexpr Layout layouts[] = {{0, current}};

// Rows of black and grey dashes.
const char *const icon[] = {
    "16 16 3 1",
    ". c #000000",
    "  c None",
    "+ c #808080",
    "                ",
    " ...  ....  ... ",
    "                ",
    "   ++++  ++++   ",
    "                ",
    " ....  ...  ... ",
    "                ",
    "  +++  +++  +++ ",
    "                ",
    " ...  ....  ... ",
    "                ",
    "   ++++  ++++   ",
    "                ",
    " ....  ...  ... ",
    "                ",
    "                ",
};

// The render class is listed because the model names it by KxFOG_CLID.
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostImageEffectModelClass,
                                            KxRegisterFogRenderClass};

KxLOCALESTR texts[] = {{"DefaultName", "Fog", 0}, {"ClassName", "Fog", 0}};

ModelClass model{
    KxFOGMODEL_CLID, "kxfogmod", "kxfog", {"kxfog", "kxfogmod", texts, 2},
    0, VersionTag::None, sizeof(FogModel), fields, attrs, public_attrs,
    KxFOG_CLID, render, layouts, icon, bases,
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFogModelClass(KxAPP *app) {
    return register_model_class(model, app);
}
