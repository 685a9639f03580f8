// Lists whose header doubles as the head and tail boundary nodes, so that
// insertion and removal never test for the ends.
#include "kxlists.h"
#include "kxmemory.h"

#include <cstdio>
#include <cstring>

namespace {

// The header is read as two overlapping nodes. Seen from head, next is the first node and prev is
// the tail field; seen from tail, next is that same field and prev is pred. As tail stays null, a
// null next or prev marks a boundary.
KxNODE *head_boundary(KxLIST *list) { return reinterpret_cast<KxNODE *>(&list->head); }
KxNODE *tail_boundary(KxLIST *list) { return reinterpret_cast<KxNODE *>(&list->tail); }

// The links themselves, called in line by the exported forms: those are
// reached through the library's symbol table even from here.
void insert(KxLIST *list, KxNODE *node, KxNODE *pred) {
    if (!pred) pred = head_boundary(list);
    // Read before pred->next is overwritten, or the rest of the list would be lost.
    KxNODE *succ = pred->next;
    node->next = succ;
    node->prev = pred;
    succ->prev = node;
    pred->next = node;
}

// A removed node must not look like a list member (next != NULL), or a
// later removal would unlink it from a list it no longer belongs to.
void unlink(KxNODE *node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

// Sorted lists compare names; a node without a name sorts first.
const char *sort_name(const char *name) { return name ? name : ""; }

// Returns the last node whose name is not greater than name, not necessarily a match, or null when
// the new node belongs at the head. Stopping early relies on the list being sorted by the same
// cmp.
template <typename Compare> KxNODE *find_sorted(KxLIST *list, const char *name, Compare cmp) {
    name = sort_name(name);
    KxNODE *found = nullptr;
    for (KxNODE *n = list->head; n->next; n = n->next) {
        if (cmp(sort_name(n->name), name) > 0) break;
        found = n;
    }
    return found;
}

} // namespace

// An empty list points into its own header, as do the end nodes of a filled one, so a list in use
// must not be copied or moved in memory.
extern "C" void KxNewList(KxLIST *list) {
    list->head = tail_boundary(list);
    list->tail = nullptr;
    list->pred = head_boundary(list);
}

extern "C" void KxInsert(KxLIST *list, KxNODE *node, KxNODE *pred) { insert(list, node, pred); }

extern "C" void KxRemove(KxNODE *node) { unlink(node); }

extern "C" void KxAddHead(KxLIST *list, KxNODE *node) { insert(list, node, nullptr); }

extern "C" void KxAddTail(KxLIST *list, KxNODE *node) { insert(list, node, list->pred); }

extern "C" void KxAddPri(KxLIST *list, KxNODE *node) {
    // Higher pri comes first and equals keep their order of arrival: adding 3 to 5, 3, 1 gives 5,
    // 3, 3, 1, with the new node after the old 3.
    KxNODE *n = list->head;
    while (n->next && n->pri >= node->pri) n = n->next;
    insert(list, node, n->prev);
}

extern "C" KxNODE *KxRemHead(KxLIST *list) {
    KxNODE *n = list->head;
    if (!n->next) return nullptr;
    unlink(n);
    return n;
}

extern "C" KxNODE *KxRemTail(KxLIST *list) {
    KxNODE *n = list->pred;
    if (!n->prev) return nullptr;
    unlink(n);
    return n;
}

extern "C" KxNODE *KxFindName(void *start, const char *name) {
    if (!name || !start) return nullptr;
    // Given a list, this is its first node; given a node, the one after it, so passing the last
    // match continues the search.
    KxNODE *n = static_cast<KxNODE *>(start)->next;
    if (!n) return nullptr;
    for (; n->next; n = n->next)
        if (n->name && std::strcmp(n->name, name) == 0) return n;
    return nullptr;
}

extern "C" KxNODE *KxFindNameAndIndex(KxLIST *list, const char *name, int *index) {
    if (!name) return nullptr;
    int i = 0;
    for (KxNODE *n = list->head; n->next; n = n->next, ++i) {
        if (n->name && std::strcmp(n->name, name) == 0) {
            if (index) *index = i;
            return n;
        }
    }
    return nullptr;
}

extern "C" KxNODE *KxFindSorted(KxLIST *list, const char *name) {
    return find_sorted(list, name, std::strcmp);
}

extern "C" KxNODE *KxFindSortedIgnoreCase(KxLIST *list, const char *name) {
    return find_sorted(list, name, KxStrCaseCmp);
}

extern "C" void KxSortedInsert(KxLIST *list, KxNODE *node) {
    insert(list, node, KxFindSorted(list, node->name));
}

extern "C" void KxSortedInsertIgnoreCase(KxLIST *list, KxNODE *node) {
    insert(list, node, KxFindSortedIgnoreCase(list, node->name));
}

// Renames the node in place until its name is free: with "Cube" and "Cube0" listed, a new "Cube"
// becomes "Cube1". If no number fits, the node goes in under a duplicate name.
extern "C" void KxSortedInsertIndexed(KxLIST *list, KxNODE *node, int maxlen) {
    int len = static_cast<KxUWORD>(maxlen);
    for (int i = 0; node->name && KxFindName(list, node->name); ++i)
        if (!KxIndexName(node->name, i, len)) break;
    KxSortedInsert(list, node);
}

extern "C" int KxIndexName(char *name, int number, int maxlen) {
    if (number >= 1000000) return 0;
    char digits[16];
    int numlen = std::snprintf(digits, sizeof digits, "%d", number);
    if (numlen < 0 || numlen > maxlen) return 0;
    size_t len = std::strlen(name);
    // Cuts at the first digit from the third character on: "Box3D" with number 7 becomes "Box7",
    // but "A1" with 0 becomes "A10".
    for (size_t i = 2; i < len; ++i) {
        if (name[i] >= '0' && name[i] <= '9') {
            name[i] = '\0';
            len = i;
            break;
        }
    }
    // The text gives way to the number: "Sphere" with 12 and maxlen 7 becomes "Spher12". The
    // buffer needs maxlen + 1 bytes.
    if (len + static_cast<size_t>(numlen) > static_cast<size_t>(maxlen)) {
        len = static_cast<size_t>(maxlen - numlen);
        name[len] = '\0';
    }
    std::memcpy(name + len, digits, static_cast<size_t>(numlen) + 1);
    return 1;
}

extern "C" int KxNodeCount(const KxLIST *list) {
    int count = 0;
    for (const KxNODE *n = list->head; n->next; n = n->next) ++count;
    return count;
}

extern "C" int KxListSeek(KxLIST *list, KxNODE **cursor, int mode, int count) {
    if (KxIsListEmpty(list)) return 0;
    switch (mode) {
    case KxSEEK_FIRST: *cursor = list->head; break;
    case KxSEEK_LAST: *cursor = list->pred; break;
    case KxSEEK_CURRENT: break;
    default: KX_ERROR("kxlists", "Illegal seek code"); return 0;
    }
    if (count == 0) return (*cursor)->next != nullptr;
    if (count > 0) {
        // Running off the end returns 0 and leaves the cursor on the tail boundary, from where a
        // count of -1 reaches the last node again.
        for (int i = 0;; ++i) {
            KxNODE *succ = (*cursor)->next;
            if (!succ) return 0;
            if (i == count) return 1;
            *cursor = succ;
        }
    }
    for (int i = 0;; --i) {
        KxNODE *pred = (*cursor)->prev;
        if (!pred) return 0;
        if (i == count) return 1;
        *cursor = pred;
    }
}
