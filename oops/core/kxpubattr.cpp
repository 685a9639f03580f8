// Attribute paths: a dotted text of public attribute names, indices, names of
// listed objects and component names, resolved against an object's
// descriptors; the root class answers KxRM_GETPUBATTR and KxRM_SETPUBATTR
// with the two operations here.
//
// Values leave and enter in their type's own form (a 32-bit integer, a
// double, a vector, ...), while attributes travel as pointer-wide words: an
// attribute is read into a word-aligned local first and then narrowed, so a
// class that writes a whole word never writes past the caller's storage.
#include "kxroot.h"
#include "kxtypids.h"
#include "kxmemory.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const char *kModule = "kxroot";

KxTAGDATA w(const void *p) { return reinterpret_cast<KxTAGDATA>(p); }

// Room for the largest value type (a coordinate system, 96 bytes).
union Local {
    KxTAGDATA word;
    double d[16];
    unsigned char bytes[128];
};

// Size of a value in its own form; 0 for what is no value.  Integers, truth
// values and enumerations are 32-bit; strings and objects are pointers.
int own_size(KxULONG type) {
    switch (type) {
    case KxTID_INTEGER:
    case KxTID_BOOLEAN:
    case KxTID_ENUM: return 4;
    case KxTID_STRING:
    case KxTID_CURVE:
    case KxTID_OBJECT: return sizeof(void *);
    default: return KxSizeofType(type);
    }
}

// Types whose attribute travels as one word (integers narrowed, pointers).
bool travels_as_word(KxULONG type) {
    switch (type) {
    case KxTID_INTEGER:
    case KxTID_BOOLEAN:
    case KxTID_WORD:
    case KxTID_BYTE:
    case KxTID_ENUM:
    case KxTID_STRING:
    case KxTID_CURVE:
    case KxTID_OBJECT: return true;
    default: return false;
    }
}

// Types that an element of an array attribute can be written as.
bool element_writable(KxULONG type) {
    switch (type) {
    case KxTID_INTEGER:
    case KxTID_BOOLEAN:
    case KxTID_FLOAT:
    case KxTID_WORD:
    case KxTID_BYTE:
    case KxTID_VECTOR:
    case KxTID_COLOR_RGB:
    case KxTID_VECTOR4:
    case KxTID_COLOR_RGBA:
    case KxTID_AXIS:
    case KxTID_COORDSYS: return true;
    default: return false;
    }
}

// The attribute value as read into a Local, in its own form at out.
void store_own_form(KxULONG type, const Local &v, void *out) {
    if (!out) return;
    const auto word = v.word;
    switch (type) {
    case KxTID_INTEGER:
    case KxTID_BOOLEAN:
    case KxTID_ENUM: {
        auto i = static_cast<KxLONG>(word);
        std::memcpy(out, &i, sizeof i);
        return;
    }
    case KxTID_WORD: {
        auto i = static_cast<KxWORD>(word);
        std::memcpy(out, &i, sizeof i);
        return;
    }
    case KxTID_BYTE: {
        auto i = static_cast<KxBYTE>(word);
        std::memcpy(out, &i, sizeof i);
        return;
    }
    default:
        if (travels_as_word(type))
            std::memcpy(out, &word, sizeof word);
        else
            std::memcpy(out, v.bytes, static_cast<size_t>(own_size(type)));
    }
}

// Index of a component name of a vector or colour type, or -1.
int component_of(KxULONG type, const char *name) {
    const char *names;
    switch (type) {
    case KxTID_VECTOR: names = "xyz"; break;
    case KxTID_VECTOR4: names = "xyzw"; break;
    case KxTID_COLOR_RGB: names = "rgb"; break;
    case KxTID_COLOR_RGBA: names = "rgba"; break;
    default: return -1;
    }
    if (!name[0] || name[1]) return -1;
    const char *at = std::strchr(names, name[0]);
    return at ? static_cast<int>(at - names) : -1;
}

