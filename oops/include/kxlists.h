/* Doubly linked lists whose header doubles as the two boundary nodes, the
 * kernel's string helpers, byte-order reversal and unique ids. */
#ifndef KXLISTS_H
#define KXLISTS_H

#include "kxtypes.h"

KX_BEGIN_DECLS

typedef struct KxMINNODE {
    struct KxMINNODE *next;
    struct KxMINNODE *prev;
} KxMINNODE;

typedef struct KxNODE {
    struct KxNODE *next;
    struct KxNODE *prev;
    char *name;
    KxUBYTE pri;
    KxUBYTE type;
} KxNODE;

/* head/tail form the head boundary node, tail/pred the tail boundary node;
 * tail is always null.  A node is a list member exactly when next != NULL. */
typedef struct KxLIST {
    KxNODE *head;
    KxNODE *tail;
    KxNODE *pred;
} KxLIST;

/* Modes of KxListSeek. */
#define KxSEEK_FIRST 1
#define KxSEEK_LAST 2
#define KxSEEK_CURRENT 3

KX_EXPORT void KxNewList(KxLIST *list);
KX_EXPORT void KxInsert(KxLIST *list, KxNODE *node, KxNODE *pred);
KX_EXPORT void KxRemove(KxNODE *node);
KX_EXPORT void KxAddHead(KxLIST *list, KxNODE *node);
KX_EXPORT void KxAddTail(KxLIST *list, KxNODE *node);
KX_EXPORT void KxAddPri(KxLIST *list, KxNODE *node);
KX_EXPORT KxNODE *KxRemHead(KxLIST *list);
KX_EXPORT KxNODE *KxRemTail(KxLIST *list);
/* start is a list (search from its first node) or a node (search after it). */
KX_EXPORT KxNODE *KxFindName(void *start, const char *name);
KX_EXPORT KxNODE *KxFindNameAndIndex(KxLIST *list, const char *name, int *index);
KX_EXPORT KxNODE *KxFindSorted(KxLIST *list, const char *name);
KX_EXPORT KxNODE *KxFindSortedIgnoreCase(KxLIST *list, const char *name);
KX_EXPORT void KxSortedInsert(KxLIST *list, KxNODE *node);
KX_EXPORT void KxSortedInsertIgnoreCase(KxLIST *list, KxNODE *node);
KX_EXPORT void KxSortedInsertIndexed(KxLIST *list, KxNODE *node, int maxlen);
KX_EXPORT int KxIndexName(char *name, int number, int maxlen);
KX_EXPORT int KxNodeCount(const KxLIST *list);
KX_EXPORT int KxListSeek(KxLIST *list, KxNODE **cursor, int mode, int count);

/* True when the list has no node. */
static inline int KxIsListEmpty(const KxLIST *list) {
    return list->head == (const KxNODE *)(const void *)&list->tail;
}

KX_EXPORT char *KxStrDup(const char *s);
KX_EXPORT void KxStrFree(char *s);
KX_EXPORT char *KxStrCpy(char *dst, const char *src, int n);
KX_EXPORT char *KxStrCat(char *dst, const char *src, int n);
KX_EXPORT int KxStrCaseCmp(const char *a, const char *b);
KX_EXPORT int KxStrNCaseCmp(const char *a, const char *b, int n);
KX_EXPORT int KxStringMatch(const char *string, const char *pattern);
KX_EXPORT int KxStringMatchIgnoreCase(const char *string, const char *pattern);

KX_EXPORT void KxSwap(void *bytes, int n);
KX_EXPORT KxULONG KxUniqueId(void);
KX_EXPORT KxULONG KxCopyUniqueId(KxULONG id);

KX_END_DECLS

#endif
