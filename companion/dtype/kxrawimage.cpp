// The raw image KxRawImage (558): a picture in memory as layers, one per
// channel, each in the row layout it was added with.  The image data base
// (201) converts byte rows from and to the selected layer's raw rows.
#include "kxdtype_int.h"
#include "kxregister.h"

#include <climits>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Holds a picture as separately allocated pixel blocks and answers image messages from whichever
// block is selected. Adding a layer also selects it; row, accessor and layer attribute requests
// then go through the selection, so a layer has to be added or selected before pixels can move.
// Rows and pixels of doubles pass through Samples, which converts between stored samples and
// doubles, while raw rows are copied byte for byte. Rows and new accessors also require that the
// layer still has the image's current size. Copying and assigning duplicate the pixel memory;
// deleting releases it.
struct Layer {
    KxCLID channel;          // channel class
    KxLONG index;            // among the layers of that class
    KxLONG type;             // sample type
    KxLONG components;
    KxTAGDATA sub_channels;  // the channel class's list, not owned
    char *name;              // own copy, or null
    KxLONG width, height;    // the image's size when the layer was added
    // Rows carry no padding: 100 pixels of three one-byte samples take 300 bytes. The release of
    // pixels computes its size from this and height, so neither may change once pixels is
    // allocated.
    size_t row_bytes;
    KxUBYTE *pixels;         // height rows of row_bytes, top row first
};

// The instance data of the class. Entries below count are in use and own their name and pixels;
// entries from count up to capacity are spare.
struct RawImage {
    Layer *layers;
    KxULONG count;
    KxULONG capacity;
    KxLONG selected; // index into layers, -1 for none
    // The current size of the image. Setting it leaves existing layers as they are, so it can
    // differ from a layer's own size.
    KxLONG width, height;
    // Only stored, copied and handed back; no step here depends on it.
    KxLONG flag;     // KxRIA_Layers
};

constexpr KxULONG kFirstCapacity = 4;

kx::ClassRegistration registration;

RawImage *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<RawImage *>(KxInstData(cl, obj)); }

// KxFreeMem is given the size that was allocated, so the array is released by its capacity, not by
// the number of layers in use.
long array_size(KxULONG capacity) { return static_cast<long>(capacity * sizeof(Layer)); }
// KxAddLayer refuses a layer whose product would exceed LONG_MAX, so the cast keeps the value.
long pixel_size(const Layer &l) { return static_cast<long>(l.row_bytes * static_cast<size_t>(l.height)); }

// Also serves layers that are only half built, where name or pixels may still be null. The size is
// computed before the reset, which wipes the fields it depends on.
void free_layer(Layer &l) {
    KxStrFree(l.name);
    if (l.pixels) KxFreeMem(l.pixels, pixel_size(l));
    l = Layer{};
}

// Leaves the state of an image that never had layers, with its size and flag untouched, so it can
// be called again or followed by an add.
void free_layers(RawImage *r) {
    for (KxULONG i = 0; i < r->count; ++i) free_layer(r->layers[i]);
    if (r->layers) KxFreeMem(r->layers, array_size(r->capacity));
    r->layers = nullptr;
    r->count = r->capacity = 0;
    r->selected = -1;
}

const Layer *selected(const RawImage *r) {
    return r->selected >= 0 && static_cast<KxULONG>(r->selected) < r->count ? &r->layers[r->selected]
                                                                            : nullptr;
}

// Channel class and index together identify a layer. KxAddLayer refuses a pair that is already
// present, so the first match is the only one.
KxLONG find(const RawImage *r, KxCLID channel, KxLONG index) {
    for (KxULONG i = 0; i < r->count; ++i)
        if (r->layers[i].channel == channel && r->layers[i].index == index) return static_cast<KxLONG>(i);
    return -1;
}

