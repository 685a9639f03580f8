/* The FLC stream writer of libkxflc: turns a sequence of 8-bit palette
 * frames into an FLC animation file (magic 0xAF12) on a kernel file object
 * that the caller opened for writing.  Frame 0 is stored whole (the palette
 * and a byte-run chunk), every later frame as a line delta against the frame
 * before it (or as a frame of no chunks when nothing changed).  FLC files
 * are not read: the reading functions do nothing.
 *
 * Failures are reported through the kernel's error report (module
 * "kxwinflc") and answered with 0 (null for KxFLCWriteBegin). */
#ifndef KXFLC_H
#define KXFLC_H

#include "kxplugin.h"

#include <stdint.h>

KX_BEGIN_DECLS

#define KxFLC_HEADERSIZE 128
/* The largest picture the file holds: its header keeps 16-bit sizes, and a
 * wider row could need more than 255 line-delta packets. */
#define KxFLC_MAXWIDTH 32258
#define KxFLC_MAXHEIGHT 65535
/* The most frames a file counts (a 16-bit field). */
#define KxFLC_MAXFRAMES 65535

/* One of the last two frames, kept as a device-independent bitmap: a 40-byte
 * information header, 256 palette entries of blue, green, red and 0, then
 * the rows from the bottom row up, each padded to stride bytes. */
typedef struct KxFLCFRAME {
    KxUBYTE *bitmap;
    KxUBYTE *first_row; /* the first row in memory, the picture's bottom row */
    KxTAGDATA stride;
    KxTAGDATA size;     /* bytes of the bitmap */
} KxFLCFRAME;

/* The writer record, made by KxFLCWriteBegin and owned by the caller. */
typedef struct KxFLC {
    KxOBJ file;
    const char *name;                 /* as given; not used */
    KxUBYTE header[KxFLC_HEADERSIZE]; /* the file header as written */
    uint64_t written;                 /* bytes written to the file so far */
    KxLONG speed;                     /* milliseconds per frame, as given */
    KxUBYTE *work;                    /* the frame being encoded */
    uint64_t work_size;               /* bytes of the work buffer */
    uint64_t work_used;
    KxLONG width;
    KxLONG height;
    KxLONG depth;                     /* 8 */
    KxFLCFRAME *slots[2];             /* frame n in slot n mod 2 */
    KxLONG frames;                    /* frames written */
    KxLONG failed;                    /* a frame failed: no more are taken */
} KxFLC;

/* Writes the file header (file size and frame count 0) and answers the
 * record; null when the size is outside 1..KxFLC_MAXWIDTH by
 * 1..KxFLC_MAXHEIGHT, memory is short or the header cannot be written.
 * speed goes into the header unchanged: milliseconds per frame. */
KX_PLUGIN_EXPORT KxFLC *KxFLCWriteBegin(KxOBJ file, const char *name, KxLONG width,
                                        KxLONG height, KxLONG speed);
/* Frame n: width x height palette indices, top row first, and a palette of
 * 256 red, green, blue bytes (only frame 0's is stored).  Frames must come
 * numbered 0, 1, 2 ... in order; any other number is refused, and after a
 * frame that failed no further frame is taken.  -> 1, or 0. */
KX_PLUGIN_EXPORT int KxFLCWriteFrame(KxFLC *flc, KxLONG n, const KxUBYTE *pixels,
                                     const KxUBYTE *palette);
/* Writes the file size and the frame count into the header and flushes the
 * file; releases the kept frames.  -> 1, or 0 when that fails or a frame
 * failed.  The record stays the caller's. */
KX_PLUGIN_EXPORT int KxFLCWriteEnd(KxFLC *flc);

/* FLC files cannot be read: always null, the pointers untouched. */
KX_PLUGIN_EXPORT void *KxFLCReadBegin(const char *name, KxLONG *width, KxLONG *height);
/* Nothing is read: 1. */
KX_PLUGIN_EXPORT int KxFLCReadFrame(void *reader, KxLONG n, KxUBYTE *buffer);
KX_PLUGIN_EXPORT int KxFLCReadEnd(void *reader);

KX_END_DECLS

#endif
