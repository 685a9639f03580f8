// The version-3 scene reader: importing 100 000 level records, each with a
// colour block and an integer, a double and a vector item, in either byte
// order, against a bare decode of the same bytes in memory (plain C++ that
// sums the same values): target, the import within 100 times the decode.
// The loop that makes the same reads of the IFF stream and creates no
// objects is shown beside them.  What an import made is checked once, record
// by record, before anything is timed.
//
// And 2 000 spline surfaces of 16 x 16 points with their lattice data and a
// wire block of 1 000 indices each, in either byte order, against a plain
// C++ pass over the same file: one fread, then every typed value copied
// (and byte-reversed where the order asks) into arrays, no kernel call.
// Target: the import within 3 times the pass.
#include "bench_ratios.h"
#include "kxcode.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxraytr.h"
#include "kxv3io.h"
#include "kxvector.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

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

constexpr int kSplines = 2000, kSide = 16, kWireVertices = 16, kWireIndices = 1000;

// The value of point p of spline r, coordinate c.
double spline_value(int r, int p, int c) { return r * 0.001 + p * 0.25 + c; }

std::string spline_file(bool little) {
    Writer w{little, {}};
    const size_t form = begin_chunk(w, "FORM");
    w.raw("ORVO", 4);
    size_t c = begin_chunk(w, "KVRS");
    for (std::uint32_t word : {0u, 3u, 2u}) w.i32(word);
    end_chunk(w, c);
    for (int r = 0; r < kSplines; ++r) {
        c = begin_chunk(w, "KOBJ");
        char head[18] = {};
        std::snprintf(head, 16, "spline%d", r);
        w.raw(head, sizeof head);
        w.i16(26);
        w.i32(0x10000000u); // a wire block follows the head
        w.i32(0);
        w.i32(0);
        w.i16(kSide);
        w.i16(kSide);
        w.i32(0);
        w.i16(0x20); // lattice data
        w.i16(3);
        w.i16(kWireVertices);
        w.i16(kWireIndices);
        w.i16(0);
        w.i32(0);
        for (int v = 0; v < kWireVertices * 3; ++v) w.f64(v * 0.5);
        for (int i = 0; i < kWireIndices; ++i) w.i16(static_cast<std::uint16_t>(i % kWireVertices));
        for (int p = 0; p < kSide * kSide; ++p)
            for (int k = 0; k < 3; ++k) w.f64(spline_value(r, p, k));
        for (int p = 0; p < kSide * kSide; ++p) {
            for (int k = 0; k < 12; ++k) w.f64(k);
            w.f64(0.5);
            w.i32(7);
        }
        end_chunk(w, c);
    }
    end_chunk(w, form);
    return w.out;
}

// The plain pass: the file read at once, every typed value of every record
// into arrays of its own.
struct SplineArrays {
    std::vector<std::uint16_t> words, indices;
    std::vector<std::uint32_t> longs;
    std::vector<double> wire, points, lattice;
    std::vector<char> file;
    int splines = 0;
};

template <class T> T typed_value(const unsigned char *p, bool little) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if (!little) {
        if constexpr (sizeof(T) == 2) v = __builtin_bswap16(v);
        if constexpr (sizeof(T) == 4) v = __builtin_bswap32(v);
        if constexpr (sizeof(T) == 8) {
            std::uint64_t u;
            std::memcpy(&u, &v, 8);
            u = __builtin_bswap64(u);
            std::memcpy(&v, &u, 8);
        }
    }
    return v;
}

// n typed values from p into out (resized by the caller), reversed unless
// little; answers the bytes taken.
template <class T> size_t take(const unsigned char *p, size_t n, bool little, T *out) {
    if (little)
        std::memcpy(out, p, n * sizeof(T));
    else
        for (size_t i = 0; i < n; ++i) out[i] = typed_value<T>(p + i * sizeof(T), false);
    return n * sizeof(T);
}

