// The scene object classes of the object-library stand-in: one table of
// rows and one dispatcher for all of them.  The object base (70) holds the
// record of an object: its attributes, each a copy of its own, in the order
// first set, and its children.  Every row above it answers the attributes
// of its kinds into that record and passes everything else up.
#include "kxobj.h"
#include "kxmodel.h"
#include "kxregister.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Kind : KxULONG { kNone = 0, kWord, kDouble, kVector, kColor, kText, kCoordSys };

struct AttrKind {
    KxULONG ident;
    Kind kind;
};

struct Row {
    KxCLID id;
    KxCLID super;
    const char *name;
    const AttrKind *kinds;
    int nkinds;
    KxULONG add_child;    // the row's message that adds a child, or 0
    KxULONG remove_child; // the one that removes a child, or 0
    int (*base)(KxAPP *); // registers the superclass
    kx::ClassRegistration *registration;
};

// One attribute of an object: the value itself (kWord) or the address of a
// block of size bytes that the record owns.
struct Attr {
    KxMINNODE node;
    KxULONG ident;
    Kind kind;
    KxTAGDATA value;
    KxULONG size;
};

struct Child {
    KxMINNODE node;
    KxOBJ obj;
};

// The object base's part of an instance.
struct Store {
    KxLIST attrs;
    KxLIST children;
};

KxTAGDATA KxRecorderDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags);

kx::ClassRegistration object_reg, primitive_reg, level_reg, matprim_reg, attrprim_reg,
    polygon_reg, polyhedron_reg, polymid_reg, point_reg, camera_reg, image_reg;

const AttrKind primitive_kinds[] = {{KxPRA_Flags, kWord},         {KxPRA_KeepAngles, kWord},
                                    {KxPRA_CoordSys, kCoordSys},  {KxPRA_Position, kVector},
                                    {KxPRA_Angles, kVector}};
const AttrKind point_kinds[] = {{KxPTA_Position, kVector}, {KxPTA_Size, kDouble}};
const AttrKind camera_kinds[] = {{KxCMA_Aspect, kDouble},
                                 {KxCMA_CoordSys, kCoordSys},
                                 {KxCMA_Fov, kDouble},
                                 {KxCMA_Kind, kWord}};
const AttrKind image_kinds[] = {{KxIMA_Pattern, kText}, {KxIMA_Frame, kWord}};
const AttrKind level_kinds[] = {{KxLVA_Kind, kWord}};
const AttrKind matprim_kinds[] = {{KxMPA_MaterialText, kText}, {KxMPA_MaterialClass, kWord}};
const AttrKind attrprim_kinds[] = {{KxAPA_Value, kWord}};
const AttrKind polygon_kinds[] = {{KxPGA_Count, kWord}};
const AttrKind polyhedron_kinds[] = {{KxPHA_Apex, kVector}};
const AttrKind polymid_kinds[] = {{KxPMA_Apex, kVector}};

template <size_t N> constexpr int count(const AttrKind (&)[N]) { return static_cast<int>(N); }

const Row object_row{KxOBJECT_CLID, KxMODEL_CLID, "KxObject", nullptr, 0, 0, 0,
                     KxRegisterModelClass, &object_reg};
const Row primitive_row{KxPRIMITIVE_CLID, KxOBJECT_CLID, "KxPrimitive", primitive_kinds,
                        count(primitive_kinds), KxPRM_ADDCHILD, KxPRM_REMOVECHILD,
                        KxRegisterObjectClass, &primitive_reg};
const Row level_row{KxLEVEL_CLID, KxPRIMITIVE_CLID, "KxLevel", level_kinds, count(level_kinds),
                    KxLVM_ADDCHILD, 0, KxRegisterPrimitiveClass, &level_reg};
const Row matprim_row{KxMATPRIM_CLID, KxPRIMITIVE_CLID, "kxmatprim", matprim_kinds,
                      count(matprim_kinds), 0, 0, KxRegisterPrimitiveClass, &matprim_reg};
