// The remember allocator (class 300): small requests are carved out of large
// zeroed chunks, large ones get zeroed blocks of their own, and FREEMEM
// releases everything at once.  Through its KxMEMPARAM, objects can be made
// in the remembered memory; they are released with it, never one by one.
#include "kxsupp.h"

#include "kxmemory.h"
#include "kxroot.h"

#include <climits>
#include <cstdint>

namespace {

constexpr const char *kModule = "kxrememb";

// The own part: the public record, then the chunk size that the chunks held
// were opened with.  A chunk size set while chunks are held applies once
// they are released, so that each chunk is filled and freed with the size it
// was allocated with.
struct Rec {
    KxREMEMBER pub;
    std::size_t area;
};

constexpr std::size_t kChunkHead = sizeof(KxREMCHUNK);
constexpr std::size_t kBlockHead = sizeof(KxREMBLOCK);
static_assert(kChunkHead == 8 && kBlockHead == 16);

Rec *rec_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Rec *>(KxInstData(cl, obj));
}

// head + n bytes as a kernel block size, or -1 when that does not fit.
long bytes_of(std::size_t head, std::size_t n) {
    if (n > static_cast<std::size_t>(LONG_MAX) - head) return -1;
    return static_cast<long>(head + n);
}

long chunk_bytes(std::size_t chunksize) {
    if (chunksize > SIZE_MAX - 7) return -1;
    return bytes_of(kChunkHead, (chunksize + 7) & ~std::size_t{7});
}

void *zeroed(long bytes) {
    return bytes < 0 ? nullptr : KxAllocSilent(bytes, KxMEMF_CLEAR);
}

// A request below the threshold whose slot (the size rounded up to 8, and 8
// spare bytes) fits into a chunk comes from the newest chunk, or from a new
// one when it does not fit there; any other gets a block of its own.
void *remember_alloc(Rec *r, std::size_t size) {
    KxREMEMBER &m = r->pub;
    const std::size_t chunk = m.chunks ? r->area : m.chunksize;
    if (size < m.threshold && chunk >= 8 && size <= ((chunk - 8) & ~std::size_t{7})) {
        const std::size_t slot = ((size + 7) & ~std::size_t{7}) + 8;
        if (!m.chunks || slot > chunk - m.used) {
            auto *c = static_cast<KxREMCHUNK *>(zeroed(chunk_bytes(chunk)));
            if (!c) return nullptr;
            c->previous = m.chunks;
            m.chunks = c;
            m.used = 0;
            r->area = chunk;
        }
        void *p = reinterpret_cast<char *>(m.chunks + 1) + m.used;
        m.used += slot;
        return p;
    }
    auto *b = static_cast<KxREMBLOCK *>(zeroed(bytes_of(kBlockHead, size)));
    if (!b) return nullptr;
    b->previous = m.blocks;
    b->size = size;
    m.blocks = b;
    return b + 1;
}

// The allocation routine, also the alloc of the KxMEMPARAM: key is the own
// record.  The memory is always zeroed; nothing is reported when it is short.
void *KxRemAllocMem(KxTAGDATA key, long size, KxULONG, KxMEMPARAM *) {
    if (size < 0) return nullptr;
    return remember_alloc(reinterpret_cast<Rec *>(key), static_cast<std::size_t>(size));
}

void no_free(KxTAGDATA, void *, long) {
    KX_ERROR(kModule, "free not supported");
}

KxTAGDATA KxRemFreeMem(Rec *r) {
    KxREMEMBER &m = r->pub;
    const long chunk = chunk_bytes(r->area);
    for (KxREMCHUNK *c = m.chunks, *previous; c; c = previous) {
        previous = c->previous;
        KxFreeMem(c, chunk);
    }
    for (KxREMBLOCK *b = m.blocks, *previous; b; b = previous) {
        previous = b->previous;
        KxFreeMem(b, bytes_of(kBlockHead, b->size));
    }
    m.chunks = nullptr;
    m.blocks = nullptr;
    m.used = m.chunksize;
    return 0;
}