// Gives to the layers of from, copied, fresh memory in to (whose own layers
// the caller has released or never had).  False, with to holding none,
// when memory is short.
bool clone_layers(const RawImage *from, RawImage *to) {
    // Overwritten without being freed: whatever pointers stand here are not this image's to
    // release, as the caller has settled that beforehand.
    to->layers = nullptr;
    to->count = to->capacity = 0;
    to->selected = -1;
    if (!from->count) return true;
    auto *layers = static_cast<Layer *>(KxAllocMem(array_size(from->count), KxMEMF_CLEAR));
    if (!layers) return false;
    to->layers = layers;
    // The copy gets no spare room: a clone of three layers is full, and the next add grows it to
    // six.
    to->capacity = from->count;
    for (KxULONG i = 0; i < from->count; ++i) {
        const Layer &s = from->layers[i];
        Layer l = s;
        // The struct copy took over the source's pointers. Both owned ones are replaced before
        // anything can fail, or free_layer below would release the source's memory; sub_channels
        // is borrowed and stays shared.
        l.name = nullptr;
        l.pixels = static_cast<KxUBYTE *>(KxAllocMem(pixel_size(s), 0));
        if (s.name) l.name = KxStrDup(s.name);
        if (!l.pixels || (s.name && !l.name)) {
            free_layer(l);
            // count covers just the finished layers, so this releases those and the array; the
            // unfinished one was released on its own.
            free_layers(to);
            return false;
        }
        std::memcpy(l.pixels, s.pixels, static_cast<size_t>(pixel_size(s)));
        layers[to->count++] = l;
    }
    to->selected = from->selected;
    return true;
}

// ---------------------------------------------------------------------------
// Layers

KX_HANDLER KxTAGDATA KxAddLayer(RawImage *r, KxLONG index, KxCLID channel, KxTAG *tags) {
    // The layer is built in a local and joins the array only when its memory is complete, so a
    // refused add leaves the count and the selection as they were.
    Layer l{};
    l.channel = channel;
    l.index = index;
    l.type = KxSAMPLE_BYTE;
    l.components = 3;
    const char *name = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxIDA_SampleType: l.type = static_cast<KxLONG>(t->value); break;
        case KxIDA_Components: l.components = static_cast<KxLONG>(t->value); break;
        case KxLYA_SubChannels: l.sub_channels = t->value; break;
        case KxLYA_Name: name = reinterpret_cast<const char *>(t->value); break;
        default: break;
        }
    }
    // A sample size of 0 marks a type that cannot be stored. The size checks that follow also keep
    // the division by the height below from dividing by zero.
    const size_t sample = kx::dtype::sample_size(static_cast<KxTAGDATA>(l.type));
    if (!sample || l.components < 1 || l.components > 4 || r->width <= 0 || r->height <= 0 ||
        find(r, channel, index) >= 0)
        return 0;
    l.width = r->width;
    l.height = r->height;
    l.row_bytes = static_cast<size_t>(l.width) * static_cast<size_t>(l.components) * sample;
    // Dividing the limit tests the product without computing it, so the test itself cannot
    // overflow: at a height of 1000, a row may take at most LONG_MAX / 1000 bytes.
    if (l.row_bytes > static_cast<size_t>(LONG_MAX) / static_cast<size_t>(l.height)) return 0;
    if (r->count == r->capacity) {
        // Room doubles from four: the fifth layer moves the array to eight entries, the ninth to
        // sixteen.
        const KxULONG capacity = r->capacity ? r->capacity * 2 : kFirstCapacity;
        auto *grown = static_cast<Layer *>(KxAllocMem(array_size(capacity), KxMEMF_CLEAR));
        if (!grown) return 0;
        if (r->layers) {
            // The entries move with their owned pointers, so only the old array is freed, not the
            // layers in it. A Layer pointer taken before an add may be stale afterwards, whereas
            // the pixel blocks stay put.
            std::memcpy(static_cast<void *>(grown), r->layers, r->count * sizeof(Layer));
            KxFreeMem(r->layers, array_size(r->capacity));
        }
        r->layers = grown;
        r->capacity = capacity;
    }
    // Cleared, so a row that was never written reads as zeros.
    l.pixels = static_cast<KxUBYTE *>(KxAllocMem(pixel_size(l), KxMEMF_CLEAR));
    if (name) l.name = KxStrDup(name);
    if (!l.pixels || (name && !l.name)) {
        free_layer(l);
        return 0;
    }
    // Taken before count goes up, so it is the index of the layer being added.
    r->selected = static_cast<KxLONG>(r->count);
    r->layers[r->count++] = l;
    return 1;
}

// Takes the result of a search as it comes: a miss, -1, answers 0 and keeps the previous
// selection.
KxTAGDATA select_layer(RawImage *r, KxLONG at) {
    if (at < 0) return 0;
    r->selected = at;
    return 1;
}

