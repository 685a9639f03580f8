// The IFF stream class kxiff: nested chunks over the file class, lengths
// written back when a chunk ends, and typed values in either byte order.
#include "kxiff.h"
#include "kxfile_int.h"
#include "kxerrdb.h"
#include "kxmemory.h"
#include "kxroot.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char *kModule = "kxiff";

// The class's texts are its error texts.
KxLOCALESTR builtin_texts[] = {KxIFF_ERRORS(KX_LOCALE_ENTRY)};
const KxERRORTEXT error_texts[] = {KxIFF_ERRORS(KX_KEYED_ERROR_ENTRY)};
constexpr int kTextCount = sizeof builtin_texts / sizeof builtin_texts[0];

kx::ClassRegistration registration("kxiff", builtin_texts, kTextCount);

// A chunk begun and not yet ended, innermost first on the object's list.
// start is the stream position of the chunk's first data byte; length, for
// a chunk being read, the length its header gives.
struct OpenChunk {
    KxNODE node;
    std::int64_t start;
    std::int64_t length;
};

struct KxIFFDATA {
    KxLIST chunks;
    KxULONG byte_order; // 1: most significant byte first; 0: reversed
    KxULONG auto_end;   // 1: deletion ends the outer chunk the creation began
    // A chunk record kept for the next chunk: a reader begins and ends one
    // per record it reads.
    OpenChunk *spare;
    // The file's size when last looked at (0: not yet): a chunk is checked
    // against it, and the file looked at again only when a chunk would run
    // past it.
    std::int64_t size_seen;
};

template <class T> KxTAGDATA w(T v) { return kx::word(v); }

KxIFFDATA *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<KxIFFDATA *>(KxInstData(cl, obj));
}

KxULONG get_be32(const KxUBYTE *b) {
    return KxULONG{b[0]} << 24 | KxULONG{b[1]} << 16 | KxULONG{b[2]} << 8 | b[3];
}

void put_be32(KxUBYTE *b, KxULONG v) {
    b[0] = static_cast<KxUBYTE>(v >> 24);
    b[1] = static_cast<KxUBYTE>(v >> 16);
    b[2] = static_cast<KxUBYTE>(v >> 8);
    b[3] = static_cast<KxUBYTE>(v);
}

KxTAGDATA KxIffDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags);

// The file's part of obj when the object's own raw reads and position reach
// the file class as they stand: obj is of this class itself, its messages
// come to this dispatcher, which hands those on untouched, to the file
// class's.  The file class's handlers then answer them here, without the
// round through both dispatchers that a reader's every chunk would take.
// Null when a subclass or another dispatcher could see them first.
KxFILEDATA *plain_file(KxCLASS *cl, KxOBJ obj) {
    if (obj->kxclass != cl || obj->proc != KxIffDispatch || cl->superproc != kx::file_dispatch)
        return nullptr;
    return static_cast<KxFILEDATA *>(KxInstData(cl->super, obj));
}

// The object's own messages, so that a subclass sees them.
bool raw(KxOBJ obj, KxULONG msg, void *buffer, size_t n) {
    KxTAG tags[] = {{KxFA_Buffer, w(buffer)}, {KxFA_Length, n}, {KxTAG_END, 0}};
    return KxSendMsgA(obj, msg, 0, 0, tags) != 0;
}
bool write_bytes(KxOBJ obj, const void *b, size_t n) {
    return raw(obj, KxFM_WRITE, const_cast<void *>(b), n);
}
bool read_bytes(KxOBJ obj, void *b, size_t n, KxFILEDATA *plain = nullptr) {
    return plain ? kx::file_read(plain, b, n) : raw(obj, KxFM_READ, b, n);
}

std::int64_t tell(KxOBJ obj, KxFILEDATA *plain = nullptr) {
    return static_cast<intptr_t>(plain ? kx::file_tell(plain)
                                       : KxSendMsgA(obj, KxFM_TELL, 0, 0, nullptr));
}

bool seek(KxOBJ obj, std::int64_t offset, int whence) {
    KxTAG tags[] = {{KxFA_Offset, static_cast<KxTAGDATA>(static_cast<intptr_t>(offset))},
                    {KxFA_Whence, static_cast<KxTAGDATA>(whence)},
                    {KxTAG_END, 0}};
    return KxSendMsgA(obj, KxFM_SEEK, 0, 0, tags) == 0;
}