const Row attrprim_row{KxATTRPRIM_CLID, KxMATPRIM_CLID, "kxattrprim", attrprim_kinds,
                       count(attrprim_kinds), 0, 0, KxRegisterMatPrimClass, &attrprim_reg};
const Row polygon_row{KxPOLYGON_CLID, KxPRIMITIVE_CLID, "kxpolygon", polygon_kinds,
                      count(polygon_kinds), 0, 0, KxRegisterPrimitiveClass, &polygon_reg};
const Row polyhedron_row{KxPOLYHEDRON_CLID, KxPOLYGON_CLID, "kxpolyhedron", polyhedron_kinds,
                         count(polyhedron_kinds), 0, 0, KxRegisterPolygonClass, &polyhedron_reg};
const Row polymid_row{KxPOLYMID_CLID, KxPOLYGON_CLID, "kxpolymid", polymid_kinds,
                      count(polymid_kinds), 0, 0, KxRegisterPolygonClass, &polymid_reg};

const Row point_row{KxPOINT_CLID, KxPRIMITIVE_CLID, "kxpoint", point_kinds, count(point_kinds),
                    0, 0, KxRegisterPrimitiveClass, &point_reg};
const Row camera_row{KxCAMERA_CLID, KxPRIMITIVE_CLID, "kxcamera", camera_kinds,
                     count(camera_kinds), 0, 0, KxRegisterPrimitiveClass, &camera_reg};
const Row image_row{KxIMAGESEQ_CLID, KxOBJECT_CLID, "kximageseq", image_kinds, count(image_kinds),
                    0, 0, KxRegisterObjectClass, &image_reg};

const Row *row_of(const KxCLASS *cl) { return reinterpret_cast<const Row *>(cl->data); }
bool is_recorder(const KxCLASS *cl) { return cl && cl->object.proc == KxRecorderDispatch; }

KxCLASS *base_class() { return object_reg.record(); }

bool is_recorded(KxOBJ obj) {
    return obj && !KxIsClassRecord(obj) && base_class() && KxObjectIsOfKind(obj, KxOBJECT_CLID);
}

Store *store_of(KxOBJ obj) { return static_cast<Store *>(KxInstData(base_class(), obj)); }

Attr *attr_of(KxMINNODE *n) { return reinterpret_cast<Attr *>(n); }
Child *child_of(KxMINNODE *n) { return reinterpret_cast<Child *>(n); }
KxNODE *node(void *n) { return static_cast<KxNODE *>(n); }
KxMINNODE *first(KxLIST *l) { return reinterpret_cast<KxMINNODE *>(l->head); }

// The kind of a typed tag, from its top byte.
Kind typed_kind(KxULONG ident) {
    switch (ident >> 24) {
    case 'I': return kWord;
    case 'F': return kDouble;
    case 'V':
    case 'D':
    case 'P':
    case ']': return kVector;
    case 'C': return kColor;
    case 'S': return kText;
    default: return kNone;
    }
}

Kind kind_in_row(const Row *row, KxULONG ident) {
    if (row->id == KxOBJECT_CLID) return typed_kind(ident);
    for (int i = 0; i < row->nkinds; ++i)
        if (row->kinds[i].ident == ident) return row->kinds[i].kind;
    return kNone;
}

// The kind that some recorder level from cl, a recorder, down answers ident
// with.  Every chain of recorders ends in the object base, the only level
// that takes typed tags; the rows above it list plain ones.  Every tag of a
// creation asks, so a typed tag goes to the base at once.
Kind kind_in_chain(const KxCLASS *cl, KxULONG ident) {
    if (Kind k = typed_kind(ident)) return k;
    for (; is_recorder(cl) && row_of(cl)->id != KxOBJECT_CLID; cl = cl->super)
        if (Kind k = kind_in_row(row_of(cl), ident)) return k;
    return kNone;
}

