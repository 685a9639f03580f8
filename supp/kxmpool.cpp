// The memory pool (class 38): elements of one size handed out from blocks
// that the pool allocates, with at most max cached idle blocks kept for
// reuse, newest first.  ALLOC and FREE change the lists inside the
// process-wide critical section, so any thread may use a pool.
#include "kxsupp.h"

#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxsystem.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

constexpr const char *kModule = "kxmpool";

kx::ClassRegistration registration;

// The pool's own part of the object.
struct Pool {
    KxLONG maxcached;    // idle blocks that may stay allocated
    KxULONG elementsize; // bytes per element
    KxLONG allocated;    // blocks allocated and not released, in use or cached
    KxLIST freelist;     // cached blocks
    KxLIST usedlist;     // blocks handed out
};

// Every block begins with this header: the node that links it into one of
// the lists, the pool it belongs to and whether it is handed out.  The header
// is padded to 16 bytes, so the element after it is aligned like any kernel
// block.
struct Head {
    KxNODE node;
    Pool *pool;
    KxULONG state;
};
constexpr std::size_t kHead = (sizeof(Head) + 15) & ~std::size_t{15};

// States of a block.  A FREE whose element's block is not handed out by this
// very pool is refused, so a double or foreign FREE can neither hand a block
// out twice nor tear the lists.
enum : KxULONG { kReleased = 0, kInUse = 0x6b78496eu, kCached = 0x6b784361u };

Head *head_of(void *element) {
    return reinterpret_cast<Head *>(static_cast<char *>(element) - kHead);
}
void *element_of(Head *h) {
    return reinterpret_cast<char *>(h) + kHead;
}
long block_size(const Pool *p) {
    return static_cast<long>(kHead + p->elementsize);
}

Pool *pool_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Pool *>(KxInstData(cl, obj));
}

__attribute__((noinline, cold)) Pool *no_pool() {
    KX_ERROR(kModule, "No pool to use");
    return nullptr;
}

// The pool part of obj, with cl the pool class or a subclass of it; null
// (reported) for a class record or anything that is no pool.
inline Pool *checked_pool(KxCLASS *cl, KxOBJ obj) {
    while (cl && cl->object.clid != KxMPOOL_CLID)
        cl = cl->super;
    if (!cl || !obj || KxIsClassRecord(obj)) [[unlikely]]
        return no_pool();
    return pool_of(cl, obj);
}

// The list steps of ALLOC and FREE, inline: a call into the kernel for each
// would cost about what the pool saves on the allocation.  The lists are
// kernel KxLISTs, whose header doubles as their two boundary nodes.
inline void add_head(KxLIST *list, KxNODE *n) {
    KxNODE *first = list->head;
    n->next = first;
    n->prev = reinterpret_cast<KxNODE *>(list);
    first->prev = n;
    list->head = n;
}
inline void unlink(KxNODE *n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
}
inline Head *take_head(KxLIST *list) {
    KxNODE *n = list->head;
    if (!n->next) return nullptr;
    unlink(n);
    return reinterpret_cast<Head *>(n);
}

void release(Pool *p, Head *h) {
    h->state = kReleased;
    KxFreeMem(h, block_size(p));
}

// ALLOC: a cached block when there is one, else a new one.
void *KxMPoolAlloc(KxCLASS *cl, KxOBJ obj, void *, KxTAGDATA) {
    Pool *p = checked_pool(cl, obj);
    if (!p) return nullptr;
    KxForbid();
    Head *h = take_head(&p->freelist);
    if (!h) {
        h = static_cast<Head *>(KxAllocMem(block_size(p), 0));
        if (h) {
            h->node.name = nullptr;
            h->pool = p;
            ++p->allocated;
        }
    }
    if (h) {
        h->state = kInUse;
        add_head(&p->usedlist, &h->node);
    }
    KxPermit();
    return h ? element_of(h) : nullptr;
}

// FREE: the block goes back to the free list, or to the kernel while more
// than max cached blocks are allocated.
void *KxMPoolFree(KxCLASS *cl, KxOBJ obj, void *element, KxTAGDATA) {
    if (!element) return nullptr;
    Pool *p = checked_pool(cl, obj);
    if (!p) return nullptr;
    Head *h = head_of(element);
    KxForbid();
    const Pool *owner = h->pool;
    const KxULONG state = h->state;
    const bool ok = owner == p && state == kInUse;
    if (ok) {
        unlink(&h->node);
        if (p->allocated > p->maxcached) {
            --p->allocated;
            release(p, h);
        } else {
            h->state = kCached;
            add_head(&p->freelist, &h->node);
        }
    }
    KxPermit();
    if (!ok) {
        if (owner != p)
            KX_ERROR(kModule, "Element %p does not belong to this pool", element);
        else
            KX_ERROR(kModule, "Element %p is not in use", element);
    }
    return nullptr;
}

