// The image data base class KxImageData (201): width, height and the
// subclass's row layout, and the conversion between rows of bytes and the
// subclass's raw rows.  A row is converted through a scratch row that the
// object keeps and tables per (sample type, maximum), so that no row
// allocates once the first rows have run.
#include "kxdtype_int.h"
#include "kxregister.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using kx::dtype::type_max;

// Tables for this many (type, maximum) pairs are kept per object: a class
// whose channel groups differ in their layout switches between them row by
// row without building a table again.
constexpr int kTableSlots = 4;

struct Table {
    KxLONG type;          // 0: slot unused
    KxULONG max;
    KxULONG *from_byte;   // 256 raw values
    KxUBYTE *to_byte;     // max + 1 bytes
    // Nonzero when every byte of to_byte is raw * scale + 0.5 in single
    // precision, cut to an integer: rows of words are then converted many
    // samples at a time, to the same bytes.
    float scale;
};

struct ImageData {
    KxLONG width;
    KxLONG height;
    KxLONG components;
    KxLONG sample_type;
    KxLONG maximum; // 0: the sample type's own
    void *scratch;
    size_t scratch_size;
    Table tables[kTableSlots];
    KxULONG next_slot;
};

kx::ClassRegistration registration;

ImageData *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<ImageData *>(KxInstData(cl, obj));
}

// The layout of one raw row, as the object answers it.
struct Layout {
    int components;
    int type;
    KxULONG max;
    size_t sample; // bytes per sample
    bool fills;    // the subclass writes every sample
};


KxULONG type_limit(KxTAGDATA type) { return type == KxSAMPLE_U12IN16 ? 65535 : type_max(type); }

// Components, sample type and maximum, asked of the object itself (its
// class answers what it knows, this class the rest).  False for a layout no
// row can have.
bool ask_layout(KxOBJ obj, Layout *l) {
    KxTAGDATA n = 0, type = 0, max = 0, fills = 0;
    KxTAG tags[] = {{KxIDA_Components, kx::word(&n)},
                    {KxIDA_SampleType, kx::word(&type)},
                    {KxIDA_Maximum, kx::word(&max)},
                    {KxIDA_FillsRow, kx::word(&fills)},
                    {KxTAG_END, 0}};
    KxSendMsgA(obj, KxRM_GET, 0, 0, tags);
    l->sample = kx::dtype::sample_size(type);
    l->fills = fills != 0;
    if (n < 1 || n > 4 || !l->sample) return false;
    l->components = static_cast<int>(n);
    l->type = static_cast<int>(type);
    const auto m = static_cast<KxLONG>(max);
    l->max = m <= 0 || static_cast<KxULONG>(m) > type_limit(type) ? type_max(type)
                                                                   : static_cast<KxULONG>(m);
    return true;
}

// ---------------------------------------------------------------------------
// Tables and the scratch row

void free_table(Table *t) {
    if (t->from_byte) KxFreeMem(t->from_byte, 256 * sizeof(KxULONG));
    if (t->to_byte) KxFreeMem(t->to_byte, static_cast<long>(t->max) + 1);
    *t = Table{};
}

const Table *table_for(ImageData *d, const Layout &l) {
    for (const Table &t : d->tables)
        if (t.type == l.type && t.max == l.max) return &t;
    Table *t = &d->tables[d->next_slot++ % kTableSlots];
    free_table(t);
    auto *from = static_cast<KxULONG *>(KxAllocMem(256 * sizeof(KxULONG), 0));
    auto *to = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(l.max) + 1, 0));
    if (!from || !to) {
        if (from) KxFreeMem(from, 256 * sizeof(KxULONG));
        if (to) KxFreeMem(to, static_cast<long>(l.max) + 1);
        return nullptr;
    }
    // Rounded to the nearest: v * max / 255 and r * 255 / max.
    const std::uint64_t max = l.max;
    for (std::uint64_t v = 0; v < 256; ++v)
        from[v] = static_cast<KxULONG>((2 * v * max + 255) / 510);
    for (std::uint64_t r = 0; r <= max; ++r)
        to[r] = static_cast<KxUBYTE>((2 * r * 255 + max) / (2 * max));
    float scale = 255.0f / static_cast<float>(max);
    for (std::uint64_t r = 0; r <= max && scale != 0.0f; ++r)
        if (static_cast<int>(static_cast<float>(r) * scale + 0.5f) != to[r]) scale = 0.0f;
    *t = Table{l.type, l.max, from, to, scale};
    return t;
}

