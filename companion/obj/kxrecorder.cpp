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
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Kind : KxULONG { kNone = 0, kWord, kDouble, kVector, kColor, kText, kArray };

// An array attribute: its elements are counted by one or two word
// attributes of the same object (their product), and it is copied once the
// whole list of a creation or a set is seen, so that the counts may come
// after it.  Never more than the counts say is read.
struct ArrayKind {
    KxULONG ident;
    KxULONG count1, count2; // count2 0: one count
    KxULONG element;        // bytes of one element
    bool faces;             // dumped by the first three 32-bit words
};

const ArrayKind array_kinds[] = {
    {KxPGA_Points, KxPGA_Count, 0, sizeof(KxVECTOR), false},
    {KxSPA_Points, KxSPA_CountU, KxSPA_CountV, sizeof(KxVECTOR), false},
    {KxTSA_Vertices, KxTSA_VertexCount, 0, sizeof(KxVECTOR), false},
    {KxTSA_Faces, KxTSA_FaceCount, 0, KxTRISET_FACESIZE, true},
};

const ArrayKind *array_kind(KxULONG ident) {
    for (const ArrayKind &a : array_kinds)
        if (a.ident == ident) return &a;
    return nullptr;
}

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
    // A class message of the row's own, answered by this function, or 0.
    KxULONG class_msg;
    KxTAGDATA (*class_call)(KxTAGDATA p1, KxTAGDATA p2, KxTAG *argument);
};

