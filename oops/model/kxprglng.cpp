// The programming-language class kxprglng: the registry of the installed
// languages and the commands that walk the object tree by dotted paths.
// Every path is resolved from the root object with KxRM_GETPUBATTR; every
// line of output goes back to the object itself as KxPLM_PRINT, which the
// language's own class answers.
#include "kxprglng.h"
#include "kxmemory.h"
#include "kxownedtext.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxtypids.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "kxprglng";

// The registry, shared by the process: private copies of the names.
char *lng_names[KxPL_MAXLANGUAGES + 1];
KxCLID lng_clids[KxPL_MAXLANGUAGES + 1];
int lng_num;

void clear_languages() {
    for (int i = 0; i < lng_num; ++i) {
        KxStrFree(lng_names[i]);
        lng_names[i] = nullptr;
    }
    lng_num = 0;
}

kx::ClassRegistration registration{[](KxCLASS *) { clear_languages(); }};

template <class T> KxTAGDATA w(T v) { return kx::word(v); }
template <class T> KxTAG *slot(T v) { return reinterpret_cast<KxTAG *>(kx::word(v)); }

constexpr size_t kPathSize = KxPL_MAXPATH + 1;
constexpr size_t kLineSize = 512;

// One command to a language object.
struct Command {
    KxOBJ obj;
    KxPRGLNG *part;

    void print(const char *format, KxTAGDATA argument) const {
        KxSendMsgA(obj, KxPLM_PRINT, w(format), 0, reinterpret_cast<KxTAG *>(argument));
    }
    void line(const char *text) const { print("%s\n", w(text)); }

    // A failing command: its status, and the answer 0.
    KxTAGDATA fail(KxLONG status) const {
        part->status = status;
        return 0;
    }
    bool refuse(KxLONG status) const { return fail(status) != 0; }

    bool has_current() const { return part->current_path && part->current_path[0]; }

    // The current path through the object's own set message, so that a
    // subclass that watches it sees every move.
    bool set_current(const char *path) const {
        KxSetAttrs(obj, KxPLA_CurrentPath, path, KxTAG_END);
        return part->current_path && std::strcmp(part->current_path, path) == 0;
    }

    bool make_name(const char *argument, char (&out)[kPathSize]) const;
    KxOBJ lookup(const char *path, KxTAGNAME *d) const;
    // What a joined argument names.
    struct Target {
        char joined[kPathSize];
        KxOBJ object;
        KxULONG type; // of the attribute reached
    };
    bool resolve(const char *argument, Target &t) const;

    KxTAGDATA make_current(const char *argument) const;
    KxTAGDATA pub_attr(KxULONG msg, const char *argument, KxTAGDATA descriptor,
                       KxTAG *value) const;
    KxTAGDATA list(const char *argument) const;
    KxTAGDATA print_current() const;
    KxTAGDATA parent() const;
    KxTAGDATA sibling(KxULONG which) const;
    KxTAGDATA print_class(const char *argument) const;
    KxTAGDATA remove(const char *argument) const;
};