KxLONG clamp32(KxTAGDATA value) {
    auto v = static_cast<std::intptr_t>(value);
    if (v > std::numeric_limits<KxLONG>::max()) return std::numeric_limits<KxLONG>::max();
    if (v < std::numeric_limits<KxLONG>::min()) return std::numeric_limits<KxLONG>::min();
    return static_cast<KxLONG>(v);
}

// A pool always lives in kernel memory: CREATE goes up without the caller's
// memparam.  A size that is negative or beyond 32 bits makes no pool.
KX_HANDLER KxTAGDATA KxMPoolCreate(KxCLASS *cl, KxOBJ rec, KxTAG *tags) {
    const KxTAG *max = KxTagFind(KxMPA_MaxCached, tags);
    const KxTAG *size = KxTagFind(KxMPA_ElementSize, tags);
    if (size && size->value > std::numeric_limits<KxULONG>::max()) {
        KX_ERROR(kModule, "Element size %lld out of range",
                 static_cast<long long>(static_cast<std::intptr_t>(size->value)));
        return 0;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, 0, 0, tags));
    if (!obj) return 0;
    Pool *p = pool_of(cl, obj);
    p->maxcached = max ? clamp32(max->value) : 0;
    p->elementsize = size ? static_cast<KxULONG>(size->value) : 0;
    p->allocated = 0;
    KxNewList(&p->freelist);
    KxNewList(&p->usedlist);
    return kx::word(obj);
}

// Every block goes, cached or handed out: elements still in use become
// invalid.
KX_HANDLER KxTAGDATA KxMPoolDelete(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Pool *p = pool_of(cl, obj);
    for (KxLIST *list : {&p->freelist, &p->usedlist})
        while (Head *h = take_head(list))
            release(p, h);
    p->allocated = 0;
    return KxInheritA(cl, obj, KxRM_DELETE, 0, 0, tags);
}

// The copy keeps the sizes but none of the blocks: those belong to the
// original.
KX_HANDLER KxTAGDATA KxMPoolCopy(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, 0, 0, tags));
    if (!copy) return 0;
    Pool *p = pool_of(cl, copy);
    p->allocated = 0;
    KxNewList(&p->freelist);
    KxNewList(&p->usedlist);
    return kx::word(copy);
}

// The sizes are fixed at creation: setting one is refused and the item
// answered as unhandled, without passing it up.
KX_HANDLER KxTAGDATA KxMPoolSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxMPA_MaxCached || t->ident == KxMPA_ElementSize) {
            KX_ERROR(kModule, "Sorry, Create only");
            last = t;
        } else if (KxInheritTag(cl, obj, KxRM_SET, t)) {
            last = t;
        }
    }
    return kx::word(last);
}

KX_HANDLER KxTAGDATA KxMPoolGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const Pool *p = pool_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [p](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxMPA_MaxCached:
            v = static_cast<KxTAGDATA>(static_cast<std::intptr_t>(p->maxcached));
            break;
        case KxMPA_ElementSize:
            v = p->elementsize;
            break;
        case KxMPA_AllocFunc:
            v = kx::word(static_cast<KxMPOOLFUNC>(KxMPoolAlloc));
            break;
        case KxMPA_FreeFunc:
            v = kx::word(static_cast<KxMPOOLFUNC>(KxMPoolFree));
            break;
        default:
            return false;
        }
        kx::put(t, v);
        return true;
    });
}

KxTAGDATA KxMPoolDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxRM_CREATE) return KxMPoolCreate(cl, obj, tags);
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    // The rest work on a pool's own part, which a class record has not.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxMPM_ALLOC:
        return kx::word(KxMPoolAlloc(cl, obj, nullptr, 0));
    case KxMPM_FREE:
        return kx::word(KxMPoolFree(cl, obj, tags, 0));
    case KxRM_DELETE:
        return KxMPoolDelete(cl, obj, tags);
    case KxRM_COPY:
        return KxMPoolCopy(cl, obj, tags);
    case KxRM_SET:
        return KxMPoolSet(cl, obj, tags);
    case KxRM_GET:
        return KxMPoolGet(cl, obj, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterMPoolClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxMPOOL_CLID, KxMPoolDispatch,
                                                        sizeof(Pool), KxTAG_END);
                               })
               ? 1
               : 0;
}