// A layer by its own name, else a layer without one by its channel class's
// name.
KxLONG find_by_name(const RawImage *r, const char *name) {
    if (!name) return -1;
    for (KxULONG i = 0; i < r->count; ++i)
        if (r->layers[i].name && std::strcmp(r->layers[i].name, name) == 0) return static_cast<KxLONG>(i);
    // A separate pass, so that a layer named "Alpha" further down wins over an earlier unnamed
    // layer whose channel class is called "Alpha".
    for (KxULONG i = 0; i < r->count; ++i) {
        const char *channel = nullptr;
        // A layer keeps only the id of its channel class, which need not be registered at this
        // moment; such a layer is passed over.
        if (r->layers[i].name || !KxClassFind(r->layers[i].channel)) continue;
        KxGetClassAttrs(r->layers[i].channel, KxRCA_Name, &channel, KxTAG_END);
        if (channel && std::strcmp(channel, name) == 0) return static_cast<KxLONG>(i);
    }
    return -1;
}

// The selected layer's row, or null when there is none to move.
KxUBYTE *row_of(const RawImage *r, KxTAGDATA row) {
    const Layer *l = selected(r);
    // A layer added at 640 by 480 cannot be reached once the image is set to 800 by 600, and can
    // be again when the old size returns.
    if (!l || l->width != r->width || l->height != r->height ||
        row >= static_cast<KxTAGDATA>(l->height))
        return nullptr;
    return l->pixels + l->row_bytes * row;
}

// ---------------------------------------------------------------------------
// Doubles: rows and pixel accessors

// One layer's samples as doubles: a layer of doubles as it is, any other
// as raw / maximum; doubles written to such a layer are clamped to 0..1
// and rounded, NaN becoming 0.
struct Samples {
    // Borrowed from the layer; a Samples never frees them.
    KxUBYTE *pixels;
    size_t row_bytes;
    KxLONG width, height;
    int components;
    KxLONG type;
    double max;

    // Values are read with memcpy because a byte pointer promises no alignment for the wider
    // types.
    double get(const KxUBYTE *p) const {
        switch (type) {
        case KxSAMPLE_DOUBLE: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case KxSAMPLE_U16IN32: {
            KxULONG v;
            std::memcpy(&v, p, sizeof v);
            return v / max;
        }
        case KxSAMPLE_U12IN16: {
            KxUWORD v;
            std::memcpy(&v, p, sizeof v);
            return v / max;
        }
        default: return *p / max;
        }
    }
    void set(KxUBYTE *p, double v) const {
        if (type == KxSAMPLE_DOUBLE) {
            std::memcpy(p, &v, sizeof v);
            return;
        }
        // The order of the tests matters: NaN fails the first comparison and so ends at 0, where a
        // test for v < 0.0 would let it through to the cast.
        const double c = v >= 0.0 ? (v <= 1.0 ? v : 1.0) : 0.0;
        // Adding a half before the cast cuts off the fraction rounds to the nearest value: with a
        // maximum of 255, 0.5 becomes 127.5, then 128.
        const auto raw = static_cast<KxULONG>(c * max + 0.5);
        if (type == KxSAMPLE_U16IN32) {
            std::memcpy(p, &raw, sizeof raw);
        } else if (type == KxSAMPLE_U12IN16) {
            const auto w = static_cast<KxUWORD>(raw);
            std::memcpy(p, &w, sizeof w);
        } else {
            *p = static_cast<KxUBYTE>(raw);
        }
    }
    size_t sample() const { return kx::dtype::sample_size(static_cast<KxTAGDATA>(type)); }
};

Samples samples_of(const Layer &l) {
    return {l.pixels, l.row_bytes, l.width, l.height, static_cast<int>(l.components), l.type,
            static_cast<double>(kx::dtype::type_max(static_cast<KxTAGDATA>(l.type)))};
}

// m doubles per pixel against the layer's n: equal, or 1 and 3 either way.
bool counts_fit(int n, KxTAGDATA m) {
    // Layers of two or four components take only their own count.
    return m == static_cast<KxTAGDATA>(n) || (m == 1 && n == 3) || (m == 3 && n == 1);
}

