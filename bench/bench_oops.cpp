// Speed of the object model against a floor: the same work done by a minimal
// hand-written chain of three dispatchers (a switch on the message each,
// unknown messages handed to the superclass's function, every level walking
// the tag list, objects from calloc).
//
// The chain is three levels deep in both: leaf C under B under A (in the
// kernel A stands under the root class).  Measured:
//   message      a message sent to the leaf and answered by A (third level)
//   get, set     one attribute of A, read or written through the leaf
//   create       create plus delete of a leaf object
//   root message a message answered by the root class, one level above A
//                (the floor adds a fourth function for it)
//   walk         a walk of a 16-item tag list
// and one typed value read through an IFF stream on a file (a message to the
// stream, KxFM_READLONG, KxFM_READWORD or KxFM_READFLOAT32, in either byte
// order), held against the kernel's message of the same run: target, a value
// read within 4 times a message.
// After the run the ratios kernel/floor are printed with their targets.
#include "bench_ratios.h"
#include "kxiff.h"
#include "kxoops.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// Kernel classes

constexpr KxCLID kA = 900, kB = 901, kC = 902;

struct Part {
    KxTAGDATA first, second;
};

// One dispatcher per class, written as a class of this tree is written: the
// dispatcher is a switch that hands each message on, and the attribute walks
// are functions of their own, so that the messages that only pass through
// pay for no walk.
template <KxCLID Id> KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                                                KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    auto *part = static_cast<Part *>(KxInstData(cl, o));
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxATTRNUM(Id, 0): part->first = t->value; break;
        case KxATTRNUM(Id, 1): part->second = t->value; break;
        }
    }
    return kx::word(o);
}

template <KxCLID Id> KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    auto *part = static_cast<Part *>(KxInstData(cl, obj));
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [part](KxTAG *t) {
        switch (t->ident) {
        case KxATTRNUM(Id, 0): part->first = t->value; return true;
        case KxATTRNUM(Id, 1): part->second = t->value; return true;
        default: return false;
        }
    });
}

template <KxCLID Id> KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    auto *part = static_cast<Part *>(KxInstData(cl, obj));
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [part](KxTAG *t) {
        auto *out = reinterpret_cast<KxTAGDATA *>(t->value);
        switch (t->ident) {
        case KxATTRNUM(Id, 0): *out = part->first; return true;
        case KxATTRNUM(Id, 1): *out = part->second; return true;
        default: return false;
        }
    });
}

template <KxCLID Id>
KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create<Id>(cl, obj, p1, p2, tags);
    case KxRM_SET: return set<Id>(cl, obj, tags);
    case KxRM_GET: return get<Id>(cl, obj, tags);
    case KxMSGNUM(Id, 0): return Id;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

KxAPP app;

void start_kernel() {
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxRegisterIFFClass(&app) ||
        !KxClassCreate(0, kA, dispatch<kA>, sizeof(Part), KxRCA_Name, "a", KxTAG_END) ||
        !KxClassCreate(kA, kB, dispatch<kB>, sizeof(Part), KxRCA_Name, "b", KxTAG_END) ||
        !KxClassCreate(kB, kC, dispatch<kC>, sizeof(Part), KxRCA_Name, "c", KxTAG_END)) {
        std::fprintf(stderr, "cannot start the object system\n");
        std::exit(1);
    }
}

void BM_Kernel_Message(benchmark::State &state) {
    KxOBJ obj = KxObjectCreate(kC, KxTAG_END);
    for (auto _ : state) benchmark::DoNotOptimize(KxSendMsg(obj, KxMSGNUM(kA, 0), KxTAG_END));
    KxObjectDelete(obj);
}

void BM_Kernel_Get(benchmark::State &state) {
    KxOBJ obj = KxObjectCreate(kC, KxATTRNUM(kA, 0), 5, KxTAG_END);
    KxTAGDATA v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KxGetAttrs(obj, KxATTRNUM(kA, 0), &v, KxTAG_END));
        benchmark::DoNotOptimize(v);
    }
    KxObjectDelete(obj);
}

