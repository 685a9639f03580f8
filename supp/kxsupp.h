/* The support library libkxsupp: memory pools of equal elements, remember
 * allocators that carve small blocks out of chunks and release them all at
 * once, a repeatable random table, and insertion into and removal from
 * arrays kept in kernel memory.  C header, usable from C and C++. */
#ifndef KXSUPP_H
#define KXSUPP_H

#include "kxclass.h"

KX_BEGIN_DECLS

/* ---- Memory pool (class 38, "private"): elements of one size, with at most
 * max cached freed element blocks kept for reuse. */

#define KxMPOOL_CLID 38

#define KxMPM_ALLOC 38001 /* -> an element or null */
#define KxMPM_FREE 38002  /* the element (or null) in the tag list's place -> 0 */

#define KxMPA_MaxCached 38501   /* create, get: signed, idle blocks kept */
#define KxMPA_ElementSize 38502 /* create, get: bytes per element */
#define KxMPA_AllocFunc 38503   /* get: the KxMPOOLFUNC that answers ALLOC */
#define KxMPA_FreeFunc 38504    /* get: the KxMPOOLFUNC that answers FREE */

/* The routines behind ALLOC and FREE, called directly to skip the dispatch:
 * (the pool's class record, the pool, the element or null, 0).  ALLOC
 * answers the element or null; FREE answers null. */
typedef void *(*KxMPOOLFUNC)(KxCLASS *cl, KxOBJ pool, void *element, KxTAGDATA reserved);

KX_EXPORT int KxRegisterMPoolClass(struct KxAPP *app);

/* ---- Remember allocator (class 300, "private"). */

#define KxREMEMBER_CLID 300

#define KxREMM_ALLOCMEM 300000 /* p1 size, flags in the tag list's place -> zeroed memory */
#define KxREMM_FREEMEM 300001  /* releases every chunk and block -> 0 */

#define KxREMA_Used 300500      /* get: bytes taken from the newest chunk */
#define KxREMA_ChunkSize 300501 /* create, set, get */
#define KxREMA_Threshold 300502 /* create, set, get: requests this large get own blocks */
#define KxREMA_UserData 300503  /* create, set, get: a word for the owner */
#define KxREMA_Reserved 300504  /* get: always 0 */
#define KxREMA_Self 300505      /* get: the address of the KxREMEMBER record */
#define KxREMA_MemParam 300506  /* get: fills the KxMEMPARAM at the item's value */

/* A chunk: this head, then the data area of the chunk size rounded up to 8. */
typedef struct KxREMCHUNK {
    struct KxREMCHUNK *previous;
} KxREMCHUNK;

/* A block of its own: this head, then size bytes of data. */
typedef struct KxREMBLOCK {
    struct KxREMBLOCK *previous;
    size_t size;
} KxREMBLOCK;

/* The own record of a remember object (KxREMA_Self).  Read it; change it
 * only through the object's messages. */
typedef struct KxREMEMBER {
    KxREMCHUNK *chunks; /* the newest chunk */
    size_t used;        /* bytes taken from the newest chunk's data area */
    KxREMBLOCK *blocks; /* the newest block of its own */
    size_t chunksize;
    size_t threshold;
    KxTAGDATA userdata;
    KxTAGDATA reserved;
} KxREMEMBER;

KX_EXPORT int KxRegisterRememberClass(struct KxAPP *app);

/* ---- Random table: a fixed permutation of 0 .. 255 (the lattice noise's).
 * Every argument is reduced to its low eight bits before it indexes the
 * table. */

/* A key 0 .. 255 for the pair v[0], v[1]; any doubles, also not-a-number and
 * infinities, give a key. */
KX_EXPORT int KxInitRandKey(const KxFLOAT *v);
/* The entry of key, divided by 255: 0 .. 1. */
KX_EXPORT KxFLOAT KxRand(int key);
/* The entry at b plus the entry at a, modulo 256: 0 .. 255. */
KX_EXPORT int KxRand2Int(int a, int b);

/* ---- Arrays of count elements of size bytes in kernel memory, held through
 * the address of their pointer.  Each helper replaces the block; an index,
 * count or size that does not fit is reported and changes nothing. */

/* Inserts element (null: a zeroed slot) at index 0 .. count -> 1, or 0. */
KX_EXPORT int KxArrInsert(void **array, int index, const void *element, int count, int size);
/* Removes the element at index 0 .. count - 1 -> 1, or 0.  The last element
 * leaves a minimal block; a null array answers 1. */
KX_EXPORT int KxArrRemove(void **array, int index, int count, int size);
/* Removes every element whose flag byte is nonzero, keeping the order of the
 * rest -> how many were removed.  All removed: the array becomes null. */
KX_EXPORT int KxArrRemoveSelected(void **array, const KxUBYTE *flags, int count, int size);

KX_END_DECLS

#endif
