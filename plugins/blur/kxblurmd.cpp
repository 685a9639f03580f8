// The blur model kxblurmd (1533).
#include "kxblur.h"
#include "kxcode.h"
#include "kxfxicons.h"
#include "kxfxmodel.h"

#include <cstddef>

namespace {

using namespace kx::fx;

// The blur model's settings live in this struct, and the tables after it describe them to the
// shared model code by offset and index. One list of fields gives types and starting values;
// others map those fields to the model's attributes, to the render class's attributes and to the
// stored form. A new setting therefore needs a member, a field, an index and a row in each table
// where it should appear.
struct BlurModel {
    KxLONG size;
    double threshold;
    char *channel;
    char *threshold_channel;
};

// Indexes into fields, so both must keep the same order; every table below names its field by
// them.
enum { kSize, kThreshold, kChannel, kThresholdChannel };

constexpr Field fields[] = {
    {Value::Integer, offsetof(BlurModel, size), 1},
    {Value::Double, offsetof(BlurModel, threshold), 0.1},
    {Value::Text, offsetof(BlurModel, channel), 0, Start::ColourChannel},
    {Value::Text, offsetof(BlurModel, threshold_channel), 0, Start::Empty},
};

constexpr ModelAttr attrs[] = {
    {KxBLMA_Size, kSize},
    {KxBLMA_Channel, kChannel},
    {KxBLMA_ThresholdChannel, kThresholdChannel},
    {KxBLMA_Threshold, kThreshold},
};

const KxTAGNAME public_attrs[] = {
    public_attr("Size", KxBLMA_Size, KxTID_INTEGER, true, 1.0, 8.0),
    public_attr("Treshold", KxBLMA_Threshold, KxTID_FLOAT, false, 0.0, 0.0),
    public_end(),
};

constexpr RenderArg render[] = {
    {KxBLA_Size, kSize},
    {KxBLA_Channel, kChannel},
    {KxBLA_ThresholdChannel, kThresholdChannel},
    {KxBLA_Threshold, kThreshold},
};

constexpr Stored current[] = {
    {Form::Long, kSize},
    {Form::Double, kThreshold},
    {Form::Text, kChannel},
    {Form::TextNotNull, kThresholdChannel},
};
constexpr Layout layouts[] = {{0, current}};

// The render class is among the bases because the model makes objects of KxBLUR_CLID.
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostImageEffectModelClass,
                                            KxRegisterBlurRenderClass};

KxLOCALESTR texts[] = {{"DefaultName", "Blur", 0}, {"ClassName", "Blur", 0}};

ModelClass model{
    KxBLURMODEL_CLID, "kxblurmd", "kxblur", {"kxblur", "kxblurmd", texts, 2},
    0, VersionTag::Last, sizeof(BlurModel), fields, attrs, public_attrs,
    KxBLUR_CLID, render, layouts, window_icon, bases,
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterBlurModelClass(KxAPP *app) {
    return register_model_class(model, app);
}