bool spline_pass(const char *path, SplineArrays *a) {
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    a->file.resize(static_cast<size_t>(size));
    const bool read = std::fread(a->file.data(), 1, a->file.size(), f) == a->file.size();
    std::fclose(f);
    if (!read) return false;
    const auto *p = reinterpret_cast<const unsigned char *>(a->file.data());
    const auto *end = p + a->file.size();
    bool little = false;
    a->splines = 0;
    size_t nw = 0, nl = 0, ni = 0, nwire = 0, np = 0, nlat = 0;
    p += 12;
    while (end - p >= 8) {
        const std::uint32_t id = typed_value<std::uint32_t>(p, false);
        const std::uint32_t length = typed_value<std::uint32_t>(p + 4, false);
        p += 8;
        const unsigned char *next = p + length;
        if (id == KxV3_VERSION) {
            little = typed_value<std::uint32_t>(p + 4, false) >= 65535;
            p = next;
            continue;
        }
        p += 18;
        nw += take(p, 1, little, &a->words[nw]) / 2, p += 2;
        nl += take(p, 3, little, &a->longs[nl]) / 4, p += 12;
        const auto nu = typed_value<std::uint16_t>(p, little), nv = typed_value<std::uint16_t>(p + 2, little);
        p += take(p, 2, little, &a->words[nw]), nw += 2;
        p += take(p, 1, little, &a->longs[nl]), nl += 1;
        p += take(p, 2, little, &a->words[nw]), nw += 2;
        const auto vertices = typed_value<std::uint16_t>(p, little);
        const auto indices = typed_value<std::uint16_t>(p + 2, little);
        p += take(p, 3, little, &a->words[nw]), nw += 3;
        p += take(p, 1, little, &a->longs[nl]), nl += 1;
        p += take(p, size_t{vertices} * 3, little, &a->wire[nwire]), nwire += size_t{vertices} * 3;
        p += take(p, indices, little, &a->indices[ni]), ni += indices;
        const size_t n = size_t{nu} * nv;
        p += take(p, n * 3, little, &a->points[np]), np += n * 3;
        for (size_t e = 0; e < n; ++e) {
            p += take(p, 13, little, &a->lattice[nlat]), nlat += 13;
            p += take(p, 1, little, &a->longs[nl]), nl += 1;
        }
        if (p != next) return false;
        ++a->splines;
    }
    return true;
}

SplineArrays make_arrays() {
    SplineArrays a;
    const size_t n = size_t{kSide} * kSide;
    a.words.resize(kSplines * 8);
    a.longs.resize(kSplines * (5 + n));
    a.wire.resize(kSplines * kWireVertices * 3);
    a.indices.resize(kSplines * kWireIndices);
    a.points.resize(kSplines * n * 3);
    a.lattice.resize(kSplines * n * 13);
    return a;
}

// The bare decode: the same values out of the bytes in memory, summed.
struct Decoder {
    const unsigned char *p, *end;
    bool little = false;

    bool have(size_t n) const { return static_cast<size_t>(end - p) >= n; }
    std::uint32_t be32() {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return __builtin_bswap32(v);
    }
    std::uint32_t i32() {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return little ? v : __builtin_bswap32(v);
    }
    std::uint16_t i16() {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        p += 2;
        return little ? v : __builtin_bswap16(v);
    }
    double f64() {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        p += 8;
        return std::bit_cast<double>(little ? v : __builtin_bswap64(v));
    }
};

// The sum of what the records hold, and their count; -1 records when the
// bytes are not the file written above.
struct Decoded {
    int records = 0;
    double sum = 0;
};

Decoded bare_decode(const std::string &file) {
    Decoded out;
    Decoder d{reinterpret_cast<const unsigned char *>(file.data()),
              reinterpret_cast<const unsigned char *>(file.data()) + file.size()};
    if (!d.have(12) || d.be32() != KxIFF_FORM) return {-1, 0};
    d.p += 8; // length and type
    while (d.have(8)) {
        const std::uint32_t id = d.be32(), length = d.be32();
        if (!d.have(length)) return {-1, 0};
        const unsigned char *next = d.p + length;
        if (id == KxV3_VERSION) {
            std::uint32_t major;
            std::memcpy(&major, d.p + 4, 4);
            d.little = __builtin_bswap32(major) >= 65535;
        } else {
            d.p += 18;
            out.sum += d.i16();
            out.sum += d.i32();
            d.p += 8 + 1;
            out.sum += d.i32(); // colour
            d.p += 1 + 4 + 8;
            out.sum += static_cast<std::int32_t>(d.i32());
            d.p += 8;
            out.sum += d.f64();
            d.p += 8;
            for (int i = 0; i < 3; ++i) out.sum += d.f64();
            ++out.records;
        }
        d.p = next;
    }
    return out;
}