void BM_Kernel_Set(benchmark::State &state) {
    KxOBJ obj = KxObjectCreate(kC, KxTAG_END);
    KxTAGDATA v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KxSetAttrs(obj, KxATTRNUM(kA, 0), ++v, KxTAG_END));
    }
    KxObjectDelete(obj);
}

void BM_Kernel_CreateDelete(benchmark::State &state) {
    for (auto _ : state) {
        KxOBJ obj = KxObjectCreate(kC, KxATTRNUM(kA, 0), 1, KxATTRNUM(kC, 1), 2, KxTAG_END);
        benchmark::DoNotOptimize(obj);
        KxObjectDelete(obj);
    }
}

void BM_Kernel_RootMessage(benchmark::State &state) {
    KxOBJ obj = KxObjectCreate(kC, KxTAG_END);
    for (auto _ : state) benchmark::DoNotOptimize(KxSendMsg(obj, KxRM_TRANSFORM, KxTAG_END));
    KxObjectDelete(obj);
}

// A file of values to read: 1 MiB, read from the start again when its end
// is near (once every 131 072 values or more), inside the timing.
constexpr long kValueFile = 1 << 20;

struct ValueFile {
    std::string path;
    ValueFile() {
        char name[] = "/tmp/bench_oops_XXXXXX";
        const int fd = mkstemp(name);
        std::string bytes(kValueFile, '\0');
        for (long i = 0; i < kValueFile; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != kValueFile) std::exit(1);
        close(fd);
        path = name;
    }
    ~ValueFile() { std::remove(path.c_str()); }
};

const ValueFile &value_file() {
    static ValueFile f;
    return f;
}

template <class T> void read_values(benchmark::State &state, KxULONG msg, KxTAGDATA order) {
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, value_file().path.c_str(), KxFA_Mode, "rb",
                             KxIFFA_ByteOrder, order, KxTAG_END);
    if (!f) {
        state.SkipWithError("no stream");
        return;
    }
    const long per_pass = kValueFile / static_cast<long>(sizeof(T));
    long left = per_pass;
    T v{};
    for (auto _ : state) {
        if (--left == 0) {
            KxSendMsg(f, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 0, KxTAG_END);
            left = per_pass;
        }
        benchmark::DoNotOptimize(KxFileCall(f, msg, &v));
        benchmark::DoNotOptimize(v);
    }
    KxObjectDelete(f);
}

void BM_Value_Long(benchmark::State &state, KxTAGDATA order) {
    read_values<KxLONG>(state, KxFM_READLONG, order);
}
void BM_Value_Word(benchmark::State &state, KxTAGDATA order) {
    read_values<KxWORD>(state, KxFM_READWORD, order);
}
void BM_Value_Float32(benchmark::State &state, KxTAGDATA order) {
    read_values<KxFLOAT32>(state, KxFM_READFLOAT32, order);
}

KxTAG sixteen[17];

void fill_sixteen() {
    for (KxULONG i = 0; i < 16; ++i) sixteen[i] = KxTAG{500 + i, i};
    sixteen[16] = KxTAG{KxTAG_END, 0};
}