KxULONG block_size(Kind kind, KxTAGDATA value) {
    switch (kind) {
    case kDouble: return sizeof(KxFLOAT);
    case kVector: return sizeof(KxVECTOR);
    case kColor: return sizeof(KxCOLOR);
    case kCoordSys: return 4 * sizeof(KxVECTOR);
    case kText: return static_cast<KxULONG>(std::strlen(reinterpret_cast<const char *>(value)) + 1);
    default: return 0;
    }
}

void free_value(Attr *a) {
    if (a->kind != kWord && a->value) KxFreeMem(reinterpret_cast<void *>(a->value), a->size);
    a->value = 0;
}

// A copy of the value that the record owns: the word itself, or a block with
// what the address points to (null stays null).  False when memory is short.
bool copy_value(Kind kind, KxTAGDATA value, KxTAGDATA *copy, KxULONG *size) {
    *copy = value;
    *size = 0;
    if (kind == kWord || !value) return true;
    *size = block_size(kind, value);
    void *block = KxAllocMem(*size, 0);
    if (!block) return false;
    std::memcpy(block, reinterpret_cast<const void *>(value), *size);
    *copy = reinterpret_cast<KxTAGDATA>(block);
    return true;
}

Attr *find_attr(Store *s, KxULONG ident) {
    for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next)
        if (attr_of(n)->ident == ident) return attr_of(n);
    return nullptr;
}

// Sets ident: a new attribute goes last, a known one keeps its place.  On a
// shortage of memory the record is left as it was.
bool set_attr(Store *s, KxULONG ident, Kind kind, KxTAGDATA value) {
    KxTAGDATA copy;
    KxULONG size;
    if (!copy_value(kind, value, &copy, &size)) return false;
    Attr *a = find_attr(s, ident);
    if (!a) {
        a = static_cast<Attr *>(KxAllocMem(sizeof(Attr), KxMEMF_CLEAR));
        if (!a) {
            Attr tmp{{}, ident, kind, copy, size};
            free_value(&tmp);
            return false;
        }
        a->ident = ident;
        KxAddTail(&s->attrs, node(a));
    } else {
        free_value(a);
    }
    a->kind = kind;
    a->value = copy;
    a->size = size;
    return true;
}

// Children being released: nodes taken from the objects being deleted wait
// here, so that a deep tree is released by one loop, not by a recursion as
// deep as the tree.
KxLIST pending;
bool pending_ready = false;
bool draining = false;

void release_pending() {
    if (draining) return;
    draining = true;
    while (KxNODE *n = KxRemHead(&pending)) {
        KxOBJ obj = reinterpret_cast<Child *>(n)->obj;
        KxFreeMem(n, sizeof(Child));
        KxSendMsgA(obj, KxRM_UNREF, 0, 0, nullptr);
    }
    draining = false;
}

void release_store(Store *s) {
    while (KxNODE *n = KxRemHead(&s->attrs)) {
        free_value(reinterpret_cast<Attr *>(n));
        KxFreeMem(n, sizeof(Attr));
    }
    // Most objects are leaves: nothing for the pending list.
    if (KxIsListEmpty(&s->children)) return;
    if (!pending_ready) {
        KxNewList(&pending);
        pending_ready = true;
    }
    while (KxNODE *n = KxRemHead(&s->children)) KxAddTail(&pending, n);
    release_pending();
}

// Copies the attributes and the children (referenced again) of from into the
// empty store to; on a shortage of memory to is left empty.
bool copy_store(Store *from, Store *to) {
    for (KxMINNODE *n = first(&from->attrs); n->next; n = n->next) {
        const Attr *a = attr_of(n);
        if (!set_attr(to, a->ident, a->kind, a->value)) {
            release_store(to);
            return false;
        }
    }
    for (KxMINNODE *n = first(&from->children); n->next; n = n->next) {
        auto *c = static_cast<Child *>(KxAllocMem(sizeof(Child), KxMEMF_CLEAR));
        if (!c) {
            release_store(to);
            return false;
        }
        c->obj = child_of(n)->obj;
        KxSendMsgA(c->obj, KxRM_REF, 0, 0, nullptr);
        KxAddTail(&to->children, node(c));
    }
    return true;
}

