/* The stored form of objects.  A saved object begins with a header: its
 * class id, the chain of (class id, version) pairs from its class up to the
 * root, and its name with its terminator; each class's fields follow, from
 * the root side down.  Saving is KxObjectSave (KxRM_WRITE), loading
 * KxObjectLoad (KxRCM_LOADOBJECT to the root class); a class's read handler
 * asks KxVersionForClid which version of its fields was stored. */
#ifndef KXOBJIO_H
#define KXOBJIO_H

#include "kxclass.h"

KX_BEGIN_DECLS

/* At most this many pairs are stored; a deeper chain loses the pairs of its
 * top classes. */
#define KxOBJIO_MAXLEVELS 64
/* A loaded name keeps at most this many bytes, terminator included; the
 * rest of a longer stored name is read over. */
#define KxOBJIO_NAMESIZE 200

/* KxRA_FileWriteObjectCallback and KxRA_FileReadObjectCallback: called right
 * after the header with the object, the file object and the callback data. */
typedef void (*KxFILEOBJECTCALLBACK)(KxOBJ object, KxOBJ file, KxTAGDATA data);

/* The version stored for class id, from the KxRA_ClidVersionTagList item of
 * the tags a read handler received; 0 when either is missing. */
KX_EXPORT KxULONG KxVersionForClid(KxCLID id, KxTAG *tags);

KX_END_DECLS

#endif
