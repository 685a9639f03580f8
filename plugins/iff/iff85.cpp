// The IFF-85 chunk reader: contexts that nest like the groups of the file,
// each keeping its reading point and its bound, so that no chunk is read
// beyond its group and no group beyond its parent.
#include "iff85.h"

#include <sys/types.h>

namespace {

bool is_group(KxLONG id) {
    return id == IFF_ID_FORM || id == IFF_ID_LIST || id == IFF_ID_CAT || id == IFF_ID_PROP;
}

KxLONG big_endian(const KxUBYTE *b) {
    return static_cast<KxLONG>((KxULONG(b[0]) << 24) | (KxULONG(b[1]) << 16) |
                               (KxULONG(b[2]) << 8) | KxULONG(b[3]));
}

// The procedure of frame for a group id, or null.
IFFPROC procedure_for(const IFFClientFrame *frame, KxLONG id) {
    if (!frame) return nullptr;
    if (id == IFF_ID_FORM) return frame->form;
    if (id == IFF_ID_LIST) return frame->list;
    if (id == IFF_ID_CAT) return frame->catalogue;
    return nullptr;
}

// Hands the group just entered to the client; a group it has no procedure
// for is left to the next header read, which skips it.
IFFP call(IFFPROC proc, IFFGroupContext *context) {
    return proc ? proc(context) : IFF_OKAY;
}

} // namespace

extern "C" int64_t FileLength(FILE *stream) {
    if (!stream) return IFF_NO_FILE;
    if (fseeko(stream, 0, SEEK_END) != 0) return IFF_STREAM_ERROR;
    off_t length = ftello(stream);
    return length < 0 ? IFF_STREAM_ERROR : static_cast<int64_t>(length);
}

extern "C" IFFP OpenRIFF(FILE *stream, IFFGroupContext *context, IFFClientFrame *frame) {
    int64_t length = FileLength(stream);
    if (length < 0) return static_cast<IFFP>(length);
    if (length < 8) return IFF_NOT_IFF;
    *context = IFFGroupContext{};
    context->frame = frame;
    context->stream = stream;
    context->bound = length;
    if (fseeko(stream, 0, SEEK_SET) != 0) return IFF_STREAM_ERROR;
    return IFF_OKAY;
}

extern "C" IFFP OpenRGroup(IFFGroupContext *parent, IFFGroupContext *context) {
    int64_t bound = parent->position + parent->chunk_size - parent->bytes_read;
    if ((bound & 1) || bound > parent->bound || parent->depth >= IFF_MAX_NESTING)
        return IFF_BAD_IFF;
    *context = IFFGroupContext{};
    context->parent = parent;
    context->frame = parent->frame;
    context->stream = parent->stream;
    context->position = parent->position;
    context->bound = bound;
    context->depth = parent->depth + 1;
    return IFF_OKAY;
}

extern "C" IFFP CloseRGroup(IFFGroupContext *context) {
    if (IFFGroupContext *parent = context->parent) {
        parent->bytes_read += static_cast<KxLONG>(context->position - parent->position);
        parent->position = context->position;
    }
    return IFF_OKAY;
}

extern "C" IFFP SkipFwd(IFFGroupContext *context, int64_t n) {
    if (n > 0) {
        if (fseeko(context->stream, static_cast<off_t>(n), SEEK_CUR) != 0) return IFF_BAD_IFF;
        context->position += n;
    }
    return IFF_OKAY;
}

