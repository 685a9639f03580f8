// The camera-track formats: importing a ".ms" and an ".rz3" file of 20
// cameras of 5 000 frames each and 20 000 points, against a plain fgets and
// strtod pass over the same text (target: within 4 times), and exporting
// the imported cameras and points, against fprintf of the same lines
// (target: within 2 times).  The scene host's trace is off.  The work is
// single-threaded: held on CPU time on a machine that others share.
#include "bench_ratios.h"
#include "kxcode.h"
#include "kxgad.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxmatchmover.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxraytr.h"
#include "kxrz3.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// These counts are shared by both text builders, the check in import() and the fprintf pass. The
// headers below spell 5000f and 5001 as plain text, so a change of kFrames has to be carried into
// them by hand.
constexpr int kCameras = 20;
constexpr int kFrames = 5000;
constexpr int kPoints = 20000;

std::string ms_text() {
    std::string t = "-- REALViZ MatchMover exported file\n-- Export tag: $Revision: 1.3 $\n\n"
                    "animationRange = interval 0f 5000f\nframeRate = 25\n\n";
    char line[160];
    for (int c = 0; c < kCameras; ++c) {
        t += "animate on (\nc = freecamera name:\"cam\"\n";
        for (int f = 0; f < kFrames; ++f) {
            std::snprintf(line, sizeof line,
                          "at time %df c.rotation = quat 0.000000 0.000000 1.000000 %f\n"
                          "at time %df c.position = [%f,%f,%f]\nat time %df c.fov = %f\n",
                          f, f * 0.001, f, c + f * 0.01, -f * 0.02, 3.5 + f, f, 30 + f * 0.001);
            t += line;
        }
        t += ")\n\n";
    }
    // Both builders and the fprintf pass use the same point formulas: point 4 lies at (2, -1,
    // 4.125) in each of them.
    for (int p = 0; p < kPoints; ++p) {
        std::snprintf(line, sizeof line, "point pos:[%f,%f,%f] name:\"p%d\"\n", p * 0.5, -p * 0.25,
                      p + 0.125, p);
        t += line;
    }
    return t;
}

std::string rz3_text() {
    // This literal never goes through a printf call, so %04d reaches the file as it stands.
    std::string t = "imageSequence\n{\n1920 1080 f(plate.%04d.exr  ) b(1 5001)\n}\n";
    char line[200];
    for (int p = 0; p < kPoints; ++p) {
        std::snprintf(line, sizeof line, "PointTrack \"p%d\" (%f %f %f)\n", p, p * 0.5, -p * 0.25,
                      p + 0.125);
        t += line;
    }
    // The word Camera is written once, and the brace blocks that follow it hold one camera each.
    t += "Camera\n";
    for (int c = 0; c < kCameras; ++c) {
        t += "{\n";
        // Frames count from 1 here, but from 0 in ms_text(). Frame 100 of camera 2 gets F 1501 and
        // P (3, -2, 103.5); its R is the identity matrix, with some entries as bare integers and
        // the others as decimals.
        for (int f = 1; f <= kFrames; ++f) {
            std::snprintf(line, sizeof line,
                          "%d\nF (%f) Pr (1.000000)\nP (%f %f %f)\n"
                          "R (1 0 0 0 %f %f 0 %f %f)\n-\n",
                          f, 1500 + f * 0.01, c + f * 0.01, -f * 0.02, 3.5 + f, 1.0, 0.0, 0.0,
                          1.0);
            t += line;
        }
        t += "}\n";
    }
    return t;
}

// Shared by all the benchmarks. objects and images are read out of scene, not created on their
// own; the strings hold the paths of the scratch files, not their contents.
struct Host {
    KxAPP app{};
    KxOBJ scene = nullptr, objects = nullptr, images = nullptr, options = nullptr;
    std::string ms, rz3, out;
};

// Installed as the kxerror callback: it drops whatever is reported and answers 0, so no printing
// gets into the timings.
int quiet(const char *, int, const char *, ...) { return 0; }

