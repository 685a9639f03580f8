// The version-3 scene reader: importing 100 000 level records, each with a
// colour block and an integer, a double and a vector item, in either byte
// order, against a loop that makes the same reads of the IFF stream and
// creates no objects.  Target: the import within 3.0 times the loop.
#include "bench_ratios.h"
#include "kxcode.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxraytr.h"
#include "kxv3io.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRecords = 100000;

// Typed values in one byte order; headers and raw bytes big-endian.
struct Writer {
    bool little;
    std::string out;

    void raw(const void *p, size_t n) { out.append(static_cast<const char *>(p), n); }
    void be32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
    }
    void typed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(v >> (8 * (little ? i : bytes - 1 - i)));
    }
    void i16(std::uint16_t v) { typed(v, 2); }
    void i32(std::uint32_t v) { typed(v, 4); }
    void f64(double v) { typed(std::bit_cast<std::uint64_t>(v), 8); }
};

// The length of the chunk begun at `at` is written back.
void end_chunk(Writer &w, size_t at) {
    const auto length = static_cast<std::uint32_t>(w.out.size() - at - 8);
    for (int i = 0; i < 4; ++i) w.out[at + 4 + i] = static_cast<char>(length >> (24 - 8 * i));
}

size_t begin_chunk(Writer &w, const char *id) {
    const size_t at = w.out.size();
    w.raw(id, 4);
    w.be32(0);
    return at;
}

std::string scene_file(bool little) {
    Writer w{little, {}};
    const size_t form = begin_chunk(w, "FORM");
    w.raw("ORVO", 4);
    size_t c = begin_chunk(w, "KVRS");
    for (std::uint32_t word : {0u, 3u, 2u}) w.i32(word);
    end_chunk(w, c);
    for (int r = 0; r < kRecords; ++r) {
        c = begin_chunk(w, "KOBJ");
        char name[16] = {};
        std::snprintf(name, sizeof name, "level%d", r);
        w.raw(name, 16);
        const unsigned char flags_pad[2] = {0x04 | 0x08, 0};
        w.raw(flags_pad, 2);
        w.i16(r & 1 ? 1 : 2);
        w.i32(0x01); // attribute word, two reserved words
        w.i32(0);
        w.i32(0);
        w.out += '\0'; // colour block
        w.i32(0x10203040u + static_cast<std::uint32_t>(r));
        w.out += '\0';
        w.i32(0);
        w.be32(0x49000001u); // 'I', 'F', 'V' items and the end marker
        w.be32(0);
        w.i32(static_cast<std::uint32_t>(r));
        w.be32(0x46000002u);
        w.be32(0);
        w.f64(r * 0.5);
        w.be32(0x56000003u);
        w.be32(0);
        for (double d : {double(r), -double(r), 0.25}) w.f64(d);
        w.be32(0);
        w.be32(0);
        end_chunk(w, c);
    }
    end_chunk(w, form);
    return w.out;
}

struct Host {
    KxAPP app{};
    KxOBJ objects = nullptr, materials = nullptr;
    std::string files[2];
};

int quiet(const char *, int, const char *, ...) { return 0; }

KxOBJ part(KxOBJ scene, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(scene, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

Host &host() {
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!KxOopsInit(&h->app) || !KxRegisterRootClass(&h->app) ||
            !KxRegisterIFFClass(&h->app) || !KxObjSetup(&h->app) || !KxCodeSetup(&h->app) ||
            !KxLayerSetup(&h->app) || !KxRaytrSetup(&h->app) || !KxRegisterV3IOClass(&h->app))
            std::abort();
        KxObjTraceEnable(0);
        KxOBJ scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        h->objects = part(scene, KxSCA_Objects);
        h->materials = part(scene, KxSCA_Materials);
        for (int little = 0; little < 2; ++little) {
            char name[] = "/tmp/bench_v3io_XXXXXX";
            const int fd = mkstemp(name);
            const std::string bytes = scene_file(little);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                std::abort();
            close(fd);
            h->files[little] = name;
        }
        return h;
    }();
    return *h;
}

void Import(benchmark::State &state, bool little) {
    Host &h = host();
    for (auto _ : state) {
        KxOBJ imp = KxObjectCreate(KxV3IO_CLID, KxIEA_Name, h.files[little].c_str(),
                                   KxIEA_Objects, h.objects, KxIEA_Materials, h.materials,
                                   KxIEA_Direction, KxIE_READ, KxTAG_END);
        if (!imp || !KxSendMsgA(imp, KxIEM_READOBJECTS, 0, 0, nullptr)) {
            state.SkipWithError("import failed");
            break;
        }
        KxObjectDelete(imp);
        state.PauseTiming();
        if (KxObjChildCount(h.objects) != kRecords) state.SkipWithError("records missing");
        KxSendMsgA(h.objects, KxCNM_CLEAR, 0, 0, nullptr);
        state.ResumeTiming();
    }
}

// The same reads of the stream, nothing made of them.
void IffReads(benchmark::State &state, bool little) {
    Host &h = host();
    for (auto _ : state) {
        KxULONG id = 0, type = 0;
        KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, h.files[little].c_str(), KxFA_Mode, "rb",
                                 KxIFFA_Id, &id, KxIFFA_Type, &type, KxTAG_END);
        int records = 0;
        KxULONG chunk = 0;
        while (KxFileCall(f, KxIFFM_BEGINREAD, &chunk)) {
            KxLONG l[3];
            if (chunk == KxV3_VERSION) {
                KxReadI32(l, 3, f);
                KxSetAttrs(f, KxIFFA_ByteOrder, little ? 0 : 1, KxTAG_END);
                KxFileCall(f, KxIFFM_SKIP, 0);
                continue;
            }
            KxUBYTE head[18], b;
            KxWORD t;
            KxULONG colour;
            KxFLOAT d;
            KxVECTOR v;
            KxReadI8(head, 18, f);
            KxReadI16(&t, 1, f);
            KxReadI32(l, 3, f);
            KxReadI8(&b, 1, f);
            KxReadC4(&colour, 1, f);
            KxReadI8(&b, 1, f);
            KxReadI32(l, 1, f);
            KxReadI8(head, 8, f);
            KxReadI32(l, 1, f);
            KxReadI8(head, 8, f);
            KxReadF64(&d, 1, f);
            KxReadI8(head, 8, f);
            KxReadV3(&v, 1, f);
            KxReadI8(head, 8, f);
            records += KxFileCall(f, KxIFFM_ENDREAD, 0) != 0;
        }
        KxObjectDelete(f);
        if (records != kRecords) state.SkipWithError("records missing");
    }
}

BENCHMARK_CAPTURE(Import, BigEndian, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IffReads, BigEndian, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, LittleEndian, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IffReads, LittleEndian, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    kxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kxbench::print_ratios(reporter, "Import against the bare IFF reads (target <= 3.0):",
                          {{"big-endian", "Import/BigEndian", "IffReads/BigEndian", 3.0},
                           {"little-endian", "Import/LittleEndian", "IffReads/LittleEndian", 3.0}});
    Host &h = host();
    for (const std::string &f : h.files) std::remove(f.c_str());
    benchmark::Shutdown();
    return 0;
}
