/* Row run-length coding: the ByteRun1 scheme of IFF ILBM pictures, which
 * also packs the blocks of socket streams.  A signed control byte c is
 * followed by data:
 *   0 to 127     the next c + 1 bytes, copied as they are
 *   -1 to -127   the next byte, repeated 1 - c times
 *   -128         nothing (never written; skipped when read)
 * C header, usable from C and C++. */
#ifndef KXPACKROW_H
#define KXPACKROW_H

#include "kxtypes.h"

KX_BEGIN_DECLS

/* The most bytes that KxPackRow writes for a row of n bytes. */
#define KxPACKROW_BOUND(n) ((n) + ((n) + 127) / 128)

/* Packs size bytes from *source into *dest, which holds at least
 * KxPACKROW_BOUND(size) bytes; advances *source by size and *dest by the
 * result, the number of bytes written.  A size of 0 or less writes
 * nothing. */
KX_EXPORT KxLONG KxPackRow(KxUBYTE **source, KxUBYTE **dest, KxLONG size);

/* Unpacks from at most srccount bytes of *source into at most dstcount
 * bytes of *dest; advances both pointers by what was used and produced and
 * answers the number of bytes produced.  It stops when dstcount bytes are
 * produced, when the source is used up, and at a literal or run that does
 * not fit either count (then nothing of it is written, and *source stands
 * behind its control byte). */
KX_EXPORT KxLONG KxUnPackRow(KxUBYTE **source, KxUBYTE **dest, KxLONG srccount,
                             KxLONG dstcount);

KX_END_DECLS

#endif