// Each record of an import as the objects target dumps it: its name, its
// type and the three items of its tag list.
std::string expected_line(int r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "\"level%d\" {140509=%%, 143501=%d, 0x49000001=%d, 0x46000002=%.17g, "
                  "0x56000003=(%.17g, %.17g, 0.25)}",
                  r, r & 1, r, r * 0.5, double(r), -double(r));
    return line;
}

struct Host {
    KxAPP app{};
    KxOBJ objects = nullptr, materials = nullptr;
    std::string files[2];
    std::string bytes[2];
    std::string spline_files[2];
    SplineArrays arrays = make_arrays();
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
            const std::string &bytes = h->bytes[little] = scene_file(little);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                std::abort();
            close(fd);
            h->files[little] = name;
            char spline_name[] = "/tmp/bench_v3io_XXXXXX";
            const int sfd = mkstemp(spline_name);
            const std::string splines = spline_file(little);
            if (sfd < 0 ||
                write(sfd, splines.data(), splines.size()) != static_cast<ssize_t>(splines.size()))
                std::abort();
            close(sfd);
            h->spline_files[little] = spline_name;
        }
        return h;
    }();
    return *h;
}

bool import(const std::string &file) {
    Host &h = host();
    KxOBJ imp = KxObjectCreate(KxV3IO_CLID, KxIEA_Name, file.c_str(), KxIEA_Objects, h.objects,
                               KxIEA_Materials, h.materials, KxIEA_Direction, KxIE_READ,
                               KxTAG_END);
    const bool ok = imp && KxSendMsgA(imp, KxIEM_READOBJECTS, 0, 0, nullptr);
    if (imp) KxObjectDelete(imp);
    return ok;
}

void collect_line(const char *line, void *data) {
    static_cast<std::vector<std::string> *>(data)->push_back(line);
}

// One import of each file, compared record by record with what was
// written; the objects target is left empty.  The colour's value is the
// object library's and only its presence is compared.
bool imports_hold_the_records() {
    Host &h = host();
    for (int little = 0; little < 2; ++little) {
        if (!import(h.files[little])) return false;
        std::vector<std::string> lines;
        KxObjDump(h.objects, 0, collect_line, &lines);
        KxSendMsgA(h.objects, KxCNM_CLEAR, 0, 0, nullptr);
        if (lines.size() != kRecords + 1) return false;
        for (int r = 0; r < kRecords; ++r) {
            const std::string want = expected_line(r);
            const std::string &got = lines[static_cast<size_t>(r) + 1];
            const size_t colour = want.find('%');
            const size_t at = got.find("143 ");
            if (at == std::string::npos) return false;
            const std::string rest = got.substr(at + 4);
            const size_t comma = rest.find(", 143501=");
            if (rest.compare(0, colour, want, 0, colour) != 0 || comma == std::string::npos ||
                rest.substr(comma) != want.substr(colour + 1)) {
                std::fprintf(stderr, "record %d: %s\n  expected %s\n", r, rest.c_str(),
                             want.c_str());
                return false;
            }
        }
    }
    return true;
}

// One import of each spline file, its surfaces against what was written,
// and the plain pass over it.
bool imports_hold_the_splines() {
    Host &h = host();
    for (int little = 0; little < 2; ++little) {
        if (!import(h.spline_files[little]) || KxObjChildCount(h.objects) != kSplines) return false;
        for (int r = 0; r < kSplines; r += 199) {
            KxOBJ s = KxObjChildAt(h.objects, r);
            KxTAGDATA points = 0, nu = 0;
            KxGetAttrs(s, KxSPA_Points, &points, KxSPA_CountU, &nu, KxTAG_END);
            const auto *v = reinterpret_cast<const KxVECTOR *>(points);
            if (!v || nu != kSide || v[17].y != spline_value(r, 17, 1)) return false;
        }
        KxSendMsgA(h.objects, KxCNM_CLEAR, 0, 0, nullptr);
        if (!spline_pass(h.spline_files[little].c_str(), &h.arrays) || h.arrays.splines != kSplines ||
            h.arrays.points[(size_t{kSplines - 1} * kSide * kSide + 17) * 3 + 1] !=
                spline_value(kSplines - 1, 17, 1))
            return false;
    }
    return true;
}

