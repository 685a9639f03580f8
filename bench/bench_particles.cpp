// The point-particle render class on 10^6 seeded discs in front of a
// perspective camera, each sent as one evaluate message (705000) to a
// render object drawing into a counting rasteriser, against a bare loop that
// sends a counting rasteriser the same messages per particle by KxSendMsgA:
// the depth test, three vertices of six values, the disc and the stop flag.
// Target: the render class within 1.5 times the loop, which leaves room for
// the sample fetch and the transformation but not for gathering tags or
// allocating per particle.
//
// Before timing, both are held to the same number of messages.
#include "bench_ratios.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxppepoint.h"
#include "kxraytr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kParticles = 1000000;

int quiet(const char *, int, const char *, ...) { return 0; }

struct Particle {
    KxVECTOR position;
    double rgb[3];
    double alpha, fade;
};

struct Host {
    KxAPP app{};
    std::vector<Particle> particles;
    std::vector<KxTAGDATA> records; // one sample record per particle
    std::vector<const void *> samples;
    std::size_t words = 0;
    KxTAGDATA phase = 0;
    KxOBJ context = nullptr;
    KxMATRIX matrix;
    double measure = 0.002, size = 0.01;
};

KxTAGDATA slot(KxCLID channel) {
    return KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0, reinterpret_cast<KxTAG *>(channel));
}

Host &host() {
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!KxOopsInit(&h->app) || !KxRegisterRootClass(&h->app) || !KxObjSetup(&h->app) ||
            !KxRaytrSetup(&h->app) || !KxRegisterSDKPPEPointRenderClass(&h->app))
            std::abort();
        KxObjTraceEnable(0);
        KxRasteriserStandIn()->counting = 1;
        h->context = KxObjectCreate(KxRENDERCONTEXT_CLID, KxTAG_END);
        h->phase = KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                   reinterpret_cast<KxTAG *>(KxPHASEPOSTPROC_CLID));
        // A camera looking down z: the perspective divides by z.
        KxMxIdentity(&h->matrix);
        h->matrix.m[3][2] = 1;
        h->matrix.m[3][3] = 0;
        unsigned seed = 20261218;
        auto uniform = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return ((seed >> 8) & 0xFFFF) / 65536.0;
        };
        h->particles.resize(kParticles);
        for (Particle &p : h->particles) {
            p.position = {uniform() * 2 - 1, uniform() * 2 - 1, 1 + uniform() * 9};
            for (double &c : p.rgb) c = uniform();
            p.alpha = uniform();
            p.fade = uniform() * 0.5;
        }
        const KxTAGDATA offsets[] = {slot(KxALPHACHANNEL_CLID), slot(KxCOLORCHANNEL_CLID),
                                     slot(KxASCCHANNEL_CLID), slot(KxFADECHANNEL_CLID)};
        for (KxTAGDATA o : offsets)
            if (!o) std::abort();
        for (KxTAGDATA o : offsets) h->words = std::max<std::size_t>(h->words, o / sizeof(KxTAGDATA) + 1);
        h->records.assign(h->words * kParticles, 0);
        h->samples.resize(kParticles);
        for (int i = 0; i < kParticles; ++i) {
            Particle &p = h->particles[static_cast<std::size_t>(i)];
            KxTAGDATA *r = &h->records[static_cast<std::size_t>(i) * h->words];
            r[offsets[0] / sizeof(KxTAGDATA)] = kx::word(&p.alpha);
            r[offsets[1] / sizeof(KxTAGDATA)] = kx::word(p.rgb);
            r[offsets[2] / sizeof(KxTAGDATA)] = kx::word(&p.position);
            r[offsets[3] / sizeof(KxTAGDATA)] = kx::word(&p.fade);
            h->samples[static_cast<std::size_t>(i)] = r;
        }
        return h;
    }();
    return *h;
}

KxOBJ begun_effect() {
    Host &h = host();
    KxOBJ e = KxObjectCreate(KxPPEPOINT_CLID, KxPPA_Size, &h.size, KxTAG_END);
    KxTAG tags[] = {{KxPPT_Measure, kx::word(&h.measure)}, {KxTAG_END, 0}};
    if (!e || KxSendMsgA(e, KxPPM_BEGIN, kx::word(h.context), kx::word(&h.matrix), tags) != 1)
        std::abort();
    return e;
}

// Every particle through the render class; the messages its rasteriser
// counted.
unsigned long render_all(KxOBJ e) {
    Host &h = host();
    const unsigned long before = KxRasteriserStandIn()->messages;
    for (const void *&s : h.samples)
        KxSendMsgA(e, KxEvaluate, h.phase, 0, reinterpret_cast<KxTAG *>(const_cast<void **>(&s)));
    return KxRasteriserStandIn()->messages - before;
}

