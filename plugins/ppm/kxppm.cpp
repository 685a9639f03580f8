// The PPM image file class kxppm (59): portable pixmaps as text ("P3") or
// bytes ("P6").  Raw rows hold the file's own samples, red, green and blue
// per pixel: bytes up to a maximum of 255, 32-bit words above it; the image
// data base scales them from and to bytes with the maximum this class
// answers.
#include "kxppm.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxplugin.h"
#include "kximagefile.h"
#include "kxpixels.h"
#include "kxreader.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using kx::plugin::Reader;

// Written: a byte per sample up to 255, text up to 65535.
constexpr KxLONG kMaxBytes = 255;
constexpr KxLONG kMaxText = 65535;
// A sample of a text row takes at most this many characters, its blank
// included.
constexpr size_t kTextSample = 6;
// A header (magic, values, comments, up to the first sample) longer than
// this is refused where it reaches it, not read on to its end.
constexpr std::uint64_t kMaxHeader = 65536;

// Characters of a line of the text form, at most.
constexpr size_t kTextLine = 70;

bool in_header(const Reader &in) { return in.tell() < kMaxHeader; }

const KxERRORTEXT error_texts[] = {KxPPM_ERRORS(KX_ERROR_ENTRY)};

kx::ClassRegistration registration;

struct Ppm {
    kx::plugin::FileImage image; // file, mode and size, as the base has them
    KxLONG maximum;
    char type[KxPPM_TYPESIZE + 1];
    std::uint64_t data_offset; // file position of the first sample
    KxLONG next_row;           // reading text: the row the reader stands at
    bool stream;               // reading bytes: rows are copied past the caches
    char *text;                // writing "P3": one row of text
    size_t text_size;
    Reader in;
};

Ppm *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Ppm *>(KxInstData(cl, obj)); }

bool text_form(const Ppm *p) { return p->type[1] == '3'; }

// The samples of a raw row: bytes, or words for maxima above 255.
bool word_samples(const Ppm *p) { return p->maximum > kMaxBytes; }

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

void release_buffers(Ppm *p) {
    if (p->text) KxFreeMem(p->text, static_cast<long>(p->text_size));
    p->text = nullptr;
    p->text_size = 0;
    p->in.release();
}

// ---------------------------------------------------------------------------
// The header

// Passes over white space and comments ('#' to the end of its line); false
// at the end of the file.
bool skip_to_value(Reader &in) {
    for (;;) {
        int c = in.peek();
        if (c < 0 || !in_header(in)) return false;
        if (c == '#') {
            while (in_header(in) && (c = in.get()) >= 0 && c != '\n' && c != '\r') {
            }
        } else if (is_space(c)) {
            in.get();
        } else {
            return true;
        }
    }
}

// A positive decimal value of at most 2^31 - 1, ended by white space, a
// comment or the end of the file (the end is not taken).
bool header_value(Reader &in, KxLONG *value) {
    if (!skip_to_value(in) || !is_digit(in.peek())) return false;
    std::uint64_t n = 0;
    while (is_digit(in.peek())) {
        n = n * 10 + static_cast<unsigned>(in.get() - '0');
        if (n > INT32_MAX || !in_header(in)) return false;
    }
    const int c = in.peek();
    if (c >= 0 && !is_space(c) && c != '#') return false;
    *value = static_cast<KxLONG>(n);
    return n > 0;
}

// Where the samples begin: after the one white-space character that ends the
// maximum.  Files written with a blank before the line break keep their
// samples after the line break; they are told by their size.
bool find_data(Reader &in, const Ppm *p) {
    const int end = in.get();
    if (!is_space(end)) return false;
    std::uint64_t data = in.tell();
    const std::uint64_t samples =
        3ull * static_cast<std::uint64_t>(p->image.width) * static_cast<std::uint64_t>(p->image.height);
    if (text_form(p)) {
        // A sample is a digit and, but for the last, a separator.
        if (in.size - data + 1 < 2 * samples) return false;
    } else {
        if (is_blank(end)) {
            while (is_blank(in.peek()) && in_header(in)) in.get();
            if (in.peek() == '\n') {
                in.get();
                if (in.remaining() == samples) data = in.tell();
            }
        }
        if (in.size - data < samples) return false;
    }
    return in.seek(data);
}

