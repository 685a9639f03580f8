// The helix interactor's move of the third point at 100 000 curve points
// (the whole message: the point, the swept angle, the curve recomputed in
// place and told, the notices) against a plain loop that fills the same
// points with the same sines and cosines.
#include "bench_ratios.h"

#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxnurbs.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxwin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr long kCount = 100000;

int quiet(const char *, int, const char *, ...) { return 0; }

struct Host {
    KxAPP app{};
    KxOBJ scene = nullptr;
    KxOBJ helix = nullptr;
    KxOBJ curve = nullptr;
};

KxOBJ part(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

void move(KxOBJ ia, double x, double y) {
    const KxVECTOR at{x, y, 0};
    KxSendMsgA(ia, KxIAM_MOVE, 0, 0, reinterpret_cast<KxTAG *>(const_cast<KxVECTOR *>(&at)));
}

// A helix of 100 000 points whose end point is being placed.
Host &host() {
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!KxOopsInit(&h->app) || !KxRegisterRootClass(&h->app)) std::abort();
        KxRegisterClient(&h->app);
        if (!KxObjSetup(&h->app) || !KxLayerSetup(&h->app) || !KxGadSetup(&h->app) ||
            !KxIaSetup(&h->app) || !KxIaGadSetup(&h->app) || !KxRegisterMacroClass(&h->app) ||
            !KxRegisterIaSpiralClass(&h->app))
            std::abort();
        KxObjTraceEnable(0);
        h->scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        h->helix = reinterpret_cast<KxOBJ>(
            KxSendMsgA(h->scene, KxSCM_STARTINTERACTOR, KxIASPIRAL_CLID, 0, nullptr));
        if (!h->helix) std::abort();
        KxSetAttrs(h->helix, KxSPA_Type, 1, KxSPA_Count, kCount, KxTAG_END);
        move(h->helix, 0, 0);
        KxSendMsgA(h->helix, KxIAM_ENTER, 0, 0, nullptr);
        move(h->helix, 1, 0);
        KxSendMsgA(h->helix, KxIAM_ENTER, 0, 0, nullptr);
        h->curve = reinterpret_cast<KxOBJ>(KxSendMsgA(part(h->scene, KxSCA_Feedback),
                                                      KxLVM_CHILDAT, 0, 0, nullptr));
        KxTAGDATA count = 0;
        if (h->curve) KxGetAttrs(h->curve, KxCVA_Count, &count, KxTAG_END);
        if (count != static_cast<KxTAGDATA>(kCount)) std::abort();
        return h;
    }();
    return *h;
}

// The third point goes back and forth between two places a quarter turn
// apart.
void ThirdPointMove(benchmark::State &state) {
    Host &h = host();
    int k = 0;
    for (auto _ : state) {
        ++k;
        move(h.helix, (k & 1) ? 0.0 : 2.0, (k & 1) ? 2.0 : 0.0);
        benchmark::DoNotOptimize(h.curve);
    }
}

// The same points, filled by a bare loop of the same sines and cosines.
void PlainLoop(benchmark::State &state) {
    std::vector<double> points(4 * kCount);
    const double mx = 0, my = 0, mz = 0, ux = 1, uy = 0, uz = 0, vx = 0, vy = 1, vz = 0;
    const double nx = 0, ny = 0, nz = 1, depth = 0.1, r = 2;
    double angle = 0;
    int k = 0;
    for (auto _ : state) {
        ++k;
        angle += (k & 1) ? M_PI / 2 : -M_PI / 2;
        const double d = static_cast<double>(kCount - 1);
        for (long i = 0; i < kCount; ++i) {
            const double t = static_cast<double>(i) / d;
            const double a = t * angle, radius = t * r, hgt = static_cast<double>(i) * depth / d;
            const double c = std::cos(a) * radius, s = std::sin(a) * radius;
            double *p = points.data() + 4 * i;
            p[0] = mx + c * ux + s * vx + hgt * nx;
            p[1] = my + c * uy + s * vy + hgt * ny;
            p[2] = mz + c * uz + s * vz + hgt * nz;
            p[3] = 1.0;
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(ThirdPointMove)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    // One thread's work: CPU time, which other jobs on the machine do not
    // add to.
    kxbench::print_ratios(reporter, "Helix of 100 000 points",
                          {{"third-point move", "ThirdPointMove", "PlainLoop", 1.2,
                            kxbench::Bound::AtMost, kxbench::Clock::Cpu}});
    benchmark::Shutdown();
    return 0;
}
