// Loading pictures through the image plug-ins, against stb_image on the same
// files in the same run.  The plug-in path is the host's: the loader list
// creates the file object, then begin, every row of every channel group as
// bytes (201007), end and delete.  Before timing, the pixels of both are
// checked equal.  At the end a table gives each case's rate and the ratio.
//
// Cases, 2048 x 2048, made by the benchmark in a scratch folder: a 32-bit
// Targa file as the plug-in writes it (uncompressed, top to bottom), run-
// length coded bottom-up 32-bit Targa files of flat areas and of noise, a
// P6 file, and a 10-bit Cineon file (which stb does not read: its pixels
// are checked against the picture it was saved from).
//
// Saving, the host's path too: the file object created for writing, begin,
// every row of every group as bytes (201002), end and delete.  The 10-bit
// Cineon load and save are each to take at most 3 times the 32-bit Targa
// time of the same run; a second table gives the two ratios.
#include "kxcineon.h"
#include "kxdtype.h"
#include "kxoops.h"
#include "kxppm.h"
#include "kxtga.h"
#include "tga_files.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 2048;

struct Case {
    const char *name;
    std::string path;
    int channels; // 4 with alpha
    bool stb = true; // stb_image reads it
};

std::vector<Case> &cases() {
    static std::vector<Case> c;
    return c;
}

int silent(const char *, int, const char *, ...) { return 0; }

KxAPP *host() {
    static KxAPP app{};
    static bool started = false;
    if (!started) {
        app.kxerror = silent;
        if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxDtSetup(&app)) std::abort();
        for (const char *lib : {"libkxtga.so", "libkxppm.so", "libkxcineon.so"})
            if (!KxLibraryOpen(&app, (std::string(KX_PLUGIN_DIR) + "/" + lib).c_str(), 0, nullptr))
                std::abort();
        started = true;
    }
    return &app;
}

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

void select_group(KxOBJ obj, int group) {
    send(obj, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(static_cast<KxTAGDATA>(group)));
}

// The picture through the plug-ins, as rows of RGB and of alpha.
bool plugin_load(const Case &c, std::vector<std::uint8_t> &rgb, std::vector<std::uint8_t> &alpha) {
    KxULONG error = 0;
    auto obj = reinterpret_cast<KxOBJ>(KxSendClassMsgA(
        KxIMAGELOADER_CLID, KxILM_LOAD, kx::word(c.path.c_str()), kx::word(&error), nullptr));
    if (!obj) return false;
    KxTAGDATA w = 0, h = 0;
    KxGetAttrs(obj, KxIDA_Width, &w, KxIDA_Height, &h, KxTAG_END);
    rgb.resize(w * h * 3);
    alpha.resize(c.channels == 4 ? w * h : 0);
    bool ok = send(obj, KxIDM_BEGIN, 0, 0, nullptr) != 0;
    const bool tga = c.channels == 4;
    for (KxTAGDATA y = 0; ok && y < h; ++y) {
        if (tga) select_group(obj, 1);
        ok = send(obj, KxIDM_GETROW, y, 3, &rgb[y * w * 3]) != 0;
        if (ok && tga) {
            select_group(obj, 0);
            ok = send(obj, KxIDM_GETROW, y, 1, &alpha[y * w]) != 0;
        }
    }
    ok = send(obj, KxIDM_END, 0, 0, nullptr) && ok;
    KxObjectDelete(obj);
    return ok;
}

// ---------------------------------------------------------------------------
// Making the files

std::vector<std::uint8_t> noise(size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> v(n);
    for (auto &b : v) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = static_cast<std::uint8_t>(seed);
    }
    return v;
}

// Areas of one colour, 100 pixels wide, so that runs cross the ends of rows
// only sometimes.
std::vector<std::uint8_t> flat(size_t pixels) {
    std::vector<std::uint8_t> v(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const size_t area = (i % kSize) / 100 + i / kSize / 100 * 32;
        for (int c = 0; c < 4; ++c) v[4 * i + c] = static_cast<std::uint8_t>(area * (c + 3));
    }
    return v;
}