// Reads one attribute whose value is an object pointer carried as a KxTAGDATA. v starts at zero,
// so an attribute that is left unanswered gives a null object.
KxOBJ part(KxOBJ scene, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(scene, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

// Writes bytes to a new file and returns its path. mkstemp needs the six X at the very end of the
// name, so the extension can only be added afterwards, by a rename. With no bytes the write
// returns 0, which equals the size, and an empty file results.
std::string scratch(const std::string &bytes, const char *extension) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name into it.
    char name[] = "/tmp/bench_camtrack_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(fd);
    const std::string with = std::string(name) + extension;
    if (std::rename(name, with.c_str()) != 0) std::abort();
    return with;
}

Host &host() {
    // Runs once, on the first call; later calls return the same Host, which is never deleted. The
    // setup calls run from left to right, and the first one to fail ends the program.
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!KxOopsInit(&h->app) || !KxRegisterRootClass(&h->app) ||
            !KxRegisterIFFClass(&h->app) || !KxObjSetup(&h->app) || !KxCodeSetup(&h->app) ||
            !KxLayerSetup(&h->app) || !KxRaytrSetup(&h->app) || !KxGadSetup(&h->app) ||
            !RegisterREALViZClass(&h->app) || !RegisterREALViZModelClass(&h->app) ||
            !RegisterRZ3Class(&h->app))
            std::abort();
        KxObjTraceEnable(0);
        h->scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        h->objects = part(h->scene, KxSCA_Objects);
        h->images = part(h->scene, KxSCA_Images);
        double scale = 2;
        h->options = KxObjectCreate(KxREALVIZMODEL_CLID, KxRVMA_Scale, &scale, KxTAG_END);
        h->ms = scratch(ms_text(), ".ms");
        h->rz3 = scratch(rz3_text(), ".rz3");
        // Created empty at the start, so that the exporter and the fprintf pass have a path to
        // write over and main() has a file to remove.
        h->out = scratch("", ".ms");
        return h;
    }();
    return *h;
}

// Runs one whole import: an importer is created for the file, told to read, and deleted whether or
// not the read succeeded. The object list must be empty on entry, since the count at the end takes
// in everything the list holds.
bool import(Host &h, KxCLID clid, const std::string &file) {
    KxOBJ imp = KxObjectCreate(clid, KxIEA_Name, file.c_str(), KxIEA_Objects, h.objects,
                               KxIEA_Direction, KxIE_READ, KxIEA_Options, h.options, KxIEA_Scene,
                               h.scene, KxTAG_END);
    if (!imp) return false;
    // The message's last argument is declared as a tag pointer but carries a plain number here,
    // hence the double cast.
    const bool ok = KxSendMsgA(imp, KxIEM_READOBJECTS, 0, 0,
                               reinterpret_cast<KxTAG *>(KxTAGDATA{1})) == 1;
    KxObjectDelete(imp);
    // Exactly 20 + 20 000 = 20 020 children are expected, so a partial read fails as surely as
    // leftovers from an earlier run.
    return ok && KxObjChildCount(h.objects) == kCameras + kPoints;
}

void Import(benchmark::State &state, KxCLID clid) {
    // Fetched ahead of the loop, so that building the scene and the input files on the first call
    // is not timed.
    Host &h = host();
    const std::string &file = clid == KxREALVIZ_CLID ? h.ms : h.rz3;
    for (auto _ : state) {
        if (!import(h, clid, file)) {
            state.SkipWithError("import failed");
            break;
        }
        // Emptying the lists is not timed, but it is required: a second import on top of the first
        // would leave 40 040 children and be taken for a failure.
        state.PauseTiming();
        KxSendMsgA(h.objects, KxCNM_CLEAR, 0, 0, nullptr);
        KxSendMsgA(h.images, KxCNM_CLEAR, 0, 0, nullptr);
        state.ResumeTiming();
    }
}

// Every line read with fgets and every number in it with strtod.
void FgetsStrtod(benchmark::State &state, bool rz3) {
    Host &h = host();
    const std::string &file = rz3 ? h.rz3 : h.ms;
    for (auto _ : state) {
        std::FILE *f = std::fopen(file.c_str(), "rb");
        char line[511];
        double sum = 0;
        while (std::fgets(line, sizeof line, f)) {
            for (const char *p = line; *p;) {
                // Any digit, minus or dot starts a try, so the digits in a name such as "p12" are
                // parsed too, and in "12f" strtod stops at the f.
                if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
                    char *end;
                    sum += std::strtod(p, &end);
                    // Where strtod finds no number, as at the dashes of "-- REALViZ" or the dot of
                    // "c.fov", end stays at p; stepping one character on keeps the loop from
                    // standing still.
                    p = end > p ? end : p + 1;
                } else {
                    ++p;
                }
            }
        }
        std::fclose(f);
        // Keeps the compiler from dropping the parsing, as nothing else uses the sum.
        benchmark::DoNotOptimize(sum);
    }
}

