// The version-3 render material: 10^6 ray samples, half of them on the
// path that takes a power, each evaluated in the surface, illuminate,
// filter and volume phases (four evaluate messages), against a plain C++
// loop of the same formulas over the same samples.  What the messages cost
// by themselves, the same sends to a class that answers at once, is taken
// off the material's time.  Target: within 1.5 times the loop.  The
// material's results are held against the loop's, bit for bit, before
// anything is timed.
#include "bench_ratios.h"
#include "kxfrio.h"
#include "kxoops.h"
#include "kxraytr.h"
#include "kxv3mat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Sizes both the value array and the record block, and every pass walks all of it, so the three
// timings cover the same number of samples.
constexpr size_t kSamples = 1000000;
constexpr KxCLID kAtOnce = 9794;

// The channels of one sample, as the material's record points at them.
struct Values {
    // Holds doubles only, 21 of them, so it has no padding and results_equal can compare whole
    // structs with memcmp. A member of another type could bring in padding bytes that differ at
    // random.
    double colour[3], normal[3], rn, reflray[3], ilm[3], tran[3], reflcol[3], othi, turbid;
};
struct Light {
    double ray[3], ilm[3];
};

// One set of parameters for both sides: host passes the entries to the material in this order as
// brilliancy, transparency, refraction, sharpness, brightness and turbidity, while plain reads
// them by index. Reordering them means changing both places.
const double kParams[6] = {0.3, 0.5, 1.5, 12.0, 0.8, 0.25};

// Sample i: on the power path when i is even (the light on the seen side,
// the reflected ray against it), else the light behind.
void fill(Values &v, size_t i) {
    // t runs from 0 to 0.999 and repeats every 1000 samples. As 1000 is even, i and i % 1000 have
    // the same parity, so each path sees its own fixed set of 500 values.
    const double t = static_cast<double>(i % 1000) / 1000.0;
    for (int k = 0; k < 3; ++k) {
        v.colour[k] = 0.2 + 0.6 * t + 0.05 * k;
        v.ilm[k] = 0.1 * k;
        v.tran[k] = 0.5;
        v.reflcol[k] = 0;
    }
    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = 1;
    v.rn = i % 2 ? -0.5 : 0.5 + 0.4 * t;
    // With the light ray (0, 0.6, 0.8) the dot product is 0.12 - 0.72 = -0.6 at t = 0 and stays
    // negative up to the largest t, so every even sample does reach the power.
    v.reflray[0] = 0.1, v.reflray[1] = 0.2, v.reflray[2] = -0.9 + 0.05 * t;
    v.othi = 0, v.turbid = 0;
}

// The records hold raw addresses into values and light. The Host must therefore stay where it was
// built, and values must not be resized once the records are filled.
struct Host {
    KxAPP app{};
    KxOBJ material = nullptr, at_once = nullptr;
    KxLONG phases[4] = {};
    Light light{{0.0, 0.6, 0.8}, {1.0, 0.9, 0.8}};
    std::vector<Values> values = std::vector<Values>(kSamples);
    std::vector<KxTAGDATA> records;
    size_t words = 0; // per record
    std::vector<KxTAGDATA> light_record;
    KxTAGDATA offsets[11] = {};

    // Rewrites the samples in place, which keeps the addresses in the records valid.
    void reset() {
        for (size_t i = 0; i < kSamples; ++i) fill(values[i], i);
    }
};

int quiet(const char *, int, const char *, ...) { return 0; }

// Answers an evaluate message without touching any sample, so a pass over it costs only the loop
// and the dispatch. Everything else, creation included, goes on to the base class.
KxTAGDATA at_once(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxEvaluate) return 1;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The answer is used as a byte offset into a record, so callers divide it by the word size to get
// an index. The tag argument carries the channel's class id itself, not a pointer to a tag list.
KxTAGDATA slot(KxCLID channel) {
    return KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                           reinterpret_cast<KxTAG *>(KxTAGDATA{channel}));
}