void write_bytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Written through the plug-in, as the host saves a rendered picture.
void save_through_plugin(KxOBJ obj, int channels, const std::vector<std::uint8_t> &px) {
    KxSetAttrs(obj, KxIDA_Width, kSize, KxIDA_Height, kSize, KxTAG_END);
    if (!send(obj, KxIDM_BEGIN, 0, 0, nullptr)) std::abort();
    std::vector<std::uint8_t> rgb(kSize * 3), alpha(kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t *p = &px[(static_cast<size_t>(y) * kSize + x) * 4];
            std::memcpy(&rgb[3 * x], p, 3);
            alpha[x] = p[3];
        }
        if (channels == 4) select_group(obj, 1);
        if (!send(obj, KxIDM_SETROW, y, 3, rgb.data())) std::abort();
        if (channels == 4) {
            select_group(obj, 0);
            if (!send(obj, KxIDM_SETROW, y, 1, alpha.data())) std::abort();
        }
    }
    if (!send(obj, KxIDM_END, 0, 0, nullptr)) std::abort();
    KxObjectDelete(obj);
}

KxOBJ cineon_writer(const std::string &path) {
    return KxObjectCreate(KxCINEON_CLID, KxDFA_Mode, 1, KxDFA_Name, path.c_str(), KxCINA_Bits, 10,
                          KxTAG_END);
}

KxOBJ targa_writer(const std::string &path) {
    return KxObjectCreate(KxTGA_CLID, KxDFA_Mode, 1, KxDFA_Name, path.c_str(), KxTGAA_Alpha, 1,
                          KxTAG_END);
}

// The picture that the files are made of, for the pixels of the formats stb
// does not read.
std::vector<std::uint8_t> &source() {
    static std::vector<std::uint8_t> s;
    return s;
}

void make_files(const fs::path &dir) {
    host();
    const size_t pixels = static_cast<size_t>(kSize) * kSize;
    const auto noisy = noise(pixels * 4, 2463534242u);
    source() = noisy;

    Case tga{"TGA 32-bit", (dir / "plain.tga").string(), 4};
    save_through_plugin(targa_writer(tga.path), 4, noisy);
    // Bottom-up files keep the bottom row first: the pixels as the file
    // stores them are the picture upside down, blue first.
    auto file_order = [](const std::vector<std::uint8_t> &px) {
        std::string f(px.size(), '\0');
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const std::uint8_t *s = &px[(static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4];
                char *d = &f[(static_cast<size_t>(y) * kSize + x) * 4];
                d[0] = static_cast<char>(s[2]);
                d[1] = static_cast<char>(s[1]);
                d[2] = static_cast<char>(s[0]);
                d[3] = static_cast<char>(s[3]);
            }
        return f;
    };
    Case flat_rle{"TGA RLE bottom-up, flat", (dir / "flat.tga").string(), 4};
    write_bytes(flat_rle.path, tgafiles::header(10, kSize, kSize, 32, 8) +
                                  tgafiles::run_length(file_order(flat(pixels)), 4));
    Case noisy_rle{"TGA RLE bottom-up, noisy", (dir / "noisy.tga").string(), 4};
    write_bytes(noisy_rle.path, tgafiles::header(10, kSize, kSize, 32, 8) +
                                   tgafiles::run_length(file_order(noisy), 4));
    Case p6{"P6", (dir / "plain.ppm").string(), 3};
    save_through_plugin(KxObjectCreate(KxPPM_CLID, KxPPMA_Type, "P6", KxDFA_Mode, 1, KxDFA_Name,
                                       p6.path.c_str(), KxTAG_END),
                        3, noisy);
    Case cineon{"Cineon 10-bit", (dir / "plain.cin").string(), 3, false};
    save_through_plugin(cineon_writer(cineon.path), 3, noisy);
    cases() = {tga, flat_rle, noisy_rle, p6, cineon};
}

// The plug-in's pixels, interleaved as stb gives them, must be stb's; those
// of the others the source picture's.
void check_equal(const Case &c) {
    std::vector<std::uint8_t> rgb, alpha;
    if (!c.stb) {
        bool same = plugin_load(c, rgb, alpha);
        for (size_t i = 0; same && i < rgb.size() / 3; ++i) same = std::memcmp(&rgb[3 * i], &source()[4 * i], 3) == 0;
        if (!same) {
            std::fprintf(stderr, "%s: the pixels differ from the picture saved\n", c.name);
            std::exit(1);
        }
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char *stb = stbi_load(c.path.c_str(), &w, &h, &n, 0);
    if (!plugin_load(c, rgb, alpha) || !stb || n != c.channels) {
        std::fprintf(stderr, "%s: cannot load\n", c.name);
        std::exit(1);
    }
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        bool same = std::memcmp(&stb[i * n], &rgb[3 * i], 3) == 0 && (n == 3 || stb[i * n + 3] == alpha[i]);
        if (!same) {
            std::fprintf(stderr, "%s: pixel %zu differs from stb_image's\n", c.name, i);
            std::exit(1);
        }
    }
    stbi_image_free(stb);
}

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void set_rate(benchmark::State &state, const Case &c) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize) * kSize * c.channels);
}

