// The model class kxmodel: dependents that hear of a model's changes at once
// or from the idle queue, and atomary brackets that collect changes, drop
// duplicates and deliver them when the outermost bracket closes.
//
// Notification runs the dependents' own code, which may add or remove
// dependents or announce further changes to the same model: removal only
// marks a node, a node being notified is busy and never swept, and each
// successor is taken after the notification.
#include "kxmodel.h"
#include "kxidle.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const char *kModule = "kxmodel";

kx::ClassRegistration registration;

// The instance part: the public record, then how many nodes wait for the
// sweep (removed dependents), so that a change with none does not walk the
// list twice.
struct ModelPart {
    KxMODEL pub;
    KxULONG removed;
};

// The index of an open bracket: the keys (ident, value) of the queued
// changes, so that a duplicate is found without walking the list.  Open
// addressing with linear probing, at most three quarters full.  A key is
// present when its generation is the index's: a closed bracket empties the
// index by starting a new generation, so that a model whose brackets are
// large pays neither for clearing nor for a new table each time.  When the
// index cannot grow, the list is searched instead until the bracket closes.
struct Key {
    KxTAGDATA value;
    KxULONG ident;
    KxULONG generation; // 0 never is the index's
};

struct ChangeIndex {
    Key *slots = nullptr;
    KxULONG capacity = 0; // a power of two, or 0
    KxULONG used = 0;     // keys of this generation
    KxULONG generation = 1;
    bool failed = false;
};

// The bracket record: the public part first, so that the model's pointer to
// it is a pointer to this.
struct Atomary {
    KxATOMARYCHANGE pub;
    ChangeIndex index;
};

constexpr KxULONG kFirstCapacity = 64;

ModelPart *part_of(KxCLASS *cl, KxOBJ obj) { return static_cast<ModelPart *>(KxInstData(cl, obj)); }

Atomary *atomary_of(ModelPart *m) { return reinterpret_cast<Atomary *>(m->pub.atomary); }

KxDEPENDENTNODE *dependent(KxNODE *n) { return reinterpret_cast<KxDEPENDENTNODE *>(n); }
KxCHANGEDTAGNODE *change(KxNODE *n) { return reinterpret_cast<KxCHANGEDTAGNODE *>(n); }

KxULONG hash(KxULONG ident, KxTAGDATA value) {
    std::uint64_t h = (std::uint64_t{ident} << 32) ^ static_cast<std::uint64_t>(value);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<KxULONG>(h);
}

long table_size(KxULONG capacity) { return static_cast<long>(capacity * sizeof(Key)); }

void free_slots(ChangeIndex &x) {
    if (x.slots) KxFreeMem(x.slots, table_size(x.capacity));
    x = ChangeIndex{};
}

// The slot of the key: where it is, or the free one where it belongs.
KxULONG probe(const ChangeIndex &x, KxULONG ident, KxTAGDATA value, bool *found) {
    const KxULONG mask = x.capacity - 1;
    KxULONG i = hash(ident, value) & mask;
    for (; x.slots[i].generation == x.generation; i = (i + 1) & mask) {
        if (x.slots[i].ident == ident && x.slots[i].value == value) {
            *found = true;
            return i;
        }
    }
    *found = false;
    return i;
}

bool grow(ChangeIndex &x) {
    const KxULONG capacity = x.capacity ? x.capacity * 2 : kFirstCapacity;
    auto *slots = static_cast<Key *>(KxAllocMem(table_size(capacity), KxMEMF_CLEAR));
    if (!slots) return false;
    ChangeIndex old = x;
    x.slots = slots;
    x.capacity = capacity;
    bool found;
    for (KxULONG i = 0; i < old.capacity; ++i)
        if (old.slots[i].generation == old.generation)
            x.slots[probe(x, old.slots[i].ident, old.slots[i].value, &found)] = old.slots[i];
    if (old.slots) KxFreeMem(old.slots, table_size(old.capacity));
    return true;
}

// Empties the index for the next bracket.  A table much larger than this
// bracket needed is given back.
void reset(ChangeIndex &x) {
    if (x.failed || (x.capacity > kFirstCapacity && x.used * 8 < x.capacity)) {
        free_slots(x);
        return;
    }
    x.used = 0;
    if (++x.generation == 0) {
        if (x.slots)
            std::memset(static_cast<void *>(x.slots), 0, static_cast<size_t>(table_size(x.capacity)));
        x.generation = 1;
    }
}

bool listed(const Atomary *a, KxULONG ident, KxTAGDATA value) {
    for (KxNODE *n = a->pub.changes.head; n->next; n = n->next)
        if (change(n)->ident == ident && change(n)->value == value) return true;
    return false;
}