KxULONG read_header(Ppm *p) {
    Reader in{};
    char magic[3];
    // A header is a few bytes: read, not mapped.
    if (!in.attach(p->image.file, 4096, false) || !in.read(magic, 3) || magic[0] != 'P' ||
        (magic[1] != '6' && magic[1] != '3')) {
        in.release();
        return KxPPMERR_MAGIC;
    }
    p->type[0] = magic[0];
    p->type[1] = magic[1];
    p->type[2] = '\0';
    // The byte after the magic is read as part of the header: white space,
    // a comment, or (wrongly, but harmlessly) the width.
    KxLONG w = 0, h = 0, max = 0;
    bool ok = in.seek(2) && header_value(in, &w) && header_value(in, &h) &&
              header_value(in, &max);
    if (ok) {
        p->image.width = w;
        p->image.height = h;
        p->maximum = max;
        // Two-byte samples of the byte form are not read; text goes to 65535.
        ok = max <= (text_form(p) ? kMaxText : kMaxBytes) && find_data(in, p);
    }
    p->data_offset = in.tell();
    in.release();
    return ok ? 0 : KxPPMERR_CORRUPT;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Ppm *p = data_of(cl, obj);
    p->maximum = kMaxBytes;
    std::memcpy(p->type, "P6", 3);
    KxULONG *error = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxPPMA_Type:
            if (t->value)
                std::snprintf(p->type, sizeof p->type, "%s", reinterpret_cast<const char *>(t->value));
            break;
        case KxPPMA_Maximum: p->maximum = static_cast<KxLONG>(t->value); break;
        case KxRA_Error: error = reinterpret_cast<KxULONG *>(t->value); break;
        default: break;
        }
    }
    p->image = kx::plugin::file_image(cl, obj);
    if (p->image.writing) return kx::word(obj);
    if (KxULONG e = read_header(p)) {
        if (error) *error = e;
        // The own part holds nothing yet: the levels below release theirs.
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    KxInherit(cl, obj, KxRM_SET, KxIDA_Width, p->image.width, KxIDA_Height, p->image.height, KxTAG_END);
    return kx::word(obj);
}

// ---------------------------------------------------------------------------
// Begin and end

KX_HANDLER KxTAGDATA KxBegin(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxIDM_BEGIN, p1, p2, tags)) return 0;
    Ppm *p = data_of(cl, obj);
    p->image = kx::plugin::file_image(cl, obj);
    if (!p->image.file || p->image.width <= 0 || p->image.height <= 0) return 0;
    release_buffers(p);
    if (!p->image.writing) {
        const auto bytes = static_cast<std::uint64_t>(p->image.width) * 3;
        p->next_row = 0;
        // A picture of bytes whose maximum is 255 goes to the caller's rows
        // as it stands (the base converts nothing), and a large one past
        // the caches.
        p->stream = !text_form(p) && p->maximum == kMaxBytes &&
                    kx::plugin::stream_picture(bytes * static_cast<std::uint64_t>(p->image.height));
        const std::size_t capacity = text_form(p) ? 65536 : kx::plugin::kRowsBuffer;
        return p->in.attach(p->image.file, capacity) && p->in.seek(p->data_offset) ? kx::word(obj) : 0;
    }
    if (p->maximum < 1 || p->maximum > (text_form(p) ? kMaxText : kMaxBytes)) return 0;
    if (text_form(p)) {
        // A pixel's numbers and, at most, the line break before them.
        const std::uint64_t size =
            static_cast<std::uint64_t>(p->image.width) * (3 * kTextSample + 1) + 1;
        if (size > static_cast<std::uint64_t>(LONG_MAX)) return 0;
        p->text = static_cast<char *>(KxAllocMem(static_cast<long>(size), 0));
        if (!p->text) return 0;
        p->text_size = static_cast<size_t>(size);
    }
    char header[64];
    const int n = std::snprintf(header, sizeof header, "%s %d %d %d\n", text_form(p) ? "P3" : "P6",
                                static_cast<int>(p->image.width), static_cast<int>(p->image.height),
                                static_cast<int>(p->maximum));
    return KxSendMsg(p->image.file, KxFM_WRITE, KxFA_Buffer, header, KxFA_Length, n, KxTAG_END)
               ? kx::word(obj)
               : 0;
}

