/* The reading side of IFF-85 as libkxiff uses it: a walk over the chunks of
 * a standard I/O stream that hands every group it meets (FORM, LIST, CAT and
 * PROP) to procedures of its client, and the ByteRun1 row decoder.
 *
 * Nothing here reports in words: every function answers a result code, and
 * the client decides what a failure means.  Chunk ids and sizes are read
 * big-endian as 32-bit signed values (an id whose first character has its
 * top bit set is negative, and is refused); positions and bounds are file
 * offsets of 64 bits. */
#ifndef IFF85_H
#define IFF85_H

#include "kxtypes.h"

#include <stdint.h>
#include <stdio.h>

KX_BEGIN_DECLS

/* Result codes.  A positive result is a chunk id, the chunk just entered. */
typedef KxLONG IFFP;
#define IFF_OKAY 0
#define IFF_END_MARK (-1)     /* end of the group: no chunk left */
#define IFF_DONE (-2)         /* the client has read all it wanted */
#define IFF_STREAM_ERROR (-3) /* the stream cannot be read or told */
#define IFF_NOT_IFF (-4)      /* no IFF file at all */
#define IFF_NO_FILE (-5)      /* no stream */
#define IFF_CLIENT_ERROR (-6) /* a bad request, or one the client cannot serve */
#define IFF_BAD_FORM (-7)     /* a form the client cannot make sense of */
#define IFF_SHORT_CHUNK (-8)  /* a read beyond the end of the current chunk */
#define IFF_BAD_IFF (-9)      /* malformed structure */

#define IFF_MAKE_ID(a, b, c, d)                                                                    \
    ((KxLONG)(((KxULONG)(KxUBYTE)(a) << 24) | ((KxULONG)(KxUBYTE)(b) << 16) |                      \
              ((KxULONG)(KxUBYTE)(c) << 8) | (KxULONG)(KxUBYTE)(d)))
#define IFF_ID_FORM IFF_MAKE_ID('F', 'O', 'R', 'M')
#define IFF_ID_LIST IFF_MAKE_ID('L', 'I', 'S', 'T')
#define IFF_ID_CAT IFF_MAKE_ID('C', 'A', 'T', ' ')
#define IFF_ID_PROP IFF_MAKE_ID('P', 'R', 'O', 'P')

/* Groups open at once, the file itself not counted: a deeper group is
 * refused with IFF_BAD_IFF, so that no file can make the walk recurse
 * without end. */
#define IFF_MAX_NESTING 64

struct IFFGroupContext;
typedef IFFP (*IFFPROC)(struct IFFGroupContext *context);

/* A client's procedures, each called with the context whose current chunk is
 * the group met, which it opens itself with OpenRGroup.  A client extends
 * the frame with its own fields behind these four.  A null procedure skips
 * its groups. */
typedef struct IFFClientFrame {
    IFFPROC list;      /* "LIST" */
    IFFPROC property;  /* "PROP" */
    IFFPROC form;      /* "FORM" */
    IFFPROC catalogue; /* "CAT " */
} IFFClientFrame;

/* One per open group. */
typedef struct IFFGroupContext {
    struct IFFGroupContext *parent; /* null for the file itself */
    IFFClientFrame *frame;
    FILE *stream;
    int64_t position; /* file offset of the reading point */
    int64_t bound;    /* file offset at which this group ends */
    KxLONG chunk_id;  /* the current chunk, or the last header read's code */
    KxLONG chunk_size;
    KxLONG subtype;    /* type of the current chunk when it is a group, else 0 */
    KxLONG bytes_read; /* of the current chunk */
    KxLONG depth;      /* groups between this one and the file */
} IFFGroupContext;

/* The stream's length, leaving it at its end; IFF_NO_FILE without a stream,
 * IFF_STREAM_ERROR when its position cannot be told. */
KX_EXPORT int64_t FileLength(FILE *stream);
KX_EXPORT IFFP OpenRIFF(FILE *stream, IFFGroupContext *context, IFFClientFrame *frame);
KX_EXPORT IFFP OpenRGroup(IFFGroupContext *parent, IFFGroupContext *context);
KX_EXPORT IFFP CloseRGroup(IFFGroupContext *context);
KX_EXPORT IFFP SkipFwd(IFFGroupContext *context, int64_t n);
KX_EXPORT IFFP GetChunkHdr(IFFGroupContext *context);
KX_EXPORT IFFP IFFReadBytes(IFFGroupContext *context, void *buffer, KxLONG n);
KX_EXPORT IFFP ReadIFF(FILE *stream, IFFClientFrame *frame);
KX_EXPORT IFFP ReadIList(IFFGroupContext *parent, IFFClientFrame *frame);
KX_EXPORT IFFP ReadICat(IFFGroupContext *parent);
KX_EXPORT IFFP GetFChunkHdr(IFFGroupContext *context);
KX_EXPORT IFFP GetF1ChunkHdr(IFFGroupContext *context);
KX_EXPORT IFFP GetPChunkHdr(IFFGroupContext *context);
KX_EXPORT IFFP SkipGroup(IFFGroupContext *context);

/* Decodes one ByteRun1 row of row_bytes from at most source_bytes at
 * *source into *dest, leaving both cursors after what was consumed and
 * produced (also at the point of a failure).  0 when the row was filled
 * exactly, else 1. */
KX_EXPORT int UnPackRow(const KxUBYTE **source, KxUBYTE **dest, KxWORD source_bytes,
                        KxWORD row_bytes);

KX_END_DECLS

#endif
