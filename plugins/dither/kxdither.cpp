// The dithering render class kxdither (803): serpentine Floyd-Steinberg
// error diffusion of one layer to a number of bits per component.  Even
// rows run left to right, odd rows right to left; the error carried to a
// pixel is scaled by 1 + KxRandom() (one draw per pixel) before it is added,
// and the pixel's own error, its value minus its output, is spread in
// sixteenths: 7 to the next pixel of the row, 1 below that one, 5 below the
// pixel and 3 below the one before it.
#include "kxdither.h"
#include "kxfxshell.h"
#include "kxsystem.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using kx::fx::Render;

struct Dither {
    kx::fx::Effect effect;
    KxLONG bits[3]; // red, green, blue
    char *channel;
    const char *needs[2];
};

constexpr kx::fx::Attr attrs[] = {
    {KxDIA_RedBits, kx::fx::Kind::Integer, offsetof(Dither, bits), "bits", "8"},
    {KxDIA_GreenBits, kx::fx::Kind::Integer, offsetof(Dither, bits) + sizeof(KxLONG), "bits", "8"},
    {KxDIA_BlueBits, kx::fx::Kind::Integer, offsetof(Dither, bits) + 2 * sizeof(KxLONG), "bits",
     "8"},
    {KxDIA_Channel, kx::fx::Kind::Text, offsetof(Dither, channel), "channel", "Color"},
};

constexpr double kFull = 4294967295.0;

// The top n bits of a 32-bit word.
std::uint32_t top_bits(KxLONG n) {
    if (n <= 0) return 0;
    if (n >= 32) return 0xFFFFFFFFu;
    return 0xFFFFFFFFu << (32 - n);
}

// The output level of l: its 32-bit fraction, truncated for one component
// and rounded for three, cut to the mask.  l outside 0 to 1 is clamped
// first; a NaN gives 0.
double quantise(double l, std::uint32_t mask, bool one) {
    if (!(l > 0.0)) return 0.0;
    if (l > 1.0) l = 1.0;
    const auto q = static_cast<std::uint32_t>(one ? l * kFull : std::floor(l * kFull + 0.5));
    return static_cast<double>(q & mask) / kFull;
}

KxTAGDATA KxRender(kx::fx::Effect *own, Render &r) {
    auto *d = reinterpret_cast<Dither *>(own);
    if (!d->channel) {
        KX_ERROR("kxdither", "No channel to dither");
        return 0;
    }
    if (!r.open()) return 0;
    if (r.empty()) return 1;
    r.begin();
    if (!r.choose(d->channel)) return 0;
    const int n = r.components();
    const long W = r.width(), H = r.height();
    // The error rows first, the largest buffers: an image too wide for
    // memory fails at once.
    double *errors[2] = {nullptr, nullptr};
    for (double *&e : errors)
        if (!(e = r.buffer<double>(Render::count(1, static_cast<size_t>(W), 3), true))) return 0;
    double *row = r.buffer<double>(Render::count(1, static_cast<size_t>(W), static_cast<size_t>(n)));
    if (!row) return 0;
    const std::uint32_t masks[3] = {top_bits(d->bits[0]), top_bits(d->bits[1]), top_bits(d->bits[2])};

    for (long y = 0; y < H; ++y) {
        if (r.stopped()) return 0;
        double *cur = errors[y % 2], *next = errors[(y + 1) % 2];
        const long step = y % 2 ? -1 : 1;
        const long first = step > 0 ? 0 : W - 1, last = step > 0 ? W - 1 : 0;
        if (!r.read(y, n, row)) return 0;
        for (long x = first;; x += step) {
            const double f = 1.0 + KxRandom();
            for (int k = 0; k < n; ++k) {
                const double v = row[x * n + k];
                const double e = cur[x * 3 + k];
                cur[x * 3 + k] = 0.0;
                const double out = quantise(e * f + v, masks[k], n == 1);
                row[x * n + k] = out;
                const double diff = v - out;
                if (std::isnan(diff)) continue;
                if (x != last) {
                    cur[(x + step) * 3 + k] += (diff * 7) / 16;
                    next[(x + step) * 3 + k] += diff / 16;
                }
                if (x != first) next[(x - step) * 3 + k] += (diff * 3) / 16;
                next[x * 3 + k] += (diff * 5) / 16;
            }
            if (x == last) break;
        }
        if (!r.write(y, n, row)) return 0;
        r.progress(y);
    }
    return 1;
}

const char *const *KxNeeds(kx::fx::Effect *own) {
    auto *d = reinterpret_cast<Dither *>(own);
    d->needs[0] = d->channel;
    d->needs[1] = nullptr;
    return d->needs;
}

KxLOCALESTR texts[] = {{"Dithering", "Dithering", 0}};
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostProcessorClass};

kx::fx::RenderClass dither_class{
    KxDITHER_CLID, "kxdither", {"kxdither", "kxdither", texts, 1}, sizeof(Dither), attrs, bases,
    nullptr,       nullptr,    KxNeeds, nullptr, KxRender, "dither", "channel"};

} // namespace

extern "C" int KxRegisterDitheringRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(dither_class, app);
}
