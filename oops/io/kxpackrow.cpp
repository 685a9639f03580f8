// Row run-length coding (ByteRun1): the packer of the EA IFF-85 ILBM
// standard, byte for byte, and its bounded unpacker.
#include "kxpackrow_int.h"

#include <cstring>

namespace {

constexpr long kMinRun = 3;  // equal bytes worth ending a literal for
constexpr long kMaxRun = 128; // copies in one run
constexpr long kMaxDat = 128; // bytes in one literal

KxUBYTE *put_literal(KxUBYTE *out, const KxUBYTE *bytes, long n) {
    *out++ = static_cast<KxUBYTE>(n - 1);
    std::memcpy(out, bytes, static_cast<size_t>(n));
    return out + n;
}

KxUBYTE *put_run(KxUBYTE *out, KxUBYTE c, long n) {
    *out++ = static_cast<KxUBYTE>(1 - n);
    *out++ = c;
    return out;
}

// Literals and runs hold at most 128 bytes: moved in fixed-size pieces that
// the compiler inlines, the last 16-byte piece overlapping the one before so
// that nothing is written past the k bytes.  Pieces under 16 bytes go
// through the library.
inline void copy_bytes(KxUBYTE *out, const KxUBYTE *from, long k) {
    if (k == kMaxDat) { // all of data without runs: one straight run of moves
        std::memcpy(out, from, kMaxDat);
        return;
    }
    if (k < 16) {
        std::memcpy(out, from, static_cast<size_t>(k));
        return;
    }
    long i = 0;
    for (; i + 16 <= k; i += 16) std::memcpy(out + i, from + i, 16);
    if (i < k) std::memcpy(out + k - 16, from + k - 16, 16);
}

inline void fill_bytes(KxUBYTE *out, KxUBYTE c, long k) {
    if (k == kMaxRun) {
        std::memset(out, c, kMaxRun);
        return;
    }
    if (k < 16) {
        std::memset(out, c, static_cast<size_t>(k));
        return;
    }
    long i = 0;
    for (; i + 16 <= k; i += 16) std::memset(out + i, c, 16);
    if (i < k) std::memset(out + k - 16, c, 16);
}

} // namespace

// The packer keeps the bytes not yet written as a stretch of the source
// (pending, nbuf bytes long), where the current run of equal bytes starts
// at index rstart.  A pair of equal bytes starts a run only at the front of
// the stretch; inside a literal it stays literal.
extern "C" KxLONG KxPackRow(KxUBYTE **source, KxUBYTE **dest, KxLONG size) {
    if (!source || !dest || !*source || !*dest || size <= 0) return 0;
    const KxUBYTE *src = *source;
    KxUBYTE *const first = *dest;
    KxUBYTE *out = first;
    const KxUBYTE *pending = src;
    long nbuf = 1, rstart = 0;
    bool run = false;
    KxUBYTE lastc = src[0];
    for (KxLONG i = 1; i < size; ++i) {
        const KxUBYTE c = src[i];
        ++nbuf;
        if (!run) {
            if (nbuf > kMaxDat) {
                out = put_literal(out, pending, nbuf - 1);
                pending = src + i;
                nbuf = 1;
                rstart = 0;
            } else if (c == lastc) {
                if (nbuf - rstart >= kMinRun) {
                    if (rstart > 0) out = put_literal(out, pending, rstart);
                    run = true;
                } else if (rstart == 0) {
                    run = true;
                }
            } else {
                rstart = nbuf - 1;
            }
        } else if (c != lastc || nbuf - rstart > kMaxRun) {
            out = put_run(out, lastc, nbuf - 1 - rstart);
            pending = src + i;
            nbuf = 1;
            rstart = 0;
            run = false;
        }
        lastc = c;
    }
    out = run ? put_run(out, lastc, nbuf - rstart) : put_literal(out, pending, nbuf);
    *source += size;
    *dest = out;
    return static_cast<KxLONG>(out - first);
}

KxLONG kx::unpack_row(KxUBYTE **source, KxUBYTE **dest, KxLONG srccount, KxLONG dstcount,
                      bool *cut) {
    *cut = false;
    if (!source || !dest || !*source || !*dest) return 0;
    const KxUBYTE *src = *source;
    KxUBYTE *const first = *dest;
    KxUBYTE *out = first;
    long s = srccount, d = dstcount;
    while (d > 0) {
        if (--s < 0) break;
        const int v = static_cast<KxBYTE>(*src++);
        if (v >= 0) {
            const long k = v + 1;
            if (s < k || d < k) { // nothing of a literal that does not fit
                *cut = true;
                break;
            }
            copy_bytes(out, src, k);
            src += k;
            out += k;
            s -= k;
            d -= k;
        } else if (v != -128) {
            const long k = 1 - v;
            if (s < 1 || d < k) {
                *cut = true;
                break;
            }
            fill_bytes(out, *src++, k);
            out += k;
            s -= 1;
            d -= k;
        }
    }
    *source = const_cast<KxUBYTE *>(src);
    *dest = out;
    return static_cast<KxLONG>(out - first);
}

extern "C" KxLONG KxUnPackRow(KxUBYTE **source, KxUBYTE **dest, KxLONG srccount,
                              KxLONG dstcount) {
    bool cut;
    return kx::unpack_row(source, dest, srccount, dstcount, &cut);
}