// The plain loop: the same formulas on the values, no record, no message.
void plain(Values &s, const Light &l) {
    const double b = kParams[0], t = kParams[1];
    const double below = b < 1.0 ? 1.0 - b : 0.0;
    // With brilliancy 0.3 and transparency 0.5 this gives cf = 0.7, tf = 0.15, rf = 0.15 and blf =
    // 0.35, so none of the zero checks below skips its work.
    const double cf = below, tf = b * t, rf = (t < 1.0 ? 1.0 - t : 0.0) * b, blf = below * t;
    const double refraction = 1.0 - 1.0 / kParams[2];
    // The colour is overwritten first, while the transparency and reflection colours still need
    // the unscaled one, hence the copy.
    const double c[3] = {s.colour[0], s.colour[1], s.colour[2]};
    if (cf != 0.0)
        for (int i = 0; i < 3; ++i) s.colour[i] = cf * c[i];
    if (tf != 0.0) {
        for (int i = 0; i < 3; ++i) s.tran[i] = tf * c[i];
        s.othi = refraction;
    }
    if (rf != 0.0)
        for (int i = 0; i < 3; ++i) s.reflcol[i] = rf * c[i];
    const double e = l.ray[0] * s.normal[0] + l.ray[1] * s.normal[1] + l.ray[2] * s.normal[2];
    // The light is on the seen side when rn and e have the same sign. Here e is 0.8 for every
    // sample, so rn = 0.5 takes the power branch and rn = -0.5 the other.
    if ((s.rn > 0.0) == (e > 0.0)) {
        const double r = s.reflray[0] * l.ray[0] + s.reflray[1] * l.ray[1] + s.reflray[2] * l.ray[2];
        if (r < 0.0) {
            const double k = std::pow(-r, kParams[3]) * kParams[4] * std::fabs(e);
            // Uses the colour already scaled by the surface step and adds to ilm. Floating-point
            // products depend on their order, so regrouping the factors could break the
            // bit-for-bit match.
            for (int i = 0; i < 3; ++i) s.ilm[i] += k * l.ilm[i] * s.colour[i];
        }
    } else if (blf != 0.0) {
        const double a = std::fabs(e);
        for (int i = 0; i < 3; ++i) s.ilm[i] += a * l.ilm[i] * s.colour[i];
    }
    // For rn = -0.5 the factor is 0.7 + 0.2 = 0.9. It applies to the transparency colour set
    // above, so this has to follow the surface step.
    const double f = 0.7 + 0.4 * std::fabs(s.rn);
    for (int i = 0; i < 3; ++i) s.tran[i] = s.tran[i] * f;
    s.turbid = kParams[5];
}

// Built once, on the first call, which main makes through results_equal, so none of the set-up
// falls inside a timed loop. The object is never freed, and the records' addresses hold until the
// process ends.
Host &host() {
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!KxOopsInit(&h->app) || !KxRegisterRootClass(&h->app) || !KxRaytrSetup(&h->app) ||
            !KxRegisterV3MaterialClass(&h->app) ||
            !KxClassCreate(KxFRMATBASE_CLID, kAtOnce, at_once, 0, KxTAG_END))
            std::abort();
        h->material = KxObjectCreate(KxV3MATERIAL_CLID, KxV3MA_Brilliancy, &kParams[0],
                                     KxV3MA_Transparency, &kParams[1], KxV3MA_Refraction,
                                     &kParams[2], KxV3MA_Sharpness, &kParams[3],
                                     KxV3MA_Brightness, &kParams[4], KxV3MA_Turbidity,
                                     &kParams[5], KxTAG_END);
        h->at_once = KxObjectCreate(kAtOnce, KxTAG_END);
        if (!h->material || !h->at_once) std::abort();
        const KxCLID phases[4] = {KxPHASESURFACE_CLID, KxPHASEILLUMINATE_CLID, KxPHASEFILTER_CLID,
                                  KxPHASEVOLUME_CLID};
        // Phase indices are asked for at run time and kept in evaluation order: surface first,
        // since the illuminate phase needs its scaled colour and the filter phase its
        // transparency.
        for (int i = 0; i < 4; ++i)
            h->phases[i] = static_cast<KxLONG>(KxSendClassMsgA(
                KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                reinterpret_cast<KxTAG *>(KxTAGDATA{phases[i]})));
        // Each sample's record: a word per slot, the channel's address in it.
        const KxCLID channels[] = {KxCOLORCHANNEL_CLID, KxNORMALCHANNEL_CLID, KxRNCHANNEL_CLID,
                                   KxREFLRAYCHANNEL_CLID, KxILMCHANNEL_CLID,
                                   KxTRANSPARENCYCHANNEL_CLID, KxREFLECTIONCHANNEL_CLID,
                                   KxOPTHICKCHANNEL_CLID, KxTURBIDITYCHANNEL_CLID,
                                   KxRAYCHANNEL_CLID};
        for (KxCLID c : channels) {
            const KxTAGDATA o = slot(c) / sizeof(KxTAGDATA);
            // Index 0 is taken as a failed lookup, so no channel may live in the first word of a
            // record.
            if (!o) std::abort();
            // The record length is the highest index plus one: a top index of 12 gives 13 words.
            // The ray channel is in the list only for the light's record, which has the same
            // length.
            h->words = std::max<size_t>(h->words, o + 1);
        }
        // All records share one block, sample i starting at i * words. Slots that are not filled
        // below stay zero, among them the ray slot.
        h->records.assign(kSamples * h->words, 0);
        for (size_t i = 0; i < kSamples; ++i) {
            Values &v = h->values[i];
            KxTAGDATA *r = &h->records[i * h->words];
            const std::pair<KxCLID, double *> at[] = {
                {KxCOLORCHANNEL_CLID, v.colour}, {KxNORMALCHANNEL_CLID, v.normal},
                {KxRNCHANNEL_CLID, &v.rn},       {KxREFLRAYCHANNEL_CLID, v.reflray},
                {KxILMCHANNEL_CLID, v.ilm},      {KxTRANSPARENCYCHANNEL_CLID, v.tran},
                {KxREFLECTIONCHANNEL_CLID, v.reflcol}, {KxOPTHICKCHANNEL_CLID, &v.othi},
                {KxTURBIDITYCHANNEL_CLID, &v.turbid}};
            for (const auto &[c, p] : at) r[slot(c) / sizeof(KxTAGDATA)] = kx::word(p);
        }
        h->light_record.assign(h->words, 0);
        h->light_record[slot(KxRAYCHANNEL_CLID) / sizeof(KxTAGDATA)] = kx::word(h->light.ray);
        h->light_record[slot(KxILMCHANNEL_CLID) / sizeof(KxTAGDATA)] = kx::word(h->light.ilm);
        return h;
    }();
    return *h;
}