// Joins argument with the current path: an argument that begins with '.',
// or any argument without a current path, stands alone; a null or empty one
// names the current path itself.  False when the result would not fit:
// a path cut short may name another object.
bool Command::make_name(const char *argument, char (&out)[kPathSize]) const {
    int n;
    const char *current = part->current_path;
    if (has_current() && (!argument || argument[0] != '.')) {
        if (argument && argument[0]) {
            size_t len = std::strlen(current);
            n = std::snprintf(out, sizeof out, current[len - 1] == '.' ? "%s%s" : "%s.%s", current,
                              argument);
        } else {
            n = std::snprintf(out, sizeof out, "%s", current);
        }
    } else {
        n = std::snprintf(out, sizeof out, "%s", argument ? argument : "");
    }
    return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

// The object that path names from the root object, with its descriptor.
KxOBJ Command::lookup(const char *path, KxTAGNAME *d) const {
    alignas(16) unsigned char value[128] = {};
    *d = KxTAGNAME{};
    return reinterpret_cast<KxOBJ>(
        KxSendMsgA(part->root_object, KxRM_GETPUBATTR, w(path), w(d), slot(value)));
}

// What the joined argument names: an object and the type of the attribute
// reached (the root object itself for the empty path).
bool Command::resolve(const char *argument, Target &t) const {
    if (!part->root_object) return refuse(KxPLS_NOOBJECT);
    if (!make_name(argument, t.joined)) return refuse(KxPLS_NOTRESOLVED);
    if (!t.joined[0]) {
        t.object = part->root_object;
        t.type = KxTID_OBJECT;
        return true;
    }
    KxTAGNAME d;
    t.object = lookup(t.joined, &d);
    if (!t.object) return refuse(KxPLS_NOTRESOLVED);
    t.type = d.type;
    return true;
}

KxTAGDATA Command::make_current(const char *argument) const {
    Target t;
    if (!resolve(argument, t)) return 0;
    if (t.type != KxTID_OBJECT) return fail(KxPLS_NOTANOBJECT);
    return set_current(t.joined) ? 1 : 0;
}

KxTAGDATA Command::pub_attr(KxULONG msg, const char *argument, KxTAGDATA descriptor,
                            KxTAG *value) const {
    char joined[kPathSize];
    if (!part->root_object) return fail(KxPLS_NOOBJECT);
    if (!make_name(argument, joined)) return fail(KxPLS_NOTRESOLVED);
    KxTAGDATA answer = KxSendMsgA(part->root_object, msg, w(joined), descriptor, value);
    if (!answer) part->status = KxPLS_NOTRESOLVED;
    return answer;
}

// Bounded text building for the listing lines.
class Line {
  public:
    Line &operator<<(const char *s) {
        size_t room = sizeof text_ - 1 - len_;
        size_t n = std::strlen(s);
        if (n > room) n = room;
        std::memcpy(text_ + len_, s, n);
        len_ += n;
        text_[len_] = '\0';
        return *this;
    }
    const char *c_str() const { return text_; }

  private:
    char text_[kLineSize] = "";
    size_t len_ = 0;
};

// The type's name ("int ", "vect ", ...).
const char *type_text(char (&buffer)[32], KxULONG type) {
    buffer[0] = '\0';
    KxTidToStr(buffer, type);
    return buffer;
}

KxTAGDATA Command::list(const char *argument) const {
    Target t;
    if (!resolve(argument, t)) return 0;
    switch (t.type) {
    case KxTID_OBJECT: {
        KxLIST descriptors;
        KxNewList(&descriptors);
        auto *arg = reinterpret_cast<KxTAG *>(&descriptors);
        if (!KxSendMsgA(t.object, KxRM_MAKETAGLIST, 0, 0, arg) || KxIsListEmpty(&descriptors)) {
            KxSendMsgA(t.object, KxRM_FREETAGLIST, 0, 0, arg);
            return fail(KxPLS_NOLIST);
        }
        for (KxNODE *n = descriptors.head; n->next; n = n->next) {
            for (const KxTAGNAME *e = reinterpret_cast<KxTAGLISTNODE *>(n)->tagsarray; e && e->name;
                 ++e) {
                char tname[32];
                Line l;
                l << type_text(tname, e->type);
                if (e->flags & KxTNF_LIST) l << "list ";
                const unsigned both = KxTNF_ARRAY | KxTNF_INDEXED;
                if ((e->flags & both) == both)
                    l << "indexed array ";
                else if (e->flags & both)
                    l << "array ";
                l << e->name;
                if (e->flags & KxTNF_READONLY) l << " (read only) ";
                line(l.c_str());
            }
        }
        KxSendMsgA(t.object, KxRM_FREETAGLIST, 0, 0, arg);
        // Each level takes back one node; what a level could not add leaves
        // nothing behind, but a class out of step must not leak either.
        while (KxNODE *n = KxRemHead(&descriptors)) KxFreeMem(n, sizeof(KxTAGLISTNODE));
        return 1;
    }
    case KxTID_COLOR_RGBA:
    case KxTID_COLOR_RGB:
    case KxTID_BYTECOLOR_RGB:
    case KxTID_VECTOR:
    case KxTID_VECTOR4: {
        const int count = t.type == KxTID_COLOR_RGBA || t.type == KxTID_VECTOR4 ? 4 : 3;
        for (int i = 0; i < count; ++i) {
            char text[32] = "float ";
            KxSubTidToStr(text, t.type, i);
            line(text);
        }
        return 1;
    }
    case KxTID_INTEGER:
    case KxTID_FLOAT:
    case KxTID_WORD:
    case KxTID_BYTE:
    case KxTID_STRING:
    case KxTID_BOOLEAN: line("-"); return 1;
    default: line("???"); return 1;
    }
}

KxTAGDATA Command::print_current() const {
    if (part->current_path) print(nullptr, w(part->current_path));
    return 1;
}

// Copies the current path, which must fit a joined path.
bool current_copy(const KxPRGLNG *part, char (&out)[kPathSize]) {
    if (!part->current_path) return false;
    int n = std::snprintf(out, sizeof out, "%s", part->current_path);
    return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

KxTAGDATA Command::parent() const {
    char path[kPathSize];
    if (!current_copy(part, path)) return 0;
    char *dot = std::strrchr(path, '.');
    if (!dot) return 0;
    *dot = '\0';
    return set_current(path) ? 1 : 0;
}

// The sibling's path is the current path with its last component replaced
// by the sibling's name; it must lead from the root object to the sibling
// itself, or the move would land elsewhere.
KxTAGDATA Command::sibling(KxULONG which) const {
    if (!part->root_object || !has_current()) return fail(KxPLS_NOOBJECT);
    char path[kPathSize];
    if (!current_copy(part, path)) return fail(KxPLS_NOTRESOLVED);
    KxTAGNAME d;
    KxOBJ here = lookup(path, &d);
    if (!here) return fail(KxPLS_NOTRESOLVED);
    KxOBJ next = nullptr;
    const char *name = nullptr;
    KxGetAttrs(here, which, &next, KxTAG_END);
    if (next) KxGetAttrs(next, KxRA_Name, &name, KxTAG_END);
    char *dot = std::strrchr(path, '.');
    if (!next || !name || !name[0] || !dot) return fail(KxPLS_NOOBJECT);
    dot[1] = '\0';
    size_t used = static_cast<size_t>(dot + 1 - path);
    if (std::strlen(name) >= sizeof path - used) return fail(KxPLS_NOTRESOLVED);
    std::memcpy(dot + 1, name, std::strlen(name) + 1);
    if (lookup(path, &d) != next || d.type != KxTID_OBJECT) return fail(KxPLS_NOOBJECT);
    return set_current(path) ? 1 : 0;
}

KxTAGDATA Command::print_class(const char *argument) const {
    Target t;
    if (!resolve(argument, t)) return 0;
    if (t.type != KxTID_OBJECT) {
        char tname[32];
        line(type_text(tname, t.type));
        return 1;
    }
    KxTAGDATA id = 0;
    KxGetAttrs(t.object, KxRA_ClassID, &id, KxTAG_END);
    print("ID: %d\n", id);
    const KxCLASS *c = KxClassFind(static_cast<KxCLID>(id));
    if (!c) return 1;
    print("Name: %s\n", w(c->object.name ? c->object.name : ""));
    if (c->description) print("Description: %s\n", w(c->description));
    print("Version: %d\n", c->version);
    if (c->organization) print("Organization: %s\n", w(c->organization));
    if (c->libraryname) print("Module: %s\n", w(c->libraryname));
    if (const KxCLASS *s = c->super) {
        char text[kLineSize];
        std::snprintf(text, sizeof text, "Super class: %d, %s, %s\n",
                      static_cast<int>(s->object.clid), s->object.name ? s->object.name : "",
                      s->description ? s->description : "");
        line(text);
    }
    return 1;
}

KxTAGDATA Command::remove(const char *argument) const {
    Target t;
    resolve(argument, t);
    return 0;
}

bool set_own(KxPRGLNG *part, KxTAG *t, bool *ok) {
    switch (t->ident) {
    case KxPLA_RootObject: part->root_object = reinterpret_cast<KxOBJ>(t->value); return true;
    case KxPLA_CurrentPath:
        if (!kx::replace_owned_text(&part->current_path, reinterpret_cast<const char *>(t->value)))
            *ok = false;
        return true;
    default: return false;
    }
}

bool get_own(const KxPRGLNG *part, KxTAG *t) {
    KxTAGDATA v;
    switch (t->ident) {
    case KxPLA_RootObject: v = w(part->root_object); break;
    case KxPLA_CurrentPath: v = w(part->current_path); break;
    default: return false;
    }
    kx::put(t, v);
    return true;
}

KxPRGLNG *part_of(KxCLASS *cl, KxOBJ obj) { return static_cast<KxPRGLNG *>(KxInstData(cl, obj)); }

KX_HANDLER KxTAGDATA KxPrgLngDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    kx::replace_owned_text(&part_of(cl, obj)->current_path, nullptr);
    KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
    return 0;
}

// A new object whose path could not be copied, or a copy that cannot have a
// path of its own, is not made.  A copy shares the root object, unreferenced
// as the original holds it.
KX_HANDLER KxTAGDATA KxPrgLngMake(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    return kx::make_then_fix(
        cl, obj, msg, p1, p2, tags,
        [&](KxOBJ o) {
            KxPRGLNG *part = part_of(cl, o);
            if (msg == KxRM_COPY) return kx::own_copied_text(&part->current_path);
            bool ok = true;
            for (KxTAG *t : kx::Tags(tags)) set_own(part, t, &ok);
            return ok;
        },
        [&](KxOBJ o) { KxPrgLngDelete(cl, o, p1, 0, nullptr); });
}

KX_HANDLER KxTAGDATA KxPrgLngSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxPRGLNG *part = part_of(cl, obj);
    bool ok = true;
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [part, &ok](KxTAG *t) { return set_own(part, t, &ok); });
}

