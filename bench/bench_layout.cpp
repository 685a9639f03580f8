// Speed of a full layout pass against a floor.  The tree: 1000 plain widgets,
// 10 in each of 100 horizontal packers, 10 of those in each of 10 vertical
// packers, those 10 in one horizontal packer.  A pass asks the top for its
// minimum size (41505, 41506), which sizes every packer bottom-up, and then
// refreshes it (41000), which lays every packer out top-down.
//
// The floor sends each leaf only what any layout must: one get of the six
// values the size calculation reads, one set of its four geometry values and
// one refresh, and does the arithmetic of the same rows and columns inline.
// After the run the ratio pass/floor is printed with its target, and each
// run shows its time per widget.
#include "bench_ratios.h"
#include "kxoops.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

KxAPP app;

constexpr int kFan = 10;
constexpr int kLeaves = kFan * kFan * kFan;
constexpr KxLONG kLeafWidth = 30, kLeafHeight = 12;

void start_kernel() {
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxRegisterPackerClass(&app)) {
        std::fprintf(stderr, "cannot start the object system\n");
        std::exit(1);
    }
}

KxOBJ leaf() {
    return KxObjectCreate(KxWIDGET_CLID, KxWGA_MinWidth, kLeafWidth, KxWGA_MinHeight, kLeafHeight,
                          KxTAG_END);
}

KxOBJ packer(KxLONG orientation) {
    return KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, orientation, KxTAG_END);
}

void insert(KxOBJ into, KxOBJ slave) {
    KxSendMsg(into, KxGMM_INSERT, KxGMA_Slave, slave, KxPKA_PadX, 1, KxPKA_PadY, 1, KxTAG_END);
}

void per_widget(benchmark::State &state) {
    state.counters["per_widget"] = benchmark::Counter(
        kLeaves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Packers_FullPass(benchmark::State &state) {
    KxOBJ top = packer(1);
    for (int i = 0; i < kFan; ++i) {
        KxOBJ column = packer(0);
        for (int j = 0; j < kFan; ++j) {
            KxOBJ row = packer(1);
            for (int k = 0; k < kFan; ++k) insert(row, leaf());
            insert(column, row);
        }
        insert(top, column);
    }
    KxTAGDATA width = 0, height = 0;
    KxGetAttrs(top, KxWGA_MinWidth, &width, KxWGA_MinHeight, &height, KxTAG_END);
    KxSetAttrs(top, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, width, KxWGA_Height, height, KxTAG_END);
    for (auto _ : state) {
        KxGetAttrs(top, KxWGA_MinWidth, &width, KxWGA_MinHeight, &height, KxTAG_END);
        benchmark::DoNotOptimize(width);
        KxSendMsgA(top, KxWGM_REFRESH, 0, 0, nullptr);
        benchmark::ClobberMemory();
    }
    per_widget(state);
    KxObjectDelete(top);
}

// What the size calculation reads of a leaf.
struct LeafSize {
    KxTAGDATA min_width, min_height, ax, ay, stretch_v, stretch_h;
};

void BM_Floor_FullPass(benchmark::State &state) {
    std::vector<KxOBJ> leaves;
    for (int i = 0; i < kLeaves; ++i) leaves.push_back(leaf());
    std::vector<LeafSize> sizes(kLeaves);
    for (auto _ : state) {
        // Sizes, bottom-up: rows of 10 across, columns of 10 rows down, the
        // columns across.
        KxLONG top_width = 0, top_height = 0;
        std::vector<KxLONG> row_width(kFan * kFan), row_height(kFan * kFan);
        std::vector<KxLONG> column_width(kFan), column_height(kFan);
        for (int i = 0; i < kLeaves; ++i) {
            LeafSize &s = sizes[i];
            KxGetAttrs(leaves[i], KxWGA_MinWidth, &s.min_width, KxWGA_MinHeight, &s.min_height,
                       KxWGA_AlignX, &s.ax, KxWGA_AlignY, &s.ay, KxWGA_StretchV, &s.stretch_v,
                       KxWGA_StretchH, &s.stretch_h, KxTAG_END);
            const int row = i / kFan;
            row_width[row] += static_cast<KxLONG>(s.min_width) + 2;
            if (static_cast<KxLONG>(s.min_height) + 2 > row_height[row])
                row_height[row] = static_cast<KxLONG>(s.min_height) + 2;
        }
        for (int r = 0; r < kFan * kFan; ++r) {
            const int column = r / kFan;
            if (row_width[r] + 2 > column_width[column]) column_width[column] = row_width[r] + 2;
            column_height[column] += row_height[r] + 2;
        }
        for (int c = 0; c < kFan; ++c) {
            top_width += column_width[c] + 2;
            if (column_height[c] + 2 > top_height) top_height = column_height[c] + 2;
        }
        benchmark::DoNotOptimize(top_width);
        benchmark::DoNotOptimize(top_height);
        // Places, top-down.
        KxLONG x = 0;
        for (int c = 0; c < kFan; ++c) {
            KxLONG y = 0;
            for (int r = c * kFan; r < (c + 1) * kFan; ++r) {
                KxLONG lx = x + 2;
                for (int i = r * kFan; i < (r + 1) * kFan; ++i) {
                    KxOBJ l = leaves[i];
                    lx += 1;
                    KxSetAttrs(l, KxWGA_X, lx, KxWGA_Y, y + 2,
                               KxWGA_Width, static_cast<KxLONG>(sizes[i].min_width), KxWGA_Height,
                               static_cast<KxLONG>(sizes[i].min_height), KxTAG_END);
                    KxSendMsgA(l, KxWGM_REFRESH, 0, 0, nullptr);
                    lx += static_cast<KxLONG>(sizes[i].min_width) + 1;
                }
                y += row_height[r] + 2;
            }
            x += column_width[c] + 2;
        }
        benchmark::ClobberMemory();
    }
    per_widget(state);
    for (KxOBJ l : leaves) KxObjectDelete(l);
}

BENCHMARK(BM_Packers_FullPass);
BENCHMARK(BM_Floor_FullPass);

} // namespace

int main(int argc, char **argv) {
    start_kernel();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_Packers_FullPass", "BM_Floor_FullPass"}) {
        if (const double ns = reporter.time(name); ns > 0)
            std::printf("%s: %.1f ns per widget\n", name, ns / kLeaves);
    }
    kxbench::print_ratios(reporter, "packers/floor ratio",
                          {{"FullPass", "BM_Packers_FullPass", "BM_Floor_FullPass", 2.0}});
    KxOopsFree(&app);
    return 0;
}
