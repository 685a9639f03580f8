// Object records of a version-3 scene file: the record header, the type
// readers that make the host's objects, the record's tag list and its
// subtree of child records.
#include "v3read.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxobj.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr const char *kModule = "v3objio";
// The positions these reports have always carried in the error log.
constexpr int kLineUnknownTag = 294;
constexpr int kLineTooManyTags = 375;
constexpr int kLineUnsupported = 1608;

// A tree of records deeper than this is refused: it is read with a stack of
// its own, so the limit bounds memory, not the thread's stack.
constexpr KxULONG kMaxLevels = 1000;
// A creation takes at most this many of a reader's items.
constexpr int kMaxItems = 63;

// Attribute word.
constexpr KxULONG kWire = 0x10000000;
constexpr KxULONG kAlternative = 0x800;
// Record flags.
constexpr KxUBYTE kSibling = 0x01, kChildren = 0x02, kColour = 0x04, kTags = 0x08;

constexpr KxULONG kSmat = KxIFF_ID('S', 'M', 'A', 'T');
constexpr KxTAGDATA kMaterialBase = 792;

struct Record {
    char name[17]; // the 16 bytes of the field, terminated
    KxUBYTE flags;
    KxUWORD type;
    KxULONG attributes;
    bool has_colour;
    KxCOLOR colour;
};

KxULONG be32(const KxUBYTE *b) {
    return KxULONG{b[0]} << 24 | KxULONG{b[1]} << 16 | KxULONG{b[2]} << 8 | b[3];
}

KxTAGDATA send(KxOBJ target, KxULONG msg, KxOBJ argument = nullptr) {
    return KxSendMsgA(target, msg, 0, 0, reinterpret_cast<KxTAG *>(argument));
}

// The record's flag bits as the primitive's flag word has them.
KxULONG convert_flags(KxULONG attributes) {
    static const KxULONG map[][2] = {{0x01, 0x08},     {0x02, 0x20},       {0x04, 0x40},
                                     {0x10, 0x200},    {0x200000, 0x10000}, {0x400000, 0x20000}};
    KxULONG flags = 0;
    for (const auto &m : map)
        if (attributes & m[0]) flags |= m[1];
    return flags;
}

// Creates an object of clid with the record's name, its converted flag word
// and the reader's items (up to an END, or up to and with a MORE).
KxOBJ createprim(KxCLID clid, KxULONG attributes, const char *name,
                 std::initializer_list<KxTAG> items) {
    KxTAG list[2 + kMaxItems + 1];
    list[0] = {KxRA_Name, kx::word(name)};
    list[1] = {KxPRA_Flags, convert_flags(attributes)};
    int n = 2;
    for (const KxTAG &item : items) {
        if (item.ident == KxTAG_END) break;
        if (n - 2 == kMaxItems) {
            kx::v3::report(kModule, kLineTooManyTags, "too many tags");
            break;
        }
        list[n++] = item;
        if (item.ident == KxTAG_MORE) break;
    }
    list[n] = {KxTAG_END, 0};
    KxOBJ obj = KxObjectCreateA(clid, list);
    // The kernel or the class has said why.
    if (!obj) kx::v3::mark_reported();
    return obj;
}

// The wire block: read and dropped.  Its counts are held against what the
// chunk has left before anything is read for them.
bool read_wire(KxOBJ file) {
    KxWORD counts[3];
    KxLONG long_count;
    if (!KxReadI16(counts, 3, file) || !KxReadI32(&long_count, 1, file)) return false;
    const std::uint64_t vertices = static_cast<KxUWORD>(counts[0]);
    std::uint64_t indices = static_cast<KxUWORD>(counts[1]);
    if (indices == 0) indices = static_cast<KxULONG>(long_count);
    const std::uint64_t n = vertices * sizeof(KxVECTOR) + indices * 2;
    return n <= kx::v3::bytes_left(file) && kx::v3::drop(file, n);
}

bool wire_if_any(const Record &r, KxOBJ file) {
    return !(r.attributes & kWire) || read_wire(file);
}

// The type readers: each reads its payload and makes the record's object.
using TypeReader = bool (*)(const Record &r, KxOBJ file, KxOBJ *result);

