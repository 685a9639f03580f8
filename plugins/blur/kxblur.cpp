// The blur render class kxblur (1532): a box blur of one layer, separable
// and streamed.  Each row is read once and blurred across into a ring of w
// rows; each output row is blurred down from the ring as soon as the rows
// below it that its window needs are in, and written once.
//
// Window sums are taken from blocks, so that every sum is the same bit for
// bit on every machine and at any optimisation, and holds no subtraction:
// a NaN or an infinity reaches only the windows that hold it.  The values of
// a line (a row across, a column down) are cut into blocks of w from index
// 0.  Within a block P adds up from its first element and S down from its
// last (or from the line's last, in a block that the line ends).  A window
// [a, b], never longer than w, is then S[a] + P[b] when a block edge lies
// between a and b, P[b] when a starts a block, and S[a] otherwise.  Across,
// the mean is the sum / the count; down, the sum * (1 / count).
//
// Masked, a pixel takes part only where a value of the threshold layer
// exceeds the threshold; the other pixels keep their value and enter every
// sum as -0.0, which changes no sum.  Across, a row keeps for each taking
// part pixel the sum of its window's taking part pixels and their count;
// down, the sums of the rows whose pixel takes part are added with their
// counts, and the mean is the sum * (1 / count).
#include "kxblur.h"
#include "kxfxshell.h"

#include <cstddef>
#include <cstring>

