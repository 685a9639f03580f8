// The blur of the render effects on a 1920 x 1080 colour picture of doubles,
// size 10 (a 19 x 19 window), as the renderer runs it (a render object, a
// render context, a progress object, one render message), against OpenCV's
// 19 x 19 box filter of the same picture as three-channel floats on one
// thread.  Target: the blur within 2.0 times OpenCV.
//
// Before timing, the blur's result is held against OpenCV's away from the
// borders (where the two treat the picture's edge differently): within
// 1e-6, the precision of OpenCV's floats.
//
// Glow (0.5% of the pixels sources, sizes up to .005), fog and saturation
// on the same size, each through the render message with a progress
// object, against the same steps on plain arrays of doubles in the same
// run, whose pixels must equal the effect's to the bit before anything is
// timed.  Targets: glow within 2.0, saturation 1.6, fog 8 times its loop.
// Every iteration starts from the same picture (restored untimed).
#include "bench_ratios.h"
#include "fxhost.h"
#include "kxblur.h"
#include "kxcolor.h"
#include "kxfog.h"
#include "kxglow.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "kxsatura.h"
#include "kxoops.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSize = 10, kWindow = 2 * kSize - 1;

int quiet(const char *, int, const char *, ...) { return 0; }

// A picture with detail at every scale: smooth waves and a little
// repeatable noise, in 0 to 1.
std::vector<double> picture() {
    std::vector<double> v(static_cast<size_t>(kWidth) * kHeight * 3);
    unsigned noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1103515245u + 12345u;
                const double wave =
                    0.5 + 0.3 * std::sin(x * (0.01 + 0.02 * c)) * std::cos(y * 0.013);
                v[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
                    wave + ((noise >> 16) & 0xFF) / 1280.0;
            }
    return v;
}

struct Host {
    KxAPP app{};
    std::vector<double> values = picture();
    KxOBJ image = nullptr;
    cv::Mat floats;
    KxTAG tags[3] = {{KxBLA_Size, kSize}, {KxBLA_Channel, kx::word("Color")}, {KxTAG_END, 0}};
};

Host &host() {
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!fxhost::start(&h->app, KX_PLUGIN_DIR)) std::abort();
        KxObjTraceEnable(0);
        h->image = fxhost::make_image(kWidth, kHeight);
        if (!h->image || !fxhost::add_layer(h->image, "Color", 3) ||
            !fxhost::set_layer(h->image, "Color", 3, h->values))
            std::abort();
        cv::Mat(kHeight, kWidth, CV_64FC3, h->values.data()).convertTo(h->floats, CV_32FC3);
        cv::setNumThreads(1);

        // The blur against OpenCV, once, away from the borders.
        cv::Mat box;
        cv::blur(h->floats, box, cv::Size(kWindow, kWindow));
        if (fxhost::run(KxBLUR_CLID, h->tags, h->image, true) != 1) std::abort();
        std::vector<double> blurred;
        if (!fxhost::get_layer(h->image, "Color", 3, &blurred)) std::abort();
        double worst = 0;
        for (int y = kSize; y < kHeight - kSize; ++y)
            for (int x = kSize; x < kWidth - kSize; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(
                        worst, std::fabs(blurred[(static_cast<size_t>(y) * kWidth + x) * 3 + c] -
                                         box.at<cv::Vec3f>(y, x)[c]));
        std::printf("Blur against OpenCV's box filter, interiors: largest difference %.3g (%s)\n",
                    worst, worst <= 1e-6 ? "within 1e-6" : "NOT within 1e-6");
        if (worst > 1e-6) std::abort();
        return h;
    }();
    return *h;
}