void *scratch_for(ImageData *d, size_t size) {
    if (size <= d->scratch_size) return d->scratch;
    void *grown = KxAllocMem(static_cast<long>(size), 0);
    if (!grown) return nullptr;
    if (d->scratch) KxFreeMem(d->scratch, static_cast<long>(d->scratch_size));
    d->scratch = grown;
    d->scratch_size = size;
    return grown;
}

template <class T> void fill(void *row, size_t count, T value) {
    T *p = static_cast<T *>(row);
    for (size_t i = 0; i < count; ++i) p[i] = value;
}

void fill_with_max(void *row, const Layout &l, size_t count) {
    switch (l.type) {
    case KxSAMPLE_U16IN32: fill<KxULONG>(row, count, l.max); break;
    case KxSAMPLE_DOUBLE: fill<double>(row, count, 1.0); break;
    case KxSAMPLE_U12IN16: fill<KxUWORD>(row, count, static_cast<KxUWORD>(l.max)); break;
    default: std::memset(row, static_cast<int>(l.max), count); break;
    }
}

// ---------------------------------------------------------------------------
// Conversion.  n components per pixel in the raw row, m in the byte row:
// equal, or 3 from 1 (copies), or 1 from 3 (the first).

struct ByteOf {
    const KxUBYTE *table;
    KxULONG max;
    template <class T> KxUBYTE operator()(T raw) const { return table[raw > max ? max : raw]; }
    KxUBYTE operator()(double v) const {
        // NaN fails both tests and reads as 0.
        double c = v >= 0.0 ? (v <= 1.0 ? v : 1.0) : 0.0;
        return static_cast<KxUBYTE>(c * 255.0 + 0.5);
    }
};

template <class T> struct RawOf {
    const KxULONG *table;
    T operator()(KxUBYTE v) const { return static_cast<T>(table[v]); }
};
template <> struct RawOf<double> {
    const KxULONG *table;
    double operator()(KxUBYTE v) const { return v / 255.0; }
};

template <class T>
void to_bytes(const void *raw_row, int n, KxUBYTE *out, int m, size_t pixels, ByteOf conv) {
    const T *raw = static_cast<const T *>(raw_row);
    if (m == n) {
        for (size_t i = 0, e = pixels * static_cast<size_t>(n); i < e; ++i) out[i] = conv(raw[i]);
    } else if (m == 1) {
        for (size_t x = 0; x < pixels; ++x) out[x] = conv(raw[x * 3]);
    } else {
        for (size_t x = 0; x < pixels; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = conv(raw[x]);
    }
}

template <class T>
void from_bytes(const KxUBYTE *in, int m, void *raw_row, int n, size_t pixels, RawOf<T> conv) {
    T *raw = static_cast<T *>(raw_row);
    if (m == n) {
        for (size_t i = 0, e = pixels * static_cast<size_t>(n); i < e; ++i) raw[i] = conv(in[i]);
    } else if (n == 1) {
        for (size_t x = 0; x < pixels; ++x) raw[x] = conv(in[x * 3]);
    } else {
        for (size_t x = 0; x < pixels; ++x) raw[3 * x] = raw[3 * x + 1] = raw[3 * x + 2] = conv(in[x]);
    }
}

// Samples of 16 bits to bytes by the table's scale, sixteen at a time;
// answers how many were done.
size_t words_to_bytes(const KxUWORD *raw, KxUBYTE *out, size_t count, const Table &t) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i max = _mm_set1_epi16(static_cast<short>(t.max)), zero = _mm_setzero_si128();
    const __m128 scale = _mm_set1_ps(t.scale), half = _mm_set1_ps(0.5f);
    // Eight samples, at most max, to eight 16-bit bytes.
    auto eight = [&](const KxUWORD *at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        v = _mm_sub_epi16(v, _mm_subs_epu16(v, max));
        const __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)), scale), half);
        const __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)), scale), half);
        return _mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi));
    };
    for (; i + 16 <= count; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(eight(raw + i), eight(raw + i + 8)));
#else
    (void)raw, (void)out, (void)count, (void)t;
#endif
    return i;
}