namespace {

using kx::fx::Render;

struct Blur {
    kx::fx::Effect effect;
    KxLONG size;
    char *channel;
    char *threshold_channel;
    double threshold;
    const char *needs[3];
};

constexpr kx::fx::Attr attrs[] = {
    {KxBLA_Size, kx::fx::Kind::Size, offsetof(Blur, size), "size"},
    {KxBLA_Channel, kx::fx::Kind::Text, offsetof(Blur, channel), "channel", "Color"},
    {KxBLA_ThresholdChannel, kx::fx::Kind::OptionalText, offsetof(Blur, threshold_channel),
     "threshold-channel"},
    {KxBLA_Threshold, kx::fx::Kind::Double, offsetof(Blur, threshold), "threshold"},
};

// The number of the image-processing phase, which the class registers in.
KxLONG kxphase_imageprocessing = -1;

// The window of a size: w long, from lo to hi around the pixel (across)
// and the row (down).  Size 1 takes the pixel and the one to its left, the
// row and the one below it; size s the 2s - 1 around.
struct Window {
    long w;
    long lo_x, hi_x; // across
    long lo_y, hi_y; // down
};

Window window_of(KxLONG size) {
    if (size <= 1) return {2, -1, 0, 0, 1};
    const long r = size - 1;
    return {2 * r + 1, -r, r, -r, r};
}

// ---------------------------------------------------------------------------
// Straight runs, the hot loops: built for the plain instruction set and for
// AVX2, chosen when the library is loaded.  Both give the same results bit
// for bit: the same operations in the same order, nothing contracted.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KX_RUN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KX_RUN_CLONES
#endif

// out[i] = (S[i] + P[i + span]) / count, the means of whole windows, which
// also enter the running sums down: acc[i] becomes out[i], or acc[i] +
// out[i] after the first row of a block.
KX_RUN_CLONES void means_run(const double *S, const double *P, double *out, double *acc, bool first,
                             long from, long to, long span, double count) {
    if (first) {
        for (long i = from; i < to; ++i) acc[i] = out[i] = (S[i] + P[i + span]) / count;
    } else {
        for (long i = from; i < to; ++i) {
            const double v = (S[i] + P[i + span]) / count;
            out[i] = v;
            acc[i] = acc[i] + v;
        }
    }
}

// to[i] = base[i] + row[i], or row[i] without a base.
KX_RUN_CLONES void add_run(const double *base, const double *row, double *to, long n) {
    if (base)
        for (long i = 0; i < n; ++i) to[i] = base[i] + row[i];
    else
        for (long i = 0; i < n; ++i) to[i] = row[i];
}

// out[i] = (s[i] + p[i]) * inv, or s[i] * inv without p, or p[i] * inv
// without s.
KX_RUN_CLONES void scaled_run(const double *s, const double *p, double *out, long n, double inv) {
    if (s && p)
        for (long i = 0; i < n; ++i) out[i] = (s[i] + p[i]) * inv;
    else if (s)
        for (long i = 0; i < n; ++i) out[i] = s[i] * inv;
    else
        for (long i = 0; i < n; ++i) out[i] = p[i] * inv;
}

// ---------------------------------------------------------------------------
// Across.  A line's values are N doubles per pixel (N a constant, so that
// the running sums stay in registers and the loops become vector code).

// One pixel's N values, added as one: three as a pair and a single, so
// that a sum of two values takes one instruction.
template <int N> struct Px {
    double v[N];
    static Px at(const double *p) {
        Px x;
        for (int c = 0; c < N; ++c) x.v[c] = p[c];
        return x;
    }
    void put(double *p) const {
        for (int c = 0; c < N; ++c) p[c] = v[c];
    }
    Px operator+(const Px &o) const {
        Px x;
        for (int c = 0; c < N; ++c) x.v[c] = v[c] + o.v[c];
        return x;
    }
};

typedef double Pair __attribute__((vector_size(16)));

template <> struct Px<3> {
    Pair ab;
    double c;
    static Px at(const double *p) {
        Px x;
        std::memcpy(&x.ab, p, sizeof x.ab);
        x.c = p[2];
        return x;
    }
    void put(double *p) const {
        std::memcpy(p, &ab, sizeof ab);
        p[2] = c;
    }
    Px operator+(const Px &o) const { return {ab + o.ab, c + o.c}; }
};

// P and S of the values e of one row of W pixels, in blocks of w pixels.
// The sums of a block, P forward and S backward, and those of the next
// block are independent: they run in one loop, two blocks at a time.
template <int N> void block_sums(const double *e, double *P, double *S, long W, long w) {
    using X = Px<N>;
    long x0 = 0;
    for (; x0 + 2 * w <= W; x0 += 2 * w) {
        X p[2], s[2];
        for (int k = 0; k < 2; ++k) {
            const long f = (x0 + k * w) * N, b = (x0 + k * w + w - 1) * N;
            (p[k] = X::at(e + f)).put(P + f);
            (s[k] = X::at(e + b)).put(S + b);
        }
        for (long j = 1; j < w; ++j)
            for (int k = 0; k < 2; ++k) {
                const long f = (x0 + k * w + j) * N, b = (x0 + k * w + w - 1 - j) * N;
                (p[k] = p[k] + X::at(e + f)).put(P + f);
                (s[k] = X::at(e + b) + s[k]).put(S + b);
            }
    }
    for (; x0 < W; x0 += w) {
        const long last = (x0 + w < W ? x0 + w : W) - 1;
        X p = X::at(e + x0 * N), s = X::at(e + last * N);
        p.put(P + x0 * N);
        s.put(S + last * N);
        for (long j = 1; j <= last - x0; ++j) {
            const long f = (x0 + j) * N, b = (last - j) * N;
            (p = p + X::at(e + f)).put(P + f);
            (s = X::at(e + b) + s).put(S + b);
        }
    }
}

// The sum of the window [a, b] (never longer than w) of a line in blocks
// of w, from its P and S, into out.
template <int N> inline void window_sum(const double *P, const double *S, long a, long b, long w,
                                        double *out) {
    if (a % w == 0) {
        for (int c = 0; c < N; ++c) out[c] = P[b * N + c];
    } else if (a / w != b / w) {
        for (int c = 0; c < N; ++c) out[c] = S[a * N + c] + P[b * N + c];
    } else {
        for (int c = 0; c < N; ++c) out[c] = S[a * N + c];
    }
}

// The means of a row's windows into H: sum / count; they enter the running
// sums down in acc as means_run says.  The pixels whose window lies inside
// the row, past a block's first, are one straight run of S[a] + P[a + w - 1]
// each.
template <int N> void window_means(const double *P, const double *S, double *H, double *acc,
                                   bool first, long W, const Window &g) {
    auto edge = [&](long x) {
        const long a = x + g.lo_x > 0 ? x + g.lo_x : 0, b = x + g.hi_x < W ? x + g.hi_x : W - 1;
        const double count = static_cast<double>(b - a + 1);
        double sum[N];
        window_sum<N>(P, S, a, b, g.w, sum);
        for (int c = 0; c < N; ++c) {
            const long i = x * N + c;
            H[i] = sum[c] / count;
            acc[i] = first ? H[i] : acc[i] + H[i];
        }
    };
    // Whole windows: x from -lo_x to W - 1 - hi_x.
    const long x0 = -g.lo_x, x1 = W - g.hi_x;
    if (x1 <= x0) {
        for (long x = 0; x < W; ++x) edge(x);
        return;
    }
    for (long x = 0; x < x0; ++x) edge(x);
    const double count = static_cast<double>(g.w);
    const long span = (g.w - 1) * N, shift = g.lo_x * N;
    for (long a = 0, a1 = x1 + g.lo_x; a < a1;) {
        if (a % g.w == 0) {
            edge(a - g.lo_x);
            ++a;
            continue;
        }
        const long end = (a / g.w + 1) * g.w < a1 ? (a / g.w + 1) * g.w : a1;
        means_run(S, P, H - shift, acc - shift, first, a * N, end * N, span, count);
        a = end;
    }
    for (long x = x1; x < W; ++x) edge(x);
}

// ---------------------------------------------------------------------------
// The rendering

struct Blurring {
    Render &r;
    const Window g;
    long W, H;
    int n;          // components of the blurred layer
    int tn;         // of the threshold layer
    bool masked;
    long N = 0;                // doubles per row
    double *scratch = nullptr; // the row read, then the row written
    double *P = nullptr, *S = nullptr, *E = nullptr; // across: block sums, masked values
    double *ring = nullptr;    // w rows: row y blurred across, in slot y mod w
    double *down_P = nullptr;  // the running P of the block of the newest row
    // S of the block s_block, rows in their slots: in the ring itself when
    // plain (a row's own values are not needed again once its S is made),
    // in a ring of their own when masked.
    double *down_S = nullptr;
    long s_block = -1;
    KxUBYTE *mask = nullptr;   // masked: the row just read
    int *prefix = nullptr;     // masked: W + 1 running counts of the mask
    int *counts = nullptr;     // masked: w rows of counts, like the ring
    double *threshold_row = nullptr;

