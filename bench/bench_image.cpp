// Loading pictures through the image plug-ins, against stb_image on the same
// files in the same run.  The plug-in path is the host's: the loader list
// creates the file object, then begin, every row of every channel group as
// bytes (201007), end and delete.  Before timing, the pixels of both are
// checked equal.  At the end a table gives each case's rate and the ratio.
//
// Cases, 2048 x 2048, made by the benchmark in a scratch folder: 32-bit
// Targa files as the plug-in writes them (uncompressed, top to bottom) of
// noise and of flat areas, run-length coded bottom-up 32-bit Targa files of
// the same two pictures, a P6 file, and a 10-bit Cineon file (which stb
// does not read: its pixels are checked against the picture it was saved
// from).
//
// The floor of the P6 load is a bare row loop doing the same work apart
// from the project: the file's rows handed one at a time into the caller's
// rows, by 128 KiB reads and one copy per row, and out of a mapping of the
// file with one copy per row.  Their pixels are checked against stb's too.
//
// Saving, the host's path too: the file object created for writing, begin,
// every row of every group as bytes (201002), end and delete.  What a save
// writes is read back once before timing and its pixels compared.
//
// Every case is timed alike: wall clock, the median of five repetitions,
// each file read once before timing.  The run ends with one line per
// target (bench_ratios.h): the P6 load against the best bare row loop and
// against stb, the run-length loads against the uncompressed load of the
// same picture, the 10-bit Cineon load and save against the 32-bit Targa
// ones.
#include "kxcineon.h"
#include "kxdtype.h"
#include "kxoops.h"
#include "kxppm.h"
#include "kxtga.h"
#include "tga_files.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
    Case flat_tga{"TGA 32-bit, flat", (dir / "flat-plain.tga").string(), 4};
    save_through_plugin(targa_writer(flat_tga.path), 4, flat(pixels));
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
    cases() = {tga, flat_tga, flat_rle, noisy_rle, p6, cineon};
}

// ---------------------------------------------------------------------------
// The bare row loops of a P6 file: where its samples begin is found before
// timing; each loop hands every row into its place in rgb.

struct P6Layout {
    std::string path;
    std::size_t offset = 0; // of the first sample
    std::size_t row = 0;    // bytes of a row
    int height = 0;
};

P6Layout &p6_layout() {
    static P6Layout l;
    return l;
}

// The header's four fields and the one blank after them.
P6Layout find_p6_layout(const std::string &path) {
    const std::string bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        std::string head(256, '\0');
        in.read(head.data(), 256);
        return head;
    }();
    std::size_t at = 0;
    long fields[4] = {};
    for (long &f : fields) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        const std::size_t from = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        f = &f == fields ? 0 : std::atol(bytes.substr(from, at - from).c_str());
    }
    return {path, at + 1, static_cast<std::size_t>(fields[1]) * 3, static_cast<int>(fields[2])};
}

// 128 KiB reads into a buffer, one copy per row (a row may span two reads).
bool bare_reads(std::vector<std::uint8_t> &rgb) {
    const P6Layout &l = p6_layout();
    const int fd = open(l.path.c_str(), O_RDONLY);
    if (fd < 0 || lseek(fd, static_cast<off_t>(l.offset), SEEK_SET) < 0) return false;
    static std::vector<std::uint8_t> block(131072);
    rgb.resize(l.row * l.height);
    std::size_t have = 0, used = 0;
    bool ok = true;
    for (int y = 0; ok && y < l.height; ++y) {
        std::uint8_t *out = &rgb[y * l.row];
        for (std::size_t done = 0; ok && done < l.row;) {
            if (used == have) {
                const ssize_t n = read(fd, block.data(), block.size());
                ok = n > 0;
                have = ok ? static_cast<std::size_t>(n) : 0;
                used = 0;
                continue;
            }
            const std::size_t n = std::min(l.row - done, have - used);
            std::memcpy(out + done, &block[used], n);
            done += n;
            used += n;
        }
    }
    close(fd);
    return ok;
}