// One attribute of an object: the value itself (kWord) or the address of a
// block of size bytes that the record owns.
struct Attr {
    KxMINNODE node;
    KxULONG ident;
    Kind kind;
    KxTAGDATA value;
    KxULONG size;
    bool pending; // an array whose caller's address waits for its counts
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
    polygon_reg, polyhedron_reg, polymid_reg;

const AttrKind primitive_kinds[] = {{KxPRA_Flags, kWord}, {KxPRA_KeepAngles, kWord}};
const AttrKind level_kinds[] = {{KxLVA_Kind, kWord}};
const AttrKind matprim_kinds[] = {{KxMPA_MaterialText, kText}, {KxMPA_MaterialClass, kWord}};
const AttrKind attrprim_kinds[] = {{KxAPA_Value, kWord}};
const AttrKind polygon_kinds[] = {{KxPGA_Count, kWord}, {KxPGA_Points, kArray}};
const AttrKind polyhedron_kinds[] = {{KxPHA_Apex, kVector}};
const AttrKind polymid_kinds[] = {{KxPMA_Apex, kVector}};

template <size_t N> constexpr int count(const AttrKind (&)[N]) { return static_cast<int>(N); }

// Vectors idents first..last, then doubles.
#define KX_VECTORS2(a, b) {a, kVector}, {b, kVector}
#define KX_VECTORS4(a) {a, kVector}, {a + 1, kVector}, {a + 2, kVector}, {a + 3, kVector}
#define KX_VECTORS10(a) KX_VECTORS4(a), KX_VECTORS4(a + 4), KX_VECTORS2(a + 8, a + 9)

const AttrKind rectangle_kinds[] = {KX_VECTORS4(151501), {151506, kWord}};
const AttrKind cube_kinds[] = {KX_VECTORS4(152501)};
const AttrKind cutpyramid_kinds[] = {KX_VECTORS4(156501), KX_VECTORS2(156505, 156506)};
const AttrKind ellipse_kinds[] = {KX_VECTORS2(159501, 159502), {159503, kVector},
                                  {159504, kDouble}, {159505, kDouble}};
const AttrKind cylinder_kinds[] = {KX_VECTORS10(172500), {172510, kDouble}, {172511, kDouble},
                                   {KxQDA_KeepAngles, kWord}};
const AttrKind cone_kinds[] = {KX_VECTORS4(173501), KX_VECTORS2(173505, 173506),
                               {173507, kVector}, {173508, kDouble}, {173509, kDouble}};
const AttrKind cutcone_kinds[] = {KX_VECTORS10(175501), {175511, kDouble}, {175512, kDouble}};
const AttrKind hyperbol_kinds[] = {KX_VECTORS10(177501), {177511, kDouble}, {177512, kDouble}};
const AttrKind ellipseg_kinds[] = {KX_VECTORS10(179501), {179511, kDouble}, {179512, kDouble}};
const AttrKind coord_kinds[] = {KX_VECTORS4(131501)};
const AttrKind offset_kinds[] = {{501500, kVector}, {501502, kWord}, {301502, kWord}};
const AttrKind triset_kinds[] = {{KxTSA_VertexCount, kWord}, {KxTSA_Vertices, kArray},
                                 {KxTSA_FaceCount, kWord}, {KxTSA_Faces, kArray}};
const AttrKind spline_kinds[] = {{KxSPA_CountU, kWord}, {KxSPA_CountV, kWord},
                                 {KxSPA_OrderU, kWord}, {KxSPA_OrderV, kWord},
                                 {KxSPA_Points, kArray}, {128512, kWord}, {128513, kWord}};
const AttrKind camera_kinds[] = {KX_VECTORS2(332500, 332501), {332502, kVector},
                                 {332503, kDouble}, {332508, kWord}};
const AttrKind altrect_kinds[] = {KX_VECTORS4(515500)};
const AttrKind altcylinder_kinds[] = {KX_VECTORS10(520500), {520510, kDouble}, {520511, kDouble},
                                      {KxQDA_KeepAngles, kWord}};
const AttrKind altellipse_kinds[] = {KX_VECTORS2(524500, 524501), {524502, kVector},
                                     {524510, kDouble}, {524511, kDouble},
                                     {KxQDA_KeepAngles, kWord}};
const AttrKind altcoord_kinds[] = {KX_VECTORS4(131501)};

#undef KX_VECTORS2
#undef KX_VECTORS4
#undef KX_VECTORS10

const Row object_row{KxOBJECT_CLID, KxMODEL_CLID, "KxObject", nullptr, 0, 0, 0,
                     KxRegisterModelClass, &object_reg, 0, nullptr};
const Row primitive_row{KxPRIMITIVE_CLID, KxOBJECT_CLID, "KxPrimitive", primitive_kinds,
                        count(primitive_kinds), KxPRM_ADDCHILD, KxPRM_REMOVECHILD,
                        KxRegisterObjectClass, &primitive_reg, 0, nullptr};
const Row level_row{KxLEVEL_CLID, KxPRIMITIVE_CLID, "KxLevel", level_kinds, count(level_kinds),
                    KxLVM_ADDCHILD, 0, KxRegisterPrimitiveClass, &level_reg, 0, nullptr};
const Row matprim_row{KxMATPRIM_CLID, KxPRIMITIVE_CLID, "kxmatprim", matprim_kinds,
                      count(matprim_kinds), 0, 0, KxRegisterPrimitiveClass, &matprim_reg, 0, nullptr};
const Row attrprim_row{KxATTRPRIM_CLID, KxMATPRIM_CLID, "kxattrprim", attrprim_kinds,
                       count(attrprim_kinds), 0, 0, KxRegisterMatPrimClass, &attrprim_reg, 0, nullptr};
const Row polygon_row{KxPOLYGON_CLID, KxPRIMITIVE_CLID, "kxpolygon", polygon_kinds,
                      count(polygon_kinds), 0, 0, KxRegisterPrimitiveClass, &polygon_reg, 0, nullptr};
const Row polyhedron_row{KxPOLYHEDRON_CLID, KxPOLYGON_CLID, "kxpolyhedron", polyhedron_kinds,
                         count(polyhedron_kinds), 0, 0, KxRegisterPolygonClass, &polyhedron_reg, 0, nullptr};
const Row polymid_row{KxPOLYMID_CLID, KxPOLYGON_CLID, "kxpolymid", polymid_kinds,
                      count(polymid_kinds), 0, 0, KxRegisterPolygonClass, &polymid_reg, 0, nullptr};

KxTAGDATA spline_from_points(KxTAGDATA n, KxTAGDATA order, KxTAG *points);

kx::ClassRegistration scene_regs[19];

// The scene shapes: one row each, in the order registered.
const Row scene_rows[] = {
    {KxRECTANGLE_CLID, KxPRIMITIVE_CLID, "kxrectangle", rectangle_kinds, count(rectangle_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[0], 0, nullptr},
    {KxCUBE_CLID, KxPRIMITIVE_CLID, "kxcube", cube_kinds, count(cube_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[1], 0, nullptr},
    {KxCUTPYRAMID_CLID, KxPRIMITIVE_CLID, "kxcutpyramid", cutpyramid_kinds, count(cutpyramid_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[2], 0, nullptr},
    {KxELLIPSE_CLID, KxPRIMITIVE_CLID, "kxellipse", ellipse_kinds, count(ellipse_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[3], 0, nullptr},
    {KxCYLINDER_CLID, KxPRIMITIVE_CLID, "kxcylinder", cylinder_kinds, count(cylinder_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[4], 0, nullptr},
    {KxCONE_CLID, KxPRIMITIVE_CLID, "kxcone", cone_kinds, count(cone_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[5], 0, nullptr},
    {KxCUTCONE_CLID, KxPRIMITIVE_CLID, "kxcutcone", cutcone_kinds, count(cutcone_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[6], 0, nullptr},
    {KxHYPERBOL_CLID, KxPRIMITIVE_CLID, "kxhyperbol", hyperbol_kinds, count(hyperbol_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[7], 0, nullptr},
    {KxELLIPSEG_CLID, KxPRIMITIVE_CLID, "kxellipseg", ellipseg_kinds, count(ellipseg_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[8], 0, nullptr},
    {KxCOORD_CLID, KxPRIMITIVE_CLID, "kxcoord", coord_kinds, count(coord_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[9], 0, nullptr},
    {KxOFFSET_CLID, KxPRIMITIVE_CLID, "kxoffset", offset_kinds, count(offset_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[10], 0, nullptr},
    {KxTRISET_CLID, KxPRIMITIVE_CLID, "kxtriset", triset_kinds, count(triset_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[11], 0, nullptr},
    {KxSPLINE_CLID, KxPRIMITIVE_CLID, "kxspline", spline_kinds, count(spline_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[12], KxSPM_FROMPOINTS, spline_from_points},
    {KxCAMERA_CLID, KxPRIMITIVE_CLID, "kxcamera", camera_kinds, count(camera_kinds), 0, 0, KxRegisterPrimitiveClass, &scene_regs[13], 0, nullptr},
    {KxWRAPLEVEL_CLID, KxLEVEL_CLID, "kxwraplevel", nullptr, 0, 0, 0, KxRegisterLevelClass, &scene_regs[14], 0, nullptr},
    {KxALTRECTANGLE_CLID, KxMATPRIM_CLID, "kxaltrectangle", altrect_kinds, count(altrect_kinds), 0, 0, KxRegisterMatPrimClass, &scene_regs[15], 0, nullptr},
    {KxALTCYLINDER_CLID, KxMATPRIM_CLID, "kxaltcylinder", altcylinder_kinds, count(altcylinder_kinds), 0, 0, KxRegisterMatPrimClass, &scene_regs[16], 0, nullptr},
    {KxALTELLIPSE_CLID, KxMATPRIM_CLID, "kxaltellipse", altellipse_kinds, count(altellipse_kinds), 0, 0, KxRegisterMatPrimClass, &scene_regs[17], 0, nullptr},
    {KxALTCOORD_CLID, KxMATPRIM_CLID, "kxaltcoord", altcoord_kinds, count(altcoord_kinds), 0, 0, KxRegisterMatPrimClass, &scene_regs[18], 0, nullptr},
};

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
    case kText: return static_cast<KxULONG>(std::strlen(reinterpret_cast<const char *>(value)) + 1);
    default: return 0;
    }
}

void free_value(Attr *a) {
    if (a->kind != kWord && a->value && !a->pending)
        KxFreeMem(reinterpret_cast<void *>(a->value), a->size);
    a->value = 0;
    a->pending = false;
}

// A copy of the value that the record owns: the word itself, or a block with
// what the address points to (null stays null).  False when memory is short.
bool copy_value(Kind kind, KxTAGDATA value, KxTAGDATA *copy, KxULONG *size) {
    *copy = value;
    *size = 0;
    if (kind == kWord || kind == kArray || !value) return true;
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
            Attr tmp{{}, ident, kind, copy, size, kind == kArray};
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
    a->pending = kind == kArray && copy;
    return true;
}

KxTAGDATA word_of(Store *s, KxULONG ident) {
    const Attr *a = ident ? find_attr(s, ident) : nullptr;
    return a && a->kind == kWord ? a->value : 0;
}

// Copies every array still at its caller's address, as many elements as
// its counts say (none: null).  False when memory is short; the arrays not
// copied then read as null.
bool copy_arrays(Store *s, bool any = true) {
    bool ok = true;
    if (!any) return true;
    for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next) {
        Attr *a = attr_of(n);
        if (!a->pending) continue;
        const ArrayKind *k = array_kind(a->ident);
        std::uint64_t count = static_cast<KxULONG>(word_of(s, k->count1));
        if (k->count2) count *= static_cast<KxULONG>(word_of(s, k->count2));
        const std::uint64_t bytes = count * k->element;
        const void *from = reinterpret_cast<const void *>(a->value);
        a->value = 0;
        a->size = 0;
        a->pending = false;
        if (bytes == 0) continue;
        void *block = bytes <= 0x7fffffff ? KxAllocMem(static_cast<long>(bytes), 0) : nullptr;
        if (!block) {
            ok = false;
            continue;
        }
        std::memcpy(block, from, bytes);
        a->value = reinterpret_cast<KxTAGDATA>(block);
        a->size = static_cast<KxULONG>(bytes);
    }
    return ok;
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
    if (!copy_arrays(to)) {
        release_store(to);
        return false;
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
    bool arrays = false;
    for (KxTAG *t : kx::Tags(tags)) {
        Kind k = kind_in_chain(cl, t->ident);
        arrays |= k == kArray;
        if (k && !set_attr(s, t->ident, k, t->value)) {
            release_store(s);
            KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
    }
    if (!copy_arrays(s, arrays)) {
        release_store(s);
        KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
        return 0;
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
    bool arrays = false;
    for (KxTAG *t : kx::Tags(tags)) {
        Kind k = kind_in_row(row, t->ident);
        arrays |= k == kArray;
        if (!k) {
            if (KxInheritTag(cl, obj, msg, t)) last = t;
        } else if (msg == KxRM_SET) {
            if (!set_attr(s, t->ident, k, t->value)) last = t;
        } else if (t->value) {
            const Attr *a = find_attr(s, t->ident);
            *reinterpret_cast<KxTAGDATA *>(t->value) = a ? a->value : 0;
        }
    }
    if (msg == KxRM_SET && !copy_arrays(s, arrays)) last = tags;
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
    if (KxIsClassRecord(obj)) {
        if (row && row->class_msg && msg == row->class_msg) return row->class_call(p1, p2, tags);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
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

// A spline surface of one row of n points of the given order, from the
// caller's vectors (copied); null when there are fewer points than the
// order asks.
KxTAGDATA spline_from_points(KxTAGDATA n, KxTAGDATA order, KxTAG *points) {
    if (n < order || order == 0) return 0;
    return kx::word(KxObjectCreate(KxSPLINE_CLID, KxSPA_CountU, n, KxSPA_CountV, 1, KxSPA_OrderU,
                                   order, KxSPA_OrderV, order, KxSPA_Points, points, KxTAG_END));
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
    case kText: put_text(out, reinterpret_cast<const char *>(a->value)); break;
    case kArray: {
        const ArrayKind *k = array_kind(a->ident);
        const KxULONG n = a->size / k->element;
        out += '[';
        for (KxULONG i = 0; i < n; ++i) {
            if (i) out += ", ";
            const auto *e = reinterpret_cast<const KxUBYTE *>(a->value) + i * k->element;
            if (k->faces) {
                KxULONG f[3];
                std::memcpy(f, e, sizeof f);
                std::snprintf(b, sizeof b, "(%" PRIu32 ", %" PRIu32 ", %" PRIu32 ")", f[0], f[1], f[2]);
                out += b;
            } else {
                KxFLOAT v[3];
                std::memcpy(v, e, sizeof v);
                put_doubles(out, v, 3);
            }
        }
        out += ']';
        break;
    }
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

extern "C" int KxRegisterSceneShapeClasses(KxAPP *app) {
    int ok = KxRegisterPolyhedronClass(app) & KxRegisterPolymidClass(app);
    for (const Row &row : scene_rows) ok &= register_row(app, row);
    return ok;
}

extern "C" int KxObjSetup(KxAPP *app) {
    int ok = KxRegisterLevelClass(app);
    ok &= KxRegisterSceneShapeClasses(app);
    ok &= KxRegisterAttrPrimClass(app);
    ok &= KxRegisterCurveClass(app);
    ok &= KxRegisterOutlineKindsClass(app);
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