// The objects target, checked for its count of objects and cleared away
// outside the timing.
void count_and_clear(benchmark::State &state, int objects, const char *missing) {
    Host &h = host();
    state.PauseTiming();
    if (KxObjChildCount(h.objects) != objects) state.SkipWithError(missing);
    KxSendMsgA(h.objects, KxCNM_CLEAR, 0, 0, nullptr);
    state.ResumeTiming();
}

// The scene file of one byte order, opened as an IFF stream.
KxOBJ open_scene(bool little) {
    KxULONG id = 0, type = 0;
    return KxObjectCreate(KxIFF_CLID, KxFA_Name, host().files[little].c_str(), KxFA_Mode, "rb",
                          KxIFFA_Id, &id, KxIFFA_Type, &type, KxTAG_END);
}

// Imports of file, each checked for its count of objects and cleared away
// outside the timing.
void timed_imports(benchmark::State &state, const std::string &file, int objects,
                   const char *missing) {
    for (auto _ : state) {
        if (!import(file)) {
            state.SkipWithError("import failed");
            break;
        }
        count_and_clear(state, objects, missing);
    }
}

void SplineImport(benchmark::State &state, bool little) {
    timed_imports(state, host().spline_files[little], kSplines, "splines missing");
}

void SplinePass(benchmark::State &state, bool little) {
    Host &h = host();
    for (auto _ : state) {
        if (!spline_pass(h.spline_files[little].c_str(), &h.arrays)) {
            state.SkipWithError("pass failed");
            break;
        }
        benchmark::DoNotOptimize(h.arrays.points.data());
    }
}

void Import(benchmark::State &state, bool little) {
    timed_imports(state, host().files[little], kRecords, "records missing");
}

// The same reads of the stream, nothing made of them.
void IffReads(benchmark::State &state, bool little) {
    for (auto _ : state) {
        KxOBJ f = open_scene(little);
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

// The floor of the import through the system's interface: the messages an
// import sends for each record, in the same order, from a bare loop that
// decides nothing (no record checks, no type dispatch, no failure paths).
// Its objects are counted and cleared outside the timing, as an import's.
void MessageFloor(benchmark::State &state, bool little) {
    Host &h = host();
    for (auto _ : state) {
        KxOBJ f = open_scene(little);
        KxSendMsgA(h.objects, KxCNM_BEGINBATCH, 0, 0, nullptr);
        KxULONG chunk = 0;
        for (;;) {
            KxFileCall(f, KxFM_TELL, 0);
            if (!KxFileCall(f, KxIFFM_BEGINREAD, &chunk)) break;
            KxTAGDATA left = 0;
            KxGetAttrs(f, KxIFFA_BytesLeft, &left, KxTAG_END);
            KxLONG l;
            if (chunk == KxV3_VERSION) {
                for (int i = 0; i < 3; ++i) KxFileCall(f, KxFM_READLONG, &l);
                KxSetAttrs(f, KxIFFA_ByteOrder, little ? 0 : 1, KxTAG_END);
                KxFileCall(f, KxIFFM_SKIP, 0);
                continue;
            }
            KxUBYTE head[18], b, words[12], item[8];
            KxWORD t;
            KxULONG colour;
            KxFLOAT d;
            KxVECTOR v;
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, head, KxFA_Length, 18, KxTAG_END);
            KxFileCall(f, KxFM_READWORD, &t);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, words, KxFA_Length, 12, KxTAG_END);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, &b, KxFA_Length, 1, KxTAG_END);
            KxFileCall(f, KxFM_READLONG, &colour);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, &b, KxFA_Length, 1, KxTAG_END);
            KxFileCall(f, KxFM_READLONG, &l);
            head[16] = '\0';
            KxOBJ obj = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, head, KxPRA_Flags, 0x08,
                                       KxLVA_Kind, t == 1, KxTAG_END);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, item, KxFA_Length, 8, KxTAG_END);
            KxFileCall(f, KxFM_READLONG, &l);
            KxSetAttrs(obj, 0x49000001u, l, KxTAG_END);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, item, KxFA_Length, 8, KxTAG_END);
            KxFileCall(f, KxFM_READFLOAT, &d);
            KxSetAttrs(obj, 0x46000002u, &d, KxTAG_END);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, item, KxFA_Length, 8, KxTAG_END);
            KxVectorRead(&v, f);
            KxSetAttrs(obj, 0x56000003u, &v, KxTAG_END);
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, item, KxFA_Length, 8, KxTAG_END);
            KxSendMsgA(h.objects, KxCNM_BEGINCHANGE, 0, 0, nullptr);
            KxSendMsgA(h.objects, KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(obj));
            KxSendMsgA(h.objects, KxCNM_ENDCHANGE, 0, 0, nullptr);
            KxFileCall(f, KxIFFM_ENDREAD, 0);
        }
        KxSendMsgA(h.objects, KxCNM_ENDBATCH, 0, 0, nullptr);
        KxObjectDelete(f);
        count_and_clear(state, kRecords, "records missing");
    }
}

