// The root class kxroot: creation, deletion, reference counts, names, list
// membership, copies, kind tests, enumerations and the header attributes.
#include "kxroot.h"
#include "kxroot_int.h"
#include "kxapp.h"
#include "kxmemory.h"
#include "kxoops_int.h"
#include "kxregister.h"
#include "kxtypids.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace {

constexpr const char *kModule = "kxroot";

KxLOCALESTR builtin_texts[KxRSTR_COUNT] = {
    {"UndefinedAttribute", "Undefined Attribute", 0},
    {"CannotReadObject", "Cannot Read Object", 0},
    {"NeedNewerVersion", "Need Newer Version", 0},
    {"UndefinedMethod", "Undefined Method", 0},
    {"Name", "Name", 0},
    {"ClassName", "Root", 0},
    {"ClassDescription", "Root", 0},
};

// The class, its application and its opened string table.
kx::ClassRegistration registration("kxroot", builtin_texts, KxRSTR_COUNT);

const char *text(int n) { return registration.text(n); }

// ---------------------------------------------------------------------------
// Names.  Most names are private copies in kernel memory.  The exceptions are
// remembered here, by object: a static name (the caller's pointer, never
// freed by the kernel) and a copy made through a caller's allocator (freed
// through that allocator, whatever memory the object itself lives in).
//
// A short name given when an object is made (or copied) in kernel memory lies
// in the object's own block, right after its instance: a scene loads objects
// by the hundred thousand, each named, and a block of its own for each name
// costs an allocation and a release more.  Such a name is known by that
// place (no other block can begin inside a live one) and goes with the block.

struct NameOrigin {
    const KxMEMPARAM *memparam; // null: a static name
};

std::unordered_map<const KxOBJECT *, NameOrigin> name_origins;

bool is_class(KxOBJ obj) { return KxIsClassRecord(obj); }

// The longest name, with its end, kept in an object's block.
constexpr size_t kNameInBlock = 64;

// A name to be kept in an object's block: its bytes with the end (0: kept
// apart), and the room it takes there, a multiple of the word.
struct NameRoom {
    size_t bytes = 0;
    KxULONG room = 0;
};

NameRoom name_room(const char *name, const KxMEMPARAM *memparam) {
    if (memparam || !name) return {};
    // Byte by byte: a name has mostly just been written by its reader, and
    // a wide load over those narrow stores would wait for them to land.
    size_t n = 0;
    while (n < kNameInBlock && name[n]) ++n;
    if (++n > kNameInBlock) return {};
    return {n, static_cast<KxULONG>((n + 7) & ~size_t{7})};
}

char *block_name(KxOBJ obj) { return reinterpret_cast<char *>(obj) + obj->kxclass->totalisize; }

// Copies name into the room after obj's instance, as its name.
void place_name(KxOBJ obj, const char *name, NameRoom room) {
    char *own = block_name(obj);
    std::memcpy(own, name, room.bytes);
    obj->name = own;
}

// A block that a new object or copy takes may have belonged to an object
// that its caller freed without deleting it.
inline void forget_origin(KxOBJ obj) {
    if (__builtin_expect(!name_origins.empty(), 0)) name_origins.erase(obj);
}

void free_name(char *name, const KxMEMPARAM *memparam) {
    long size = static_cast<long>(std::strlen(name) + 1);
    if (memparam)
        memparam->free(memparam->key, name, size);
    else
        KxFreeMem(name, size);
}

// Releases the current name as it was allocated.  Class names are the
// caller's strings.
void release_named(KxOBJ obj) {
    char *name = obj->name;
    obj->name = nullptr;
    const KxMEMPARAM *memparam = nullptr;
    if (!name_origins.empty()) {
        auto it = name_origins.find(obj);
        if (it != name_origins.end()) {
            NameOrigin origin = it->second;
            name_origins.erase(it);
            if (!origin.memparam) return;
            memparam = origin.memparam;
        }
    }
    if (!is_class(obj) && (memparam || name != block_name(obj))) free_name(name, memparam);
}

inline void release_name(KxOBJ obj) {
    if (obj->name) release_named(obj);
}