bool read_level(const Record &r, KxOBJ file, KxOBJ *result) {
    if (!wire_if_any(r, file)) return false;
    *result = createprim(KxLEVEL_CLID, r.attributes, r.name, {{KxLVA_Kind, r.type == 1}});
    return *result != nullptr;
}

bool read_symlink(const Record &r, KxOBJ file, KxOBJ *result) {
    if (!wire_if_any(r, file)) return false;
    *result = createprim(KxLEVEL_CLID, r.attributes, "Links not supported", {});
    return *result != nullptr;
}

bool read_attr(const Record &r, KxOBJ, KxOBJ *result) {
    if (r.attributes & kAlternative)
        *result = createprim(KxATTRPRIM_CLID, r.attributes, r.name,
                             {{KxMPA_MaterialClass, kMaterialBase}, {KxAPA_Value, 0}});
    else
        *result = createprim(KxLEVEL_CLID, r.attributes, r.name, {});
    return *result != nullptr;
}

TypeReader reader_for(KxUWORD type) {
    switch (type) {
    case 1:
    case 2: return read_level;
    case 28: return read_symlink;
    case 38: return read_attr;
    default: return nullptr;
    }
}

// One record without its children: header, colour block, payload, tag list;
// its object, when one was made, is added to the objects target.  False on
// failure (reported with its own text where it has one).
bool read_record(KxOBJ file, V3ReadContext *ctx, Record *r, KxOBJ *made) {
    KxUBYTE head[18];
    KxWORD type;
    KxLONG words[3];
    *made = nullptr;
    if (!KxReadI8(head, sizeof head, file) || !KxReadI16(&type, 1, file) ||
        !KxReadI32(words, 3, file))
        return false;
    std::memcpy(r->name, head, 16);
    r->name[16] = '\0';
    r->flags = head[16];
    r->type = static_cast<KxUWORD>(type);
    r->attributes = static_cast<KxULONG>(words[0]);
    if (r->type == 28 || r->type == 38) r->flags &= static_cast<KxUBYTE>(~(kColour | kChildren));
    r->has_colour = false;
    if (r->flags & kColour) {
        KxUBYTE unused_byte;
        KxULONG word;
        KxLONG unused_word;
        if (!KxReadI8(&unused_byte, 1, file) || !KxReadC4(&word, 1, file) ||
            !KxReadI8(&unused_byte, 1, file) || !KxReadI32(&unused_word, 1, file))
            return false;
        r->colour = {(word >> 24 & 0xff) / 255.0, (word >> 16 & 0xff) / 255.0,
                     (word >> 8 & 0xff) / 255.0, 0.0};
        r->has_colour = true;
    }
    TypeReader read = reader_for(r->type);
    if (!read) {
        kx::v3::report(kModule, kLineUnsupported, "Sorry, %s not supported yet", r->name);
        return false;
    }
    KxOBJ obj = nullptr;
    if (!read(*r, file, &obj)) return false;
    if ((r->flags & kTags) && !V3TagRead(obj, r->attributes, file, 0)) {
        if (obj) KxObjectDelete(obj);
        return false;
    }
    if (obj) {
        send(ctx->objects, KxCNM_BEGINCHANGE);
        send(ctx->objects, KxLYM_ADDOBJECT, obj);
        send(ctx->objects, KxCNM_ENDCHANGE);
        // An object that no target took would be lost: it is deleted, and
        // its children go where it would have.
        if (obj->ref_count == 0) {
            KxObjectDelete(obj);
            obj = nullptr;
        }
    }
    *made = obj;
    return true;
}

// The records whose children are being read, innermost last.
struct Frame {
    KxOBJ obj;       // the record's object, the target's current parent; or null
    KxTAGDATA saved; // the target's current parent before it
    KxUBYTE flags;
};

class Frames {
  public:
    Frames() = default;
    Frames(const Frames &) = delete;
    Frames &operator=(const Frames &) = delete;
    ~Frames() {
        if (items_) KxFreeMem(items_, static_cast<long>(capacity_ * sizeof(Frame)));
    }
    KxULONG size() const { return count_; }
    bool push(const Frame &f) {
        if (count_ == capacity_) {
            const KxULONG capacity = capacity_ ? capacity_ * 2 : 16;
            auto *items = static_cast<Frame *>(KxAllocMem(static_cast<long>(capacity * sizeof(Frame)), 0));
            if (!items) return false;
            if (items_) {
                std::memcpy(items, items_, count_ * sizeof(Frame));
                KxFreeMem(items_, static_cast<long>(capacity_ * sizeof(Frame)));
            }
            items_ = items;
            capacity_ = capacity;
        }
        items_[count_++] = f;
        return true;
    }
    Frame pop() { return items_[--count_]; }

