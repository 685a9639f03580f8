// The effect model ppepomod (1510) of the point-particle effect: the
// particle size and the drawing mode, on the effect models' shell under the
// particle effect models' base (296), with render class 1509.
#include "kxcode.h"
#include "kxfxmodel.h"
#include "kxppepoint.h"

#include <cstddef>

namespace {

struct PPEPointModel {
    double size;
    KxLONG mode;
};

// A black square scattered with white dots, with a grey edge on the right
// and at the bottom and a light grey bottom row.
const char *const ppepomod_bits[] = {
    "16 16 5 1",
    ". c #000000",
    "# c #C0C0C0",
    "  c None",
    "+ c #808080",
    "o c #FFFFFF",
    "..............+ ",
    ".oo.......oo..+ ",
    ".oo.......oo..+ ",
    ".....oo.......+ ",
    ".....oo....oo.+ ",
    "...........oo.+ ",
    "..oo..........+ ",
    "..oo.....oo...+ ",
    ".........oo...+ ",
    "....oo........+ ",
    "....oo.....oo.+ ",
    ".oo........oo.+ ",
    ".oo....oo.....+ ",
    ".......oo.....+ ",
    "+++++++++++++++ ",
    "################",
};

const kx::fx::Field fields[] = {
    {kx::fx::Value::Double, offsetof(PPEPointModel, size), 0.002},
    {kx::fx::Value::Integer, offsetof(PPEPointModel, mode), 1},
};
const kx::fx::ModelAttr attrs[] = {
    {KxPPMA_Size, 0},
    // The mode is stored without the object base's notices.
    {KxPPMA_Mode, 1, kx::fx::Clamp::None, kx::fx::Notice::None},
};
const KxTAGNAME ppepoint_tags[] = {
    kx::fx::public_attr("Particle size", KxPPMA_Size, KxTID_FLOAT, true, 0.0, 1.0),
    kx::fx::public_end(),
};
const kx::fx::RenderArg render[] = {{KxPPA_Size, 0}, {KxPPA_Mode, 1}};
const kx::fx::Stored size_and_mode[] = {{kx::fx::Form::Double, 0}, {kx::fx::Form::Long, 1}};
const kx::fx::Stored size_only[] = {{kx::fx::Form::Double, 0}};
const kx::fx::Layout layouts[] = {{2, size_and_mode}, {0, size_only}};
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostParticleEffectModelClass,
                                            KxRegisterSDKPPEPointRenderClass};

kx::fx::ModelClass model{
    .id = KxPPEPOINTMODEL_CLID,
    .class_name = "ppepomod",
    .library = nullptr,
    .registration = {},
    .version = 2,
    .version_tag = kx::fx::VersionTag::Last,
    .size = sizeof(PPEPointModel),
    .fields = fields,
    .attrs = attrs,
    .public_attrs = ppepoint_tags,
    .render_class = KxPPEPOINT_CLID,
    .render = render,
    .layouts = layouts,
    .icon = ppepomod_bits,
    .bases = bases,
    .super = KxPOSTPARTICLEEFFECTMODEL_CLID,
    .plain_name = "Particle Points",
    .freecache_answer = 1,
};

} // namespace

extern "C" int KxRegisterSDKPPEPointModelClass(KxAPP *app) {
    return kx::fx::register_model_class(model, app);
}