// A private copy of source, through memparam when one is given.  Copied
// before the current name is released, so that an object may be given its
// own name.  On short memory the object keeps no name.
void set_name_copy(KxOBJ obj, const char *source, KxMEMPARAM *memparam) {
    char *copy = nullptr;
    if (source) {
        long size = static_cast<long>(std::strlen(source) + 1);
        copy = static_cast<char *>(memparam ? memparam->alloc(memparam->key, size, 0, memparam)
                                            : KxAllocMem(size, 0));
        if (copy) std::memcpy(copy, source, static_cast<size_t>(size));
    }
    release_name(obj);
    obj->name = copy;
    if (copy && memparam) name_origins[obj] = NameOrigin{memparam};
}

// The current name is given up, not released: whoever set or took it keeps
// it.
void set_static_name(KxOBJ obj, const char *name) {
    forget_origin(obj);
    obj->name = const_cast<char *>(name);
    if (name) name_origins[obj] = NameOrigin{nullptr};
}

// ---------------------------------------------------------------------------
// Blocks, counters and lists

void *alloc_block(KxULONG size, KxMEMPARAM *memparam) {
    long n = static_cast<long>(size);
    return memparam ? memparam->alloc(memparam->key, n, KxMEMF_CLEAR, memparam)
                    : kx::alloc_instance(n);
}

void free_block(void *block, KxULONG size, const KxMEMPARAM *memparam) {
    long n = static_cast<long>(size);
    if (memparam)
        memparam->free(memparam->key, block, n);
    else
        kx::free_instance(block, n);
}

void count(KxCLASS *cl) {
    ++cl->instances;
    for (KxCLASS *c = cl; c; c = c->super) ++c->total_instances;
}

// Counters never wrap below 0, whatever a caller deletes with which
// allocator.
void uncount(KxCLASS *cl) {
    cl->instances -= cl->instances != 0;
    for (KxCLASS *c = cl; c; c = c->super) c->total_instances -= c->total_instances != 0;
}

KxNODE *node_of(KxOBJ obj) { return reinterpret_cast<KxNODE *>(obj); }

void unlink(KxOBJ obj) {
    if (obj->node.next && obj->node.prev) KxRemove(node_of(obj));
}

// Linking a node that is still in a list would break both lists: an object
// changes lists.
enum class Where { head, tail };
bool join(KxOBJ obj, KxLIST *list, Where where) {
    if (!list) return false;
    unlink(obj);
    if (where == Where::head)
        KxAddHead(list, node_of(obj));
    else
        KxAddTail(list, node_of(obj));
    return true;
}

KxCLASS *class_of(KxOBJ obj) {
    KxCLASS *cl = KxClassFind(obj->clid);
    return cl ? cl : obj->kxclass;
}

// ---------------------------------------------------------------------------
// Reports

KxTAGDATA undefined_method(KxOBJ obj, KxULONG msg) {
    KxErrPos(kModule, __LINE__);
    Kx_Error("%s %u:%u", text(KxRSTR_UNDEFINED_METHOD), static_cast<unsigned>(obj->clid),
             static_cast<unsigned>(msg));
    return 0;
}

KxTAG *undefined_attribute(KxCLID clid, KxTAG *item, const char *format) {
    KxErrPos(kModule, __LINE__);
    Kx_Error(format, text(KxRSTR_UNDEFINED_ATTRIBUTE), static_cast<unsigned>(clid),
             static_cast<unsigned>(item->ident));
    return item;
}

constexpr const char *kObjectAttrFormat = "%s: %u:%u";
constexpr const char *kClassAttrFormat = "%s %u:%u";

using kx::put;

template <class T> KxTAGDATA w(T v) { return kx::word(v); }

bool signed_positive(KxTAGDATA r) { return static_cast<intptr_t>(r) > 0; }

// ---------------------------------------------------------------------------
// Messages

KxOBJ root_create(KxCLASS *rec, KxMEMPARAM *memparam, KxTAG *tags) {
    if (rec->totalisize < sizeof(KxOBJECT)) return nullptr;
    // What stands of the creation's items: the last name given, which
    // replaces every one before it, and the last list, which takes the
    // object from any before it (a null list takes it nowhere).
    const char *name = nullptr;
    bool named = false;
    KxLIST *list = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxRA_Name) {
            name = reinterpret_cast<const char *>(t->value);
            named = true;
        } else if (t->ident == KxRA_List && t->value) {
            list = reinterpret_cast<KxLIST *>(t->value);
        }
    }
    const NameRoom room = name_room(name, memparam);
    auto obj = static_cast<KxOBJ>(alloc_block(rec->totalisize + room.room, memparam));
    if (!obj) return nullptr;
    forget_origin(obj);
    obj->clid = rec->object.clid;
    obj->kxclass = rec;
    obj->proc = rec->object.proc;
    if (room.bytes) {
        place_name(obj, name, room);
    } else if (named) {
        // A name kept apart: each one given is copied as it comes, through
        // the caller's allocator when there is one.
        for (KxTAG *t : kx::Tags(tags))
            if (t->ident == KxRA_Name)
                set_name_copy(obj, reinterpret_cast<const char *>(t->value), memparam);
    }
    if (list) join(obj, list, Where::tail);
    if (!memparam) count(rec);
    return obj;
}