void set_error(KxOBJ obj, KxULONG code) {
    KxTAG tags[] = {{KxRA_Error, code}, {KxTAG_END, 0}};
    KxSendMsgA(obj, KxRM_SET, 0, 0, tags);
}

KxULONG error_of(KxOBJ obj) {
    KxTAGDATA code = 0;
    KxTAG tags[] = {{KxRA_Error, w(&code)}, {KxTAG_END, 0}};
    KxSendMsgA(obj, KxRM_GET, 0, 0, tags);
    return static_cast<KxULONG>(code);
}

// The size of the file under the stream, or -1 when the stream is not a
// regular file (its end is not known in advance).
std::int64_t file_size(KxOBJ obj) {
    KxTAGDATA stream = 0;
    KxTAG tags[] = {{KxRA_SysObject, w(&stream)}, {KxTAG_END, 0}};
    KxSendMsgA(obj, KxRM_GET, 0, 0, tags);
    struct stat st;
    if (!stream || fstat(fileno(reinterpret_cast<FILE *>(stream)), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

OpenChunk *new_chunk(KxIFFDATA *d) {
    if (OpenChunk *c = d->spare) {
        d->spare = nullptr;
        *c = OpenChunk{};
        return c;
    }
    return static_cast<OpenChunk *>(KxAllocMem(sizeof(OpenChunk), KxMEMF_CLEAR));
}
void free_chunk(KxIFFDATA *d, KxNODE *n) {
    if (!d->spare)
        d->spare = reinterpret_cast<OpenChunk *>(n);
    else
        KxFreeMem(n, sizeof(OpenChunk));
}

OpenChunk *pop(KxIFFDATA *d, const char *unbalanced) {
    auto *c = reinterpret_cast<OpenChunk *>(KxRemHead(&d->chunks));
    if (!c) KX_ERROR(kModule, "%s", unbalanced);
    return c;
}

// ---------------------------------------------------------------------------
// Writing

KX_HANDLER KxTAGDATA KxIffBeginWrite(KxIFFDATA *d, KxOBJ obj, KxULONG id) {
    OpenChunk *c = new_chunk(d);
    if (!c) return 0;
    KxUBYTE header[8] = {};
    put_be32(header, id);
    bool ok = write_bytes(obj, header, sizeof header);
    c->start = tell(obj);
    if (!ok || c->start < 0) {
        free_chunk(d, &c->node);
        return 0;
    }
    KxAddHead(&d->chunks, &c->node);
    return w(c);
}

// Pads the chunk to even length and writes its length into its header.  A
// length the header cannot hold, or a seek that fails, ends the chunk with 0
// rather than leave a wrong length behind silently.
KX_HANDLER KxTAGDATA KxIffEndWrite(KxIFFDATA *d, KxOBJ obj) {
    OpenChunk *c = pop(d, "Unbalanced BEGINWRITE/ENDWRITE");
    if (!c) return 0;
    const std::int64_t start = c->start;
    free_chunk(d, &c->node);
    std::int64_t end = tell(obj);
    if (end < start) return 0;
    std::int64_t length = end - start;
    if (length & 1) {
        const KxUBYTE pad = 0;
        if (!write_bytes(obj, &pad, 1)) return 0;
        ++length, ++end;
    }
    if (length > INT32_MAX) {
        set_error(obj, KxFERR_TOOBIG);
        return 0;
    }
    KxUBYTE stored[4];
    put_be32(stored, static_cast<KxULONG>(length));
    if (!seek(obj, start - 4, SEEK_SET)) return 0;
    bool ok = write_bytes(obj, stored, sizeof stored);
    // Back to the end even when the length could not be written, so that
    // what follows is not written over the chunk.
    if (!seek(obj, end, SEEK_SET) || !ok) return 0;
    return w(obj);
}

// ---------------------------------------------------------------------------
// Reading

// Chunks nested deeper than this are refused as corrupt: a reader that
// follows the nesting would otherwise recurse as deep as a hostile file
// says, on a thread stack of a few dozen kilobytes.
constexpr int kMaxNesting = 256;

bool nested_too_deep(const KxIFFDATA *d) {
    int depth = 0;
    for (KxNODE *n = d->chunks.head; n->next; n = n->next)
        if (++depth >= kMaxNesting) return true;
    return false;
}

// Reads a chunk header.  An inner chunk may run past the end its enclosing
// chunk states (a writer that was interrupted never wrote the outer length
// back); ENDREAD tells the reader so.  What the file cannot hold is refused:
// a negative length, a length past the end of the file, or nesting deeper
// than kMaxNesting.
KX_HANDLER KxTAGDATA KxIffBeginRead(KxIFFDATA *d, KxOBJ obj, KxULONG *id, KxFILEDATA *plain) {
    KxUBYTE header[8];
    if (!read_bytes(obj, header, sizeof header, plain)) return 0;
    if (id) *id = get_be32(header);
    const std::int64_t length = static_cast<KxLONG>(get_be32(header + 4));
    const std::int64_t start = tell(obj, plain);
    if (start < 0) return 0;
    if (length >= 0 && length > d->size_seen - start) {
        d->size_seen = file_size(obj);
        if (d->size_seen < 0) d->size_seen = INT64_MAX;
    }
    if (length < 0 || length > d->size_seen - start || nested_too_deep(d)) {
        set_error(obj, KxIFFERR_CORRUPTED);
        return 0;
    }
    OpenChunk *c = new_chunk(d);
    if (!c) return 0;
    c->start = start;
    c->length = length;
    KxAddHead(&d->chunks, &c->node);
    return 1;
}

KX_HANDLER KxTAGDATA KxIffEndRead(KxIFFDATA *d, KxOBJ obj, KxFILEDATA *plain) {
    OpenChunk *c = pop(d, "Unbalanced BEGINREAD/ENDREAD");
    if (!c) return 0;
    const std::int64_t start = c->start, length = c->length;
    free_chunk(d, &c->node);
    const std::int64_t pos = tell(obj, plain);
    if (pos < 0) return 0;
    std::int64_t consumed = pos - start;
    // A reader that has gone past the chunk's end (inner chunks that ran
    // past it) is not sent back: it would read the same chunks again, and
    // readers that walk every level could do so without end.
    if (consumed > length) {
        set_error(obj, KxIFFERR_CORRUPTED);
        return 0;
    }
    if (consumed & 1) {
        KxUBYTE pad;
        if (!read_bytes(obj, &pad, 1, plain)) return 0;
        ++consumed;
    }
    if (consumed == length) return 1;
    seek(obj, length - consumed, SEEK_CUR);
    set_error(obj, KxIFFERR_CORRUPTED);
    return 0;
}

// Moves to the chunk's end.  A reader that has gone past it would be sent
// backwards, and could read the same chunks again for ever: that is refused.
KX_HANDLER KxTAGDATA KxIffSkip(KxIFFDATA *d, KxOBJ obj) {
    OpenChunk *c = pop(d, "Unbalanced BEGINREAD/SKIP");
    if (!c) return 0;
    const std::int64_t end = c->start + c->length;
    free_chunk(d, &c->node);
    const std::int64_t pos = tell(obj);
    if (pos < 0) return 0;
    if (pos > end) {
        set_error(obj, KxIFFERR_CORRUPTED);
        return 0;
    }
    return seek(obj, end - pos, SEEK_CUR) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Typed values

int typed_size(KxULONG msg) {
    switch (msg) {
    case KxFM_READWORD:
    case KxFM_WRITEWORD: return 2;
    case KxFM_READLONG:
    case KxFM_WRITELONG:
    case KxFM_READFLOAT32:
    case KxFM_WRITEFLOAT32: return 4;
    case KxFM_READFLOAT:
    case KxFM_WRITEFLOAT: return 8;
    default: return 0;
    }
}

// Reverses the n bytes at p (2, 4 or 8) in place.
void reverse(void *p, int n) {
    switch (n) {
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        v = __builtin_bswap16(v);
        std::memcpy(p, &v, 2);
        return;
    }
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
        return;
    }
    case 8: {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
        return;
    }
    default: return;
    }
}

// A typed value of n bytes read from a stream in the other order, reversed.
template <int N>
KX_HANDLER KxTAGDATA KxIffRead(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               KxTAG *tags) {
    KxTAGDATA r = KxInheritA(cl, obj, msg, p1, p2, tags);
    if (r) reverse(tags, N);
    return r;
}

// The reversed copy goes to the file class; the caller's value stays as it
// was.  Integers travel as the value, floats by address.
KX_HANDLER KxTAGDATA KxIffWrite(KxCLASS *cl, KxIFFDATA *d, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                     KxTAGDATA p2, KxTAG *tags) {
    if (d->byte_order != 0) return KxInheritA(cl, obj, msg, p1, p2, tags);
    const int n = typed_size(msg);
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    if (msg == KxFM_WRITELONG || msg == KxFM_WRITEWORD) {
        auto v = static_cast<KxULONG>(arg);
        KxUBYTE b[4];
        put_be32(b, v);
        // The low n bytes, reversed, as a value the file class writes most
        // significant byte first.
        KxULONG reversed = 0;
        for (int i = 3; i >= 4 - n; --i) reversed = reversed << 8 | b[i];
        return KxInheritA(cl, obj, msg, p1, p2, reinterpret_cast<KxTAG *>(KxTAGDATA{reversed}));
    }
    if (!arg) return KxInheritA(cl, obj, msg, p1, p2, tags);
    alignas(8) KxUBYTE copy[8];
    std::memcpy(copy, reinterpret_cast<const void *>(arg), static_cast<size_t>(n));
    reverse(copy, n);
    return KxInheritA(cl, obj, msg, p1, p2, reinterpret_cast<KxTAG *>(copy));
}

// ---------------------------------------------------------------------------
// Creation, deletion, attributes

KX_HANDLER KxTAGDATA KxIffCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    KxIFFDATA *d = data_of(cl, obj);
    d->byte_order = 1;
    KxNewList(&d->chunks);
    KxULONG *id = nullptr, *type = nullptr, *errword = nullptr;
    const char *mode = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxIFFA_Id: id = reinterpret_cast<KxULONG *>(t->value); break;
        case KxIFFA_Type: type = reinterpret_cast<KxULONG *>(t->value); break;
        case KxIFFA_ByteOrder: d->byte_order = static_cast<KxULONG>(t->value); break;
        case KxFA_Mode: mode = reinterpret_cast<const char *>(t->value); break;
        case KxRA_Error: errword = reinterpret_cast<KxULONG *>(t->value); break;
        default: break;
        }
    }
    if (!mode || !id) return w(obj);
    if (mode[0] == 'r') {
        bool ok = KxSendMsgA(obj, KxIFFM_BEGINREAD, 0, 0, reinterpret_cast<KxTAG *>(id)) &&
                  (*id == KxIFF_FORM || *id == KxIFF_LIST);
        KxUBYTE b[4];
        if (ok && type) {
            ok = read_bytes(obj, b, sizeof b);
            if (ok) *type = get_be32(b);
        }
        if (ok) return w(obj);
        // A FORM whose length the file cannot hold is a damaged IFF file,
        // not a file of another kind; its type still tells whose it is.
        const bool damaged = error_of(obj) == KxIFFERR_CORRUPTED;
        if (damaged && type && (*id == KxIFF_FORM || *id == KxIFF_LIST) &&
            read_bytes(obj, b, sizeof b))
            *type = get_be32(b);
        if (errword) *errword = damaged ? KxIFFERR_CORRUPTED : KxIFFERR_NOTIFF;
    } else if (mode[0] == 'w') {
        bool ok = KxSendMsgA(obj, KxIFFM_BEGINWRITE, 0, 0,
                             reinterpret_cast<KxTAG *>(KxTAGDATA{*id})) != 0;
        if (ok) {
            d->auto_end = 1;
            KxUBYTE b[4];
            if (type) put_be32(b, *type);
            ok = !type || write_bytes(obj, b, sizeof b);
        }
        if (ok) return w(obj);
    } else {
        return w(obj);
    }
    KxSendMsgA(obj, KxRM_DELETE, p1, 0, nullptr);
    return 0;
}