void BareDecode(benchmark::State &state, bool little) {
    Host &h = host();
    for (auto _ : state) {
        Decoded d = bare_decode(h.bytes[little]);
        benchmark::DoNotOptimize(d);
        if (d.records != kRecords) state.SkipWithError("records missing");
    }
}

// Each import and decode is timed in several repetitions; the median
// counts.
BENCHMARK_CAPTURE(Import, BigEndian, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(IffReads, BigEndian, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(MessageFloor, BigEndian, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BareDecode, BigEndian, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(Import, LittleEndian, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(IffReads, LittleEndian, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(MessageFloor, LittleEndian, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BareDecode, LittleEndian, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(SplineImport, BigEndian, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(SplinePass, BigEndian, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(SplineImport, LittleEndian, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(SplinePass, LittleEndian, true)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    if (!imports_hold_the_records()) {
        std::fprintf(stderr, "bench_v3io: the import does not hold the records written\n");
        return 1;
    }
    for (int little = 0; little < 2; ++little) {
        const Decoded d = bare_decode(host().bytes[little]);
        if (d.records != kRecords) return 1;
    }
    if (!imports_hold_the_splines()) {
        std::fprintf(stderr, "bench_v3io: the spline import or pass does not hold the file\n");
        return 1;
    }
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    using kxbench::Bound;
    using kxbench::Clock;
    // One thread's work: CPU time, which other jobs on the machine do not
    // add to.
    kxbench::print_ratios(
        reporter, "Version-3 import of 100 000 records against the bare decode",
        {{"big-endian", "Import/BigEndian", "BareDecode/BigEndian", 100, Bound::AtMost, Clock::Cpu},
         {"little-endian", "Import/LittleEndian", "BareDecode/LittleEndian", 100, Bound::AtMost,
          Clock::Cpu}});
    kxbench::print_ratios(
        reporter, "The same messages from a bare loop against the bare decode (no target)",
        {{"big-endian", "MessageFloor/BigEndian", "BareDecode/BigEndian", 0, Bound::AtMost,
          Clock::Cpu},
         {"little-endian", "MessageFloor/LittleEndian", "BareDecode/LittleEndian", 0,
          Bound::AtMost, Clock::Cpu}});
    kxbench::print_ratios(
        reporter, "The import against the same messages from a bare loop (no target)",
        {{"big-endian", "Import/BigEndian", "MessageFloor/BigEndian", 0, Bound::AtMost, Clock::Cpu},
         {"little-endian", "Import/LittleEndian", "MessageFloor/LittleEndian", 0, Bound::AtMost,
          Clock::Cpu}});
    kxbench::print_ratios(
        reporter, "The same reads of the IFF stream against the bare decode (no target)",
        {{"big-endian", "IffReads/BigEndian", "BareDecode/BigEndian", 0, Bound::AtMost, Clock::Cpu},
         {"little-endian", "IffReads/LittleEndian", "BareDecode/LittleEndian", 0, Bound::AtMost,
          Clock::Cpu}});
    kxbench::print_ratios(
        reporter, "Version-3 import of 2 000 splines against a plain pass (target <= 3.0)",
        {{"big-endian", "SplineImport/BigEndian", "SplinePass/BigEndian", 3.0, Bound::AtMost,
          Clock::Cpu},
         {"little-endian", "SplineImport/LittleEndian", "SplinePass/LittleEndian", 3.0,
          Bound::AtMost, Clock::Cpu}});
    Host &h = host();
    for (const std::string &f : h.files) std::remove(f.c_str());
    for (const std::string &f : h.spline_files) std::remove(f.c_str());
    benchmark::Shutdown();
    return 0;
}