// Queues one change of an open bracket unless it is queued already.  A
// change that finds no memory is lost.
void queue_change(Atomary *a, KxULONG ident, KxTAGDATA value) {
    ChangeIndex &x = a->index;
    if (!x.failed && (x.used + 1) * 4 > x.capacity * 3 && !grow(x)) {
        // The list stays right; only the search becomes a walk.
        free_slots(x);
        x.failed = true;
    }
    bool found = false;
    KxULONG slot = 0;
    if (x.failed)
        found = listed(a, ident, value);
    else
        slot = probe(x, ident, value, &found);
    if (found) return;
    auto *c = static_cast<KxCHANGEDTAGNODE *>(KxAllocMem(sizeof(KxCHANGEDTAGNODE), KxMEMF_CLEAR));
    if (!c) return;
    c->ident = ident;
    c->value = value;
    KxAddTail(&a->pub.changes, &c->n);
    if (!x.failed) {
        x.slots[slot] = Key{value, ident, x.generation};
        ++x.used;
    }
}

void free_changes(KxLIST *list) {
    while (KxNODE *n = KxRemHead(list)) KxFreeMem(n, sizeof(KxCHANGEDTAGNODE));
}

// The application whose idle queue carries the updates.
KxAPP *idle_app() {
    KxAPP *app = registration.app();
    return app ? app : KxApplicationContext;
}

// Tells every dependent of one change.  A dependent without a reference
// from the model and none of its own is updated at once: the reference that
// a queued message takes and drops would delete it.  Without an application
// there is no queue, and every update is made at once.
void notify(ModelPart *m, KxULONG ident, KxTAGDATA value) {
    KxAPP *app = idle_app();
    auto *tags = reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(ident));
    // The list's tail boundary: compared with, it saves a load per node.
    const KxNODE *end = reinterpret_cast<const KxNODE *>(&m->pub.dependents.tail);
    for (KxNODE *n = m->pub.dependents.head; n != end; n = n->next) {
        KxDEPENDENTNODE *d = dependent(n);
        const KxULONG flags = d->flags;
        KxOBJ o = d->object;
        if (__builtin_expect(!o, 0)) continue;
        // The common case first: a synchronous dependent that listens.
        if (__builtin_expect((flags & (KxMDF_SYNC | KxMDF_MUTED)) == KxMDF_SYNC, 1)) {
            d->flags = flags | KxMDF_BUSY;
            o->proc(o->kxclass, o, KxRM_UPDATE, value, d->data, tags);
            d->flags = flags;
            continue;
        }
        if (flags & KxMDF_MUTED) continue;
        d->flags = flags | KxMDF_BUSY;
        if (!app || ((flags & KxMDF_NOREF) && o->ref_count == 0))
            o->proc(o->kxclass, o, KxRM_UPDATE, value, d->data, tags);
        else
            KxAppDoMsgA3WhenIdle(app, o, KxRM_UPDATE, value, d->data, tags);
        d->flags = flags;
    }
}

// Frees the nodes of removed dependents that are not being notified.
void sweep(ModelPart *m) {
    if (!m->removed) return;
    KxNODE *next;
    for (KxNODE *n = m->pub.dependents.head; (next = n->next); n = next) {
        KxDEPENDENTNODE *d = dependent(n);
        if (d->object || (d->flags & KxMDF_BUSY)) continue;
        KxRemove(n);
        KxFreeMem(d, sizeof *d);
        --m->removed;
    }
}

// The unreference a model sends at removal and deletion carries the model in
// the place of the tag list: a dependent that follows several objects tells
// by it which one let go.  It is still an unreference, passed up by every
// class, and the one that deletes hands the model to the deletion, where it
// is not read.
void unref(KxOBJ o, KxOBJ model) {
    KxSendMsgA(o, KxRM_UNREF, 0, 0, reinterpret_cast<KxTAG *>(model));
}

KX_HANDLER KxTAGDATA KxModelCreate(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_CREATE, p1, p2, tags));
    if (o) KxNewList(&part_of(cl, o)->pub.dependents);
    return kx::word(o);
}

// Each node leaves the list before its dependent hears the UNREF, which may
// delete the dependent and make it remove itself from this model.
KX_HANDLER KxTAGDATA KxModelDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    ModelPart *m = part_of(cl, obj);
    while (KxNODE *n = KxRemHead(&m->pub.dependents)) {
        KxDEPENDENTNODE *d = dependent(n);
        if (d->object && !(d->flags & KxMDF_NOREF)) unref(d->object, obj);
        KxFreeMem(d, sizeof *d);
    }
    m->removed = 0;
    if (Atomary *a = atomary_of(m)) {
        free_changes(&a->pub.changes);
        free_slots(a->index);
        KxFreeMem(a, sizeof *a);
        m->pub.atomary = nullptr;
    }
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// The copy is made in kernel memory and has no dependents and no bracket.
KX_HANDLER KxTAGDATA KxModelCopy(KxCLASS *cl, KxOBJ obj) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, 0, 0, nullptr));
    if (!copy) return 0;
    ModelPart *m = part_of(cl, copy);
    KxNewList(&m->pub.dependents);
    m->pub.atomary = nullptr;
    m->removed = 0;
    return kx::word(copy);
}