KX_HANDLER KxTAGDATA KxIffDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxIFFDATA *d = data_of(cl, obj);
    if (d->chunks.head) {
        if (d->auto_end) KxSendMsgA(obj, KxIFFM_ENDWRITE, 0, 0, nullptr);
        while (KxNODE *n = KxRemHead(&d->chunks)) free_chunk(d, n);
    }
    if (d->spare) KxFreeMem(d->spare, sizeof(OpenChunk));
    d->spare = nullptr;
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// The bytes from the position to the innermost open chunk's end, or to the
// end of the file when no chunk is open.
KxTAGDATA bytes_left(KxIFFDATA *d, KxOBJ obj, KxFILEDATA *plain) {
    const std::int64_t pos = tell(obj, plain);
    if (pos < 0) return 0;
    std::int64_t end;
    if (d->chunks.head->next) {
        const auto *c = reinterpret_cast<const OpenChunk *>(d->chunks.head);
        end = c->start + c->length;
    } else {
        end = file_size(obj);
    }
    return end > pos ? static_cast<KxTAGDATA>(end - pos) : 0;
}

KX_HANDLER KxTAGDATA KxIffSetGet(KxCLASS *cl, KxIFFDATA *d, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    return kx::walk_attrs(cl, obj, msg, tags, [cl, d, obj, msg](KxTAG *t) {
        if (t->ident == KxIFFA_BytesLeft) {
            // Get only: a set goes on up and is reported there.
            if (msg == KxRM_SET) return false;
            kx::put(t, bytes_left(d, obj, plain_file(cl, obj)));
            return true;
        }
        if (t->ident != KxIFFA_ByteOrder) return false;
        if (msg == KxRM_SET)
            d->byte_order = static_cast<KxULONG>(t->value);
        else if (t->value)
            *reinterpret_cast<KxTAGDATA *>(t->value) = d->byte_order;
        return true;
    });
}