void convert_to_bytes(const void *raw, const Layout &l, const Table *t, KxUBYTE *out, int m,
                      size_t pixels) {
    ByteOf conv{t ? t->to_byte : nullptr, l.max};
    switch (l.type) {
    case KxSAMPLE_U16IN32: to_bytes<KxULONG>(raw, l.components, out, m, pixels, conv); break;
    case KxSAMPLE_DOUBLE: to_bytes<double>(raw, l.components, out, m, pixels, conv); break;
    case KxSAMPLE_U12IN16:
        if (m == l.components && t->scale != 0.0f) {
            const auto *words = static_cast<const KxUWORD *>(raw);
            const size_t count = pixels * static_cast<size_t>(m);
            const size_t done = words_to_bytes(words, out, count, *t);
            for (size_t i = done; i < count; ++i) out[i] = conv(words[i]);
            break;
        }
        to_bytes<KxUWORD>(raw, l.components, out, m, pixels, conv);
        break;
    default: to_bytes<KxUBYTE>(raw, l.components, out, m, pixels, conv); break;
    }
}

void convert_from_bytes(const KxUBYTE *in, int m, const Layout &l, const Table *t, void *raw,
                        size_t pixels) {
    const KxULONG *table = t ? t->from_byte : nullptr;
    switch (l.type) {
    case KxSAMPLE_U16IN32:
        from_bytes<KxULONG>(in, m, raw, l.components, pixels, {table});
        break;
    case KxSAMPLE_DOUBLE: from_bytes<double>(in, m, raw, l.components, pixels, {table}); break;
    case KxSAMPLE_U12IN16:
        from_bytes<KxUWORD>(in, m, raw, l.components, pixels, {table});
        break;
    default: from_bytes<KxUBYTE>(in, m, raw, l.components, pixels, {table}); break;
    }
}

// A byte row of m components for a raw row of n: the same count (0 asks
// for it), or 1 and 3 either way.
bool counts_fit(int n, KxTAGDATA *m) {
    if (*m == 0) *m = static_cast<KxTAGDATA>(n);
    return *m == static_cast<KxTAGDATA>(n) || (*m == 1 && n == 3) || (*m == 3 && n == 1);
}

bool identity(const Layout &l, KxTAGDATA m) {
    return l.type == KxSAMPLE_BYTE && l.max == 255 && m == static_cast<KxTAGDATA>(l.components);
}

bool row_in_image(const ImageData *d, KxTAGDATA row) {
    return d->width > 0 && row < static_cast<KxTAGDATA>(d->height);
}

// KxIDM_GETROW: the subclass fills a raw row, which becomes bytes.
KX_HANDLER KxTAGDATA KxGetRow(KxCLASS *cl, KxOBJ obj, KxTAGDATA row, KxTAGDATA m, void *out) {
    ImageData *d = data_of(cl, obj);
    Layout l;
    if (!out || !row_in_image(d, row) || !ask_layout(obj, &l) || !counts_fit(l.components, &m))
        return 0;
    const size_t pixels = static_cast<size_t>(d->width);
    const size_t samples = pixels * static_cast<size_t>(l.components);
    if (identity(l, m)) {
        if (!l.fills) fill_with_max(out, l, samples);
        return KxSendMsgA(obj, KxIDM_GETROWRAW, row, 0, static_cast<KxTAG *>(out));
    }
    const Table *t = l.type == KxSAMPLE_DOUBLE ? nullptr : table_for(d, l);
    void *raw = scratch_for(d, samples * l.sample);
    if ((l.type != KxSAMPLE_DOUBLE && !t) || !raw) return 0;
    if (!l.fills) fill_with_max(raw, l, samples);
    KxTAGDATA answer = KxSendMsgA(obj, KxIDM_GETROWRAW, row, 0, static_cast<KxTAG *>(raw));
    if (answer) convert_to_bytes(raw, l, t, static_cast<KxUBYTE *>(out), static_cast<int>(m), pixels);
    return answer;
}

// KxIDM_SETROW: bytes become a raw row, which the subclass takes.  The
// caller's bytes are never changed.
KX_HANDLER KxTAGDATA KxSetRow(KxCLASS *cl, KxOBJ obj, KxTAGDATA row, KxTAGDATA m, const void *in) {
    ImageData *d = data_of(cl, obj);
    Layout l;
    if (!in || !row_in_image(d, row) || !ask_layout(obj, &l) || !counts_fit(l.components, &m))
        return 0;
    if (identity(l, m))
        return KxSendMsgA(obj, KxIDM_SETROWRAW, row, 0,
                          reinterpret_cast<KxTAG *>(const_cast<void *>(in)));
    const size_t pixels = static_cast<size_t>(d->width);
    const Table *t = l.type == KxSAMPLE_DOUBLE ? nullptr : table_for(d, l);
    void *raw = scratch_for(d, pixels * static_cast<size_t>(l.components) * l.sample);
    if ((l.type != KxSAMPLE_DOUBLE && !t) || !raw) return 0;
    convert_from_bytes(static_cast<const KxUBYTE *>(in), static_cast<int>(m), l, t, raw, pixels);
    return KxSendMsgA(obj, KxIDM_SETROWRAW, row, 0, static_cast<KxTAG *>(raw));
}

