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

KX_END_DECLS

#endif