extern "C" IFFP GetChunkHdr(IFFGroupContext *context) {
    // The rest of the current chunk and its pad byte.
    int64_t size = context->chunk_size;
    IFFP skipped = SkipFwd(context, size + (size & 1) - context->bytes_read);
    if (skipped != IFF_OKAY) return skipped;
    context->chunk_id = IFF_BAD_IFF;
    context->subtype = 0;
    context->bytes_read = 0;

    int64_t left = context->bound - context->position;
    if (left == 0) {
        context->chunk_size = 0;
        context->chunk_id = IFF_END_MARK;
        return IFF_END_MARK;
    }
    if (left < 8) {
        // Also a pad byte that lay beyond the group's end: left is negative.
        context->chunk_size = static_cast<KxLONG>(left > 0 ? left : 0);
        return IFF_BAD_IFF;
    }
    KxUBYTE header[8];
    if (fread(header, 1, 8, context->stream) != 8) {
        context->chunk_id = IFF_STREAM_ERROR;
        return IFF_STREAM_ERROR;
    }
    KxLONG id = big_endian(header);
    KxLONG chunk_size = big_endian(header + 4);
    context->chunk_id = id;
    context->chunk_size = chunk_size;
    if (!context->parent && id != IFF_ID_FORM && id != IFF_ID_LIST && id != IFF_ID_CAT) {
        context->chunk_id = IFF_NOT_IFF;
        return IFF_NOT_IFF;
    }
    context->position += 8;
    left -= 8;
    if (id <= 0) {
        context->chunk_id = IFF_BAD_IFF;
        return IFF_BAD_IFF;
    }
    if (chunk_size < 0 || chunk_size > left) {
        // A group can hold no more than 2 GB: a bound beyond that is kept in
        // range, and the chunk is refused anyway.
        context->chunk_size = static_cast<KxLONG>(left < INT32_MAX ? left : INT32_MAX);
        context->chunk_id = IFF_BAD_IFF;
        return IFF_BAD_IFF;
    }
    if (is_group(id)) {
        KxUBYTE type[4];
        IFFP read = IFFReadBytes(context, type, 4);
        if (read < 0) {
            context->chunk_id = read;
            return read;
        }
        context->subtype = big_endian(type);
    }
    return id;
}

extern "C" IFFP IFFReadBytes(IFFGroupContext *context, void *buffer, KxLONG n) {
    if (n < 0) return IFF_CLIENT_ERROR;
    if (n > context->chunk_size - context->bytes_read) return IFF_SHORT_CHUNK;
    if (n == 0) return IFF_OKAY;
    if (fread(buffer, 1, static_cast<size_t>(n), context->stream) != static_cast<size_t>(n))
        return IFF_STREAM_ERROR;
    context->position += n;
    context->bytes_read += n;
    return IFF_OKAY;
}

extern "C" IFFP ReadIFF(FILE *stream, IFFClientFrame *frame) {
    IFFGroupContext context;
    IFFP result = OpenRIFF(stream, &context, frame);
    if (result != IFF_OKAY) return result;
    result = GetChunkHdr(&context);
    if (result == IFF_ID_FORM || result == IFF_ID_LIST || result == IFF_ID_CAT)
        result = call(procedure_for(frame, result), &context);
    CloseRGroup(&context);
    return result > 0 ? IFF_NOT_IFF : result;
}

extern "C" IFFP ReadIList(IFFGroupContext *parent, IFFClientFrame *frame) {
    IFFGroupContext list;
    IFFP result = OpenRGroup(parent, &list);
    if (result != IFF_OKAY) return result;
    // Inside a CAT no PROP may stand, and the enclosing group's frame goes on.
    bool prop_ok = parent->chunk_id != IFF_ID_CAT;
    if (prop_ok && frame) list.frame = frame;
    do {
        result = GetChunkHdr(&list);
        if (result == IFF_ID_PROP) {
            result =
                prop_ok ? call(list.frame ? list.frame->property : nullptr, &list) : IFF_BAD_IFF;
        } else if (result == IFF_ID_FORM || result == IFF_ID_LIST || result == IFF_ID_CAT) {
            // PROPs must come before everything else.
            prop_ok = false;
            result = call(procedure_for(list.frame, result), &list);
        } else {
            prop_ok = false;
        }
    } while (result == IFF_OKAY);
    CloseRGroup(&list);
    if (result > 0) return IFF_BAD_IFF; // a plain chunk directly inside a LIST or CAT
    return result == IFF_END_MARK ? IFF_OKAY : result;
}

extern "C" IFFP ReadICat(IFFGroupContext *parent) {
    return ReadIList(parent, nullptr);
}

extern "C" IFFP GetFChunkHdr(IFFGroupContext *context) {
    IFFP id = GetChunkHdr(context);
    if (id == IFF_ID_PROP) context->chunk_id = id = IFF_BAD_IFF;
    return id;
}

extern "C" IFFP GetF1ChunkHdr(IFFGroupContext *context) {
    IFFP id = GetChunkHdr(context);
    if (id == IFF_ID_PROP)
        id = IFF_BAD_IFF;
    else if (id == IFF_ID_FORM || id == IFF_ID_LIST || id == IFF_ID_CAT)
        id = call(procedure_for(context->frame, id), context);
    context->chunk_id = id;
    return id;
}

extern "C" IFFP GetPChunkHdr(IFFGroupContext *context) {
    IFFP id = GetChunkHdr(context);
    if (is_group(id)) context->chunk_id = id = IFF_BAD_IFF;
    return id;
}

extern "C" IFFP SkipGroup(IFFGroupContext *) {
    return IFF_OKAY;
}