void BM_Kernel_Walk(benchmark::State &state) {
    for (auto _ : state) {
        KxTAG *list = sixteen;
        benchmark::DoNotOptimize(list);
        KxTAGDATA sum = 0;
        for (KxTAG *t : kx::Tags(list)) sum += t->value;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Kernel_WalkExported(benchmark::State &state) {
    for (auto _ : state) {
        KxTAG *cursor = sixteen;
        benchmark::DoNotOptimize(cursor);
        KxTAGDATA sum = 0;
        while (KxTAG *t = KxTagNext(&cursor)) sum += t->value;
        benchmark::DoNotOptimize(sum);
    }
}

// ---------------------------------------------------------------------------
// The floor

enum : unsigned { F_CREATE = 1, F_DELETE, F_SET, F_GET, F_MSG_A, F_MSG_TOP };

struct FObj;
using FProc = uintptr_t (*)(FObj *, unsigned, KxTAG *);
struct FObj {
    FProc proc;
    uintptr_t top[2], a[2], b[2], c[2];
};

// Each level walks the whole list for its own attributes.
template <int Level> void f_walk(FObj *o, unsigned msg, KxTAG *tags) {
    uintptr_t *mine = Level == 0 ? o->top : Level == 1 ? o->a : Level == 2 ? o->b : o->c;
    for (KxTAG *t = tags; t->ident != KxTAG_END; ++t) {
        if (t->ident / 1000 != 900 + Level - 1u) continue;
        uintptr_t *field = &mine[t->ident % 2];
        if (msg == F_GET)
            *reinterpret_cast<uintptr_t *>(t->value) = *field;
        else
            *field = t->value;
    }
}

// Each dispatcher stays a function of its own, as the dispatchers of classes
// in separate modules are: the chain is not folded into one.
__attribute__((noinline)) uintptr_t f_top(FObj *o, unsigned msg, KxTAG *tags) {
    switch (msg) {
    case F_CREATE: {
        auto *n = static_cast<FObj *>(std::calloc(1, sizeof(FObj)));
        f_walk<0>(n, F_SET, tags);
        return reinterpret_cast<uintptr_t>(n);
    }
    case F_DELETE: std::free(o); return 1;
    case F_MSG_TOP: return 1;
    default: return 0;
    }
}

template <int Level, uintptr_t (*Super)(FObj *, unsigned, KxTAG *)>
__attribute__((noinline)) uintptr_t f_level(FObj *o, unsigned msg, KxTAG *tags) {
    switch (msg) {
    case F_CREATE: {
        auto *n = reinterpret_cast<FObj *>(Super(o, msg, tags));
        if (!n) return 0;
        f_walk<Level>(n, F_SET, tags);
        return reinterpret_cast<uintptr_t>(n);
    }
    case F_SET:
    case F_GET:
        f_walk<Level>(o, msg, tags);
        return Super(o, msg, tags);
    case F_MSG_A:
        if (Level == 1) return 900;
        return Super(o, msg, tags);
    default: return Super(o, msg, tags);
    }
}

constexpr auto f_a = f_level<1, f_top>;
constexpr auto f_b = f_level<2, f_a>;
constexpr auto f_c = f_level<3, f_b>;

FObj *f_create(KxTAG *tags) {
    auto *o = reinterpret_cast<FObj *>(f_c(nullptr, F_CREATE, tags));
    if (o) o->proc = f_c;
    return o;
}

void BM_Floor_Message(benchmark::State &state) {
    KxTAG end[] = {{KxTAG_END, 0}};
    FObj *o = f_create(end);
    for (auto _ : state) {
        KxTAG tags[] = {{KxTAG_END, 0}};
        benchmark::DoNotOptimize(o->proc(o, F_MSG_A, tags));
        benchmark::ClobberMemory();
    }
    o->proc(o, F_DELETE, nullptr);
}

void BM_Floor_Get(benchmark::State &state) {
    KxTAG init[] = {{KxATTRNUM(kA, 0), 5}, {KxTAG_END, 0}};
    FObj *o = f_create(init);
    uintptr_t v = 0;
    for (auto _ : state) {
        KxTAG tags[] = {{KxATTRNUM(kA, 0), reinterpret_cast<uintptr_t>(&v)}, {KxTAG_END, 0}};
        benchmark::DoNotOptimize(o->proc(o, F_GET, tags));
        benchmark::DoNotOptimize(v);
    }
    o->proc(o, F_DELETE, nullptr);
}

void BM_Floor_Set(benchmark::State &state) {
    KxTAG end[] = {{KxTAG_END, 0}};
    FObj *o = f_create(end);
    uintptr_t v = 0;
    for (auto _ : state) {
        KxTAG tags[] = {{KxATTRNUM(kA, 0), ++v}, {KxTAG_END, 0}};
        benchmark::DoNotOptimize(o->proc(o, F_SET, tags));
        benchmark::ClobberMemory();
    }
    o->proc(o, F_DELETE, nullptr);
}

void BM_Floor_CreateDelete(benchmark::State &state) {
    for (auto _ : state) {
        KxTAG tags[] = {{KxATTRNUM(kA, 0), 1}, {KxATTRNUM(kC, 1), 2}, {KxTAG_END, 0}};
        FObj *o = f_create(tags);
        benchmark::DoNotOptimize(o);
        o->proc(o, F_DELETE, nullptr);
    }
}

void BM_Floor_RootMessage(benchmark::State &state) {
    KxTAG end[] = {{KxTAG_END, 0}};
    FObj *o = f_create(end);
    for (auto _ : state) {
        KxTAG tags[] = {{KxTAG_END, 0}};
        benchmark::DoNotOptimize(o->proc(o, F_MSG_TOP, tags));
        benchmark::ClobberMemory();
    }
    o->proc(o, F_DELETE, nullptr);
}

void BM_Floor_Walk(benchmark::State &state) {
    for (auto _ : state) {
        KxTAG *list = sixteen;
        benchmark::DoNotOptimize(list);
        KxTAGDATA sum = 0;
        for (KxTAG *t = list; t->ident != KxTAG_END; ++t) sum += t->value;
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_Kernel_Message);
BENCHMARK(BM_Floor_Message);
BENCHMARK(BM_Kernel_Get);
BENCHMARK(BM_Floor_Get);
BENCHMARK(BM_Kernel_Set);
BENCHMARK(BM_Floor_Set);
BENCHMARK(BM_Kernel_CreateDelete);
BENCHMARK(BM_Floor_CreateDelete);
BENCHMARK(BM_Kernel_RootMessage);
BENCHMARK(BM_Floor_RootMessage);
BENCHMARK(BM_Kernel_Walk);
BENCHMARK(BM_Kernel_WalkExported);
BENCHMARK(BM_Floor_Walk);
BENCHMARK_CAPTURE(BM_Value_Long, BigEndian, 1);
BENCHMARK_CAPTURE(BM_Value_Long, LittleEndian, 0);
BENCHMARK_CAPTURE(BM_Value_Word, BigEndian, 1);
BENCHMARK_CAPTURE(BM_Value_Word, LittleEndian, 0);
BENCHMARK_CAPTURE(BM_Value_Float32, BigEndian, 1);
BENCHMARK_CAPTURE(BM_Value_Float32, LittleEndian, 0);

} // namespace

int main(int argc, char **argv) {
    start_kernel();
    fill_sixteen();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto pair = [](const char *what, double limit) {
        return kxbench::Ratio{what, std::string("BM_Kernel_") + what,
                              std::string("BM_Floor_") + what, limit};
    };
    kxbench::print_ratios(reporter, "kernel/floor ratios",
                          {pair("Message", 1.5), pair("Get", 1.5), pair("Set", 1.5),
                           pair("CreateDelete", 2.0), pair("RootMessage", 0), pair("Walk", 0)});
    auto value = [](const char *what, const char *name) {
        return kxbench::Ratio{what, name, "BM_Kernel_Message", 4.0};
    };
    kxbench::print_ratios(reporter, "value reads through the IFF stream/kernel message",
                          {value("long, big-endian", "BM_Value_Long/BigEndian"),
                           value("long, little-endian", "BM_Value_Long/LittleEndian"),
                           value("word, big-endian", "BM_Value_Word/BigEndian"),
                           value("word, little-endian", "BM_Value_Word/LittleEndian"),
                           value("float32, big-endian", "BM_Value_Float32/BigEndian"),
                           value("float32, little-endian", "BM_Value_Float32/LittleEndian")});
    KxOopsFree(&app);
    return 0;
}