// The block goes with the size of the class it was made for; the counters
// are those it was counted in.
KxTAGDATA root_delete(KxOBJ obj, const KxMEMPARAM *memparam) {
    unlink(obj);
    KxCLASS *cl = obj->kxclass;
    if (!memparam) uncount(cl);
    release_name(obj);
    forget_origin(obj);
    free_block(obj, cl->totalisize, memparam);
    return 1;
}

// The copy starts unlinked and owns its own name.
KxOBJ root_copy(KxOBJ source, KxMEMPARAM *memparam) {
    KxCLASS *cl = source->kxclass;
    if (cl->totalisize < sizeof(KxOBJECT)) return nullptr;
    const NameRoom room = name_room(source->name, memparam);
    auto copy = static_cast<KxOBJ>(alloc_block(cl->totalisize + room.room, memparam));
    if (!copy) return nullptr;
    std::memcpy(static_cast<void *>(copy), source, cl->totalisize);
    forget_origin(copy);
    copy->node.next = copy->node.prev = nullptr;
    copy->name = nullptr;
    copy->ref_count = 0;
    copy->clid = source->clid;
    if (!memparam) count(cl);
    if (room.bytes)
        place_name(copy, source->name, room);
    else if (source->name)
        set_name_copy(copy, source->name, memparam);
    return copy;
}

KxTAGDATA root_unref(KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (obj->ref_count == 0 || --obj->ref_count > 0) return w(obj);
    return obj->proc(obj->kxclass, obj, KxRM_DELETE, p1, p2, tags);
}

// The attribute walks.  One function per table answers an item in both
// directions: true when it answered, false for an attribute that the table
// does not answer that way.

enum class Dir { set, get };

template <class F> F from_word(KxTAGDATA v) {
    if constexpr (std::is_pointer_v<F>)
        return reinterpret_cast<F>(v);
    else
        return static_cast<F>(v);
}

// A field that is read and written alike.
template <class F> bool field(F &f, KxTAG *t, Dir dir) {
    if (dir == Dir::set)
        f = from_word<F>(t->value);
    else
        put(t, w(f));
    return true;
}

// A value that is only read.
template <class V> bool read_only(V v, KxTAG *t, Dir dir) {
    if (dir == Dir::set) return false;
    put(t, w(v));
    return true;
}

bool object_attribute(KxOBJ obj, KxTAG *t, Dir dir) {
    const bool set = dir == Dir::set;
    switch (t->ident) {
    case KxRA_Error:
    case KxRA_Icon: return read_only(0, t, dir);
    case KxRA_ClassID:
        if (set) return field(obj->clid, t, dir);
        return read_only(class_of(obj)->object.clid, t, dir);
    case KxRA_ClassPtr: return read_only(class_of(obj), t, dir);
    case KxRA_InstanceSize: return read_only(class_of(obj)->totalisize, t, dir);
    case KxRA_Version: return read_only(class_of(obj)->version, t, dir);
    case KxRA_Self: return read_only(obj, t, dir);
    case KxRA_SysObject: return set;
    case KxRA_Name:
    case KxRA_StaticName:
        if (!set) return read_only(obj->name, t, dir);
        if (t->ident == KxRA_Name)
            set_name_copy(obj, reinterpret_cast<const char *>(t->value), nullptr);
        else
            set_static_name(obj, reinterpret_cast<const char *>(t->value));
        return true;
    case KxRA_Next: {
        if (set) return field(obj->node.next, t, dir);
        KxMINNODE *n = obj->node.next;
        return read_only(n && n->next ? n : nullptr, t, dir);
    }
    case KxRA_Previous: {
        if (set) return field(obj->node.prev, t, dir);
        KxMINNODE *p = obj->node.prev;
        return read_only(p && p->prev ? p : nullptr, t, dir);
    }
    case KxRA_List:
        if (set) join(obj, reinterpret_cast<KxLIST *>(t->value), Where::tail);
        return set;
    case KxRA_RefCount:
        if (!set) return read_only(obj->ref_count, t, dir);
        if (obj->ref_count == 0)
            obj->ref_count = static_cast<KxULONG>(t->value);
        else
            KX_ERROR(kModule, "Cannot set refcount");
        return true;
    case KxRA_Dispatcher:
        if (set && !t->value) return true;
        return field(obj->proc, t, dir);
    default: return false;
    }
}