// Moves the nodes of from into the empty store to (a list header cannot be
// copied: its nodes point at it).
void move_store(Store *from, Store *to) {
    KxNewList(&to->attrs);
    KxNewList(&to->children);
    while (KxNODE *n = KxRemHead(&from->attrs)) KxAddTail(&to->attrs, n);
    while (KxNODE *n = KxRemHead(&from->children)) KxAddTail(&to->children, n);
}

// True when obj is root or lies below it.
bool in_subtree(KxOBJ root, KxOBJ obj) {
    if (root == obj) return true;
    // Most objects are added before anything is added below them.
    if (!is_recorded(root) || KxIsListEmpty(&store_of(root)->children)) return false;
    std::vector<KxOBJ> todo{root};
    while (!todo.empty()) {
        KxOBJ o = todo.back();
        todo.pop_back();
        if (o == obj) return true;
        if (!is_recorded(o)) continue;
        for (KxMINNODE *n = first(&store_of(o)->children); n->next; n = n->next)
            todo.push_back(child_of(n)->obj);
    }
    return false;
}

int add_child(KxOBJ parent, KxOBJ child) {
    if (!is_recorded(parent) || !child || KxIsClassRecord(child) || in_subtree(child, parent))
        return 0;
    auto *c = static_cast<Child *>(KxAllocMem(sizeof(Child), KxMEMF_CLEAR));
    if (!c) return 0;
    c->obj = child;
    KxSendMsgA(child, KxRM_REF, 0, 0, nullptr);
    KxAddTail(&store_of(parent)->children, node(c));
    return 1;
}

