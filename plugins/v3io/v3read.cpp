// The typed reads of the version-3 reader and what its readers share: the
// bytes a chunk has left, dropping data, and reporting a failure once.
#include "v3read.h"
#include "kxfile.h"
#include "kxiff.h"
#include "kxreader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

template <class T> int read_each(T *buffer, KxULONG n, KxOBJ file, KxULONG msg) {
    for (KxULONG i = 0; i < n; ++i)
        if (!KxFileCall(file, msg, buffer + i)) return 0;
    return 1;
}

bool reported;

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxReadI8(void *buffer, KxULONG n, KxOBJ file) {
    if (n == 0) return 1;
    return KxSendMsg(file, KxFM_READ, KxFA_Buffer, buffer, KxFA_Length, n, KxTAG_END) ? 1 : 0;
}

extern "C" KX_PLUGIN_EXPORT int KxReadI16(KxWORD *buffer, KxULONG n, KxOBJ file) {
    return read_each(buffer, n, file, KxFM_READWORD);
}

extern "C" KX_PLUGIN_EXPORT int KxReadI32(KxLONG *buffer, KxULONG n, KxOBJ file) {
    return read_each(buffer, n, file, KxFM_READLONG);
}

extern "C" KX_PLUGIN_EXPORT int KxReadF64(KxFLOAT *buffer, KxULONG n, KxOBJ file) {
    return read_each(buffer, n, file, KxFM_READFLOAT);
}

extern "C" KX_PLUGIN_EXPORT int KxReadC4(KxULONG *buffer, KxULONG n, KxOBJ file) {
    return read_each(buffer, n, file, KxFM_READLONG);
}

extern "C" KX_PLUGIN_EXPORT int KxReadV3(KxVECTOR *buffer, KxULONG n, KxOBJ file) {
    for (KxULONG i = 0; i < n; ++i)
        if (!KxVectorRead(buffer + i, file)) return 0;
    return 1;
}

namespace kx::v3 {

std::uint64_t bytes_left(KxOBJ file) {
    if (KxObjectIsOfKind(file, KxIFF_CLID)) {
        KxTAGDATA left = 0;
        KxGetAttrs(file, KxIFFA_BytesLeft, &left, KxTAG_END);
        return left;
    }
    std::uint64_t size = 0;
    const auto here = static_cast<std::int64_t>(KxFileCall(file, KxFM_TELL, 0));
    if (here < 0 || !kx::plugin::file_size(file, &size)) return 0;
    return size > static_cast<std::uint64_t>(here) ? size - static_cast<std::uint64_t>(here) : 0;
}

bool drop(KxOBJ file, std::uint64_t n) {
    KxUBYTE piece[4096];
    while (n > 0) {
        const auto m = static_cast<KxULONG>(std::min<std::uint64_t>(n, sizeof piece));
        if (!KxReadI8(piece, m, file)) return false;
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
