// The edge detection model kxdetedm (1502).
#include "kxcode.h"
#include "kxdetedr.h"
#include "kxfxmodel.h"

#include <cstddef>

namespace {

using namespace kx::fx;

struct EdgeModel {
    double threshold;
    char *input;
    char *output;
};

// Positions in fields, which attrs, render and current use to name a field; the order here must
// stay that of the rows in fields.
enum { kThreshold, kInput, kOutput };

constexpr Field fields[] = {
    {Value::Double, offsetof(EdgeModel, threshold), 0.1},
    {Value::Text, offsetof(EdgeModel, input), 0, Start::ColourChannel},
    {Value::Text, offsetof(EdgeModel, output), 0, Start::ColourChannel},
};

// A threshold of -0.5 is kept as 0. The render class tests whether a difference is above the
// threshold, so below zero even two equal pixels would count as a step and flat areas would turn
// into edges.
constexpr ModelAttr attrs[] = {
    {KxEDMA_Threshold, kThreshold, Clamp::NotNegative},
    {KxEDMA_Input, kInput},
    {KxEDMA_Output, kOutput},
};

// The two channels are left out of the published list, though they can be set through attrs.
const KxTAGNAME public_attrs[] = {
    public_attr("Threshold", KxEDMA_Threshold, KxTID_FLOAT, false, 0.0, 0.0),
    public_end(),
};

// Pairs an attribute of the render class with the model field that supplies its value.
constexpr RenderArg render[] = {
    {KxEDA_Threshold, kThreshold},
    {KxEDA_Input, kInput},
    {KxEDA_Output, kOutput},
};

// The order is that of the stored form: the threshold, then the input and output names. Swapping
// rows would make existing files read wrongly.
constexpr Stored current[] = {{Form::Double, kThreshold}, {Form::Text, kInput}, {Form::Text, kOutput}};
constexpr Layout layouts[] = {{0, current}};

// A black staircase edge with white rays above it.
const char *const icon[] = {
    "16 16 3 1",
    ". c #000000",
    "  c None",
    "o c #FFFFFF",
    "  o    o    o   ",
    "   o   o   o    ",
    "    o  o  o     ",
    "             ...",
    "  o   o   o  ...",
    "          ......",
    "   o  o   ......",
    "       .........",
    "    o  .........",
    "    ............",
    "    ............",
    " ...............",
    " ...............",
    "................",
    "................",
    "................",
};

// The render class is registered along with the model base, since the model refers to it by
// KxEDGE_CLID.
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostImageEffectModelClass,
                                            KxRegisterEdgeDetectionRenderClass};

KxLOCALESTR texts[] = {{"DefaultName", "Edge Detection", 0}, {"ClassName", "Edge Detection", 0}};

ModelClass model{
    KxEDGEMODEL_CLID, "kxdetedm", "kxdetedg", {"kxdetedg", "kxdetedm", texts, 2},
    1, VersionTag::Last, sizeof(EdgeModel), fields, attrs, public_attrs,
    KxEDGE_CLID, render, layouts, icon, bases,
    kEffectModelBase, true,
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterEdgeDetectionModelClass(KxAPP *app) {
    return register_model_class(model, app);
}
