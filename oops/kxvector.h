/* 3- and 4-component vectors. */
#ifndef KXVECTOR_H
#define KXVECTOR_H

#include "kxtypes.h"

KX_BEGIN_DECLS

typedef struct KxVECTOR {
    KxFLOAT x, y, z;
} KxVECTOR;

/* May be handed to any function that takes a KxVECTOR, which sees x, y, z. */
typedef struct KxVECTOR4 {
    KxFLOAT x, y, z, w;
} KxVECTOR4;

KX_END_DECLS

#endif