KX_HANDLER KxTAGDATA KxPrgLngGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxPRGLNG *part = part_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [part](KxTAG *t) { return get_own(part, t); });
}

const char *text_of(KxTAG *slot_value) { return reinterpret_cast<const char *>(slot_value); }

KX_HANDLER KxTAGDATA kxplm_command(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                   KxTAGDATA p2, KxTAG *tags) {
    const Command c{obj, part_of(cl, obj)};
    switch (msg) {
    case KxPLM_MAKECURRENT: return c.make_current(text_of(tags));
    case KxPLM_GETPUBATTR:
        return c.pub_attr(KxRM_GETPUBATTR, reinterpret_cast<const char *>(p1), p2, tags);
    case KxPLM_SETPUBATTR:
        return c.pub_attr(KxRM_SETPUBATTR, reinterpret_cast<const char *>(p1), p2, tags);
    case KxPLM_LISTPUBATTRS: return c.list(text_of(tags));
    case KxPLM_PRINTCURRENT: return c.print_current();
    case KxPLM_PARENT: return c.parent();
    case KxPLM_NEXT: return c.sibling(KxRA_Next);
    case KxPLM_PREV: return c.sibling(KxRA_Previous);
    case KxPLM_PRINTCLASS: return c.print_class(text_of(tags));
    case KxPLM_REMOVE: return c.remove(text_of(tags));
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

KxTAGDATA KxPrgLngDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxPrgLngMake(cl, obj, msg, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxPLM_REGISTERLANGUAGE:
        return KxRegisterLanguage(cl, static_cast<KxCLID>(p1), reinterpret_cast<const char *>(p2),
                                  w(tags));
    case KxPLM_ENUMLANGUAGES:
        return KxEnumLanguages(cl, reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(p2), w(tags));
    case KxMSGNUM(KxPRGLNG_CLID, 0):
    case KxMSGNUM(KxPRGLNG_CLID, 10): return 0;
    case KxPLM_CLEAR: KX_ERROR(kModule, "KxPLM_CLEAR not implemented"); return 0;
    default: break;
    }
    // The rest work on an instance's own part, which a class record has not:
    // the path commands answer 0 for one.
    const bool command = msg >= KxPLM_MAKECURRENT && msg <= KxPLM_REMOVE;
    if (KxIsClassRecord(obj)) return command ? 0 : KxInheritA(cl, obj, msg, p1, p2, tags);
    if (command) return kxplm_command(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: return KxPrgLngDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY: return KxPrgLngMake(cl, obj, msg, p1, p2, tags);
    case KxRM_SET: return KxPrgLngSet(cl, obj, tags);
    case KxRM_GET: return KxPrgLngGet(cl, obj, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterLanguage(KxCLASS *, KxCLID clid, const char *name, KxTAGDATA) {
    if (lng_num >= KxPL_MAXLANGUAGES) {
        KX_ERROR(kModule, "%s: %d", KxAppStr(KxSTR_CANNOTINSTALLEXTENSION), static_cast<int>(clid));
        return 0;
    }
    char *copy = nullptr;
    if (name && !(copy = KxStrDup(name))) return 0;
    lng_names[lng_num] = copy;
    lng_clids[lng_num] = clid;
    ++lng_num;
    return 1;
}

extern "C" int KxEnumLanguages(KxCLASS *, KxOBJ obj, KxULONG msg, KxTAGDATA word) {
    if (!obj) return 1;
    for (int i = 0; i < lng_num; ++i)
        obj->proc(obj->kxclass, obj, msg, w(lng_names[i]), lng_clids[i],
                  reinterpret_cast<KxTAG *>(word));
    return 1;
}

extern "C" int KxRegisterPrgLngClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxPRGLNG_CLID,
                                                        KxPrgLngDispatch, sizeof(KxPRGLNG),
                                                        KxRCA_Name, "kxprglng", KxRCA_Organization,
                                                        "Tarnwell", KxRCA_Library, "kxkernel",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
