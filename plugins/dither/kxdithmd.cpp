// The dithering model kxdithmd (801).
#include "kxcode.h"
#include "kxdither.h"
#include "kxfxicons.h"
#include "kxfxmodel.h"

#include <cstddef>

namespace {

using namespace kx::fx;

struct DitheringModel {
    KxLONG red, green, blue;
    char *channel;
};

// Positions in fields, so both must keep the same order; attrs, render and the stored forms refer
// to fields by these numbers.
enum { kRed, kGreen, kBlue, kChannel };

constexpr Field fields[] = {
    {Value::Integer, offsetof(DitheringModel, red), 8},
    {Value::Integer, offsetof(DitheringModel, green), 8},
    {Value::Integer, offsetof(DitheringModel, blue), 8},
    {Value::Text, offsetof(DitheringModel, channel), 0, Start::ColourChannel},
};

// No clamp on the bit counts: the render class copes with the extremes itself, where 0 or less
// gives an empty mask and 32 or more a full one.
constexpr ModelAttr attrs[] = {
    {KxDIMA_RedBits, kRed},
    {KxDIMA_GreenBits, kGreen},
    {KxDIMA_BlueBits, kBlue},
    {KxDIMA_Channel, kChannel},
};

const KxTAGNAME public_attrs[] = {
    public_attr("Red bits", KxDIMA_RedBits, KxTID_INTEGER, true, 1.0, 8.0),
    public_attr("Green bits", KxDIMA_GreenBits, KxTID_INTEGER, true, 1.0, 8.0),
    public_attr("Blue bits", KxDIMA_BlueBits, KxTID_INTEGER, true, 1.0, 8.0),
    public_end(),
};

// The channel goes to the render class as a name, also when it was read from a form that held a
// class id.
constexpr RenderArg render[] = {
    {KxDIA_RedBits, kRed},
    {KxDIA_GreenBits, kGreen},
    {KxDIA_BlueBits, kBlue},
    {KxDIA_Channel, kChannel},
};

// The order is that of the stored form, so new items need a new version and a layout of their own.
constexpr Stored current[] = {
    {Form::Long, kRed}, {Form::Long, kGreen}, {Form::Long, kBlue}, {Form::Text, kChannel}};
// Version 0 kept the channel's class id.
constexpr Stored by_class[] = {
    {Form::Long, kRed}, {Form::Long, kGreen}, {Form::Long, kBlue}, {Form::ClassName, kChannel}};
// The number is the version a layout belongs to. The two differ in the last item alone: version 1
// holds the channel's name, version 0 a class id from which the name is found. Removing the second
// row would leave older files without a layout.
constexpr Layout layouts[] = {{1, current}, {0, by_class}};

constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostImageEffectModelClass,
                                            KxRegisterDitheringRenderClass};

KxLOCALESTR texts[] = {{"DefaultName", "Dithering", 0}, {"ClassName", "Dithering", 0}};

ModelClass model{
    KxDITHERMODEL_CLID, "kxdithmd", "kxdither", {"kxdither", "kxdithmd", texts, 2},
    1, VersionTag::Last, sizeof(DitheringModel), fields, attrs, public_attrs,
    KxDITHER_CLID, render, layouts, window_icon, bases,
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterDitheringModelClass(KxAPP *app) {
    return register_model_class(model, app);
}