void set_chunk_size(Rec *r, KxTAGDATA value) {
    r->pub.chunksize = value;
    if (!r->pub.chunks) r->pub.used = value;
}

// Creation in caller memory is allowed: p1 and p2 go up as they came.
KX_HANDLER KxTAGDATA KxRemCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Rec *r = rec_of(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxREMA_ChunkSize:
            r->pub.chunksize = t->value;
            break;
        case KxREMA_Threshold:
            r->pub.threshold = t->value;
            break;
        case KxREMA_UserData:
            r->pub.userdata = t->value;
            break;
        default:
            break;
        }
    }
    r->pub.used = r->pub.chunksize;
    return kx::word(obj);
}

// The copy keeps the settings and the user data, none of the memory.
KX_HANDLER KxTAGDATA KxRemCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Rec *r = rec_of(cl, copy);
    r->pub.chunks = nullptr;
    r->pub.blocks = nullptr;
    r->pub.used = r->pub.chunksize;
    r->area = 0;
    return kx::word(copy);
}

// Assignment takes the source's settings and user data.
KX_HANDLER KxTAGDATA KxRemAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto source = reinterpret_cast<KxOBJ>(tags);
    if (source && KxIsClassRecord(source)) return 0;
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same == 1) {
        const Rec *s = rec_of(cl, source);
        Rec *r = rec_of(cl, obj);
        set_chunk_size(r, s->pub.chunksize);
        r->pub.threshold = s->pub.threshold;
        r->pub.userdata = s->pub.userdata;
    }
    return same;
}

KX_HANDLER KxTAGDATA KxRemSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Rec *r = rec_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [r](KxTAG *t) {
        switch (t->ident) {
        case KxREMA_ChunkSize:
            set_chunk_size(r, t->value);
            return true;
        case KxREMA_Threshold:
            r->pub.threshold = t->value;
            return true;
        case KxREMA_UserData:
            r->pub.userdata = t->value;
            return true;
        default:
            return false;
        }
    });
}

KX_HANDLER KxTAGDATA KxRemGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Rec *r = rec_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [r](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxREMA_Used:
            v = r->pub.used;
            break;
        case KxREMA_ChunkSize:
            v = r->pub.chunksize;
            break;
        case KxREMA_Threshold:
            v = r->pub.threshold;
            break;
        case KxREMA_UserData:
            v = r->pub.userdata;
            break;
        case KxREMA_Reserved:
            v = 0;
            break;
        case KxREMA_Self:
            v = kx::word(&r->pub);
            break;
        case KxREMA_MemParam:
            if (auto *mp = reinterpret_cast<KxMEMPARAM *>(t->value)) {
                mp->alloc = KxRemAllocMem;
                mp->free = no_free;
                mp->key = kx::word(r);
            }
            return true;
        default:
            return false;
        }
        kx::put(t, v);
        return true;
    });
}

KxTAGDATA KxRememberDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRM_CREATE) return KxRemCreate(cl, obj, p1, p2, tags);
    // The rest work on an object's own part, which a class record has not.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxREMM_ALLOCMEM:
        return kx::word(remember_alloc(rec_of(cl, obj), p1));
    case KxREMM_FREEMEM:
        return KxRemFreeMem(rec_of(cl, obj));
    case KxRM_DELETE:
        KxSendMsgA(obj, KxREMM_FREEMEM, 0, 0, nullptr);
        break;
    case KxRM_COPY:
        return KxRemCopy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN:
        return KxRemAssign(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxRemSet(cl, obj, tags);
    case KxRM_GET:
        return KxRemGet(cl, obj, tags);
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

// Every call asks the kernel: a repeated creation with the same dispatcher,
// size and superclass answers the class that exists.
extern "C" int KxRegisterRememberClass(KxAPP *) {
    return KxClassCreate(KxROOT_CLID, KxREMEMBER_CLID, KxRememberDispatch, sizeof(Rec), KxTAG_END)
               ? 1
               : 0;
}