// A mapping of the file, one copy per row.
bool bare_map(std::vector<std::uint8_t> &rgb) {
    const P6Layout &l = p6_layout();
    const int fd = open(l.path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st{};
    fstat(fd, &st);
    const auto size = static_cast<std::size_t>(st.st_size);
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED || size < l.offset + l.row * l.height) return false;
    rgb.resize(l.row * l.height);
    const auto *in = static_cast<const std::uint8_t *>(map) + l.offset;
    for (int y = 0; y < l.height; ++y) std::memcpy(&rgb[y * l.row], in + y * l.row, l.row);
    munmap(map, size);
    return true;
}

// P6's bare loops must give stb's pixels.
void check_bare_loops(const Case &p6) {
    p6_layout() = find_p6_layout(p6.path);
    int w = 0, h = 0, n = 0;
    unsigned char *stb = stbi_load(p6.path.c_str(), &w, &h, &n, 3);
    for (auto loop : {bare_reads, bare_map}) {
        std::vector<std::uint8_t> rgb;
        if (!stb || !loop(rgb) || rgb.size() != static_cast<std::size_t>(w) * h * 3 ||
            std::memcmp(rgb.data(), stb, rgb.size()) != 0) {
            std::fprintf(stderr, "P6 bare loop: the pixels differ from stb_image's\n");
            std::exit(1);
        }
    }
    stbi_image_free(stb);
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

// What a save wrote, read back: the Targa file by stb, the Cineon file by
// its plug-in; both must hold the source picture.
void check_saved(const std::string &tga, const std::string &cin) {
    save_through_plugin(targa_writer(tga), 4, source());
    save_through_plugin(cineon_writer(cin), 3, source());
    int w = 0, h = 0, n = 0;
    unsigned char *stb = stbi_load(tga.c_str(), &w, &h, &n, 4);
    const bool tga_same = stb && static_cast<std::size_t>(w) * h * 4 == source().size() &&
                          std::memcmp(stb, source().data(), source().size()) == 0;
    stbi_image_free(stb);
    std::vector<std::uint8_t> rgb, alpha;
    bool cin_same = plugin_load(Case{"saved Cineon", cin, 3, false}, rgb, alpha) &&
                    rgb.size() * 4 == source().size() * 3;
    for (size_t i = 0; cin_same && i < rgb.size() / 3; ++i)
        cin_same = std::memcmp(&rgb[3 * i], &source()[4 * i], 3) == 0;
    if (!tga_same || !cin_same) {
        std::fprintf(stderr, "save: the %s file read back differs from the picture saved\n",
                     tga_same ? "Cineon" : "Targa");
        std::exit(1);
    }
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

void BM_Bare(benchmark::State &state, bool (*loop)(std::vector<std::uint8_t> &), const Case *c) {
    std::vector<std::uint8_t> rgb;
    for (auto _ : state) {
        if (!loop(rgb)) state.SkipWithError("bare loop failed");
        benchmark::DoNotOptimize(rgb.data());
    }
    set_rate(state, *c);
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

template <class B> B *timed(B *b) { return b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5); }

} // namespace

int main(int argc, char **argv) {
    const fs::path dir = fs::temp_directory_path() / ("kxbench-image-" + std::to_string(getpid()));
    fs::create_directories(dir);
    make_files(dir);
    // Checking reads every file once, so that every case finds it cached.
    for (const Case &c : cases()) check_equal(c);
    const Case *p6 = nullptr;
    for (const Case &c : cases())
        if (std::string(c.name) == "P6") p6 = &c;
    check_bare_loops(*p6);
    static const std::string tga_out = (dir / "save.tga").string(), cin_out = (dir / "save.cin").string();
    check_saved(tga_out, cin_out);

    for (const Case &c : cases()) {
        timed(benchmark::RegisterBenchmark((std::string("plugin/") + c.name).c_str(), BM_Plugin, &c));
        if (&c == p6) {
            timed(benchmark::RegisterBenchmark("bare 128 KiB reads/P6", BM_Bare, bare_reads, &c));
            timed(benchmark::RegisterBenchmark("bare map/P6", BM_Bare, bare_map, &c));
        }
        if (!c.stb) continue;
        timed(benchmark::RegisterBenchmark((std::string("stb/") + c.name).c_str(), BM_Stb, &c));
        timed(benchmark::RegisterBenchmark((std::string("stb memory/") + c.name).c_str(), BM_StbMemory, &c));
    }
    timed(benchmark::RegisterBenchmark("save/TGA 32-bit", BM_Save, targa_writer, 4, &tga_out));
    timed(benchmark::RegisterBenchmark("save/Cineon 10-bit", BM_Save, cineon_writer, 3, &cin_out));
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    benchmark::Shutdown();
    const auto ms = [&](const std::string &name) { return reporter.time(name); };

    // Rates from the medians: MB of the picture's samples per second.
    const auto rate = [&](const std::string &name, const Case &c) {
        const double t = ms(name);
        return t > 0 ? static_cast<double>(kSize) * kSize * c.channels / 1e3 / t : 0.0;
    };
    std::printf("\n%-28s %12s %12s %8s %16s\n", "file (median of 5)", "plug-in MB/s", "stb MB/s",
                "ratio", "stb memory MB/s");
    for (const Case &c : cases()) {
        const double ours = rate(std::string("plugin/") + c.name, c);
        const double stb = rate(std::string("stb/") + c.name, c);
        const double memory = rate(std::string("stb memory/") + c.name, c);
        if (ours > 0 && stb > 0)
            std::printf("%-28s %12.0f %12.0f %7.2fx %16.0f\n", c.name, ours, stb, ours / stb, memory);
    }
    for (const char *bare : {"bare 128 KiB reads/P6", "bare map/P6"})
        std::printf("%-28s %12.0f %12.0f %7.2fx\n", bare, rate(bare, *p6), rate("stb/P6", *p6),
                    ms("stb/P6") / ms(bare));

    // Speed ratios are times of the same run: faster is a ratio above 1
    // where the plug-in is set against a floor.
    std::printf("\n");
    const double plugin_p6 = ms("plugin/P6");
    const double best_bare = std::min(ms("bare 128 KiB reads/P6"), ms("bare map/P6"));
    if (plugin_p6 > 0 && best_bare > 0) {
        kxbench::print_target("P6 load, speed / best bare row loop", best_bare / plugin_p6, 0.95,
                              kxbench::Bound::AtLeast);
        kxbench::print_target("P6 load, speed / stb_image", ms("stb/P6") / plugin_p6, 0.9,
                              kxbench::Bound::AtLeast);
    }
    for (auto [rle, plain] : {std::pair{"TGA RLE bottom-up, flat", "TGA 32-bit, flat"},
                              std::pair{"TGA RLE bottom-up, noisy", "TGA 32-bit"}}) {
        const double a = ms(std::string("plugin/") + rle), b = ms(std::string("plugin/") + plain);
        if (a > 0 && b > 0)
            kxbench::print_target(std::string(rle) + " load, time / uncompressed", a / b, 2.0);
    }
    for (auto [what, cin, tga] : {std::tuple{"load", "plugin/Cineon 10-bit", "plugin/TGA 32-bit"},
                                  std::tuple{"save", "save/Cineon 10-bit", "save/TGA 32-bit"}}) {
        const double a = ms(cin), b = ms(tga);
        if (a > 0 && b > 0)
            kxbench::print_target(std::string("10-bit Cineon ") + what + ", time / 32-bit Targa", a / b, 3.0);
    }
    fs::remove_all(dir);
    return 0;
}
