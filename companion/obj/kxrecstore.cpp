// The stored part of the object base, after the stored-object header:
//   identity word                    32 bits
//   time                             a double
//   attribute count                  32 bits
//   each attribute: ident (32 bits), kind (a byte), value, key count
//     (32 bits), each key: time (a double) and value
//   child count                      32 bits
// A word is 32 bits (kind KxRK_WORD, or with 0x40 read back unsigned); a
// double, vector, colour and matrix 1, 3, 4 and 16 doubles; a text its
// length (32 bits, at most 65535) and its bytes.  A null address is the
// kind with 0x80 and no value.  The children follow as stored objects: for
// the object saved, right after its part; for each object inside the tree,
// after all of its own parts.  One loop writes and reads the whole tree, at
// most 1000 levels deep.
#include "kxfile.h"
#include "kxobjio.h"
#include "kxrecorder_p.h"

#include <cstring>
#include <vector>

namespace kxrec {
namespace {

constexpr const char *kModule = "kxobj";

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

// ---------------------------------------------------------------------------
// Writing

bool put_long(KxOBJ f, KxULONG v) { return KxFileCall(f, KxFM_WRITELONG, v) != 0; }
bool put_double(KxOBJ f, KxFLOAT d) { return KxFileCall(f, KxFM_WRITEFLOAT, &d) != 0; }

bool put_doubles(KxOBJ f, const KxFLOAT *d, KxULONG n) {
    for (KxULONG i = 0; i < n; ++i)
        if (!KxFileCall(f, KxFM_WRITEFLOAT, d + i)) return false;
    return true;
}

// The stored kind byte of a value; 0 for a word wider than 32 bits.
KxUBYTE stored_kind(Kind kind, KxTAGDATA value) {
    if (kind != kWord) return static_cast<KxUBYTE>(value ? kind : (kind | kStoredNull));
    const auto s = static_cast<intptr_t>(value);
    if (s >= INT32_MIN && s <= INT32_MAX) return kWord;
    if (value <= UINT32_MAX) return kWord | kStoredUnsigned;
    return 0;
}

bool put_value(KxOBJ f, Kind kind, KxTAGDATA value) {
    if (kind == kWord) return put_long(f, static_cast<KxULONG>(value));
    if (!value) return true;
    if (kind == kText) {
        const auto n = static_cast<KxULONG>(std::strlen(reinterpret_cast<const char *>(value)));
        return put_long(f, n) && KxSendMsg(f, KxFM_WRITE, KxFA_Buffer, value, KxFA_Length, n,
                                           KxTAG_END) != 0;
    }
    return put_doubles(f, reinterpret_cast<const KxFLOAT *>(value),
                       value_size(kind, value) / sizeof(KxFLOAT));
}

// The record of obj, without its children; false with a report when a
// value cannot be stored, false alone when a write fails.
bool write_record(KxOBJ obj, KxOBJ f) {
    Store *s = store_of(obj);
    KxULONG n = 0;
    for (KxMINNODE *m = first(&s->attrs); m->next; m = m->next) ++n;
    if (!put_long(f, s->own_id) || !put_double(f, s->time) || !put_long(f, n)) return false;
    for (KxMINNODE *m = first(&s->attrs); m->next; m = m->next) {
        const Attr *a = attr_of(m);
        if (a->kind == kText && a->value &&
            std::strlen(reinterpret_cast<const char *>(a->value)) > kMaxText) {
            KX_ERROR(kModule, "Text of attribute %u longer than %u bytes, not stored",
                     static_cast<unsigned>(a->ident), static_cast<unsigned>(kMaxText));
            return false;
        }
        if (a->kind == kArray) {
            KX_ERROR(kModule, "Array attribute %u not stored", static_cast<unsigned>(a->ident));
            return false;
        }
        KxUBYTE kind = stored_kind(a->kind, a->value);
        for (KxULONG i = 0; kind && i < a->nkeys; ++i)
            if (!stored_kind(a->kind, a->keys[i].value)) kind = 0;
        if (!kind) {
            KX_ERROR(kModule, "Value of attribute %u wider than 32 bits, not stored",
                     static_cast<unsigned>(a->ident));
            return false;
        }
        if (!put_long(f, a->ident) || !KxFileCall(f, KxFM_WRITEBYTE, kind) ||
            !put_value(f, a->kind, a->value) || !put_long(f, a->nkeys))
            return false;
        for (KxULONG i = 0; i < a->nkeys; ++i)
            if (!put_double(f, a->keys[i].time) || !put_value(f, a->kind, a->keys[i].value))
                return false;
    }
    return put_long(f, static_cast<KxULONG>(KxNodeCount(&s->children)));
}

// While a tree is saved or loaded, the objects inside it store or read their
// record only: the top object's loop does their children.
bool walking = false;

struct Walk {
    Walk() : outer(!walking) { walking = true; }
    ~Walk() {
        if (outer) walking = false;
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
    const bool outer;
};

bool deeper_than_allowed(size_t levels) {
    if (levels <= kMaxLevels) return false;
    KX_ERROR(kModule, "Objects nested deeper than %u levels", static_cast<unsigned>(kMaxLevels));
    return true;
}

// The children of top, depth first, each followed by its own children.
bool write_tree(KxOBJ top, KxTAG *tags) {
    std::vector<KxMINNODE *> next{first(&store_of(top)->children)};
    while (!next.empty()) {
        KxMINNODE *n = next.back();
        if (!n->next) {
            next.pop_back();
            continue;
        }
        next.back() = n->next;
        KxOBJ child = child_obj(n);
        if (!KxSendMsgA(child, KxRM_WRITE, 0, 0, tags)) return false;
        KxLIST *below = &store_of(child)->children;
        if (KxIsListEmpty(below)) continue;
        if (deeper_than_allowed(next.size() + 2)) return false;
        next.push_back(first(below));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading

bool get_long(KxOBJ f, KxULONG *v) {
    KxLONG l = 0;
    if (!KxFileCall(f, KxFM_READLONG, &l)) return false;
    *v = static_cast<KxULONG>(l);
    return true;
}

bool get_double(KxOBJ f, KxFLOAT *d) { return KxFileCall(f, KxFM_READFLOAT, d) != 0; }

Kind stored_kind_of(KxUBYTE b) {
    const KxUBYTE k = b & static_cast<KxUBYTE>(~(kStoredNull | kStoredUnsigned));
    if (k < kWord || k > kCoordSys) return kNone;
    if ((b & kStoredUnsigned) && k != kWord) return kNone;
    if ((b & kStoredNull) && k == kWord) return kNone;
    return static_cast<Kind>(k);
}

// A value of that kind, a copy the caller then owns; false when it is not
// there, with a report of what is wrong with it.
bool get_value(KxOBJ f, KxUBYTE stored, Kind kind, KxTAGDATA *value, KxULONG *size) {
    *value = 0;
    *size = 0;
    if (kind == kWord) {
        KxULONG v;
        if (!get_long(f, &v)) return false;
        *value = (stored & kStoredUnsigned) ? static_cast<KxTAGDATA>(v)
                                            : static_cast<KxTAGDATA>(static_cast<intptr_t>(
                                                  static_cast<KxLONG>(v)));
        return true;
    }
    if (stored & kStoredNull) return true;
    KxULONG length = 0;
    if (kind == kText) {
        if (!get_long(f, &length)) return false;
        if (length > kMaxText) {
            KX_ERROR(kModule, "Stored text of %lu bytes refused", static_cast<unsigned long>(length));
            return false;
        }
        *size = length + 1;
    } else {
        KxFLOAT probe = 0;
        *size = value_size(kind, kx::word(&probe));
    }
    auto *block = static_cast<char *>(KxAllocMem(static_cast<long>(*size), KxMEMF_CLEAR));
    if (!block) return false;
    bool ok;
    if (kind == kText)
        ok = !length ||
             KxSendMsg(f, KxFM_READ, KxFA_Buffer, block, KxFA_Length, length, KxTAG_END) != 0;
    else {
        ok = true;
        auto *d = reinterpret_cast<KxFLOAT *>(block);
        for (KxULONG i = 0; ok && i < *size / sizeof(KxFLOAT); ++i) ok = get_double(f, d + i);
    }
    if (!ok) {
        KxFreeMem(block, static_cast<long>(*size));
        return false;
    }
    *value = reinterpret_cast<KxTAGDATA>(block);
    return true;
}

// The record of obj into its (empty) store; its child count left pending.
// False, with a report, when it cannot be read whole: what was read stays.
bool read_record(KxOBJ obj, KxOBJ f) {
    Store *s = store_of(obj);
    KxULONG id, n;
    KxFLOAT time;
    if (!get_long(f, &id) || !get_double(f, &time) || !get_long(f, &n)) return false;
    take_own_id(obj, id);
    s->time = time;
    for (KxULONG i = 0; i < n; ++i) {
        KxULONG ident, nkeys;
        KxUBYTE stored = 0;
        if (!get_long(f, &ident) || !KxFileCall(f, KxFM_READBYTE, &stored)) return false;
        const Kind kind = stored_kind_of(stored);
        if (!kind) {
            KX_ERROR(kModule, "Unknown kind %u of stored attribute %u", static_cast<unsigned>(stored),
                     static_cast<unsigned>(ident));
            return false;
        }
        KxTAGDATA value;
        KxULONG size;
        if (!get_value(f, stored, kind, &value, &size)) return false;
        if (find_attr(s, ident)) {
            free_block(kind, value, size);
            KX_ERROR(kModule, "Attribute %u stored twice", static_cast<unsigned>(ident));
            return false;
        }
        Attr *a = append_attr(s, ident, kind, value, size);
        if (!a) {
            free_block(kind, value, size);
            return false;
        }
        if (!get_long(f, &nkeys)) return false;
        for (KxULONG k = 0; k < nkeys; ++k) {
            KxFLOAT t;
            if (!get_double(f, &t) || !get_value(f, stored, kind, &value, &size)) return false;
            if (!append_key(a, t, value, size)) {
                free_block(kind, value, size);
                return false;
            }
        }
    }
    return get_long(f, &s->pending);
}

// The children of top, as write_tree stored them.  Each is added to its
// parent as soon as it is read: a failure leaves what came before in place.
bool read_tree(KxOBJ top, KxOBJ f) {
    struct Frame {
        KxOBJ parent;
        KxULONG left;
    };
    std::vector<Frame> frames{{top, store_of(top)->pending}};
    store_of(top)->pending = 0;
    while (!frames.empty()) {
        Frame &fr = frames.back();
        if (!fr.left) {
            frames.pop_back();
            continue;
        }
        --fr.left;
        KxOBJ parent = fr.parent;
        KxOBJ child = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        if (!child) {
            KX_ERROR(kModule, "Cannot read a child of %s", parent->name ? parent->name : "");
            return false;
        }
        if (!is_recorded(child)) {
            KX_ERROR(kModule, "Stored child of class %u is no scene object",
                     static_cast<unsigned>(child->clid));
            KxObjectDelete(child);
            return false;
        }
        link_child(parent, child);
        const KxULONG below = store_of(child)->pending;
        store_of(child)->pending = 0;
        if (!below) continue;
        if (deeper_than_allowed(frames.size() + 2)) return false;
        frames.push_back(Frame{child, below});
    }
    return true;
}

} // namespace

KxTAGDATA write_part(KxOBJ obj, KxTAG *tags) {
    KxOBJ f = file_of(tags);
    if (!f) return 0;
    Walk walk;
    if (!write_record(obj, f)) return 0;
    return walk.outer ? (write_tree(obj, tags) ? 1 : 0) : 1;
}

KxTAGDATA read_part(KxOBJ obj, KxTAG *tags) {
    KxOBJ f = file_of(tags);
    if (!f) return 0;
    const KxULONG version = KxVersionForClid(KxOBJECT_CLID, tags);
    if (version > kVersion) {
        KX_ERROR(kModule, "Scene object stored by a newer version (%u)",
                 static_cast<unsigned>(version));
        return 0;
    }
    Walk walk;
    // Read into a given object: its record is replaced.
    Store *s = store_of(obj);
    KxObjClearChildren(obj);
    clear_attrs(s);
    if (!read_record(obj, f)) {
        KX_ERROR(kModule, "Cannot read scene object %s", obj->name ? obj->name : "");
        s->pending = 0;
        return 0;
    }
    if (!walk.outer) return 1;
    return read_tree(obj, f) ? 1 : 0;
}

} // namespace kxrec