void evaluate_all(Host &h, KxOBJ target) {
    for (size_t i = 0; i < kSamples; ++i) {
        // The sample's record comes first and the light's second. The same pair goes out with all
        // four phases, passed through the tag pointer as a plain array of two addresses.
        const void *samples[2] = {&h.records[i * h.words], h.light_record.data()};
        for (KxLONG p : h.phases)
            KxSendMsgA(target, KxEvaluate, static_cast<KxTAGDATA>(p), 0,
                       reinterpret_cast<KxTAG *>(samples));
    }
}

// The material's results against the loop's, every sample, bit for bit.
bool results_equal() {
    Host &h = host();
    h.reset();
    evaluate_all(h, h.material);
    for (size_t i = 0; i < kSamples; ++i) {
        Values want;
        fill(want, i);
        plain(want, h.light);
        // Stricter than ==, as 0.0 and -0.0 count as different. It also covers the channels that
        // no phase should have changed, such as the normal.
        if (std::memcmp(&want, &h.values[i], sizeof want) != 0) {
            std::fprintf(stderr, "sample %zu differs\n", i);
            return false;
        }
    }
    return true;
}

void Material(benchmark::State &state) {
    Host &h = host();
    for (auto _ : state) {
        state.PauseTiming();
        // Evaluation works in place: without the reset a second pass would start from a colour
        // already scaled by 0.7 and add to the old ilm. It is kept off the clock.
        h.reset();
        state.ResumeTiming();
        evaluate_all(h, h.material);
    }
}

void SendsAlone(benchmark::State &state) {
    Host &h = host();
    // No reset is needed, as this target leaves the values alone.
    for (auto _ : state) evaluate_all(h, h.at_once);
}

void PlainLoop(benchmark::State &state) {
    Host &h = host();
    for (auto _ : state) {
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
        for (Values &v : h.values) plain(v, h.light);
        // Makes the results count as used, so the optimiser cannot drop the loop.
        benchmark::DoNotOptimize(h.values.data());
    }
}

BENCHMARK(Material)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SendsAlone)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    // Runs before the benchmarks, because a ratio between two computations that disagree would
    // mean nothing.
    if (!results_equal()) {
        std::fprintf(stderr, "bench_v3mat: the material and the loop differ\n");
        return 1;
    }
    std::printf("The material's results equal the loop's, bit for bit\n");
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    using kxbench::Clock;
    const double material = reporter.time("Material", Clock::Cpu),
                 sends = reporter.time("SendsAlone", Clock::Cpu),
                 loop = reporter.time("PlainLoop", Clock::Cpu);
    // Guards the division. As an example, 150 ms for the material, 30 ms for the sends and 100 ms
    // for the loop give (150 - 30) / 100 = 1.2, within the target.
    if (material > 0 && loop > 0) {
        std::printf("\nVersion-3 material, 10^6 samples in four phases, less the sends alone, "
                    "against the plain loop:\n  evaluation %8.2f\n", (material - sends) / loop);
        kxbench::print_target("Version-3 material evaluation (less the sends) against a plain loop",
                              (material - sends) / loop, 1.5, kxbench::Bound::AtMost, Clock::Cpu);
    }
    benchmark::Shutdown();
    return 0;
}