// The dispatcher in force is that of the record under the class's id.
KxCLASS *table_record(KxCLASS *rec) {
    KxCLASS *cl = KxClassFind(rec->object.clid);
    return cl ? cl : rec;
}

bool class_attribute(KxCLASS *rec, KxTAG *t, Dir dir) {
    const bool set = dir == Dir::set;
    switch (t->ident) {
    case KxRCA_Instances: return read_only(rec->instances, t, dir);
    case KxRCA_TotalInstances: return read_only(rec->total_instances, t, dir);
    case KxRCA_Dispatcher:
        if (set && !t->value) return true;
        return field(table_record(rec)->object.proc, t, dir);
    case KxRCA_Name: return field(rec->object.name, t, dir);
    case KxRCA_Data: return field(rec->data, t, dir);
    case KxRCA_ISize:
        // Set: the own size as registered; get: the size of a whole instance.
        if (set) return field(rec->instancesize, t, dir);
        return read_only(rec->totalisize, t, dir);
    case KxRCA_ClassID: return field(rec->object.clid, t, dir);
    case KxRCA_LibBase: return field(rec->KxClassBase, t, dir);
    case KxRCA_Version: return field(rec->version, t, dir);
    case KxRCA_Locale: return set && field(rec->locale, t, dir);
    case KxRCA_LocaleCount: return field(rec->localecount, t, dir);
    case KxRCA_ClassAttrs: return field(rec->publicattrs, t, dir);
    case KxRCA_Description: return field(rec->description, t, dir);
    case KxRCA_Organization: return field(rec->organization, t, dir);
    case KxRCA_Library: return field(rec->libraryname, t, dir);
    default: return false;
    }
}

// Answers every item it can, passes over the idents KxTAG_IGNORE and
// KxTAG_SKIP, reports every other one and answers the last of those.
template <class Receiver>
KxTAGDATA walk(Receiver *receiver, KxCLID clid, KxTAG *tags, Dir dir, const char *format,
               bool (*answer)(Receiver *, KxTAG *, Dir)) {
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxTAG_IGNORE || t->ident == KxTAG_SKIP) continue;
        if (!answer(receiver, t, dir)) last = undefined_attribute(clid, t, format);
    }
    return w(last);
}

KxTAGDATA KxRootSet(KxOBJ obj, KxTAG *tags) {
    return walk(obj, obj->clid, tags, Dir::set, kObjectAttrFormat, object_attribute);
}

KxTAGDATA KxRootGet(KxOBJ obj, KxTAG *tags) {
    return walk(obj, obj->clid, tags, Dir::get, kObjectAttrFormat, object_attribute);
}

KxTAGDATA KxRootClassSet(KxCLASS *rec, KxTAG *tags) {
    return walk(rec, rec->object.clid, tags, Dir::set, kClassAttrFormat, class_attribute);
}

KxTAGDATA KxRootClassGet(KxCLASS *rec, KxTAG *tags) {
    return walk(rec, rec->object.clid, tags, Dir::get, kClassAttrFormat, class_attribute);
}

// Sends method to target with (sender, MORE tags), or without a target to
// the object itself with the tags.
KxTAGDATA enum_send(KxOBJ obj, KxOBJ target, KxULONG method, KxTAG *tags) {
    if (!target) return KxSendMsgA(obj, method, 0, 0, tags);
    KxTAG list[2] = {{KxRA_SenderObject, w(obj)}, {KxTAG_MORE, w(tags)}};
    return KxSendMsgA(target, method, 0, 0, list);
}

