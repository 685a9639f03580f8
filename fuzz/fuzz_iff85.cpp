// Walks the input with libkxiff's chunk reader and a client that opens every
// group it meets (FORM, LIST, CAT and PROP) and unpacks the data of each
// plain chunk as ByteRun1 rows; then unpacks the input itself as rows.
#include "fuzz_support.h"
#include "iff85.h"
#include "iff_walk.h"

#include <algorithm>
#include <cstdio>

namespace {

// Rows of every width the input's bytes suggest, from the bytes left.
void unpack_rows(const KxUBYTE *data, size_t size) {
    KxUBYTE row[512];
    const KxUBYTE *src = data;
    const KxUBYTE *end = data + size;
    while (src < end) {
        KxWORD row_bytes = static_cast<KxWORD>(1 + *src % sizeof row);
        KxWORD left = static_cast<KxWORD>(std::min<size_t>(end - src, 1024));
        KxUBYTE *dst = row;
        const KxUBYTE *before = src;
        UnPackRow(&src, &dst, left, row_bytes);
        if (src == before) ++src; // nothing consumed: an empty source
    }
}

IFFP read_group(IFFGroupContext *parent, IFFP (*next)(IFFGroupContext *)) {
    return ifftest::walk_group(parent, next, [](IFFGroupContext *context, IFFP) {
        KxUBYTE data[700];
        KxLONG n = std::min<KxLONG>(context->chunk_size, sizeof data);
        if (IFFReadBytes(context, data, n) == IFF_OKAY) unpack_rows(data, static_cast<size_t>(n));
    });
}

IFFP form(IFFGroupContext *parent) {
    return read_group(parent, GetF1ChunkHdr);
}
IFFP prop(IFFGroupContext *parent) {
    return read_group(parent, GetPChunkHdr);
}
IFFP list(IFFGroupContext *parent) {
    return ReadIList(parent, parent->frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FILE *stream = std::fopen(kxfuzz::input_file(data, size), "rb");
    if (!stream) return 0;
    IFFClientFrame frame{list, prop, form, ReadICat};
    ReadIFF(stream, &frame);
    std::fclose(stream);
    unpack_rows(data, size);
    return 0;
}