void Export(benchmark::State &state) {
    Host &h = host();
    // The objects to export come from an import made before the loop, which is therefore not
    // timed.
    if (!import(h, KxREALVIZ_CLID, h.ms)) {
        state.SkipWithError("import failed");
        return;
    }
    // The objects are gathered once: the host hands an exporter its objects
    // one by one, and walking the list by index would time the walk.
    std::vector<KxOBJ> objects;
    for (int i = 0, n = KxObjChildCount(h.objects); i < n; ++i)
        objects.push_back(KxObjChildAt(h.objects, i));
    for (auto _ : state) {
        KxOBJ exp = KxObjectCreate(KxREALVIZ_CLID, KxIEA_Name, h.out.c_str(), KxIEA_Objects,
                                   h.objects, KxIEA_Direction, 0, KxIEA_Options, h.options,
                                   KxIEA_Scene, h.scene, KxTAG_END);
        // The export is a fixed sequence: one begin, one message for each object with its pointer
        // in the tags argument, then one end.
        KxSendMsgA(exp, KxIEM_BEGINWRITE, 0, 0, nullptr);
        for (KxOBJ o : objects)
            KxSendMsgA(exp, KxIEM_WRITEOBJECT, 0, 0, reinterpret_cast<KxTAG *>(o));
        // Only the reply to the end message is checked. SkipWithError does not leave the function,
        // so the exporter is still deleted below.
        if (!KxSendMsgA(exp, KxIEM_ENDWRITE, 0, 0, nullptr)) state.SkipWithError("export failed");
        KxObjectDelete(exp);
    }
    // The library may call this function several times while it settles the number of iterations,
    // and each call imports afresh, so the list has to be handed back empty.
    KxSendMsgA(h.objects, KxCNM_CLEAR, 0, 0, nullptr);
}

// The same lines, written with fprintf.
void Fprintf(benchmark::State &state) {
    Host &h = host();
    for (auto _ : state) {
        std::FILE *f = std::fopen(h.out.c_str(), "wb");
        std::fprintf(f, "-- REALViZ MatchMover exported file\n");
        for (int c = 0; c < kCameras; ++c) {
            std::fprintf(f, "animate on (\nc = freecamera name:\"%s\"\n", "cam");
            // The positions and fields of view follow the formulas of ms_text(): frame 100 of
            // camera 2 has [3, -2, 103.5] and 30.1. The rotation stays at zeros, and -0.0 prints
            // with its sign, as -0.000000.
            for (int i = 0; i < kFrames; ++i)
                std::fprintf(f,
                             "at time %df c.rotation = quat %f %f %f %f\n"
                             "at time %df c.position = [%f,%f,%f]\n"
                             "at time %df c.fov = %f\n",
                             i, 0.0, 0.0, -0.0, -0.0, i, c + i * 0.01, -i * 0.02, 3.5 + i, i,
                             30 + i * 0.001);
            std::fputs(")\n\n", f);
        }
        for (int p = 0; p < kPoints; ++p)
            std::fprintf(f, "point pos:[%f,%f,%f] name:\"%s\"\n", p * 0.5, -p * 0.25, p + 0.125,
                         "p");
        std::fclose(f);
    }
}

// The capture name becomes part of the benchmark's name, such as "Import/MatchMover". main() looks
// the results up by these strings, so a renamed function or capture has to be renamed there too.
BENCHMARK_CAPTURE(Import, MatchMover, KxCLID{KxREALVIZ_CLID})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FgetsStrtod, MatchMover, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, RZ3, KxCLID{KxRZ3_CLID})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FgetsStrtod, RZ3, true)->Unit(benchmark::kMillisecond);
BENCHMARK(Export)->Unit(benchmark::kMillisecond);
BENCHMARK(Fprintf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter, "Camera tracks against plain stdio passes",
                          {{".ms import", "Import/MatchMover", "FgetsStrtod/MatchMover", 4.0,
                            kxbench::Bound::AtMost, kxbench::Clock::Cpu},
                           {".rz3 import", "Import/RZ3", "FgetsStrtod/RZ3", 4.0,
                            kxbench::Bound::AtMost, kxbench::Clock::Cpu},
                           {".ms export", "Export", "Fprintf", 2.0, kxbench::Bound::AtMost,
                            kxbench::Clock::Cpu}});
    // Normally the Host the benchmarks used; if none of them has called host() yet, it is built
    // here. The scratch files are removed only now, because every run reads or writes them.
    Host &h = host();
    for (const std::string *f : {&h.ms, &h.rz3, &h.out}) std::remove(f->c_str());
    benchmark::Shutdown();
    return 0;
}