int remove_child(KxOBJ parent, KxOBJ child) {
    if (!is_recorded(parent)) return 0;
    for (KxMINNODE *n = first(&store_of(parent)->children); n->next; n = n->next) {
        if (child_of(n)->obj != child) continue;
        KxRemove(node(n));
        KxFreeMem(n, sizeof(Child));
        KxSendMsgA(child, KxRM_UNREF, 0, 0, nullptr);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The dispatcher

// The recorder level that stores the creation tags: the highest one of the
// class being made, so that they are stored once, in the order given.
const KxCLASS *highest_recorder(KxOBJ rec) {
    auto *c = reinterpret_cast<const KxCLASS *>(rec);
    while (c && !is_recorder(c)) c = c->super;
    return c;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, const Row *row, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    if (row->id == KxOBJECT_CLID) {
        Store *s = store_of(o);
        KxNewList(&s->attrs);
        KxNewList(&s->children);
    }
    if (highest_recorder(rec) != cl) return kx::word(o);
    Store *s = store_of(o);
    for (KxTAG *t : kx::Tags(tags)) {
        Kind k = kind_in_chain(cl, t->ident);
        if (k && !set_attr(s, t->ident, k, t->value)) {
            release_store(s);
            KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
    }
    return kx::word(o);
}

KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto c = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    Store *s = store_of(c);
    KxNewList(&s->attrs);
    KxNewList(&s->children);
    if (!copy_store(store_of(obj), s)) {
        KxInheritA(cl, c, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(c);
}

KX_HANDLER KxTAGDATA assign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    Store fresh;
    KxNewList(&fresh.attrs);
    KxNewList(&fresh.children);
    if (!copy_store(store_of(reinterpret_cast<KxOBJ>(tags)), &fresh)) return 0;
    release_store(store_of(obj));
    move_store(&fresh, store_of(obj));
    return 1;
}

// Set and get: the row's own attributes into the record, every other item
// up alone.  A set that finds no memory answers its item as not handled.
KX_HANDLER KxTAGDATA set_get(KxCLASS *cl, const Row *row, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    KxTAG *last = nullptr;
    Store *s = store_of(obj);
    for (KxTAG *t : kx::Tags(tags)) {
        Kind k = kind_in_row(row, t->ident);
        if (!k) {
            if (KxInheritTag(cl, obj, msg, t)) last = t;
        } else if (msg == KxRM_SET) {
            if (!set_attr(s, t->ident, k, t->value)) last = t;
        } else if (t->value) {
            const Attr *a = find_attr(s, t->ident);
            *reinterpret_cast<KxTAGDATA *>(t->value) = a ? a->value : 0;
        }
    }
    return kx::word(last);
}

KxTAGDATA KxRecorderDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    const Row *row = row_of(cl);
    switch (msg) {
    case KxRM_CREATE: return create(cl, row, obj, p1, p2, tags);
    case KxRCM_FREECLASS: row->registration->free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: return set_get(cl, row, obj, msg, tags);
    case KxRM_DELETE:
        if (row->id == KxOBJECT_CLID) release_store(store_of(obj));
        break;
    case KxRM_COPY:
        if (row->id == KxOBJECT_CLID) return copy(cl, obj, p1, p2, tags);
        break;
    case KxRM_ASSIGN:
        if (row->id == KxOBJECT_CLID) return assign(cl, obj, p1, p2, tags);
        break;
    default:
        if (row->add_child && msg == row->add_child)
            return add_child(obj, reinterpret_cast<KxOBJ>(tags));
        if (row->remove_child && msg == row->remove_child)
            return remove_child(obj, reinterpret_cast<KxOBJ>(tags));
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_row(KxAPP *app, const Row &row) {
    return row.registration->define(app, {row.base}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(row.super, row.id, KxRecorderDispatch,
                             row.id == KxOBJECT_CLID ? sizeof(Store) : 0, KxRCA_Name, row.name,
                             KxRCA_Data, &row, KxTAG_END);
    });
}

// ---------------------------------------------------------------------------
// The dump

void put_text(std::string &out, const char *text) {
    out += '"';
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p >= 0x20 && *p < 0x7f) {
            out += static_cast<char>(*p);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", *p);
            out += b;
        }
    }
    out += '"';
}

void put_doubles(std::string &out, const KxFLOAT *d, int n) {
    out += '(';
    for (int i = 0; i < n; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, i ? ", %.17g" : "%.17g", d[i]);
        out += b;
    }
    out += ')';
}

void put_attr(std::string &out, const Attr *a) {
    char b[40];
    std::snprintf(b, sizeof b, typed_kind(a->ident) ? "0x%08" PRIx32 "=" : "%" PRIu32 "=",
                  a->ident);
    out += b;
    if (a->kind != kWord && !a->value) {
        out += "null";
        return;
    }
    const auto *p = reinterpret_cast<const KxFLOAT *>(a->value);
    switch (a->kind) {
    case kWord:
        std::snprintf(b, sizeof b, "%" PRIdPTR, static_cast<intptr_t>(a->value));
        out += b;
        break;
    case kDouble:
        std::snprintf(b, sizeof b, "%.17g", *p);
        out += b;
        break;
    case kVector: put_doubles(out, p, 3); break;
    case kColor: put_doubles(out, p, 4); break;
    case kCoordSys: put_doubles(out, p, 12); break;
    case kText: put_text(out, reinterpret_cast<const char *>(a->value)); break;
    default: break;
    }
}

} // namespace

