// The ByteRun1 row decoder of the chunk reader: the kernel's row unpacker,
// which reads no byte beyond the source's count and writes none beyond the
// row's, answering whether the row was filled exactly.
#include "iff85.h"
#include "kxpackrow.h"

extern "C" int UnPackRow(const KxUBYTE **source, KxUBYTE **dest, KxWORD source_bytes,
                         KxWORD row_bytes) {
    auto *src = const_cast<KxUBYTE *>(*source);
    KxLONG produced = KxUnPackRow(&src, dest, source_bytes, row_bytes);
    *source = src;
    return produced == row_bytes ? 0 : 1;
}
