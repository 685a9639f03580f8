// A client of libkxiff's chunk reader that opens every group it meets: the
// walk of one group, shared by the tests and the fuzz target.
#ifndef IFF_WALK_H
#define IFF_WALK_H

#include "iff85.h"

namespace ifftest {

// Opens the group of parent's current chunk and enters its chunks with next
// (GetF1ChunkHdr inside a FORM, which hands nested groups to the client's
// procedures; GetPChunkHdr inside a PROP), giving each plain chunk to
// on_chunk(context, id).  The group is closed at its end; a failure is
// answered as it came.
template <class OnChunk>
IFFP walk_group(IFFGroupContext *parent, IFFP (*next)(IFFGroupContext *), OnChunk on_chunk) {
    IFFGroupContext context;
    IFFP result = OpenRGroup(parent, &context);
    if (result != IFF_OKAY) return result;
    while ((result = next(&context)) >= 0)
        if (result > 0) on_chunk(&context, result);
    if (result != IFF_END_MARK) return result;
    return CloseRGroup(&context);
}

} // namespace ifftest

#endif
