// The ByteRun1 row decoder.  Control byte n: 0..127 copies the next n + 1
// bytes, -127..-1 repeats the next byte 1 - n times, -128 does nothing.  No
// byte is read beyond the source's count nor written beyond the row's.
#include "iff85.h"

#include <cstring>

extern "C" int UnPackRow(const KxUBYTE **source, KxUBYTE **dest, KxWORD source_bytes,
                         KxWORD row_bytes) {
    const KxUBYTE *src = *source;
    KxUBYTE *dst = *dest;
    int src_left = source_bytes, row_left = row_bytes;
    bool failed = false;
    while (row_left > 0) {
        if (src_left < 1) {
            failed = true;
            break;
        }
        int n = static_cast<KxBYTE>(*src++);
        --src_left;
        if (n >= 0) {
            int count = n + 1;
            if (src_left < count || row_left < count) {
                failed = true;
                break;
            }
            std::memcpy(dst, src, static_cast<size_t>(count));
            src += count;
            dst += count;
            src_left -= count;
            row_left -= count;
        } else if (n != -128) {
            int count = 1 - n;
            if (src_left < 1 || row_left < count) {
                failed = true;
                break;
            }
            std::memset(dst, *src++, static_cast<size_t>(count));
            dst += count;
            --src_left;
            row_left -= count;
        }
    }
    *source = src;
    *dest = dst;
    return failed || row_left != 0 ? 1 : 0;
}