KX_HANDLER KxTAGDATA KxEnd(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer = KxInheritA(cl, obj, KxIDM_END, p1, p2, tags);
    release_buffers(data_of(cl, obj));
    return answer;
}

// ---------------------------------------------------------------------------
// Rows

// The next sample of text: a decimal number after white space.  Values above
// the maximum read as the maximum.
bool text_sample(Reader &in, KxULONG max, KxULONG *value) {
    int c;
    do c = in.get();
    while (is_space(c));
    if (!is_digit(c)) return false;
    KxULONG n = static_cast<KxULONG>(c - '0');
    while (is_digit(in.peek())) {
        c = in.get();
        if (n <= max) n = n * 10 + static_cast<KxULONG>(c - '0');
    }
    *value = n > max ? max : n;
    return true;
}

template <class T> bool read_text_row(Ppm *p, T *out) {
    const auto max = static_cast<KxULONG>(p->maximum);
    const size_t samples = static_cast<size_t>(p->image.width) * 3;
    for (size_t i = 0; i < samples; ++i) {
        KxULONG v;
        if (!text_sample(p->in, max, &v)) return false;
        if (out) out[i] = static_cast<T>(v);
    }
    return true;
}

// Text rows are read forward, from the first sample again for an earlier
// row.
bool read_text(Ppm *p, KxLONG row, void *out) {
    if (row < p->next_row) {
        if (!p->in.seek(p->data_offset)) return false;
        p->next_row = 0;
    }
    for (; p->next_row < row; ++p->next_row)
        if (!read_text_row<KxUBYTE>(p, nullptr)) return false;
    return word_samples(p) ? read_text_row(p, static_cast<KxULONG *>(out))
                           : read_text_row(p, static_cast<KxUBYTE *>(out));
}

KX_HANDLER KxTAGDATA KxGetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA, KxTAG *tags) {
    void *out = tags;
    Ppm *p = data_of(cl, obj);
    if (p->image.writing || !out || !p->in.buffer || p1 >= static_cast<KxTAGDATA>(p->image.height)) return 0;
    const auto row = static_cast<KxLONG>(p1);
    const size_t bytes = static_cast<size_t>(p->image.width) * 3;
    bool ok;
    if (text_form(p)) {
        ok = read_text(p, row, out);
    } else {
        // A row the buffer holds is copied out of it in place; a longer one
        // is read straight into the caller's memory.
        const std::uint64_t at = p->data_offset + static_cast<std::uint64_t>(row) * bytes;
        const KxUBYTE *in = bytes <= p->in.capacity ? p->in.view_at(at, bytes) : nullptr;
        if (in)
            kx::plugin::copy_row(in, static_cast<KxUBYTE *>(out), bytes, p->stream);
        ok = in || (bytes > p->in.capacity && p->in.seek(at) && p->in.read(out, bytes));
    }
    // A file cut while it is read gives no row from then on.
    ok = ok && p->in.intact();
    // After a failure the reader's place is unknown: the next row starts
    // from the first sample.
    p->next_row = ok ? row + 1 : p->image.height;
    return ok ? 1 : 0;
}