KX_HANDLER KxTAGDATA KxModelAddDependent(KxCLASS *cl, KxOBJ obj, KxTAGDATA flags, KxTAGDATA data,
                                         KxOBJ o) {
    if (!o) {
        KX_ERROR(kModule, "Model: Adding NULL dependent");
        return 0;
    }
    auto *d = static_cast<KxDEPENDENTNODE *>(KxAllocMem(sizeof(KxDEPENDENTNODE), KxMEMF_CLEAR));
    if (!d) return kx::word(obj);
    d->object = o;
    d->flags = static_cast<KxULONG>(flags);
    d->data = data;
    if (!(d->flags & KxMDF_NOREF)) KxSendMsgA(o, KxRM_REF, 0, 0, nullptr);
    KxAddTail(&part_of(cl, obj)->pub.dependents, &d->n);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxModelRemoveDependent(KxCLASS *cl, KxOBJ obj, KxOBJ o) {
    if (!o) return kx::word(obj);
    ModelPart *m = part_of(cl, obj);
    for (KxNODE *n = m->pub.dependents.head; n->next; n = n->next) {
        KxDEPENDENTNODE *d = dependent(n);
        if (d->object != o) continue;
        d->object = nullptr;
        ++m->removed;
        if (!(d->flags & KxMDF_NOREF)) unref(o, obj);
        break;
    }
    return kx::word(obj);
}

bool bracket_open(const ModelPart *m) {
    return m->pub.atomary && m->pub.atomary->count > 0;
}

KX_HANDLER KxTAGDATA KxModelChanged(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    ModelPart *m = part_of(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) {
        if (bracket_open(m))
            queue_change(atomary_of(m), t->ident, t->value);
        else
            notify(m, t->ident, t->value);
    }
    if (!bracket_open(m)) sweep(m);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxBeginAtomaryChange(KxCLASS *cl, KxOBJ obj) {
    ModelPart *m = part_of(cl, obj);
    if (!m->pub.atomary) {
        auto *a = static_cast<Atomary *>(KxAllocMem(sizeof(Atomary), KxMEMF_CLEAR));
        if (!a) return 0;
        KxNewList(&a->pub.changes);
        a->index = ChangeIndex{};
        m->pub.atomary = &a->pub;
    }
    ++m->pub.atomary->count;
    return 1;
}

// The changes leave the record before they are delivered: a dependent may
// open and close a bracket of its own on the same model meanwhile, which
// then delivers only its own changes.
KX_HANDLER KxTAGDATA KxEndAtomaryChange(KxCLASS *cl, KxOBJ obj) {
    ModelPart *m = part_of(cl, obj);
    Atomary *a = atomary_of(m);
    if (!a || a->pub.count == 0) return 1;
    if (--a->pub.count != 0) return 1;
    KxLIST changes;
    KxNewList(&changes);
    while (KxNODE *n = KxRemHead(&a->pub.changes)) KxAddTail(&changes, n);
    reset(a->index);
    while (KxNODE *n = KxRemHead(&changes)) {
        notify(m, change(n)->ident, change(n)->value);
        KxFreeMem(n, sizeof(KxCHANGEDTAGNODE));
    }
    if (!bracket_open(m)) sweep(m);
    return 1;
}

} // namespace

extern "C" KxTAGDATA KxModelDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                     KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxModelCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); return 0;
    default: break;
    }
    // The rest work on an instance's own part, which a class record has not:
    // the model's own messages answer 0 for one.
    if (KxIsClassRecord(obj)) {
        if (msg >= KxMM_ADDDEPENDENT && msg <= KxMM_ENDATOMARYCHANGE) return 0;
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    switch (msg) {
    case KxRM_DELETE: return KxModelDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY: return KxModelCopy(cl, obj);
    case KxMM_ADDDEPENDENT:
        return KxModelAddDependent(cl, obj, p1, p2, reinterpret_cast<KxOBJ>(tags));
    case KxMM_REMOVEDEPENDENT:
        return KxModelRemoveDependent(cl, obj, reinterpret_cast<KxOBJ>(tags));
    case KxMM_CHANGED: return KxModelChanged(cl, obj, tags);
    case KxMM_BEGINATOMARYCHANGE: return KxBeginAtomaryChange(cl, obj);
    case KxMM_ENDATOMARYCHANGE: return KxEndAtomaryChange(cl, obj);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

extern "C" int KxRegisterModelClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxROOT_CLID, KxMODEL_CLID, KxModelDispatch,
                                       sizeof(ModelPart), KxRCA_Name, "kxmodel",
                                       KxRCA_Organization, "Tarnwell", KxRCA_Library,
                                       "kxkernel", KxRCA_Description, "Model", KxTAG_END);
                               })
               ? 1
               : 0;
}
