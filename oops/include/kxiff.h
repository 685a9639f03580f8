/* The IFF stream class kxiff (class 127), a file class: nested chunks of an
 * id, a 32-bit length and data, with FORM and LIST chunks holding a type and
 * further chunks.  Lengths are written back when a chunk ends and count the
 * pad byte of an odd chunk.  Typed values can be switched to least
 * significant byte first; chunk ids and lengths are always most significant
 * byte first. */
#ifndef KXIFF_H
#define KXIFF_H

#include "kxfile.h"

KX_BEGIN_DECLS

#define KxIFF_CLID 127

/* Messages, value form (KxFileCall): the argument in the place of the tag
 * list. */
#define KxIFFM_BEGINREAD 127000  /* KxULONG * receives the id -> 1 or 0 */
#define KxIFFM_ENDREAD 127001    /* -> 1 when the data read ended at the chunk's end */
#define KxIFFM_BEGINWRITE 127002 /* the id -> nonzero or 0 */
#define KxIFFM_ENDWRITE 127003   /* -> the object, or 0 */
#define KxIFFM_SKIP 127004       /* -> 1, or 0 */

/* Creation tags; KxIFFA_ByteOrder is also an attribute.  The numbers double
 * as the class's error numbers. */
#define KxIFFA_Id 127500        /* KxULONG *: the outer chunk's id */
#define KxIFFA_Type 127501      /* KxULONG *: the outer chunk's type, optional */
#define KxIFFA_ByteOrder 127502 /* 1 (default): most significant byte first; 0 reversed */
/* Get only: the bytes from the current position to the end of the innermost
 * open chunk, 0 at or past that end.  With no chunk open, the bytes to the
 * end of the file, 0 where the end is not known (a socket).  Readers check
 * the counts and lengths they find inside a chunk against it. */
#define KxIFFA_BytesLeft 127503

/* Error numbers and their texts, the class's locale texts (catalogue
 * "kxkernel", section "kxiff"), each with the file's name as its argument. */
#define KxIFF_ERRORS(X)                                                                            \
    /* a creation for reading finds no FORM or LIST */                                             \
    X(KxIFFERR_NOTIFF, 127500, "NotIFF", "%s is not Tarnwell4D IFF File")                          \
    /* for callers that check the form type */                                                     \
    X(KxIFFERR_NOTV4, 127501, "NotV4", "%s is not Tarnwell4D File")                                \
    /* the data read does not end at its chunk's end */                                            \
    X(KxIFFERR_CORRUPTED, 127502, "Corrupted", "%s file is corrupted")
KX_DECLARE_KEYED_ERRORS(KxIFF_ERRORS)

/* Chunk ids as 32-bit values, first character most significant. */
#define KxIFF_ID(a, b, c, d)                                                                       \
    (((KxULONG)(KxUBYTE)(a) << 24) | ((KxULONG)(KxUBYTE)(b) << 16) |                               \
     ((KxULONG)(KxUBYTE)(c) << 8) | (KxULONG)(KxUBYTE)(d))
#define KxIFF_FORM KxIFF_ID('F', 'O', 'R', 'M')
#define KxIFF_LIST KxIFF_ID('L', 'I', 'S', 'T')

KX_EXPORT int KxRegisterIFFClass(struct KxAPP *app);

KX_END_DECLS

#endif