// Decimal digits of v, which is at most 65535, at out; answers the end.
char *put_decimal(char *out, KxULONG v) {
    char digits[8];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    while (n) *out++ = digits[--n];
    return out;
}

// Each pixel is its three numbers, each followed by a blank, and each row
// ends its line; a row's line is broken before a pixel that would take it
// past the 70 characters a line of the text form may hold, so that a short
// row stays one line.
template <class T> size_t format_text_row(const Ppm *p, const T *in) {
    char *out = p->text;
    char *line = out;
    for (KxLONG x = 0; x < p->image.width; ++x) {
        char pixel[3 * kTextSample];
        char *end = pixel;
        for (int c = 0; c < 3; ++c) {
            end = put_decimal(end, static_cast<KxULONG>(in[3 * x + c]));
            *end++ = ' ';
        }
        const auto n = static_cast<size_t>(end - pixel);
        if (out != line && static_cast<size_t>(out - line) + n > kTextLine) {
            *out++ = '\n';
            line = out;
        }
        std::memcpy(out, pixel, n);
        out += n;
    }
    *out++ = '\n';
    return static_cast<size_t>(out - p->text);
}

// Rows are appended in the order they come.
KX_HANDLER KxTAGDATA KxSetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Ppm *p = data_of(cl, obj);
    if (!p->image.writing || !tags || p1 >= static_cast<KxTAGDATA>(p->image.height)) return 0;
    if (!text_form(p)) return KxInheritA(cl, obj, KxIDM_SETROWRAW, p1, p2, tags);
    if (!p->text) return 0;
    const size_t n = word_samples(p) ? format_text_row(p, reinterpret_cast<const KxULONG *>(tags))
                                     : format_text_row(p, reinterpret_cast<const KxUBYTE *>(tags));
    return KxSendMsg(p->image.file, KxFM_WRITE, KxFA_Buffer, p->text, KxFA_Length, n, KxTAG_END) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Attributes and the dispatcher

using kx::put;

KX_HANDLER KxTAGDATA KxGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Ppm *p = data_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [p](KxTAG *t) {
        switch (t->ident) {
        case KxPPMA_Type: put(t, kx::word(p->type)); return true;
        case KxPPMA_Maximum: put(t, kx::word(p->maximum)); return true;
        case KxIDA_Components: put(t, 3); return true;
        case KxIDA_SampleType: put(t, word_samples(p) ? KxSAMPLE_U16IN32 : KxSAMPLE_BYTE); return true;
        case KxIDA_Maximum: put(t, kx::word(p->maximum)); return true;
        case KxIDA_FillsRow: put(t, 1); return true;
        default: return false;
        }
    });
}

void release(KxCLASS *cl, KxOBJ obj) { release_buffers(data_of(cl, obj)); }

// Bytes of a maximum of 255 are the caller's row as the file holds it.
int byte_rows(KxCLASS *cl, KxOBJ obj) {
    const Ppm *p = data_of(cl, obj);
    return !p->image.writing && !text_form(p) && p->maximum == kMaxBytes ? 3 : 0;
}

KxTAGDATA attributes(KxCLASS *cl, KxOBJ obj, KxULONG, KxTAG *tags) { return KxGet(cl, obj, tags); }

const kx::plugin::FileImageClass ppm_class = {registration, KxCreate, release,     attributes, false,
                                              KxBegin,      KxEnd,    KxSetRowRaw, KxGetRowRaw,
                                              nullptr,      byte_rows};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterPPMClass(KxAPP *app) {
    return kx::plugin::register_image_file_class(
        registration, app, KxPPM_CLID, KxPPMERR_MAGIC, error_texts, [](KxLOCALESTR *) {
            return KxClassCreate(KxDTFILE_CLID, KxPPM_CLID, kx::plugin::image_dispatch<ppm_class>, sizeof(Ppm), KxRCA_Name,
                                 "kxppm", KxRCA_Description, "PPM file format", KxRCA_Version, 1,
                                 KxTAG_END);
        });
}