// The same messages per particle, sent by a bare loop to a counting
// rasteriser.
unsigned long send_all(KxOBJ r, void *accessor) {
    Host &h = host();
    const unsigned long before = KxRasteriserStandIn()->messages;
    const double radius = 0.25;
    for (Particle &p : h.particles) {
        KxVECTOR T = p.position;
        const double c = 1 - p.fade;
        KxSendMsgA(r, KxRXM_DEPTHTEST, kx::word(accessor), 0, reinterpret_cast<KxTAG *>(&T));
        for (KxTAGDATA v = 0; v < 3; ++v) {
            KxSendMsgA(r, KxRXM_VERTEX, 0, 0, reinterpret_cast<KxTAG *>(v));
            for (KxTAGDATA k = 0; k < 3; ++k)
                KxSendMsgA(r, KxRXM_VALUE, kx::word("Color"), k, reinterpret_cast<KxTAG *>(p.rgb + k));
            KxSendMsgA(r, KxRXM_VALUE, kx::word("Alpha"), 0, reinterpret_cast<KxTAG *>(&p.alpha));
            KxSendMsgA(r, KxRXM_VALUE, kx::word("Depth"), 0, reinterpret_cast<KxTAG *>(&p.position.z));
            KxSendMsgA(r, KxRXM_VALUE, 0, 0, reinterpret_cast<KxTAG *>(const_cast<double *>(&c)));
        }
        const double disc[3] = {0, 0, radius};
        KxSendMsgA(r, KxRXM_DISC, kx::word(&T.x), kx::word(&T.y),
                   reinterpret_cast<KxTAG *>(const_cast<double *>(disc)));
        KxTAGDATA stop = 0;
        KxGetAttrs(r, KxRXA_Stop, &stop, KxTAG_END);
        benchmark::DoNotOptimize(stop);
    }
    return KxRasteriserStandIn()->messages - before;
}

struct Bare {
    KxOBJ r;
    void *accessor;
};
Bare bare_rasteriser() {
    Bare b{KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Rasteriser, 1, KxTAG_END), nullptr};
    if (!b.r) std::abort();
    b.accessor = reinterpret_cast<void *>(KxSendMsgA(b.r, KxRXM_DEPTHACCESS, kx::word("Depth"), 0, nullptr));
    return b;
}
void let_go(Bare b) {
    KxSendMsgA(b.r, KxRXM_DEPTHRELEASE, 0, 0, reinterpret_cast<KxTAG *>(b.accessor));
    KxObjectDelete(b.r);
}

void Particles(benchmark::State &state) {
    KxOBJ e = begun_effect();
    for (auto _ : state) benchmark::DoNotOptimize(render_all(e));
    state.counters["ns per particle"] = benchmark::Counter(
        static_cast<double>(kParticles) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    KxSendMsgA(e, KxPPM_END, 0, 0, nullptr);
    KxObjectDelete(e);
}
BENCHMARK(Particles)->Unit(benchmark::kMillisecond);

void BareLoop(benchmark::State &state) {
    Bare b = bare_rasteriser();
    for (auto _ : state) benchmark::DoNotOptimize(send_all(b.r, b.accessor));
    state.counters["ns per particle"] = benchmark::Counter(
        static_cast<double>(kParticles) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    let_go(b);
}
BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Both send the same messages: every particle lies in front and is
    // drawn as a disc.
    {
        KxOBJ e = begun_effect();
        Bare b = bare_rasteriser();
        const unsigned long drawn = render_all(e), sent = send_all(b.r, b.accessor);
        let_go(b);
        KxSendMsgA(e, KxPPM_END, 0, 0, nullptr);
        KxObjectDelete(e);
        if (drawn != sent || sent != 24ul * kParticles) {
            std::fprintf(stderr, "bench_particles: %lu messages drawn, %lu sent\n", drawn, sent);
            return 1;
        }
    }
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    using kxbench::Bound;
    using kxbench::Clock;
    kxbench::print_ratios(reporter, "10^6 discs through the render class against the bare loop",
                          {{"particles", "Particles", "BareLoop", 1.5, Bound::AtMost, Clock::Cpu}});
    const double per = reporter.time("Particles", Clock::Cpu) * 1e6 / kParticles;
    const double floor = reporter.time("BareLoop", Clock::Cpu) * 1e6 / kParticles;
    std::printf("  %.1f ns per particle, floor %.1f ns\n", per, floor);
    benchmark::Shutdown();
    return 0;
}