bool is_vector_or_colour(KxULONG type) {
    return type == KxTID_VECTOR || type == KxTID_VECTOR4 || type == KxTID_COLOR_RGB ||
           type == KxTID_COLOR_RGBA;
}

// A whole decimal number 0 .. 2^31-1.
bool parse_index(const char *text, KxULONG *out) {
    std::uint64_t n = 0;
    if (!text[0]) return false;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + static_cast<unsigned>(*p - '0');
        if (n > INT32_MAX) return false;
    }
    *out = static_cast<KxULONG>(n);
    return true;
}

enum class Op { get, set };

// One resolution: the path's cursor and the attribute reached.
class PathWalk {
  public:
    PathWalk(Op op, KxOBJ obj, const char *path, KxTAGNAME *out, void *value)
        : op_(op), obj_(obj), cursor_(path), out_(out), value_(value) {}

    KxOBJ run();

  private:
    // The next component; false when there is none (or it is empty or too
    // long).  The cursor is not read again once the last one was taken.
    bool take(char (&buffer)[KxPARSENEXT_BUFSIZE]) {
        if (last_) return false;
        int last = 0;
        if (!KxParseNext(&cursor_, buffer, &last)) return false;
        last_ = last != 0;
        return true;
    }

    bool take_index(KxULONG *index) {
        char buffer[KxPARSENEXT_BUFSIZE];
        return take(buffer) && parse_index(buffer, index);
    }

    bool indexed() const { return (d_.flags & KxTNF_INDEXED) != 0; }
    bool array() const { return (d_.flags & KxTNF_ARRAY) != 0; }

    // Reads the attribute (its first index for an indexed one) into v.
    bool read(Local &v) const {
        v = Local{};
        if (indexed()) {
            KxGetIndexedAttr(obj_, d_.tag, first_, &v.word);
            return true;
        }
        return KxGetAttrs(obj_, d_.tag, &v, KxTAG_END) == 0;
    }

    // Writes the attribute with its set value.
    bool write(KxTAGDATA value) const {
        if (indexed()) {
            KxSetIndexedAttr(obj_, d_.tag, first_, value);
            return true;
        }
        return KxSetAttrs(obj_, d_.tag, value, KxTAG_END) == 0;
    }

    // A word attribute of the object (an array's count or item size).
    bool read_word(KxULONG tag, KxTAGDATA *out) const {
        *out = 0;
        return tag && KxGetAttrs(obj_, tag, out, KxTAG_END) == 0;
    }

    // Element element_ of the array attribute, which must hold values of
    // size bytes; null when it does not exist or is of another size.
    unsigned char *element(int size) const {
        Local base;
        KxTAGDATA count, item;
        if (size <= 0 || !read(base) || !base.word) return nullptr;
        if (!read_word(d_.arraysize_tag, &count) || !read_word(d_.itemsize_tag, &item))
            return nullptr;
        if (element_ >= count || item != static_cast<KxTAGDATA>(size)) return nullptr;
        return reinterpret_cast<unsigned char *>(base.word) + element_ * item;
    }

    void give_descriptor() const {
        if (out_) *out_ = d_;
    }

    // The tag and flags of the attribute with the type of what was read.
    void give_descriptor_type(KxULONG type) const {
        if (!out_) return;
        out_->tag = d_.tag;
        out_->flags = d_.flags;
        out_->type = type;
    }

    KX_HANDLER bool start();
    KX_HANDLER KxOBJ sub_object();
    KX_HANDLER KxOBJ at_end();
    KX_HANDLER KxOBJ component();

    Op op_;
    KxOBJ obj_;
    const char *cursor_;
    KxTAGNAME *out_;
    void *value_;
    bool last_ = false;
    KxTAGNAME d_{};
    KxULONG first_ = 0;
    KxULONG element_ = 0;
};