// Out of the dispatcher, so that its switch hands every message on in a
// tail call, saving no registers.
KX_HANDLER KxTAGDATA free_class(KxOBJ obj) {
    registration.free_class(obj);
    return 0;
}

KxTAGDATA KxIffDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    // Raw reads and the position are the file class's alone: readers send
    // them by the thousand.
    if (msg == KxFM_READ || msg == KxFM_TELL) return KxInheritA(cl, obj, msg, p1, p2, tags);
    // Typed values go there too, handed on in a tail call where the stream
    // keeps the file class's order; a stream in the other order has its
    // values reversed here once read.
    static_assert(KxFM_READWORD == KxFM_READLONG + 1 && KxFM_READFLOAT == KxFM_READLONG + 2);
    if (msg - KxULONG{KxFM_READLONG} < 3 || msg == KxFM_READFLOAT32) {
        if (KxIsClassRecord(obj) || data_of(cl, obj)->byte_order != 0)
            return KxInheritA(cl, obj, msg, p1, p2, tags);
        if (msg == KxFM_READFLOAT) return KxIffRead<8>(cl, obj, msg, p1, p2, tags);
        if (msg == KxFM_READWORD) return KxIffRead<2>(cl, obj, msg, p1, p2, tags);
        return KxIffRead<4>(cl, obj, msg, p1, p2, tags);
    }
    switch (msg) {
    case KxRM_CREATE: return KxIffCreate(cl, obj, p1, p2, tags);
    // Answered here, 0 for any record, and not passed up (as the file
    // class does).
    case KxRCM_FREECLASS: return free_class(obj);
    default: break;
    }
    // The rest work on an object's own part, which a class record has not.
    // (COPY goes up: the file class makes no copies of a stream.)
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    KxIFFDATA *d = data_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE: return KxIffDelete(cl, obj, p1, p2, tags);
    case KxRM_SET:
    case KxRM_GET: return KxIffSetGet(cl, d, obj, msg, tags);
    case KxFM_WRITELONG:
    case KxFM_WRITEWORD:
    case KxFM_WRITEFLOAT:
    case KxFM_WRITEFLOAT32: return KxIffWrite(cl, d, obj, msg, p1, p2, tags);
    case KxIFFM_BEGINREAD:
        return KxIffBeginRead(d, obj, reinterpret_cast<KxULONG *>(tags), plain_file(cl, obj));
    case KxIFFM_ENDREAD: return KxIffEndRead(d, obj, plain_file(cl, obj));
    case KxIFFM_BEGINWRITE:
        return KxIffBeginWrite(d, obj, static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags)));
    case KxIFFM_ENDWRITE: return KxIffEndWrite(d, obj);
    case KxIFFM_SKIP: return KxIffSkip(d, obj);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterIFFClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterFileClass(app) || !KxRegisterErrorDatabaseClass(app)) return 0;
    KxCLASS *cl = registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxFILE_CLID, KxIFF_CLID, KxIffDispatch, sizeof(KxIFFDATA),
                             KxRCA_Name, "kxiff", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                             "kxkernel", KxTAG_END);
    });
    if (!cl) return 0;
    KxRegisterLocaleErrorTexts(error_texts, kTextCount, registration.texts(), kTextCount);
    return 1;
}
