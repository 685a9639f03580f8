// The blur of the render effects on a 1920 x 1080 colour picture of doubles,
// size 10 (a 19 x 19 window), as the renderer runs it (a render object, a
// render context, a progress object, one render message), against OpenCV's
// 19 x 19 box filter of the same picture as three-channel floats on one
// thread.  Target: the blur within 2.0 times OpenCV.
//
// Before timing, the blur's result is held against OpenCV's away from the
// borders (where the two treat the picture's edge differently): within
// 1e-6, the precision of OpenCV's floats.
#include "bench_ratios.h"
#include "fxhost.h"
#include "kxblur.h"
#include "kxobj.h"
#include "kxoops.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

BENCHMARK(Blur)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(OpenCvBlur)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter,
                          "Size-10 blur against OpenCV's 19 x 19 box filter (target <= 2.0):",
                          {{"blur", "Blur", "OpenCvBlur", 2.0}});
    benchmark::Shutdown();
    return 0;
}