  private:
    Frame *items_ = nullptr;
    KxULONG count_ = 0;
    KxULONG capacity_ = 0;
};

void leave(const Frame &f, V3ReadContext *ctx) {
    if (f.obj) KxSetAttrs(ctx->objects, KxLYA_CurrentParent, f.saved, KxTAG_END);
}

int fail(Frames &frames, V3ReadContext *ctx) {
    while (frames.size()) leave(frames.pop(), ctx);
    return -1;
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int V3TagRead(KxOBJ obj, KxULONG attributes, KxOBJ file, KxTAGDATA) {
    for (;;) {
        KxUBYTE head[8];
        if (!KxReadI8(head, sizeof head, file)) return 0;
        const KxULONG id = be32(head);
        if (id == 0) return 1;
        switch (id >> 24) {
        case 'D':
        case 'V':
        case 'M': {
            KxVECTOR v;
            if (!KxReadV3(&v, 1, file)) return 0;
            const KxULONG tag = (id >> 24) == 'M' ? id | 0x50000000u : id;
            if (obj) KxSetAttrs(obj, tag, &v, KxTAG_END);
            break;
        }
        case 'F': {
            KxFLOAT d;
            if (!KxReadF64(&d, 1, file)) return 0;
            if (obj) KxSetAttrs(obj, id, &d, KxTAG_END);
            break;
        }
        case 'I': {
            KxLONG i;
            if (!KxReadI32(&i, 1, file)) return 0;
            if (obj) KxSetAttrs(obj, id, i, KxTAG_END);
            break;
        }
        case 'S': {
            KxLONG stored;
            if (!KxReadI32(&stored, 1, file)) return 0;
            const auto n = static_cast<KxULONG>(stored);
            if (n > kx::v3::bytes_left(file)) return 0;
            if (!obj) {
                if (!kx::v3::drop(file, n)) return 0;
                break;
            }
            // Terminated whatever the file holds; the receiver copies it.
            const long size = static_cast<long>(n) + 1;
            auto *text = static_cast<char *>(KxAllocMem(size, 0));
            if (!text) {
                kx::v3::mark_reported();
                return 0;
            }
            const bool ok = KxReadI8(text, n, file);
            text[n] = '\0';
            if (ok) {
                const KxULONG tag = (attributes & kAlternative) && id == kSmat
                                        ? KxULONG{KxMPA_MaterialText}
                                        : id;
                KxSetAttrs(obj, tag, text, KxTAG_END);
            }
            KxFreeMem(text, size);
            if (!ok) return 0;
            break;
        }
        default: kx::v3::report(kModule, kLineUnknownTag, "Unrecognized Tag"); return 0;
        }
    }
}

extern "C" KX_PLUGIN_EXPORT int V3ObjRead(KxOBJ file, V3ReadContext *ctx) {
    if (!ctx) return -1;
    Frames frames;
    for (;;) {
        Record r;
        KxOBJ obj;
        if (!read_record(file, ctx, &r, &obj)) return fail(frames, ctx);
        if (r.flags & kChildren) {
            // The record is on level frames.size() + 1: its children would
            // be one further.
            if (frames.size() + 1 >= kMaxLevels) return fail(frames, ctx);
            Frame f{obj, 0, r.flags};
            if (obj) KxGetAttrs(ctx->objects, KxLYA_CurrentParent, &f.saved, KxTAG_END);
            if (!frames.push(f)) {
                kx::v3::mark_reported();
                return fail(frames, ctx);
            }
            if (obj) KxSetAttrs(ctx->objects, KxLYA_CurrentParent, obj, KxTAG_END);
            continue;
        }
        // The record is done: on to its sibling, or up to where one follows.
        bool sibling = r.flags & kSibling;
        for (;;) {
            if (frames.size() == 0) return sibling ? 1 : 0;
            if (sibling) break;
            const Frame f = frames.pop();
            leave(f, ctx);
            sibling = f.flags & kSibling;
        }
    }
}