    double *slot(long y) const { return ring + (y % g.w) * N; }
    int *count_slot(long y) const { return counts + (y % g.w) * W; }
    double *s_slot(long y) const { return (masked ? down_S : ring) + (y % g.w) * N; }

    bool allocate();
    template <int C> void across(long y);
    void take(long y);
    void prepare_s(long a, long block);
    void down(long o);
};

// The largest buffers first: an image too wide for memory fails at once.
bool Blurring::allocate() {
    N = W * n;
    const auto w_ = static_cast<size_t>(W), n_ = static_cast<size_t>(n);
    const auto rows = static_cast<size_t>(g.w);
    const size_t row = Render::count(1, w_, n_);
    if (!(ring = r.buffer<double>(Render::count(rows, w_, n_))) ||
        !(scratch = r.buffer<double>(row)) || !(P = r.buffer<double>(row)) ||
        !(S = r.buffer<double>(row)) || !(down_P = r.buffer<double>(row)))
        return false;
    if (!masked) return true;
    return (down_S = r.buffer<double>(Render::count(rows, w_, n_))) &&
           (counts = r.buffer<int>(Render::count(rows, w_, 1))) && (E = r.buffer<double>(row)) &&
           (mask = r.buffer<KxUBYTE>(w_)) && (prefix = r.buffer<int>(w_ + 1)) &&
           (threshold_row = r.buffer<double>(Render::count(1, w_, static_cast<size_t>(tn))));
}

// Row y (in the scratch row), blurred across, into its ring slot.
template <int C> void Blurring::across(long y) {
    double *out = slot(y);
    if (!masked) {
        block_sums<C>(scratch, P, S, W, g.w);
        window_means<C>(P, S, out, down_P, y % g.w == 0, W, g);
        return;
    }
    int *count = count_slot(y);
    prefix[0] = 0;
    for (long x = 0; x < W; ++x) {
        prefix[x + 1] = prefix[x] + mask[x];
        for (int c = 0; c < C; ++c) E[x * C + c] = mask[x] ? scratch[x * C + c] : -0.0;
    }
    block_sums<C>(E, P, S, W, g.w);
    for (long x = 0; x < W; ++x) {
        if (!mask[x]) {
            for (int c = 0; c < C; ++c) out[x * C + c] = scratch[x * C + c];
            count[x] = 0;
            continue;
        }
        const long a = x + g.lo_x > 0 ? x + g.lo_x : 0, b = x + g.hi_x < W ? x + g.hi_x : W - 1;
        window_sum<C>(P, S, a, b, g.w, out + x * C);
        count[x] = prefix[b + 1] - prefix[a];
    }
}

// The values row y enters the sums down with, into to: added to base's
// when there is one.  Masked, a row enters with -0.0 where its pixel's
// count is 0.
void entering(const Blurring &j, long y, double *to, const double *base) {
    const double *row = j.slot(y);
    const long N = j.N;
    if (!j.masked) {
        add_run(base, row, to, N);
        return;
    }
    const int *count = j.count_slot(y);
    const int n = j.n;
    for (long x = 0; x < j.W; ++x)
        for (int c = 0; c < n; ++c) {
            const long i = x * n + c;
            const double v = count[x] ? row[i] : -0.0;
            to[i] = base ? base[i] + v : v;
        }
}

// Row y, blurred across, enters the running P of its block (masked; the
// plain pass does it as it goes).
void Blurring::take(long y) { entering(*this, y, down_P, y % g.w == 0 ? nullptr : down_P); }

// S of the block that starts at row block, from its last row in the image
// down to row a (the rows above a are not needed any more).
void Blurring::prepare_s(long a, long block) {
    if (s_block == block) return;
    s_block = block;
    const long last = block + g.w - 1 < H ? block + g.w - 1 : H - 1;
    if (masked) entering(*this, last, s_slot(last), nullptr);
    for (long q = last - 1; q >= a; --q) entering(*this, q, s_slot(q), s_slot(q + 1));
}

// Output row o, blurred down, into the scratch row.
void Blurring::down(long o) {
    const long a = o + g.lo_y > 0 ? o + g.lo_y : 0;
    const long b = o + g.hi_y < H ? o + g.hi_y : H - 1;
    const long block = a - a % g.w;
    const double *s = nullptr;
    if (a != block) {
        prepare_s(a, block);
        s = s_slot(a);
    }
    const bool both = a != block && b >= block + g.w;
    const double *p = down_P;
    double *out = scratch;
    const long count = N;
    if (!masked) {
        scaled_run(s, !s || both ? p : nullptr, out, count, 1.0 / static_cast<double>(b - a + 1));
        return;
    }
    const double *own = slot(o);
    const int *own_count = count_slot(o);
    for (long x = 0; x < W; ++x) {
        if (!own_count[x]) {
            for (int c = 0; c < n; ++c) out[x * n + c] = own[x * n + c];
            continue;
        }
        int total = 0;
        for (long q = a; q <= b; ++q) total += count_slot(q)[x];
        const double inv = 1.0 / static_cast<double>(total);
        for (int c = 0; c < n; ++c) {
            const long i = x * n + c;
            out[i] = (!s ? p[i] : both ? s[i] + p[i] : s[i]) * inv;
        }
    }
}

KxTAGDATA KxRender(kx::fx::Effect *own, Render &r) {
    auto *b = reinterpret_cast<Blur *>(own);
    if (!b->channel) {
        KX_ERROR("kxblur", "No channel to blur");
        return 0;
    }
    if (!r.open()) return 0;
    if (r.empty()) return 1;
    r.begin();
    Blurring job{r, window_of(b->size), r.width(), r.height(), 1, 1,
                 b->threshold_channel != nullptr};
    if (job.masked) {
        if (!r.choose(b->threshold_channel)) return 0;
        job.tn = r.components();
    }
    if (!r.choose(b->channel)) return 0;
    job.n = r.components();
    if (!job.allocate()) return 0;

    const long W = job.W, H = job.H, n = job.n, tn = job.tn;
    const long delay = job.g.hi_y;
    for (long y = 0; y < H + delay; ++y) {
        if (r.stopped()) return 0;
        if (job.masked && y < H) {
            if (!r.choose(b->threshold_channel) ||
                !r.read(y, static_cast<int>(tn), job.threshold_row))
                return 0;
            const double t = b->threshold;
            for (long x = 0; x < W; ++x) {
                bool over = false;
                for (long c = 0; c < tn; ++c) over = over || t < job.threshold_row[x * tn + c];
                job.mask[x] = over ? 1 : 0;
            }
            if (!r.choose(b->channel)) return 0;
        }
        if (y < H) {
            if (!r.read(y, static_cast<int>(n), job.scratch)) return 0;
            if (n == 1)
                job.across<1>(y);
            else
                job.across<3>(y);
            if (job.masked) job.take(y);
        }
        if (y >= delay) {
            const long o = y - delay;
            job.down(o);
            if (!r.write(o, static_cast<int>(n), job.scratch)) return 0;
        }
        r.progress(y);
    }
    return 1;
}

// The blurred channel, then the threshold channel when there is one.
const char *const *KxNeeds(kx::fx::Effect *own) {
    auto *b = reinterpret_cast<Blur *>(own);
    int i = 0;
    if (b->channel) b->needs[i++] = b->channel;
    if (b->threshold_channel) b->needs[i++] = b->threshold_channel;
    b->needs[i] = nullptr;
    return b->needs;
}

void KxDefaults(kx::fx::Effect *own) { reinterpret_cast<Blur *>(own)->size = 1; }

// The border it asks the renderer for: size + 1 pixels each way.
KxLONG KxBorder(kx::fx::Effect *own) { return reinterpret_cast<Blur *>(own)->size + 1; }

int KxPrepare(KxAPP *) {
    const auto index = static_cast<KxLONG>(kx::plugin::class_message(
        KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0, KxPHASEIMAGEPROC_CLID));
    if (index < 0) return 0;
    kxphase_imageprocessing = index;
    return 1;
}

KxLOCALESTR texts[] = {{"Blur", "Blur", 0}};
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostProcessorClass,
                                            KxRegisterPhaseImageProcessingClass};

kx::fx::RenderClass blur_class{
    KxBLUR_CLID, "kxblur", {"kxblur", "kxblur", texts, 1}, sizeof(Blur), attrs, bases,
    KxPrepare,   KxDefaults, KxNeeds, KxBorder, KxRender, "blur", "channel"};

} // namespace

extern "C" int KxRegisterBlurRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(blur_class, app);
}
