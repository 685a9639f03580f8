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
#include "kxfxframe.h"

#include <cstddef>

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
    {KxBLA_Size, kx::fx::Kind::Size, offsetof(Blur, size)},
    {KxBLA_Channel, kx::fx::Kind::Text, offsetof(Blur, channel)},
    {KxBLA_ThresholdChannel, kx::fx::Kind::OptionalText, offsetof(Blur, threshold_channel)},
    {KxBLA_Threshold, kx::fx::Kind::Double, offsetof(Blur, threshold)},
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
// Across

// P and S of the values e of one row, W pixels of n values, in blocks of w
// pixels.
void block_sums(const double *e, double *P, double *S, long W, int n, long w) {
    for (long x0 = 0; x0 < W; x0 += w) {
        const long x1 = x0 + w < W ? x0 + w : W;
        const long first = x0 * n, end = x1 * n;
        for (long i = first; i < first + n; ++i) P[i] = e[i];
        for (long i = first + n; i < end; ++i) P[i] = P[i - n] + e[i];
        for (long i = end - n; i < end; ++i) S[i] = e[i];
        for (long i = end - n; i-- > first;) S[i] = e[i] + S[i + n];
    }
}

// The window sums of a row into out, per pixel and component, and for each
// pixel its window's first and last pixel (a, b).
template <class Put> void window_sums(const double *P, const double *S, long W, int n, const Window &g,
                                      Put put) {
    long a = 0, a_block = 0;
    for (long x = 0; x < W; ++x) {
        long want = x + g.lo_x;
        if (want > a) {
            a = want;
            if (a == a_block + g.w) a_block = a;
        }
        const long b = x + g.hi_x < W ? x + g.hi_x : W - 1;
        const long ia = a * n, ib = b * n;
        if (a == a_block) {
            put(x, a, b, [P, ib](int c) { return P[ib + c]; });
        } else if (b >= a_block + g.w) {
            put(x, a, b, [P, S, ia, ib](int c) { return S[ia + c] + P[ib + c]; });
        } else {
            put(x, a, b, [S, ia](int c) { return S[ia + c]; });
        }
    }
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
    double *down_S = nullptr;  // S of the block s_block, rows in their ring slots
    long s_block = -1;
    KxUBYTE *mask = nullptr;   // masked: the row just read
    int *prefix = nullptr;     // masked: W + 1 running counts of the mask
    int *counts = nullptr;     // masked: w rows of counts, like the ring
    double *threshold_row = nullptr;

    double *slot(long y) const { return ring + (y % g.w) * N; }
    int *count_slot(long y) const { return counts + (y % g.w) * W; }
    double *s_slot(long y) const { return down_S + (y % g.w) * N; }

    // The value row y enters the sums down with, at index i.
    double entering(long y, long i) const {
        if (!masked) return slot(y)[i];
        return count_slot(y)[i / n] ? slot(y)[i] : -0.0;
    }

    bool allocate();
    void across(long y);
    void take(long y);
    void prepare_s(long a, long block);
    void down(long o);
};

// The largest buffers first: an image too wide for memory fails at once.
bool Blurring::allocate() {
    N = W * n;
    const auto w_ = static_cast<size_t>(W), n_ = static_cast<size_t>(n), rows = static_cast<size_t>(g.w);
    const size_t row = Render::count(1, w_, n_);
    if (!(ring = r.buffer<double>(Render::count(rows, w_, n_))) ||
        !(down_S = r.buffer<double>(Render::count(rows, w_, n_))) ||
        !(scratch = r.buffer<double>(row)) || !(P = r.buffer<double>(row)) ||
        !(S = r.buffer<double>(row)) || !(down_P = r.buffer<double>(row)))
        return false;
    if (!masked) return true;
    return (counts = r.buffer<int>(Render::count(rows, w_, 1))) && (E = r.buffer<double>(row)) &&
           (mask = r.buffer<KxUBYTE>(w_)) && (prefix = r.buffer<int>(w_ + 1)) &&
           (threshold_row = r.buffer<double>(Render::count(1, w_, static_cast<size_t>(tn))));
}

void Blurring::across(long y) {
    double *H = slot(y);
    if (!masked) {
        block_sums(scratch, P, S, W, n, g.w);
        window_sums(P, S, W, n, g, [H, this](long x, long a, long b, auto sum) {
            const double count = static_cast<double>(b - a + 1);
            for (int c = 0; c < n; ++c) H[x * n + c] = sum(c) / count;
        });
        return;
    }
    int *count = count_slot(y);
    prefix[0] = 0;
    for (long x = 0; x < W; ++x) {
        prefix[x + 1] = prefix[x] + mask[x];
        for (int c = 0; c < n; ++c) E[x * n + c] = mask[x] ? scratch[x * n + c] : -0.0;
    }
    block_sums(E, P, S, W, n, g.w);
    window_sums(P, S, W, n, g, [H, count, this](long x, long a, long b, auto sum) {
        if (!mask[x]) {
            for (int c = 0; c < n; ++c) H[x * n + c] = scratch[x * n + c];
            count[x] = 0;
            return;
        }
        for (int c = 0; c < n; ++c) H[x * n + c] = sum(c);
        count[x] = prefix[b + 1] - prefix[a];
    });
}

// Row y, blurred across, enters the running P of its block.
void Blurring::take(long y) {
    if (y % g.w == 0) {
        for (long i = 0; i < N; ++i) down_P[i] = entering(y, i);
    } else {
        for (long i = 0; i < N; ++i) down_P[i] = down_P[i] + entering(y, i);
    }
}

// S of the block that starts at row block, from its last row in the image
// down to row a (the rows above a are not needed any more).
void Blurring::prepare_s(long a, long block) {
    if (s_block == block) return;
    s_block = block;
    const long last = block + g.w - 1 < H ? block + g.w - 1 : H - 1;
    double *below = s_slot(last);
    for (long i = 0; i < N; ++i) below[i] = entering(last, i);
    for (long q = last - 1; q >= a; --q) {
        double *s = s_slot(q);
        for (long i = 0; i < N; ++i) s[i] = entering(q, i) + below[i];
        below = s;
    }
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
    auto sum = [this, s, both](long i) {
        if (!s) return down_P[i];
        return both ? s[i] + down_P[i] : s[i];
    };
    if (!masked) {
        const double inv = 1.0 / static_cast<double>(b - a + 1);
        for (long i = 0; i < N; ++i) scratch[i] = sum(i) * inv;
        return;
    }
    const double *own = slot(o);
    const int *own_count = count_slot(o);
    for (long x = 0; x < W; ++x) {
        if (!own_count[x]) {
            for (int c = 0; c < n; ++c) scratch[x * n + c] = own[x * n + c];
            continue;
        }
        int total = 0;
        for (long q = a; q <= b; ++q) total += count_slot(q)[x];
        const double inv = 1.0 / static_cast<double>(total);
        for (int c = 0; c < n; ++c) scratch[x * n + c] = sum(x * n + c) * inv;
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
    Blurring job{r, window_of(b->size), r.width(), r.height(), 1, 1, b->threshold_channel != nullptr};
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
            if (!r.choose(b->threshold_channel) || !r.read(y, static_cast<int>(tn), job.threshold_row))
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
            job.across(y);
            job.take(y);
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
    KxPrepare,   KxDefaults, KxNeeds, KxBorder, KxRender};

} // namespace

extern "C" int KxRegisterBlurRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(blur_class, app);
}
