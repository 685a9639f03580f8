/* Value types of attributes and public attribute descriptors. */
#ifndef KXTYPIDS_H
#define KXTYPIDS_H

#include "kxlists.h"

KX_BEGIN_DECLS

typedef enum KxTYPEID {
    KxTID_INTEGER = 1,
    KxTID_FLOAT = 2,
    KxTID_WORD = 3,
    KxTID_BYTE = 4,
    KxTID_LASTSIMPLETYPE = 5,
    KxTID_COLOR_RGBA = 6,
    KxTID_BYTECOLOR_RGBA = 7,
    KxTID_COLOR_RGB = 8,
    KxTID_BYTECOLOR_RGB = 9,
    KxTID_VECTOR = 10,
    KxTID_VECTOR4 = 11,
    KxTID_STRING = 12,
    KxTID_WORD3 = 13,
    KxTID_WORD4 = 14,
    KxTID_INTEGER3 = 15,
    KxTID_INTEGER4 = 16,
    KxTID_BOOLEAN = 17,
    KxTID_CURVE = 18,
    KxTID_AXIS = 19,
    KxTID_COORDSYS = 20,
    KxTID_ENUM = 21,
    KxTID_OBJECT = 22,
    KxTID_LAST = 23
} KxTYPEID;

typedef enum KxSUBTYPEID {
    KxTNS_NONE = 0,
    KxTNS_ANGLE = 1,
    KxTNS_FILENAME = 2,
    KxTNS_FONT = 3,
    KxTNS_QUATERNIONANGLE = 4,
    KxTNS_TIME = 5
} KxSUBTYPEID;

#define KxTNF_INDEXED 0x20
#define KxTNF_ARRAY 0x40
#define KxTNF_LIST 0x80
#define KxTNF_READONLY 0x100

/* Public attribute descriptor; a table ends with an entry whose name is null. */
typedef struct KxTAGNAME {
    const char *name;
    KxULONG tag;
    KxULONG type; /* KxTYPEID */
    KxUWORD flags;
    KxUWORD maxmin_defined;
    double minval;
    double maxval;
    KxULONG subtype; /* KxSUBTYPEID */
    const void *enum_values;
    const char *const *enum_labels;
    KxLONG index;
    KxULONG arraysize_tag;
    KxULONG itemsize_tag;
    KxULONG selection_tag;
} KxTAGNAME;

/* One node of a descriptor list: one per publishing class of an object's
 * chain, the most-derived class first. */
typedef struct KxTAGLISTNODE {
    KxNODE n;
    const KxTAGNAME *tagsarray;
    KxULONG tagcount;
} KxTAGLISTNODE;

struct KxCLASS;

/* For the dispatcher of a class that publishes object attributes: answers
 * KxRM_MAKETAGLIST, KxRM_FREETAGLIST, KxRM_NAMEFORTAG and
 * KxRM_FINDTAGDESCRBYNAME for the class's own table (ended by a null name)
 * and passes them up as the protocol asks.  Hand it those four messages. */
KX_EXPORT KxTAGDATA KxPublishedAttrs(struct KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                     KxTAGDATA p2, struct KxTAG *tags, const KxTAGNAME *table);

KX_EXPORT int KxSizeofType(KxULONG type);
KX_EXPORT int KxSubChannelCountOfType(KxULONG type);
KX_EXPORT int KxSubTypeOf(KxULONG type);
KX_EXPORT int KxAssignType(void *destination, const void *source, KxULONG type);
KX_EXPORT int KxTidToStr(char *text, KxULONG type);
KX_EXPORT int KxSubTidToStr(char *text, KxULONG type, int index);

/* Attribute paths: dotted texts of public attribute names, indices, names of
 * objects in list attributes and component names ("x" .. "w", "r" .. "a"),
 * such as Next.Name or Pos.z.  The root class answers KxRM_GETPUBATTR and
 * KxRM_SETPUBATTR (p1 the path, p2 the descriptor out, the value address in
 * the place of the tag list) with the two operations below.
 *
 * The value address points at the value in its type's own form: a 32-bit
 * integer for integers and truth values, a 16-bit word, a byte, a double, a
 * string pointer, an object pointer, a vector, colour, axis or coordinate
 * system; a single component is a double.  Index components are whole
 * decimal numbers 0 to 2^31-1.  An element of an array attribute is read or
 * written only when its item size is the size of that form.
 *
 * KxGetPubAttr stores the value and answers the object that holds the
 * attribute, or for a path ending at an object attribute the object it
 * refers to; KxSetPubAttr writes it and answers the holder.  Both answer
 * null on failure; a failure writes nothing through the value address or
 * into the descriptor out.  The descriptor out (or null) receives the
 * descriptor reached; its name is null.  A path leads through at most 128
 * objects.  cl is not used. */
#define KxPARSENEXT_BUFSIZE 256
/* Copies the component at *cursor (up to the next '.') into buffer (of
 * KxPARSENEXT_BUFSIZE bytes), sets *last to 1 when it was the last one and
 * to 0 when a '.' follows, moves *cursor past it and its '.' (after the last
 * one, onto the terminating 0), and answers its length.  An empty
 * component, or one that does not fit the buffer, answers 0 and changes
 * nothing. */
KX_EXPORT int KxParseNext(const char **cursor, char *buffer, int *last);
KX_EXPORT KxOBJ KxGetPubAttr(struct KxCLASS *cl, KxOBJ obj, const char *path,
                             KxTAGNAME *descriptor, void *value);
KX_EXPORT KxOBJ KxSetPubAttr(struct KxCLASS *cl, KxOBJ obj, const char *path,
                             KxTAGNAME *descriptor, void *value);

KX_END_DECLS

#endif