KxTAGDATA get_double_row(KxOBJ obj, const RawImage *r, KxTAGDATA row, KxTAGDATA m, double *out) {
    const KxUBYTE *raw = row_of(r, row);
    // row_of answers null when no layer is selected, so it has to be tested before selected(r) is
    // dereferenced.
    if (!raw || !out || !counts_fit(static_cast<int>(selected(r)->components), m)) return 0;
    const Samples s = samples_of(*selected(r));
    const size_t step = s.sample(), pixels = static_cast<size_t>(s.width);
    const size_t n = static_cast<size_t>(s.components);
    if (m == n) {
        if (s.type == KxSAMPLE_DOUBLE) {
            std::memcpy(out, raw, pixels * n * sizeof(double));
        } else {
            for (size_t i = 0; i < pixels * n; ++i) out[i] = s.get(raw + i * step);
        }
    } else if (m == 1) {
        // One value from three is the first component alone, not an average: a pixel of 0.2, 0.5,
        // 0.9 reads as 0.2.
        for (size_t x = 0; x < pixels; ++x) out[x] = s.get(raw + 3 * x * step);
    } else {
        for (size_t x = 0; x < pixels; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = s.get(raw + x * step);
    }
    return kx::word(obj);
}

// A row of doubles into a layer of doubles.  The stores bypass the caches:
// a filter writes each row once, and reading the layer's old row into the
// cache first would only double the memory traffic of a large image.
void store_row(KxUBYTE *to, const double *from, size_t count) {
#if defined(__SSE2__)
    // A streaming store needs a target on a 16-byte boundary, so single doubles are copied until
    // one is reached. Eight doubles starting 8 bytes past a boundary go as one single, three pairs
    // and one last single.
    size_t i = 0;
    for (; i < count && reinterpret_cast<std::uintptr_t>(to + i * sizeof(double)) % 16; ++i)
        std::memcpy(to + i * sizeof(double), from + i, sizeof(double));
    for (; i + 2 <= count; i += 2)
        _mm_stream_pd(reinterpret_cast<double *>(to + i * sizeof(double)), _mm_loadu_pd(from + i));
    if (i < count) std::memcpy(to + i * sizeof(double), from + i, sizeof(double));
    // Streaming stores are weakly ordered. The fence puts them ahead of any later store, such as
    // one telling another thread that the row is ready.
    _mm_sfence();
#else
    std::memcpy(to, from, count * sizeof(double));
#endif
}

KxTAGDATA set_double_row(KxOBJ obj, RawImage *r, KxTAGDATA row, KxTAGDATA m, const double *in) {
    KxUBYTE *raw = row_of(r, row);
    if (!raw || !in || !counts_fit(static_cast<int>(selected(r)->components), m)) return 0;
    const Samples s = samples_of(*selected(r));
    const size_t step = s.sample(), pixels = static_cast<size_t>(s.width);
    const size_t n = static_cast<size_t>(s.components);
    if (m == n) {
        // Doubles are stored as given, without the clamping that set applies to other types.
        if (s.type == KxSAMPLE_DOUBLE) {
            store_row(raw, in, pixels * n);
        } else {
            for (size_t i = 0; i < pixels * n; ++i) s.set(raw + i * step, in[i]);
        }
    } else if (m == 1) {
        for (size_t x = 0; x < pixels; ++x)
            for (size_t c = 0; c < 3; ++c) s.set(raw + (3 * x + c) * step, in[x]);
    } else {
        // Only the first of each three doubles is stored; a row written from three values and read
        // back as three repeats that one.
        for (size_t x = 0; x < pixels; ++x) s.set(raw + x * step, in[3 * x]);
    }
    return kx::word(obj);
}

// An accessor holds what it needs of its layer: the layer's pixels stay
// where they are while the image lives.
struct Accessor {
    // A snapshot: selecting another layer or changing the image's size later does not redirect it.
    // Assigning to the image or deleting it frees these pixels, so the accessor must no longer be
    // used after that.
    Samples samples;
};

inline const KxUBYTE *pixel_at(const Samples &s, KxLONG x, KxLONG y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return nullptr;
    const size_t sample = s.type == KxSAMPLE_DOUBLE ? sizeof(double) : s.sample();
    // With 300 bytes to a row and three one-byte samples to a pixel, x = 5 and y = 2 give 600 + 15
    // = 615.
    return s.pixels + s.row_bytes * static_cast<size_t>(y) +
           static_cast<size_t>(x) * static_cast<size_t>(s.components) * sample;
}

// Layers of doubles, the renderer's own, are copied as they lie.
int accessor_get(void *accessor, double *pixel, KxLONG x, KxLONG y) {
    // The caller's pixel must have room for as many doubles as the layer has components.
    // Coordinates outside the layer answer 0 and leave it untouched.
    if (!accessor || !pixel) return 0;
    const Samples &s = static_cast<Accessor *>(accessor)->samples;
    const KxUBYTE *p = pixel_at(s, x, y);
    if (!p) return 0;
    if (s.type == KxSAMPLE_DOUBLE && s.components == 3) {
        std::memcpy(pixel, p, 3 * sizeof(double));
        return 1;
    }
    if (s.type == KxSAMPLE_DOUBLE && s.components == 1) {
        std::memcpy(pixel, p, sizeof(double));
        return 1;
    }
    // Converts sample by sample; layers of two or four doubles come this way too.
    for (int c = 0; c < s.components; ++c) pixel[c] = s.get(p + static_cast<size_t>(c) * s.sample());
    return 1;
}

int accessor_put(void *accessor, const double *pixel, KxLONG x, KxLONG y) {
    if (!accessor || !pixel) return 0;
    const Samples &s = static_cast<Accessor *>(accessor)->samples;
    // The lookup is shared with the reading side and returns const; the layer's pixels themselves
    // are writable.
    auto *p = const_cast<KxUBYTE *>(pixel_at(s, x, y));
    if (!p) return 0;
    if (s.type == KxSAMPLE_DOUBLE && s.components == 3) {
        std::memcpy(p, pixel, 3 * sizeof(double));
        return 1;
    }
    if (s.type == KxSAMPLE_DOUBLE && s.components == 1) {
        std::memcpy(p, pixel, sizeof(double));
        return 1;
    }
    for (int c = 0; c < s.components; ++c) s.set(p + static_cast<size_t>(c) * s.sample(), pixel[c]);
    return 1;
}

KxTAGDATA make_accessor(const RawImage *r, KxTAG *tags) {
    const Layer *l = selected(r);
    // The size is compared only here. The accessor functions check coordinates against the layer's
    // own size from then on.
    if (!l || l->width != r->width || l->height != r->height) return 0;
    auto *a = static_cast<Accessor *>(KxAllocMem(sizeof(Accessor), KxMEMF_CLEAR));
    if (!a) return 0;
    a->samples = samples_of(*l);
    for (KxTAG *t : kx::Tags(tags)) {
        // The tag's value is the address where the caller wants the function pointer; a null
        // address is skipped.
        if (t->ident == KxIDA_GetPixel && t->value) *reinterpret_cast<KxPIXELGET *>(t->value) = accessor_get;
        if (t->ident == KxIDA_PutPixel && t->value) *reinterpret_cast<KxPIXELPUT *>(t->value) = accessor_put;
    }
    return kx::word(a);
}

// The size is fixed and no layer is consulted, so an accessor can be released without its image.
KxTAGDATA free_accessor(KxTAGDATA accessor) {
    if (accessor) KxFreeMem(reinterpret_cast<void *>(accessor), sizeof(Accessor));
    return 1;
}

// ---------------------------------------------------------------------------
// Root messages

using kx::put;

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    RawImage *r = data_of(cl, obj);
    // Zero would name the first layer, so "none" has to be set explicitly. The layer array and its
    // counts are not set here and rely on starting at zero.
    r->selected = -1;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxIDA_Width) r->width = static_cast<KxLONG>(t->value);
        if (t->ident == KxIDA_Height) r->height = static_cast<KxLONG>(t->value);
        if (t->ident == KxRIA_Layers) r->flag = static_cast<KxLONG>(t->value);
    }
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    // Only the layers are handled here; size and flag stay as the inherited copy left them.
    if (!clone_layers(data_of(cl, obj), data_of(cl, copy))) {
        // The failed clone left the copy with no layers, so deleting it cannot release the
        // source's.
        KxSendMsgA(copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(copy);
}

// The layers are replaced only when the source's could be copied.
KX_HANDLER KxTAGDATA KxAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    // Any other answer from the base is passed on with the layers unchanged.
    if (same != 1) return same;
    RawImage *r = data_of(cl, obj);
    // For this message the last argument is the source object, not a tag list.
    const RawImage *from = data_of(cl, reinterpret_cast<KxOBJ>(tags));
    if (from == r) return same;
    RawImage fresh{};
    if (!clone_layers(from, &fresh)) return 0;
    free_layers(r);
    // The array and its pixels change owner here; fresh is a plain struct and releases nothing
    // when it goes out of scope.
    r->layers = fresh.layers;
    r->count = fresh.count;
    r->capacity = fresh.capacity;
    r->selected = fresh.selected;
    // The size has to follow the layers, or row_of would refuse them as not fitting.
    r->width = from->width;
    r->height = from->height;
    r->flag = from->flag;
    return same;
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    RawImage *r = data_of(cl, obj);
    if (msg == KxRM_SET)
        // The size goes to the base too: it is kept here to tell the
        // layers that no longer fit it.
        return kx::walk_attrs(cl, obj, msg, tags, [r](KxTAG *t) {
            if (t->ident == KxIDA_Width) r->width = static_cast<KxLONG>(t->value);
            if (t->ident == KxIDA_Height) r->height = static_cast<KxLONG>(t->value);
            if (t->ident != KxRIA_Layers) return false;
            r->flag = static_cast<KxLONG>(t->value);
            return true;
        });
    return kx::walk_attrs(cl, obj, msg, tags, [r](KxTAG *t) {
        const Layer *l = selected(r);
        switch (t->ident) {
        case KxRIA_Layers: put(t, kx::word(r->flag)); return true;
        case KxLYA_Count: put(t, r->count); return true;
        case KxLYA_Name: put(t, kx::word(l ? l->name : nullptr)); return true;
        case KxLYA_ChannelClass: put(t, l ? l->channel : 0); return true;
        case KxLYA_Index: put(t, kx::word(l ? l->index : 0)); return true;
        case KxLYA_SubChannels: put(t, l ? l->sub_channels : 0); return true;
        // Without a layer the base answers the layout.
        case KxIDA_Components: if (l) put(t, kx::word(l->components)); return l != nullptr;
        case KxIDA_SampleType: if (l) put(t, kx::word(l->type)); return l != nullptr;
        case KxIDA_Maximum: if (l) put(t, kx::dtype::type_max(static_cast<KxTAGDATA>(l->type))); return l != nullptr;
        case KxIDA_FillsRow: if (l) put(t, 1); return l != nullptr;
        default: return false;
        }
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    switch (msg) {
    // Here obj is the class record, which has no instance data yet, so creation is settled before
    // data_of is used.
    case KxRM_CREATE: return KxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    // A class record has no layers to add or select, so these messages answer 0 instead of
    // reaching the instance code below.
    if (KxIsClassRecord(obj)) {
        switch (msg) {
        case KxLYM_ADD: case KxLYM_SELECT: case KxLYM_SELECTBYNAME: return 0;
        // Accessors own nothing of an image: a class message releases one.
        case KxIDM_FREEACCESSOR: return free_accessor(kx::word(tags));
        default: return KxInheritA(cl, obj, msg, p1, p2, tags);
        }
    }
    RawImage *r = data_of(cl, obj);
    // Several messages below pass a plain value or a buffer in the place of the tag list.
    const auto arg = kx::word(tags);
    switch (msg) {
    case KxRM_DELETE:
        // Must come before the inherited delete, after which the instance data holding these
        // pointers may no longer be read.
        free_layers(r);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return KxCopy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxAssign(cl, obj, p1, p2, tags);
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxLYM_ADD:
        return KxAddLayer(r, static_cast<KxLONG>(p1), static_cast<KxCLID>(p2), tags);
    case KxLYM_SELECT: return select_layer(r, find(r, static_cast<KxCLID>(arg), static_cast<KxLONG>(p1)));
    case KxLYM_SELECTBYNAME:
        return select_layer(r, find_by_name(r, reinterpret_cast<const char *>(arg)));
    case KxIDM_SETROWRAW: {
        KxUBYTE *row = row_of(r, p1);
        if (!row || !tags) return 0;
        // The buffer holds one full row in the layer's own sample layout. Its length is not
        // passed, so the caller must supply row_bytes bytes.
        std::memcpy(row, tags, selected(r)->row_bytes);
        return kx::word(obj);
    }
    case KxIDM_GETROWDOUBLE: return get_double_row(obj, r, p1, p2, reinterpret_cast<double *>(tags));
    case KxIDM_SETROWDOUBLE:
        return set_double_row(obj, r, p1, p2, reinterpret_cast<const double *>(tags));
    case KxIDM_PIXELACCESSOR: return make_accessor(r, tags);
    case KxIDM_FREEACCESSOR: return free_accessor(arg);
    case KxIDM_GETROWRAW: {
        const KxUBYTE *row = row_of(r, p1);
        if (!row || !tags) return 0;
        std::memcpy(tags, row, selected(r)->row_bytes);
        return kx::word(obj);
    }
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterRawImageClass(KxAPP *app) {
    if (registration.registered()) return 1;
    // The image data class is the base of this one and has to exist before KxClassCreate names it.
    if (!KxRegisterImageDataClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxIMAGEDATA_CLID, KxRAWIMAGE_CLID,
                                                        KxDispatch, sizeof(RawImage), KxRCA_Name,
                                                        "KxRawImage", KxTAG_END);
                               })
               ? 1
               : 0;
}
