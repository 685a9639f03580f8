// The fog render class kxfog (842): pixels beyond the minimum distance
// take a fraction of the fog colour that grows linearly with their depth up
// to the maximum distance.
#include "kxfog.h"
#include "kxfrio.h"
#include "kxfxshell.h"

#include <cmath>
#include <cstddef>

namespace {

// Mixes a fog colour into the colour channel in place, with the depth channel deciding the share
// for each pixel. The attrs table ties each attribute to a field of Fog by its offset, and
// KxRender works from those fields. fog_class joins the table, the channels and the callbacks into
// the description that gets registered.
struct Fog {
    // Must stay the first member: KxRender receives a pointer to it and casts that to Fog.
    kx::fx::Effect effect;
    KxCOLOR3 colour;
    double min_distance, max_distance, max_saturation;
};

constexpr kx::fx::Attr attrs[] = {
    {KxFGA_Colour, kx::fx::Kind::Colour, offsetof(Fog, colour), "fog-color"},
    {KxFGA_MinDistance, kx::fx::Kind::Double, offsetof(Fog, min_distance), "min"},
    {KxFGA_MaxDistance, kx::fx::Kind::Double, offsetof(Fog, max_distance), "max"},
    {KxFGA_MaxSaturation, kx::fx::Kind::Double, offsetof(Fog, max_saturation), "saturation"},
};

// KxRender takes index 0 as the three-part colour and index 1 as the single depth, so the order
// matters.
constexpr KxCLID channels[] = {KxCOLORCHANNEL_CLID, KxZCHANNEL_CLID};
// Declared ahead because KxRender and KxNeeds use the object whose initialiser names them.
extern kx::fx::RenderClass fog_class;

KxTAGDATA KxRender(kx::fx::Effect *own, kx::fx::Render &r) {
    const auto *fog = reinterpret_cast<const Fog *>(own);
    const KxCOLOR3 F = fog->colour;
    const double m0 = fog->min_distance, m1 = fog->max_distance, a = fog->max_saturation;
    // Checked before anything is opened, since one infinity or NaN here would spread into the
    // fogged pixels.
    if (!std::isfinite(F.r) || !std::isfinite(F.g) || !std::isfinite(F.b) || !std::isfinite(m0) ||
        !std::isfinite(m1) || !std::isfinite(a)) {
        KX_ERROR(r.module(), "%s", "The fog colour and distances must be numbers");
        return 0;
    }
    if (!r.open()) return 0;
    r.begin();
    kx::fx::Render::Pixels colour, depth;
    if (!r.pixels(fog_class.channel_names[0], 3, true, true, &colour) ||
        !r.pixels(fog_class.channel_names[1], 1, false, true, &depth))
        return 0;
    const double range = m1 - m0;
    // Not finite when range is 0; the loop then takes f = a and never uses k.
    const double k = a / range;
    const KxLONG W = r.width(), H = r.height();
    for (KxLONG y = 0; y < H; ++y)
        for (KxLONG x = 0; x < W; ++x) {
            if (r.stopped()) return 0;
            double c[3], z = 0;
            if (!colour.read(c, x, y) || !depth.read(&z, x, y)) continue;
            double dz = z - m0;
            // Nearer than the minimum, or no depth at all: no fog.
            if (!(dz >= 0)) continue;
            double f;
            if (range == 0) {
                // Every depth from the minimum on lies at the maximum.
                f = a;
            } else {
                // With m0 = 2, m1 = 10 and a = 0.8, k is 0.1: depth 6 gives f = 0.4, and depth 50
                // is cut to dz = 8, so f = 0.8. A maximum below the minimum makes range negative,
                // and every dz is cut to it, which again gives f = a.
                if (dz > range) dz = range;
                f = k * dz;
            }
            c[0] = F.r * f + (1 - f) * c[0];
            c[1] = F.g * f + (1 - f) * c[1];
            c[2] = F.b * f + (1 - f) * c[2];
            colour.write(c, x, y);
            r.progress(y);
        }
    return 1;
}

KxLOCALESTR texts[] = {{"Fog", "Fog", 0}};
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostProcessorClass, KxRegisterZChannelClass,
                                            KxRegisterColorChannelClass};

const char *const *KxNeeds(kx::fx::Effect *) { return kx::fx::channel_needs(fog_class); }

kx::fx::RenderClass fog_class{
    .id = KxFOG_CLID,
    .module = "kxfog",
    .registration = {"kxfog", "kxfog", texts, 1},
    .size = sizeof(Fog),
    .attrs = attrs,
    .bases = bases,
    .needs = KxNeeds,
    .render = KxRender,
    .command = "fog",
    .output = "Color",
    .channels = channels,
};

} // namespace

extern "C" int KxRegisterFogRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(fog_class, app);
}