// ---------------------------------------------------------------------------
// Attributes

bool own_attribute(ImageData *d, KxTAG *t, bool set) {
    KxLONG *field = nullptr;
    switch (t->ident) {
    case KxIDA_FillsRow:
        if (!set && t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = 0;
        return !set;
    case KxIDA_Width: field = &d->width; break;
    case KxIDA_Height: field = &d->height; break;
    case KxIDA_Components: field = &d->components; break;
    case KxIDA_SampleType: field = &d->sample_type; break;
    case KxIDA_Maximum:
        if (set) {
            d->maximum = static_cast<KxLONG>(t->value);
        } else if (t->value) {
            KxLONG m = d->maximum > 0 ? d->maximum : static_cast<KxLONG>(type_max(d->sample_type));
            *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(m);
        }
        return true;
    default: return false;
    }
    if (set)
        *field = static_cast<KxLONG>(t->value);
    else if (t->value)
        *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(*field);
    return true;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    ImageData *d = data_of(cl, obj);
    d->components = 3;
    d->sample_type = KxSAMPLE_BYTE;
    for (KxTAG *t : kx::Tags(tags)) own_attribute(d, t, true);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    ImageData *d = data_of(cl, obj);
    for (Table &t : d->tables) free_table(&t);
    if (d->scratch) KxFreeMem(d->scratch, static_cast<long>(d->scratch_size));
    d->scratch = nullptr;
    d->scratch_size = 0;
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// The copy's scratch row and tables are caches: it makes its own.
KX_HANDLER KxTAGDATA KxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    ImageData *d = data_of(cl, copy);
    d->scratch = nullptr;
    d->scratch_size = 0;
    for (Table &t : d->tables) t = Table{};
    d->next_slot = 0;
    return kx::word(copy);
}

KX_HANDLER KxTAGDATA KxAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    ImageData *d = data_of(cl, obj);
    const ImageData *from = data_of(cl, reinterpret_cast<KxOBJ>(tags));
    d->width = from->width;
    d->height = from->height;
    d->components = from->components;
    d->sample_type = from->sample_type;
    d->maximum = from->maximum;
    return same;
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) {
        switch (msg) {
        case KxIDM_BEGIN: case KxIDM_END: case KxIDM_SETROW: case KxIDM_GETROW:
        case KxIDM_SETROWRAW: case KxIDM_GETROWRAW: case KxIDM_SETROWDOUBLE:
        case KxIDM_GETROWDOUBLE: case KxIDM_PIXELACCESSOR: case KxIDM_FREEACCESSOR: return 0;
        default: return KxInheritA(cl, obj, msg, p1, p2, tags);
        }
    }
    const auto arg = reinterpret_cast<void *>(tags);
    switch (msg) {
    case KxRM_DELETE: return KxDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY: return KxCopy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxAssign(cl, obj, p1, p2, tags);
    case KxRM_SET:
    case KxRM_GET: {
        ImageData *d = data_of(cl, obj);
        const bool set = msg == KxRM_SET;
        return kx::walk_attrs(cl, obj, msg, tags,
                              [d, set](KxTAG *t) { return own_attribute(d, t, set); });
    }
    case KxIDM_BEGIN: {
        const ImageData *d = data_of(cl, obj);
        return d->width > 0 && d->height > 0 ? kx::word(obj) : 0;
    }
    case KxIDM_END: return kx::word(obj);
    case KxIDM_GETROW: return KxGetRow(cl, obj, p1, p2, arg);
    case KxIDM_SETROW: return KxSetRow(cl, obj, p1, p2, arg);
    // A subclass that keeps no raw rows has none to give or take, nor rows
    // or pixels of doubles.
    case KxIDM_SETROWRAW:
    case KxIDM_GETROWRAW:
    case KxIDM_SETROWDOUBLE:
    case KxIDM_GETROWDOUBLE:
    case KxIDM_PIXELACCESSOR:
    case KxIDM_FREEACCESSOR: return 0;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterImageDataClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxIMAGEDATA_CLID, KxDispatch,
                                                        sizeof(ImageData), KxRCA_Name,
                                                        "KxImageData", KxTAG_END);
                               })
               ? 1
               : 0;
}
