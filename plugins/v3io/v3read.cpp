// The typed reads of the version-3 reader and what its readers share: the
// bytes a chunk has left, dropping data, and reporting a failure once.
#include "v3read.h"
#include "kxfile.h"
#include "kxiff.h"
#include "kxreader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdarg>
#include <cstdio>

namespace {

// Whether the stream's typed values come most significant byte first (a
// plain file's always do).
bool is_iff(KxOBJ file);

bool ask_big_endian(KxOBJ file) {
    if (!is_iff(file)) return true;
    KxTAGDATA order = 1;
    KxGetAttrs(file, KxIFFA_ByteOrder, &order, KxTAG_END);
    return order != 0;
}

bool big_endian(KxOBJ file);

template <class U> U from_file(const KxUBYTE *b, bool big) {
    U v;
    std::memcpy(&v, b, sizeof v);
    const bool host_big = std::endian::native == std::endian::big;
    if (big != host_big) {
        if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
        else if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
        else v = __builtin_bswap64(v);
    }
    return v;
}

// n elements of sizeof(U) bytes moved by raw reads of whole pieces of
// Bytes bytes, each element then reversed as the stream's order says.  A
// short read leaves the elements before the failure filled and none after
// it, as n value reads would.
template <class T, class U, size_t Bytes> int read_pieces(T *buffer, KxULONG n, KxOBJ file) {
    static_assert(sizeof(T) == sizeof(U));
    const bool big = big_endian(file);
    KxUBYTE piece[Bytes];
    constexpr KxULONG per_piece = sizeof piece / sizeof(U);
    for (KxULONG done = 0; done < n;) {
        const KxULONG want = std::min<KxULONG>(per_piece, n - done);
        KxULONG actual = 0;
        const KxTAGDATA ok = KxSendMsg(file, KxFM_READ, KxFA_Buffer, piece, KxFA_Length,
                                       want * sizeof(U), KxFA_Actual, &actual, KxTAG_END);
        const KxULONG whole = ok ? want : std::min<KxULONG>(actual / sizeof(U), want);
        for (KxULONG i = 0; i < whole; ++i) {
            const U v = from_file<U>(piece + i * sizeof(U), big);
            std::memcpy(buffer + done + i, &v, sizeof v);
        }
        kx::v3::consumed(file, std::uint64_t{want} * sizeof(U), ok != 0);
        if (!ok) return 0;
        done += want;
    }
    return 1;
}

// A single element goes as one value read.  The few fields of a record's
// head take a piece of their size, not a page of stack.
template <class T, class U> int read_many(T *buffer, KxULONG n, KxOBJ file, KxULONG msg) {
    if (n == 1) return kx::v3::read_one(buffer, file, msg);
    if (n == 0) {
        kx::v3::consumed(file, 0, true);
        return 1;
    }
    constexpr size_t kSmall = 64;
    if (n <= kSmall / sizeof(U)) return read_pieces<T, U, kSmall>(buffer, n, file);
    return read_pieces<T, U, 4096>(buffer, n, file);
}

bool reported;

bool is_iff(KxOBJ file) {
    kx::v3::StreamKnown &c = kx::v3::stream_known;
    if (c.kind_file == file) return c.iff;
    const bool iff = KxObjectIsOfKind(file, KxIFF_CLID) != 0;
    if (c.active) {
        c.kind_file = file;
        c.iff = iff;
    }
    return iff;
}

bool big_endian(KxOBJ file) {
    kx::v3::StreamKnown &c = kx::v3::stream_known;
    if (c.order_file == file) return c.big;
    const bool big = ask_big_endian(file);
    if (c.active) {
        c.order_file = file;
        c.big = big;
    }
    return big;
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxReadI8(void *buffer, KxULONG n, KxOBJ file) {
    return kx::v3::read_i8(buffer, n, file);
}

extern "C" KX_PLUGIN_EXPORT int KxReadI16(KxWORD *buffer, KxULONG n, KxOBJ file) {
    return kx::v3::read_i16(buffer, n, file);
}

extern "C" KX_PLUGIN_EXPORT int KxReadI32(KxLONG *buffer, KxULONG n, KxOBJ file) {
    return kx::v3::read_i32(buffer, n, file);
}

extern "C" KX_PLUGIN_EXPORT int KxReadF64(KxFLOAT *buffer, KxULONG n, KxOBJ file) {
    return kx::v3::read_f64(buffer, n, file);
}

extern "C" KX_PLUGIN_EXPORT int KxReadC4(KxULONG *buffer, KxULONG n, KxOBJ file) {
    return kx::v3::read_c4(buffer, n, file);
}

extern "C" KX_PLUGIN_EXPORT int KxReadV3(KxVECTOR *buffer, KxULONG n, KxOBJ file) {
    return kx::v3::read_v3(buffer, n, file);
}

namespace kx::v3 {

int read_words(KxWORD *buffer, KxULONG n, KxOBJ file) {
    return read_many<KxWORD, std::uint16_t>(buffer, n, file, KxFM_READWORD);
}

int read_longs(KxLONG *buffer, KxULONG n, KxOBJ file) {
    return read_many<KxLONG, std::uint32_t>(buffer, n, file, KxFM_READLONG);
}

int read_doubles(KxFLOAT *buffer, KxULONG n, KxOBJ file) {
    return read_many<KxFLOAT, std::uint64_t>(buffer, n, file, KxFM_READFLOAT);
}

int read_vectors(KxVECTOR *buffer, KxULONG n, KxOBJ file) {
    static_assert(sizeof(KxVECTOR) == 3 * sizeof(KxFLOAT));
    // A vector is its three doubles: a short read fills what n vector
    // reads would have.
    for (; n > 0x10000000; n -= 0x10000000, buffer += 0x10000000)
        if (!read_doubles(reinterpret_cast<KxFLOAT *>(buffer), 3 * 0x10000000u, file)) return 0;
    return read_doubles(reinterpret_cast<KxFLOAT *>(buffer), 3 * n, file);
}

namespace {

std::uint64_t ask_stream(KxOBJ file) {
    if (is_iff(file)) {
        KxTAGDATA left = 0;
        KxGetAttrs(file, KxIFFA_BytesLeft, &left, KxTAG_END);
        return left;
    }
    std::uint64_t size = 0;
    const auto here = static_cast<std::int64_t>(KxFileCall(file, KxFM_TELL, 0));
    if (here < 0 || !kx::plugin::file_size(file, &size)) return 0;
    return size > static_cast<std::uint64_t>(here) ? size - static_cast<std::uint64_t>(here) : 0;
}

} // namespace

std::uint64_t ask_bytes_left(KxOBJ file) {
    LeftCount &c = left_count;
    const std::uint64_t left = ask_stream(file);
    if (c.active) {
        c.known = true;
        c.file = file;
        c.left = left;
    }
    return left;
}

bool drop(KxOBJ file, std::uint64_t n) {
    KxUBYTE piece[4096];
    while (n > 0) {
        const auto m = static_cast<KxULONG>(std::min<std::uint64_t>(n, sizeof piece));
        if (!read_i8(piece, m, file)) return false;
        n -= m;
    }
    return true;
}

void clear_reported() { reported = false; }
void mark_reported() { reported = true; }
bool was_reported() { return reported; }

void report(const char *module, int line, const char *format, ...) {
    char text[KxERROR_BUFSIZE];
    va_list ap;
    va_start(ap, format);
    if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
    KxErrPos(module, line);
    Kx_Error("%s", text);
    reported = true;
}

} // namespace kx::v3