void BM_Plugin(benchmark::State &state, const Case *c) {
    std::vector<std::uint8_t> rgb, alpha;
    for (auto _ : state) {
        if (!plugin_load(*c, rgb, alpha)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(rgb.data());
    }
    set_rate(state, *c);
}

// Saving the noise picture through a writer class.
void BM_Save(benchmark::State &state, KxOBJ (*writer)(const std::string &), int channels,
             const std::string *path) {
    for (auto _ : state) save_through_plugin(writer(*path), channels, source());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize) * kSize * channels);
}

void BM_Stb(benchmark::State &state, const Case *c) {
    for (auto _ : state) {
        int w, h, n;
        unsigned char *p = stbi_load(c->path.c_str(), &w, &h, &n, 0);
        if (!p) state.SkipWithError("stb failed");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    set_rate(state, *c);
}

void BM_StbMemory(benchmark::State &state, const Case *c) {
    const std::string bytes = read_all(c->path);
    for (auto _ : state) {
        int w, h, n;
        unsigned char *p = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()),
                                                 static_cast<int>(bytes.size()), &w, &h, &n, 0);
        if (!p) state.SkipWithError("stb failed");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    set_rate(state, *c);
}

// Keeps each run's rate and time for the tables at the end.
class Reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> rate; // MB/s by run name
    std::map<std::string, double> time; // ms per iteration by run name
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            auto it = r.counters.find("bytes_per_second");
            // The best repetition: other programs on the machine only slow a
            // run down.
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration) {
                double &best = rate[r.run_name.function_name];
                best = std::max(best, it->second.value / 1e6);
                double &fastest = time[r.run_name.function_name];
                const double ms = r.GetAdjustedRealTime();
                fastest = fastest > 0 ? std::min(fastest, ms) : ms;
            }
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    const fs::path dir = fs::temp_directory_path() / ("kxbench-image-" + std::to_string(getpid()));
    fs::create_directories(dir);
    make_files(dir);
    for (const Case &c : cases()) check_equal(c);

    for (const Case &c : cases()) {
        benchmark::RegisterBenchmark((std::string("plugin/") + c.name).c_str(), BM_Plugin, &c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        if (!c.stb) continue;
        benchmark::RegisterBenchmark((std::string("stb/") + c.name).c_str(), BM_Stb, &c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark((std::string("stb memory/") + c.name).c_str(), BM_StbMemory, &c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
    }
    static const std::string tga_out = (dir / "save.tga").string(), cin_out = (dir / "save.cin").string();
    benchmark::RegisterBenchmark("save/TGA 32-bit", BM_Save, targa_writer, 4, &tga_out)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("save/Cineon 10-bit", BM_Save, cineon_writer, 3, &cin_out)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-28s %12s %12s %8s %16s\n", "file", "plug-in MB/s", "stb MB/s", "ratio",
                "stb memory MB/s");
    for (const Case &c : cases()) {
        const double ours = reporter.rate[std::string("plugin/") + c.name];
        const double stb = reporter.rate[std::string("stb/") + c.name];
        const double memory = reporter.rate[std::string("stb memory/") + c.name];
        if (ours > 0 && stb > 0)
            std::printf("%-28s %12.0f %12.0f %7.2fx %16.0f\n", c.name, ours, stb, ours / stb, memory);
    }
    // The Cineon times against the Targa times of this run.
    std::printf("\n%-28s %12s %12s %8s\n", "10-bit Cineon vs 32-bit Targa", "Cineon ms", "Targa ms", "ratio");
    for (auto [what, cin, tga] : {std::tuple{"load", "plugin/Cineon 10-bit", "plugin/TGA 32-bit"},
                                  std::tuple{"save", "save/Cineon 10-bit", "save/TGA 32-bit"}}) {
        const double a = reporter.time[cin], b = reporter.time[tga];
        if (a > 0 && b > 0) std::printf("%-28s %12.1f %12.1f %7.2fx\n", what, a, b, a / b);
    }
    fs::remove_all(dir);
    return 0;
}
