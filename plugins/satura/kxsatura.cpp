// The saturation render class kxsatura (804): each pixel's colour through
// hue, saturation and value-style lightness, its saturation scaled.
#include "kxcolor.h"
#include "kxfrio.h"
#include "kxfxshell.h"
#include "kxsatura.h"

#include <cmath>
#include <cstddef>

namespace {

// Scales the saturation of the colour layer in place, pixel by pixel. The class table binds the
// factor attribute to its place in the object and names KxNeeds and KxRender as callbacks.
// KxRender checks the factor, opens the render, fetches the pixels and takes each one to hue,
// saturation and lightness and back.
struct Saturation {
    kx::fx::Effect effect;
    double factor;
};

constexpr kx::fx::Attr attrs[] = {
    {KxSAA_Factor, kx::fx::Kind::Double, offsetof(Saturation, factor), "factor"},
};

constexpr KxCLID channels[] = {KxCOLORCHANNEL_CLID};
// Declared ahead because the callbacks read its channel names while its definition needs their
// addresses.
extern kx::fx::RenderClass saturation_class;

KxTAGDATA KxRender(kx::fx::Effect *own, kx::fx::Render &r) {
    const double factor = reinterpret_cast<const Saturation *>(own)->factor;
    // Checked before the render is opened, since a NaN or infinite factor would spoil the pixels
    // it multiplies.
    if (!std::isfinite(factor)) {
        KX_ERROR(r.module(), "Saturation factor %g is not a number", factor);
        return 0;
    }
    if (!r.open()) return 0;
    r.begin();
    kx::fx::Render::Pixels colour;
    if (!r.pixels(saturation_class.channel_names[0], 3, true, true, &colour)) return 0;
    const KxLONG W = r.width(), H = r.height();
    for (KxLONG y = 0; y < H; ++y)
        for (KxLONG x = 0; x < W; ++x) {
            if (r.stopped()) return 0;
            KxCOLOR3 c, hsl;
            // A pixel that cannot be read is left unwritten, and its progress call is skipped too.
            if (!colour.read(&c.r, x, y)) continue;
            KxRgbToHsl(&hsl, &c);
            // Nothing here clamps the result: saturation 0.6 with factor 2 goes into the
            // conversion back as 1.2.
            hsl.g *= factor;
            KxHslToRgb(&c, &hsl);
            colour.write(&c.r, x, y);
            r.progress(y);
        }
    return 1;
}

KxLOCALESTR texts[] = {{"Saturation", "Saturation", 0}};
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterColorChannelClass,
                                            KxRegisterPostProcessorClass};

const char *const *KxNeeds(kx::fx::Effect *) { return kx::fx::channel_needs(saturation_class); }

kx::fx::RenderClass saturation_class{
    .id = KxSATURATION_CLID,
    .module = "kxsatura",
    .registration = {"kxsatura", "kxsatura", texts, 1},
    .size = sizeof(Saturation),
    .attrs = attrs,
    .bases = bases,
    .needs = KxNeeds,
    .render = KxRender,
    .command = "saturation",
    .output = "Color",
    .channels = channels,
};

} // namespace

extern "C" int KxRegisterSaturationRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(saturation_class, app);
}
