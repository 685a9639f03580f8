/* The version-3 scene reader libkxv3io: the importer class V3IO (328),
 * which reads IFF files of form "ORVO" into the host's objects and materials
 * targets, the readers of its records and the typed reads they share.
 *
 * Typed values follow the byte order that the version chunk reveals (the
 * stream's KxIFFA_ByteOrder); chunk headers and raw bytes are always most
 * significant byte first. */
#ifndef KXV3IO_H
#define KXV3IO_H

#include "kxoops.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxV3IO_CLID 328

/* What the importer hands the record readers: the targets and the file's
 * version.  The four fields lie in the importer's instance data, in this
 * order; their address is the context. */
typedef struct V3ReadContext {
    KxOBJ objects;   /* receives the objects (73015 under its 73501) */
    KxOBJ materials; /* receives the materials */
    KxLONG major;    /* 0.0 until a version chunk was read */
    KxLONG minor;
} V3ReadContext;

/* The importer's own instance data. */
typedef struct KxV3IODATA {
    KxOBJ file;           /* the IFF stream, owned */
    const char *name;     /* 109500: the caller's text */
    V3ReadContext context; /* 109501, 109502, then the version */
    KxULONG word0;        /* the version chunk's first word, as read */
    KxULONG direction;    /* 109503: 1 read */
} KxV3IODATA;

/* Chunk ids of a version-3 scene file. */
#define KxV3_FORMTYPE 0x4F52564Fu /* "ORVO" */
#define KxV3_VERSION 0x4B565253u  /* "KVRS" */
#define KxV3_OBJECT 0x4B4F424Au   /* "KOBJ" */
#define KxV3_MATERIAL 0x4B4D5452u /* "KMTR" */

/* Registers class 328 (under the import/export base 109) once and announces
 * it to the format list (98) as the reader of "V3".  Each call also asks the
 * glow library for its two channel classes (its answer does not count).  1, or 0 when a base or
 * the class cannot be registered (tried again by the next call). */
KX_PLUGIN_EXPORT int KxRegisterV3IOClass(KxAPP *app);

/* Typed reads: n consecutive elements into buffer, 1 when all were read, 0
 * at the first that failed (those before it stay filled).  n = 0 reads
 * nothing and answers 1.  All but KxReadI8 (raw bytes) follow the stream's
 * byte order.  A colour word holds red, green and blue in its bytes from the
 * most significant down. */
KX_PLUGIN_EXPORT int KxReadI8(void *buffer, KxULONG n, KxOBJ file);
KX_PLUGIN_EXPORT int KxReadI16(KxWORD *buffer, KxULONG n, KxOBJ file);
KX_PLUGIN_EXPORT int KxReadI32(KxLONG *buffer, KxULONG n, KxOBJ file);
KX_PLUGIN_EXPORT int KxReadF64(KxFLOAT *buffer, KxULONG n, KxOBJ file);
KX_PLUGIN_EXPORT int KxReadV3(KxVECTOR *buffer, KxULONG n, KxOBJ file);
KX_PLUGIN_EXPORT int KxReadC4(KxULONG *buffer, KxULONG n, KxOBJ file);

/* Reads one version-3 tag list and sets each item on obj (with null obj the
 * items are read and dropped).  Of attributes only the bit 0x800 counts: a
 * text item "SMAT" then goes to 514500.  1 at the end marker; 0 on a failed
 * read, an item of an unknown type, a text longer than the chunk holds, or a
 * shortage of memory.  The fourth argument is not used. */
KX_PLUGIN_EXPORT int V3TagRead(KxOBJ obj, KxULONG attributes, KxOBJ file, KxTAGDATA unused);

/* Reads one object record with its subtree from file (inside a "KOBJ"
 * chunk) into the objects target of context.  1 when the record says a
 * sibling follows, 0 when it is the last of its level, -1 on failure (what
 * was added before stays, and the target's 73501 is as it was). */
KX_PLUGIN_EXPORT int V3ObjRead(KxOBJ file, V3ReadContext *context);

/* Reads one material record from file (inside a "KMTR" chunk) into a new
 * material (53) with its nodes, added to the materials target of context.
 * 1 when it was added; -1 on failure, when nothing reaches the target (a
 * failure after the material was made deletes it). */
KX_PLUGIN_EXPORT int V3MatRead(KxOBJ file, V3ReadContext *context);

KX_END_DECLS

#endif