// A path leads through at most this many objects: a path that names an
// object through itself (Child.Child...) must not run the stack out.
constexpr int kMaxDepth = 128;
int depth = 0;

// The walk's frame stays small while the message goes down to the
// sub-object: the component buffers live in the steps that have returned.
KxOBJ PathWalk::run() {
    if (!obj_ || !cursor_ || !start()) return nullptr;
    if (d_.type != KxTID_OBJECT) return last_ ? at_end() : component();
    KxOBJ sub = sub_object();
    if (!sub) return nullptr;
    if (!last_) {
        if (depth >= kMaxDepth) return nullptr;
        ++depth;
        KxULONG msg = op_ == Op::get ? KxRM_GETPUBATTR : KxRM_SETPUBATTR;
        auto answer = reinterpret_cast<KxOBJ>(
            KxSendMsgA(sub, msg, w(cursor_), w(out_), static_cast<KxTAG *>(value_)));
        --depth;
        return answer;
    }
    give_descriptor();
    if (op_ == Op::set) return obj_; // an object reference is not written through a path
    if (value_) std::memcpy(value_, &sub, sizeof sub);
    return sub;
}

// The attribute's descriptor and the indices it asks for.
bool PathWalk::start() {
    char name[KxPARSENEXT_BUFSIZE];
    if (!take(name)) return false;
    if (!KxSendMsgA(obj_, KxRM_FINDTAGDESCRBYNAME, w(name), 0, reinterpret_cast<KxTAG *>(&d_)))
        return false;
    if (indexed()) {
        if (d_.index == -1) {
            if (!take_index(&first_)) return false;
        } else if (d_.index < 0) {
            return false;
        } else {
            first_ = static_cast<KxULONG>(d_.index);
        }
    }
    return !array() || take_index(&element_);
}

// The object that an object attribute refers to: in the element of an
// array, by the next component's name in a list, or as the value.
KxOBJ PathWalk::sub_object() {
    KxOBJ sub = nullptr;
    if (array()) {
        const unsigned char *e = element(sizeof sub);
        if (e) std::memcpy(&sub, e, sizeof sub);
        return sub;
    }
    Local v;
    if (!read(v)) return nullptr;
    if (!(d_.flags & KxTNF_LIST)) return reinterpret_cast<KxOBJ>(v.word);
    char name[KxPARSENEXT_BUFSIZE];
    if (!v.word || !take(name)) return nullptr;
    auto *list = reinterpret_cast<KxLIST *>(v.word);
    for (KxNODE *n = list->head; n && n->next; n = n->next)
        if (n->name && std::strcmp(n->name, name) == 0) return reinterpret_cast<KxOBJ>(n);
    return nullptr;
}

KxOBJ PathWalk::at_end() {
    const KxULONG type = d_.type;
    if (op_ == Op::get) {
        if (array()) {
            const int size = own_size(type);
            const unsigned char *e = element(size);
            if (!e) return nullptr;
            if (value_) std::memcpy(value_, e, static_cast<size_t>(size));
        } else {
            Local v;
            if (own_size(type) <= 0 || !read(v)) return nullptr;
            store_own_form(type, v, value_);
        }
        give_descriptor();
        return obj_;
    }
    if (array()) {
        if (!element_writable(type)) {
            KX_ERROR(kModule, "Not supported type %d", static_cast<int>(type));
            return nullptr;
        }
        const int size = own_size(type);
        unsigned char *e = element(size);
        if (!e || !value_) return nullptr;
        std::memcpy(e, value_, static_cast<size_t>(size));
        give_descriptor();
        return obj_;
    }
    // A whole attribute is written as what an element can be, or a string.
    if (!element_writable(type) && type != KxTID_STRING) {
        KX_ERROR(kModule, "Not supported type %d", static_cast<int>(type));
        return nullptr;
    }
    if (!value_) return nullptr;
    KxTAGDATA set_value;
    switch (type) {
    case KxTID_INTEGER:
    case KxTID_BOOLEAN: {
        KxLONG i;
        std::memcpy(&i, value_, sizeof i);
        set_value = kx::word(i);
        break;
    }
    case KxTID_WORD: {
        KxWORD i;
        std::memcpy(&i, value_, sizeof i);
        set_value = kx::word(i);
        break;
    }
    case KxTID_BYTE: {
        KxBYTE i;
        std::memcpy(&i, value_, sizeof i);
        set_value = kx::word(i);
        break;
    }
    case KxTID_STRING: std::memcpy(&set_value, value_, sizeof set_value); break;
    default: set_value = w(value_); break;
    }
    if (!write(set_value)) return nullptr;
    give_descriptor();
    return obj_;
}