// The blur of the picture in place, again and again: its time does not
// depend on the values.
void Blur(benchmark::State &state) {
    Host &h = host();
    for (auto _ : state) {
        if (fxhost::run(KxBLUR_CLID, h.tags, h.image, true) != 1) {
            state.SkipWithError("the blur failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void OpenCvBlur(benchmark::State &state) {
    Host &h = host();
    cv::Mat out;
    for (auto _ : state) {
        cv::blur(h.floats, out, cv::Size(kWindow, kWindow));
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// ---------------------------------------------------------------------------
// Glow, fog and saturation

using Values = std::vector<double>;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

bool same_bits(const Values &a, const Values &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The layers of a glow: sources on 0.5% of the pixels (sizes up to .005,
// colours in 0 to 1), a depth ramp; the picture's colour is the blur's.
struct Layers {
    Values glow = Values(kPixels * 3, 0.0), size = Values(kPixels, 0.0), depth = Values(kPixels);
    Layers() {
        unsigned noise = 777;
        auto next = [&noise] {
            noise = noise * 1103515245u + 12345u;
            return ((noise >> 8) & 0xFFFF) / 65536.0;
        };
        for (size_t i = 0; i < kPixels; ++i) {
            depth[i] = 1 + static_cast<double>(i % kWidth) / kWidth;
            if (next() >= 0.005) continue;
            size[i] = 0.001 + 0.004 * next();
            for (int c = 0; c < 3; ++c) glow[i * 3 + c] = next();
        }
    }
};

// The glow's steps on plain arrays: flat sizes, a projection scale of 1, a
// bound of .2, square pixels; strength S, tolerance T.
struct GlowLoop {
    const Layers &in;
    double S = 0.5, T = 0.01, Rmax = 0.2;
    struct Sample {
        double s = 0, g[3] = {0, 0, 0}, z = 0, R = 0;
        bool valid = false;
    };
    void read(Sample *p, size_t i) const {
        p->valid = false;
        p->s = in.size[i];
        std::memcpy(p->g, &in.glow[i * 3], sizeof p->g);
        if (!(p->s > 1e-7) || !(p->g[0] > 1e-8 || p->g[1] > 1e-8 || p->g[2] > 1e-8)) return;
        p->z = in.depth[i];
        p->R = p->s * 1.0;
        if (p->R > Rmax) p->R = Rmax;
        p->valid = !std::isnan(p->R);
    }
    bool alike(const Sample &o, const Sample &c) const {
        if (!(std::fabs(o.R - c.R) < T) || !(std::fabs(o.z - c.z) / c.s < T)) return false;
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(o.g[i] - c.g[i]) < T)) return false;
        return true;
    }
    void run(double *colour) const {
        const long W = kWidth, H = kHeight;
        const double Wd = W, V = Wd;
        for (long y = 0; y < H; ++y) {
            Sample prev, cur, next;
            read(&next, static_cast<size_t>(y * W));
            for (long x = 0; x < W; ++x) {
                const bool odd = (x + y) % 2 != 0;
                if (odd) prev = cur;
                cur = next;
                next.valid = false;
                if (x < W - 1) read(&next, static_cast<size_t>(y * W + x + 1));
                if (!cur.valid) continue;
                const double ax = Wd * cur.R + 1e-8, ay = V * cur.R + 1e-8;
                const double rx = std::floor(ax), ry = std::floor(ay);
                if (odd && prev.valid && next.valid && rx >= 5 && alike(prev, cur) &&
                    alike(next, cur))
                    continue;
                const long top = static_cast<long>(std::fmax(-ry, -static_cast<double>(y)));
                const long bottom = static_cast<long>(std::fmin(ry, static_cast<double>(H - 1 - y)));
                for (long dy = top; dy <= bottom; ++dy) {
                    const double v = std::fabs(static_cast<double>(dy)) / ay;
                    double half = std::trunc(rx * std::sqrt(1 - v * v) + 1.0);
                    if (half > rx) half = rx;
                    const long left = static_cast<long>(std::fmax(-half, -static_cast<double>(x)));
                    const long right =
                        static_cast<long>(std::fmin(half, static_cast<double>(W - 1 - x)));
                    for (long dx = left; dx <= right; ++dx) {
                        const double u = std::fabs(static_cast<double>(dx)) / ax;
                        const double d = u * u + v * v;
                        if (d >= 1) continue;
                        const size_t t = static_cast<size_t>((y + dy) * W + x + dx);
                        const double reach = in.depth[t] + (1 - d) * cur.s;
                        if (reach <= cur.z) continue;
                        double m = S * (reach - cur.z) / ((1 - d) * cur.s);
                        if (m > 1) m = 1;
                        const double w = m * (1 - d);
                        for (int i = 0; i < 3; ++i) {
                            const double want = w * cur.g[i];
                            if (colour[t * 3 + i] < want) colour[t * 3 + i] = want;
                        }
                    }
                }
            }
        }
    }
};

constexpr double kFogMin = 1.2, kFogMax = 1.8, kFogSaturation = 0.9;
constexpr KxCOLOR3 kFogColour = {1, 0.5, 0};
constexpr double kFactor = 0.3;

void fog_loop(double *colour, const double *depth) {
    const double range = kFogMax - kFogMin, k = kFogSaturation / range;
    for (size_t i = 0; i < kPixels; ++i) {
        double dz = depth[i] - kFogMin;
        if (!(dz >= 0)) continue;
        if (dz > range) dz = range;
        const double f = k * dz;
        double *c = colour + i * 3;
        c[0] = kFogColour.r * f + (1 - f) * c[0];
        c[1] = kFogColour.g * f + (1 - f) * c[1];
        c[2] = kFogColour.b * f + (1 - f) * c[2];
    }
}

void saturation_loop(double *colour) {
    for (size_t i = 0; i < kPixels; ++i) {
        KxCOLOR3 c, hsl;
        std::memcpy(&c, colour + i * 3, sizeof c);
        KxRgbToHsl(&hsl, &c);
        hsl.g *= kFactor;
        KxHslToRgb(&c, &hsl);
        std::memcpy(colour + i * 3, &c, sizeof c);
    }
}

// The render inputs of the glow: identity camera and view, a radius bound
// of .2, flat sizes.
struct GlowInputs {
    KxMATRIX camera, view;
    double measure = 1, extent = 1;
    fxhost::Inputs in;
    GlowInputs() {
        KxMxIdentity(&camera);
        KxMxIdentity(&view);
        in.matrix = &view;
        in.has_aspect = true;
        in.channels = {"Glow color", "Glow size"};
        in.tags = {{KxPOT_Camera, kx::word(&camera)},
                   {KxPOT_Measure, kx::word(&measure)},
                   {KxPOT_Extent, kx::word(&extent)},
                   {KxPOT_Flat, 1}};
    }
};

struct Effects {
    Layers layers;
    GlowInputs inputs;
    KxOBJ image = nullptr;
    double fog_min = kFogMin, fog_max = kFogMax, fog_saturation = kFogSaturation,
           factor = kFactor;
    KxCOLOR3 fog_colour = kFogColour;
    std::vector<KxTAG> fog_tags = {{KxFGA_Colour, kx::word(&fog_colour)},
                                   {KxFGA_MinDistance, kx::word(&fog_min)},
                                   {KxFGA_MaxDistance, kx::word(&fog_max)},
                                   {KxFGA_MaxSaturation, kx::word(&fog_saturation)},
                                   {KxTAG_END, 0}};
    std::vector<KxTAG> saturation_tags = {{KxSAA_Factor, kx::word(&factor)}, {KxTAG_END, 0}};
    Values work = Values(kPixels * 3);

    void restore() {
        if (!fxhost::set_layer(image, "Color", 3, host().values)) std::abort();
    }
    int glow() { return fxhost::run(KxGLOW_CLID, nullptr, image, inputs.in, true); }
    int fog() { return fxhost::run(KxFOG_CLID, fog_tags.data(), image, true); }
    int saturation() { return fxhost::run(KxSATURATION_CLID, saturation_tags.data(), image, true); }
};

// Runs one effect on the picture and its loop on a copy: the same pixels,
// or the run ends here.
void hold(Effects &e, const char *what, int (Effects::*effect)(),
          void (*loop)(Effects &, double *)) {
    e.restore();
    if ((e.*effect)() != 1) {
        std::fprintf(stderr, "%s failed\n", what);
        std::abort();
    }
    Values got, want = host().values;
    loop(e, want.data());
    if (!fxhost::get_layer(e.image, "Color", 3, &got) || !same_bits(got, want)) {
        std::fprintf(stderr, "%s and its loop differ\n", what);
        std::abort();
    }
    std::printf("%s equals its loop on plain arrays, bit for bit\n", what);
}

void glow_of(Effects &e, double *c) { GlowLoop{e.layers}.run(c); }
void fog_of(Effects &e, double *c) { fog_loop(c, e.layers.depth.data()); }
void saturation_of(Effects &, double *c) { saturation_loop(c); }

Effects &effects() {
    static Effects *e = [] {
        Host &h = host();
        auto *e = new Effects;
        e->image = h.image;
        if (!fxhost::add_layer(e->image, "Glow color", 3) ||
            !fxhost::set_layer(e->image, "Glow color", 3, e->layers.glow) ||
            !fxhost::add_layer(e->image, "Glow size", 1) ||
            !fxhost::set_layer(e->image, "Glow size", 1, e->layers.size) ||
            !fxhost::add_layer(e->image, "Depth", 1) ||
            !fxhost::set_layer(e->image, "Depth", 1, e->layers.depth))
            std::abort();
        hold(*e, "Glow", &Effects::glow, glow_of);
        hold(*e, "Fog", &Effects::fog, fog_of);
        hold(*e, "Saturation", &Effects::saturation, saturation_of);
        return e;
    }();
    return *e;
}

// The effect through the render message, from the same picture each time.
void effect_bench(benchmark::State &state, int (Effects::*effect)()) {
    Effects &e = effects();
    for (auto _ : state) {
        state.PauseTiming();
        e.restore();
        state.ResumeTiming();
        if ((e.*effect)() != 1) {
            state.SkipWithError("the effect failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kPixels));
}

void loop_bench(benchmark::State &state, void (*loop)(Effects &, double *)) {
    Effects &e = effects();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(e.work.data(), host().values.data(), e.work.size() * sizeof(double));
        state.ResumeTiming();
        loop(e, e.work.data());
        benchmark::DoNotOptimize(e.work.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kPixels));
}

void GlowEffect(benchmark::State &state) { effect_bench(state, &Effects::glow); }
void GlowLoopOnArrays(benchmark::State &state) { loop_bench(state, glow_of); }
void FogEffect(benchmark::State &state) { effect_bench(state, &Effects::fog); }
void FogLoopOnArrays(benchmark::State &state) { loop_bench(state, fog_of); }
void SaturationEffect(benchmark::State &state) { effect_bench(state, &Effects::saturation); }
void SaturationLoopOnArrays(benchmark::State &state) { loop_bench(state, saturation_of); }

BENCHMARK(Blur)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(OpenCvBlur)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(GlowEffect)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(GlowLoopOnArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FogEffect)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FogLoopOnArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SaturationEffect)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SaturationLoopOnArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter,
                          "Size-10 blur against OpenCV's 19 x 19 box filter (target <= 2.0):",
                          {{"blur", "Blur", "OpenCvBlur", 2.0}});
    kxbench::print_ratios(reporter,
                          "Effects against their steps on plain arrays (glow <= 2.0, saturation "
                          "<= 1.6, fog <= 8.0):",
                          {{"glow", "GlowEffect", "GlowLoopOnArrays", 2.0},
                           {"saturation", "SaturationEffect", "SaturationLoopOnArrays", 1.6},
                           {"fog", "FogEffect", "FogLoopOnArrays", 8.0}});
    benchmark::Shutdown();
    return 0;
}
