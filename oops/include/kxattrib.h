/* The attribute class kxattrib (class 1682): an object that holds one public
 * attribute descriptor and one value word, for code that passes attributes
 * around as objects. */
#ifndef KXATTRIB_H
#define KXATTRIB_H

#include "kxclass.h"
#include "kxtypids.h"

KX_BEGIN_DECLS

#define KxATTRIB_CLID 1682

/* Creation tags and attributes.
 * KxATA_Descriptor: set, the address of a KxTAGNAME, copied whole with a
 *   private copy of its name (null clears the descriptor); get, the address
 *   of a KxTAGNAME that receives the held one, whose name is the object's
 *   copy (valid until the descriptor changes).
 * KxATA_Value: one pointer-wide word; get stores it at the address given. */
#define KxATA_Descriptor 1682501
#define KxATA_Value 1682502

/* The own part of an instance. */
typedef struct KxATTRIBUTE {
    KxTAGNAME descriptor; /* name: the object's private copy, or null */
    KxTAGDATA value;
} KxATTRIBUTE;

/* 1 when the class exists afterwards, 0 when it could not be created; a
 * later call tries again. */
KX_EXPORT int KxRegisterAttributeClass(struct KxAPP *app);

KX_END_DECLS

#endif