KxOBJ target_of(KxTAG *tags) {
    KxTAG *t = KxTagFind(KxRA_TargetObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

KxTAGDATA KxRootOoEnum(KxOBJ obj, KxTAG *tags) {
    KxTAG *method = KxTagFind(KxRA_TargetMethod, tags);
    if (!method) return 0;
    KxOBJ target = target_of(tags);
    auto m = static_cast<KxULONG>(method->value);
    // The same enumeration sent back to the object itself would never end.
    if (!target && m == KxRM_OOENUM) return 0;
    return enum_send(obj, target, m, tags);
}

KxTAGDATA KxClRootOoEnum(KxTAG *tags) {
    KxTAG *list = KxTagFind(KxRA_List, tags);
    KxTAG *method = KxTagFind(KxRA_TargetMethod, tags);
    if (!list || !list->value || !method) return 0;
    KxOBJ target = target_of(tags);
    auto m = static_cast<KxULONG>(method->value);
    KxTAGDATA result = 1;
    KxNODE *next;
    for (KxNODE *n = reinterpret_cast<KxLIST *>(list->value)->head; (next = n->next); n = next) {
        result = enum_send(reinterpret_cast<KxOBJ>(n), target, m, tags);
        if (!signed_positive(result)) break;
    }
    return result;
}

KxTAGDATA KxEnum(KxENUM *e) {
    if (!e || !e->list || !e->callback) return 0;
    KxTAGDATA result = 1;
    KxNODE *next;
    for (KxNODE *n = e->list->head; (next = n->next); n = next) {
        result = e->callback(n, e);
        if (!signed_positive(result)) break;
    }
    return result;
}

KxTAGDATA KxClassEnum(KxCLASS *rec, KxOBJ target, KxULONG msg, KxTAG *tags) {
    if (!target) return 0;
    KxNODE *next;
    for (KxNODE *n = rec->subclasses.head; (next = n->next); n = next) {
        KxTAGDATA r = KxSendMsgA(target, msg, w(rec), w(n), tags);
        if (r != 1) return r;
    }
    return 1;
}

KxTAGDATA get_string(KxCLASS *rec, KxTAGDATA number) {
    if (rec->locale && number < rec->localecount) return w(rec->locale[number].text);
    KX_ERROR(kModule, "String %d not found", static_cast<int>(number));
    return 0;
}

KxTAGDATA free_class(KxCLASS *rec) {
    registration.free_class(&rec->object);
    return 1;
}

KxTAGDATA is_of_kind(KxOBJ obj, KxCLID id) {
    KxTAGDATA level = 1;
    for (KxCLASS *c = obj->kxclass; c; c = c->super, ++level)
        if (c->object.clid == id) return level;
    return 0;
}

KxTAGDATA is_your_tag(KxOBJ obj, KxTAGDATA tag) {
    std::uint64_t base = std::uint64_t{obj->clid} * 1000u;
    return tag > base && tag < base + 1000u ? 1 : 0;
}

KxTAGDATA indexed(KxOBJ obj, KxTAGDATA tag) {
    KxErrPos(kModule, __LINE__);
    Kx_Error(kObjectAttrFormat, text(KxRSTR_UNDEFINED_ATTRIBUTE), static_cast<unsigned>(obj->clid),
             static_cast<unsigned>(tag));
    return tag;
}

KxMEMPARAM *memparam_of(KxTAGDATA p1) { return reinterpret_cast<KxMEMPARAM *>(p1); }
KxCLASS *record_of(KxOBJ obj) { return reinterpret_cast<KxCLASS *>(obj); }

} // namespace

extern "C" KxTAGDATA KxRootDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                    KxTAGDATA p2, KxTAG *tags) {
    if (!obj) return 0;
    const KxTAGDATA arg = w(tags);
    // Class messages read the receiver as a class record, and object messages
    // that free or copy the receiver must not touch one: each goes only where
    // it fits.
    switch (msg) {
    case KxRM_CREATE:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return w(root_create(record_of(obj), memparam_of(p1), tags));
    case KxRM_DELETE:
        if (is_class(obj)) return undefined_method(obj, msg);
        return root_delete(obj, memparam_of(p1));
    case KxRM_SETCLATTR:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return KxRootClassSet(record_of(obj), tags);
    case KxRM_GETCLATTR:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return KxRootClassGet(record_of(obj), tags);
    case KxRM_SET: return KxRootSet(obj, tags);
    case KxRM_GET: return KxRootGet(obj, tags);
    case KxRM_READ: return KxReadMth(cl, obj, msg, p1, p2, tags);
    case KxRM_WRITE: return KxRootWrite(cl, obj, msg, p1, p2, tags);
    case KxRM_REF: ++obj->ref_count; return w(obj);
    case KxRM_UNREF: return root_unref(obj, p1, p2, tags);
    // A class record is linked into the class tree, which must keep it.
    case KxRM_ADDHEAD:
        if (is_class(obj)) return undefined_method(obj, msg);
        return join(obj, reinterpret_cast<KxLIST *>(arg), Where::head) ? 1 : 0;
    case KxRM_ADDTAIL:
        if (is_class(obj)) return undefined_method(obj, msg);
        return join(obj, reinterpret_cast<KxLIST *>(arg), Where::tail) ? 1 : 0;
    case KxRM_REMOVE:
        if (is_class(obj)) return undefined_method(obj, msg);
        unlink(obj);
        return w(obj);
    case KxRM_OOENUM: return KxRootOoEnum(obj, tags);
    case KxRM_MAKETAGLIST: return KxMakeTagList(cl, obj, msg, p1, p2, tags);
    case KxRM_FREETAGLIST: return KxFreeTagList(cl, obj, msg, p1, p2, tags);
    case KxRM_NAMEFORTAG: return KxNameForTag(cl, obj, msg, p1, p2, tags);
    case KxRM_TRANSFORM: return 1;
    case KxRM_COPY:
        if (is_class(obj)) return undefined_method(obj, msg);
        return w(root_copy(obj, memparam_of(p1)));
    case KxRM_ASSIGN: {
        // A class record has no instance part to give or to take: the
        // subclasses that copy their fields on this answer must not be let
        // near one.
        auto source = reinterpret_cast<KxOBJ>(arg);
        return source && source->clid == obj->clid && !is_class(source) && !is_class(obj) ? 1 : 0;
    }
    case KxRCM_LOADOBJECT:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return KxRootLoadObject(cl, obj, msg, p1, p2, tags);
    case KxRCM_OOENUM: return KxClRootOoEnum(tags);
    case KxRCM_ENUM: return KxEnum(reinterpret_cast<KxENUM *>(arg));
    case KxRCM_FREECLASS:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return free_class(record_of(obj));
    case KxRCM_GETSTR:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return get_string(record_of(obj), arg);
    case KxRCM_ENUMSUBCLASSES:
        if (!is_class(obj)) return undefined_method(obj, msg);
        return KxClassEnum(record_of(obj), reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(p2),
                           tags);
    case KxRCM_FREECACHE: return 1;
    case KxRM_SETINDEXED:
    case KxRM_GETINDEXED: return indexed(obj, p1);
    case KxRM_ISOFKIND: return is_of_kind(obj, static_cast<KxCLID>(arg));
    case KxRM_ISYOURTAG: return is_your_tag(obj, arg);
    case KxRM_INSERT: {
        auto list = reinterpret_cast<KxLIST *>(arg);
        if (is_class(obj)) return undefined_method(obj, msg);
        if (!list) return 0;
        unlink(obj);
        KxInsert(list, node_of(obj), reinterpret_cast<KxNODE *>(p2));
        return 1;
    }
    case KxRM_FINDTAGDESCR: return KxFindTagDescr(cl, obj, msg, p1, p2, tags);
    case KxRM_FINDTAGDESCRBYNAME: return KxFindTagDescrByName(cl, obj, msg, p1, p2, tags);
    case KxRM_GETPUBATTR:
        return w(KxGetPubAttr(cl, obj, reinterpret_cast<const char *>(p1),
                              reinterpret_cast<KxTAGNAME *>(p2), tags));
    case KxRM_SETPUBATTR:
        return w(KxSetPubAttr(cl, obj, reinterpret_cast<const char *>(p1),
                              reinterpret_cast<KxTAGNAME *>(p2), tags));
    case KxRM_FINDINDEXEDTAGDESCR: return KxFindIndexedTagDescr(cl, obj, msg, p1, p2, tags);
    case KxRM_NAMEFORINDEXEDTAG: return KxNameForIndexedTag(cl, obj, msg, p1, p2, tags);
    default: return undefined_method(obj, msg);
    }
}

extern "C" int KxRegisterRootClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app, [](KxLOCALESTR *texts) {
        return KxClassCreate(KxCLID_NONE, KxROOT_CLID, KxRootDispatch, sizeof(KxOBJECT),
                             KxRCA_Locale, texts, KxRCA_LocaleCount, KxRSTR_COUNT,
                             KxRCA_Description, registration.text(6), KxRCA_Name, "kxroot",
                             KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxkernel",
                             KxTAG_END);
    }) ? 1 : 0;
}