// One more component after the attribute: the rest of the path, whole.
KxOBJ PathWalk::component() {
    const KxULONG type = d_.type;
    const char *rest = cursor_;
    if (type == KxTID_AXIS || type == KxTID_COORDSYS) {
        KX_ERROR(kModule, "Axis/coordsys not implemented yet");
        return nullptr;
    }
    if (is_vector_or_colour(type)) {
        const int c = component_of(type, rest);
        if (c < 0) return nullptr;
        const int size = own_size(type);
        if (op_ == Op::get) {
            Local v{};
            if (array()) {
                const unsigned char *e = element(size);
                if (!e) return nullptr;
                std::memcpy(v.bytes, e, static_cast<size_t>(size));
            } else if (!read(v)) {
                return nullptr;
            }
            if (value_) std::memcpy(value_, &v.d[c], sizeof(double));
            give_descriptor_type(KxTID_FLOAT);
            return obj_;
        }
        if (!value_) return nullptr;
        if (array()) {
            unsigned char *e = element(size);
            if (!e) return nullptr;
            std::memcpy(e + c * sizeof(double), value_, sizeof(double));
        } else {
            Local v;
            if (!read(v)) return nullptr;
            std::memcpy(&v.d[c], value_, sizeof(double));
            if (!write(w(&v))) return nullptr;
        }
        give_descriptor();
        return obj_;
    }
    if (op_ == Op::set) {
        give_descriptor();
        return obj_;
    }
    switch (type) {
    case KxTID_INTEGER:
    case KxTID_FLOAT:
    case KxTID_WORD:
    case KxTID_BYTE:
    case KxTID_STRING: {
        const int size = own_size(type);
        if (array()) {
            const unsigned char *e = element(size);
            if (!e) return nullptr;
            if (value_) std::memcpy(value_, e, static_cast<size_t>(size));
        } else {
            Local v;
            if (!read(v)) return nullptr;
            store_own_form(type, v, value_);
        }
        give_descriptor_type(type);
        return obj_;
    }
    default: give_descriptor_type(out_ ? out_->type : 0); return obj_;
    }
}

} // namespace

extern "C" int KxParseNext(const char **cursor, char *buffer, int *last) {
    if (!cursor || !*cursor || !buffer) return 0;
    const char *start = *cursor;
    const char *dot = std::strchr(start, '.');
    size_t n = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
    if (n == 0 || n >= KxPARSENEXT_BUFSIZE) return 0;
    std::memcpy(buffer, start, n);
    buffer[n] = '\0';
    if (last) *last = dot ? 0 : 1;
    // After the last component the cursor rests on the terminating 0.
    *cursor = dot ? dot + 1 : start + n;
    return static_cast<int>(n);
}

extern "C" KxOBJ KxGetPubAttr(KxCLASS *, KxOBJ obj, const char *path, KxTAGNAME *descriptor,
                              void *value) {
    return PathWalk(Op::get, obj, path, descriptor, value).run();
}

extern "C" KxOBJ KxSetPubAttr(KxCLASS *, KxOBJ obj, const char *path, KxTAGNAME *descriptor,
                              void *value) {
    return PathWalk(Op::set, obj, path, descriptor, value).run();
}