extern "C" int KxRegisterObjectClass(KxAPP *app) { return register_row(app, object_row); }
extern "C" int KxRegisterPrimitiveClass(KxAPP *app) { return register_row(app, primitive_row); }
extern "C" int KxRegisterLevelClass(KxAPP *app) { return register_row(app, level_row); }
extern "C" int KxRegisterMatPrimClass(KxAPP *app) { return register_row(app, matprim_row); }
extern "C" int KxRegisterAttrPrimClass(KxAPP *app) { return register_row(app, attrprim_row); }
extern "C" int KxRegisterPolygonClass(KxAPP *app) { return register_row(app, polygon_row); }
extern "C" int KxRegisterPolyhedronClass(KxAPP *app) { return register_row(app, polyhedron_row); }
extern "C" int KxRegisterPolymidClass(KxAPP *app) { return register_row(app, polymid_row); }
extern "C" int KxRegisterPointClass(KxAPP *app) { return register_row(app, point_row); }
extern "C" int KxRegisterCameraClass(KxAPP *app) { return register_row(app, camera_row); }
extern "C" int KxRegisterImageSequenceClass(KxAPP *app) { return register_row(app, image_row); }

extern "C" int KxObjSetup(KxAPP *app) {
    int ok = KxRegisterLevelClass(app);
    ok &= KxRegisterAttrPrimClass(app);
    ok &= KxRegisterCurveClass(app);
    ok &= KxRegisterOutlineKindsClass(app);
    ok &= KxRegisterPointClass(app);
    ok &= KxRegisterCameraClass(app);
    ok &= KxRegisterImageSequenceClass(app);
    return ok;
}

extern "C" int KxObjAddChild(KxOBJ parent, KxOBJ child) { return add_child(parent, child); }
extern "C" int KxObjRemoveChild(KxOBJ parent, KxOBJ child) { return remove_child(parent, child); }

extern "C" void KxObjClearChildren(KxOBJ parent) {
    if (!is_recorded(parent)) return;
    Store *s = store_of(parent);
    Store none;
    KxNewList(&none.attrs);
    KxNewList(&none.children);
    while (KxNODE *n = KxRemHead(&s->children)) KxAddTail(&none.children, n);
    release_store(&none);
}

extern "C" int KxObjChildCount(KxOBJ parent) {
    return is_recorded(parent) ? KxNodeCount(&store_of(parent)->children) : 0;
}

extern "C" KxOBJ KxObjChildAt(KxOBJ parent, int index) {
    if (!is_recorded(parent) || index < 0) return nullptr;
    for (KxMINNODE *n = first(&store_of(parent)->children); n->next; n = n->next)
        if (index-- == 0) return child_of(n)->obj;
    return nullptr;
}

extern "C" const char *KxObjDescribe(KxOBJ obj, char *buffer, size_t size) {
    if (!buffer || !size) return buffer;
    std::string out = "null";
    if (obj) {
        out = std::to_string(obj->clid) + ' ';
        put_text(out, obj->name ? obj->name : "");
    }
    std::snprintf(buffer, size, "%s", out.c_str());
    return buffer;
}

extern "C" void KxObjDump(KxOBJ obj, int depth, KxOBJDUMPLINE line, void *data) {
    if (!obj || !line) return;
    std::vector<std::pair<KxOBJ, int>> todo{{obj, depth < 0 ? 0 : depth}};
    std::string out;
    while (!todo.empty()) {
        auto [o, d] = todo.back();
        todo.pop_back();
        out.assign(static_cast<size_t>(2 * d), ' ');
        out += std::to_string(o->clid);
        out += ' ';
        put_text(out, o->name ? o->name : "");
        if (is_recorded(o)) {
            Store *s = store_of(o);
            out += " {";
            for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next) {
                if (n != first(&s->attrs)) out += ", ";
                put_attr(out, attr_of(n));
            }
            out += '}';
            const size_t at = todo.size();
            for (KxMINNODE *n = first(&s->children); n->next; n = n->next)
                todo.emplace_back(child_of(n)->obj, d + 1);
            std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(at), todo.end());
        }
        line(out.c_str(), data);
    }
}
