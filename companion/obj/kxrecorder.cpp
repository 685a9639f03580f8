// The scene object classes of the object-library stand-in: one table of
// rows and one dispatcher for all of them.  The object base (70) holds the
// record of an object: its attributes, each a copy of its own with its keys,
// in the order first set, its time and its children.  Every row above it
// answers the attributes of its kinds into that record and passes
// everything else up.
#include "kxapp.h"
#include "kxfailhook.h"
#include "kxidle.h"
#include "kxmatrix.h"
#include "kxmodel.h"
#include "kxrecorder_p.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kxrec {
namespace {

kx::ClassRegistration object_reg, primitive_reg, level_reg, matprim_reg, attrprim_reg,
    polygon_reg, polyhedron_reg, polymid_reg, point_reg, camera_reg, image_reg;

const KxRECORDERKIND object_kinds[] = {{KxOBA_Keying, KxRK_WORD}, {KxOBA_KeyMode, KxRK_WORD}};
const KxRECORDERKIND primitive_kinds[] = {
    {KxPRA_Flags, KxRK_WORD},       {KxPRA_KeepAngles, KxRK_WORD}, {KxPRA_Matrix, KxRK_MATRIX},
    {KxPRA_Position, KxRK_VECTOR}, {KxPRA_Angles, KxRK_VECTOR}, {KxPRA_Guide, KxRK_WORD},
    {KxPRA_CoordSys, KxRK_COORDSYS}};
const KxRECORDERKIND point_kinds[] = {{KxPTA_Position, KxRK_VECTOR},
                                      {131502, KxRK_VECTOR},
                                      {131503, KxRK_VECTOR},
                                      {131504, KxRK_VECTOR},
                                      {KxPTA_Size, KxRK_DOUBLE}};
const KxRECORDERKIND camera_kinds[] = {{332500, KxRK_VECTOR},
                                       {332501, KxRK_VECTOR},
                                       {332502, KxRK_VECTOR},
                                       {KxCMA_Aspect, KxRK_DOUBLE},
                                       {KxCMA_CoordSys, KxRK_COORDSYS},
                                       {KxCMA_Fov, KxRK_DOUBLE},
                                       {KxCMA_Kind, KxRK_WORD}};
const KxRECORDERKIND image_kinds[] = {{KxIMA_Pattern, KxRK_TEXT}, {KxIMA_Frame, KxRK_WORD}};
const KxRECORDERKIND level_kinds[] = {{KxLVA_Kind, KxRK_WORD}};
const KxRECORDERKIND matprim_kinds[] = {{KxMPA_MaterialText, KxRK_TEXT},
                                        {KxMPA_MaterialClass, KxRK_WORD}};
const KxRECORDERKIND attrprim_kinds[] = {{KxAPA_Value, KxRK_WORD}};
const KxRECORDERKIND polygon_kinds[] = {{KxPGA_Count, KxRK_WORD}, {KxPGA_Points, KxRK_ARRAY}};
const KxRECORDERKIND polyhedron_kinds[] = {{KxPHA_Apex, KxRK_VECTOR}};
const KxRECORDERKIND polymid_kinds[] = {{KxPMA_Apex, KxRK_VECTOR}};

template <size_t N> constexpr int count(const KxRECORDERKIND (&)[N]) {
    return static_cast<int>(N);
}

constexpr KxRECORDERROW row(KxCLID id, KxCLID super, const char *name, const KxRECORDERKIND *kinds,
                            int nkinds, int (*base)(KxAPP *), kx::ClassRegistration &reg) {
    return KxRECORDERROW{id, super, name, kinds, nkinds, base, nullptr, 0, &reg};
}

const KxRECORDERROW object_row = row(KxOBJECT_CLID, KxMODEL_CLID, "KxObject", object_kinds,
                                     count(object_kinds), KxRegisterModelClass, object_reg);
const KxRECORDERROW primitive_row =
    row(KxPRIMITIVE_CLID, KxOBJECT_CLID, "KxPrimitive", primitive_kinds, count(primitive_kinds),
        KxRegisterObjectClass, primitive_reg);
const KxRECORDERROW level_row = row(KxLEVEL_CLID, KxPRIMITIVE_CLID, "KxLevel", level_kinds,
                                    count(level_kinds), KxRegisterPrimitiveClass, level_reg);
const KxRECORDERROW matprim_row =
    row(KxMATPRIM_CLID, KxPRIMITIVE_CLID, "kxmatprim", matprim_kinds, count(matprim_kinds),
        KxRegisterPrimitiveClass, matprim_reg);
const KxRECORDERROW attrprim_row =
    row(KxATTRPRIM_CLID, KxMATPRIM_CLID, "kxattrprim", attrprim_kinds, count(attrprim_kinds),
        KxRegisterMatPrimClass, attrprim_reg);
const KxRECORDERROW polygon_row =
    row(KxPOLYGON_CLID, KxPRIMITIVE_CLID, "kxpolygon", polygon_kinds, count(polygon_kinds),
        KxRegisterPrimitiveClass, polygon_reg);
const KxRECORDERROW polyhedron_row =
    row(KxPOLYHEDRON_CLID, KxPOLYGON_CLID, "kxpolyhedron", polyhedron_kinds,
        count(polyhedron_kinds), KxRegisterPolygonClass, polyhedron_reg);
const KxRECORDERROW polymid_row =
    row(KxPOLYMID_CLID, KxPOLYGON_CLID, "kxpolymid", polymid_kinds, count(polymid_kinds),
        KxRegisterPolygonClass, polymid_reg);
const KxRECORDERROW point_row = row(KxPOINT_CLID, KxPRIMITIVE_CLID, "kxpoint", point_kinds,
                                    count(point_kinds), KxRegisterPrimitiveClass, point_reg);
const KxRECORDERROW camera_row = row(KxCAMERA_CLID, KxPRIMITIVE_CLID, "kxcamera", camera_kinds,
                                     count(camera_kinds), KxRegisterPrimitiveClass, camera_reg);
const KxRECORDERROW image_row = row(KxIMAGESEQ_CLID, KxOBJECT_CLID, "kximageseq", image_kinds,
                                    count(image_kinds), KxRegisterObjectClass, image_reg);

// The rows registered so far: a class is a recorder when its data is one.
// Every message to a recorder asks, at each level it passes, so the rows are
// also kept in an open-addressed set of twice their greatest number, where a
// look-up ends at the row or at an empty slot after a probe or two.
constexpr int kMaxRows = 128;
const KxRECORDERROW *rows[kMaxRows];
int nrows = 0;
// Each row's test switch (KxSTANDINCA_FailCreation), beside its row.
kxstandin::FailCreation refusals[kMaxRows];
// The rows in their slots (null: empty), and each one's index in rows.
constexpr size_t kRowSlots = 2 * kMaxRows;
const KxRECORDERROW *row_slots[kRowSlots];
int row_slot_index[kRowSlots];

size_t row_slot(const void *r) {
    return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(r) >> 3) * 0x9E3779B97F4A7C15ull >>
                               56) %
           kRowSlots;
}

// The slot of r, or -1 when r is no row.
[[gnu::always_inline]] inline int slot_of_row(const void *r) {
    for (size_t i = row_slot(r);; i = (i + 1) % kRowSlots) {
        if (row_slots[i] == r) return static_cast<int>(i);
        if (!row_slots[i]) return -1;
    }
}

// The index among the rows of a registered row; the rows asked last are
// known by their address (a row keeps its index).
struct KnownRow {
    const KxRECORDERROW *row;
    int index;
};
constexpr size_t kKnownRows = 64;
KnownRow known_rows[kKnownRows];

int row_index(const KxRECORDERROW *r) {
    KnownRow &k = known_rows[(reinterpret_cast<std::uintptr_t>(r) >> 3) % kKnownRows];
    if (k.row != r) k = KnownRow{r, row_slot_index[slot_of_row(r)]};
    return k.index;
}

void add_row(const KxRECORDERROW *r) {
    size_t i = row_slot(r);
    while (row_slots[i]) i = (i + 1) % kRowSlots;
    row_slots[i] = r;
    row_slot_index[i] = nrows;
    rows[nrows++] = r;
}

// The classes whose rows were found last, by the class record's address.
// A class whose data is still the row found for it needs no look-up: rows
// are never withdrawn from the set.
struct KnownClass {
    const KxCLASS *cl;
    const KxRECORDERROW *row;
};
constexpr size_t kKnownClasses = 64;
KnownClass known_classes[kKnownClasses];

[[gnu::always_inline]] inline const KxRECORDERROW *row_of(const KxCLASS *cl) {
    if (!cl) return nullptr;
    auto r = reinterpret_cast<const KxRECORDERROW *>(cl->data);
    KnownClass &k = known_classes[(reinterpret_cast<std::uintptr_t>(cl) >> 6) % kKnownClasses];
    if (k.cl == cl && k.row == r) return r->id == cl->object.clid ? r : nullptr;
    if (!r || slot_of_row(r) < 0 || r->id != cl->object.clid) return nullptr;
    k = KnownClass{cl, r};
    return r;
}

kxstandin::FailCreation &refusal_of(const KxRECORDERROW *r) { return refusals[row_index(r)]; }

KxCLASS *base_class() { return object_reg.record(); }

inline Kind typed_kind(KxULONG ident) {
    // The world position is computed when asked for, never kept.
    if (ident == KxPRA_WorldPosition) return kNone;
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

Kind kind_in_row(const KxRECORDERROW *r, KxULONG ident) {
    if (r->id == KxOBJECT_CLID)
        if (Kind k = typed_kind(ident)) return k;
    for (int i = 0; i < r->nkinds; ++i)
        if (r->kinds[i].ident == ident) return static_cast<Kind>(r->kinds[i].kind);
    return kNone;
}

// The kind that some recorder level from cl down answers ident with.
Kind find_kind_in_chain(const KxCLASS *cl, KxULONG ident) {
    const KxCLASS *base = base_class();
    for (; cl; cl = cl->super) {
        if (const KxRECORDERROW *r = row_of(cl))
            if (Kind k = kind_in_row(r, ident)) return k;
        // Nothing above the object base records.
        if (cl == base) break;
    }
    return kNone;
}

// The kinds that chains answered last, by the class record and the ident:
// every tag of every creation asks, each walking the rows of the chain.  An
// entry holds while the record's data is the row it was found with; all are
// forgotten with any recorder class, as the routes are (a record's address
// may come again for another chain).
struct KnownKind {
    const KxCLASS *cl;
    KxTAGDATA data;
    KxULONG ident;
    Kind kind;
};
constexpr size_t kKnownKinds = 256;
KnownKind known_kinds[kKnownKinds];

void forget_kinds() {
    for (KnownKind &k : known_kinds) k = KnownKind{};
}

// The same, remembered.  A typed tag goes to the base at once.
Kind kind_in_chain(const KxCLASS *cl, KxULONG ident) {
    if (Kind k = typed_kind(ident)) return k;
    if (!cl) return kNone;
    const auto at = (reinterpret_cast<std::uintptr_t>(cl) >> 6) ^ (ident * 0x9E3779B1u);
    KnownKind &known = known_kinds[at % kKnownKinds];
    if (known.cl == cl && known.ident == ident && known.data == cl->data) return known.kind;
    const Kind k = find_kind_in_chain(cl, ident);
    known = KnownKind{cl, cl->data, ident, k};
    return k;
}

KxNODE *node(void *n) { return static_cast<KxNODE *>(n); }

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

// The component count of a channel class, as the channel table answers it.
constexpr KxULONG kChannelComponents = 209590;

// What a value of the object's channel is kept as: a double for a channel
// of one component, a vector for one of three; kNone (refused) for any
// other count and for an object made on no channel.
Kind channel_kind(Store *s) {
    const Attr *a = find_attr(s, KxMNA_Channel);
    const auto channel = a && a->kind == kWord ? static_cast<KxCLID>(a->value) : 0;
    KxTAGDATA n = 0;
    if (!channel || !KxClassFind(channel)) return kNone;
    KxGetClassAttrs(channel, kChannelComponents, &n, KxTAG_END);
    return n == 1 ? kDouble : n == 3 ? kVector : kNone;
}

Kind resolved(Store *s, Kind k) { return k == kChannel ? channel_kind(s) : k; }

bool waiting(const Attr *a) { return a->kind == kArray && a->value && !a->size; }

// A copy of the value that the record owns: the word itself, or a block with
// what the address points to (null stays null).  False when memory is short.
bool copy_value(Kind kind, KxTAGDATA value, KxTAGDATA *copy, KxULONG *size) {
    *copy = value;
    *size = 0;
    if (kind == kWord || kind == kArray || !value) return true;
    *size = value_size(kind, value);
    void *block = KxAllocMem(*size, 0);
    if (!block) return false;
    std::memcpy(block, reinterpret_cast<const void *>(value), *size);
    *copy = reinterpret_cast<KxTAGDATA>(block);
    return true;
}

void free_keys(Attr *a) {
    for (KxULONG i = 0; i < a->nkeys; ++i) free_block(a->kind, a->keys[i].value, a->keys[i].size);
    if (a->keys) KxFreeMem(a->keys, static_cast<long>(key_capacity(a->nkeys) * sizeof(Key)));
    a->keys = nullptr;
    a->nkeys = 0;
}

void free_value(Attr *a) {
    if (!value_in_room(a)) free_block(a->kind, a->value, a->size);
}

// The slot of s that holds a, or -1 for an attribute of its own block.
int slot_of(const Store *s, const Attr *a) {
    const auto at = reinterpret_cast<std::uintptr_t>(a);
    const auto base = reinterpret_cast<std::uintptr_t>(&s->slots[0]);
    if (at >= base && at < base + sizeof s->slots) return static_cast<int>((at - base) / sizeof(Slot));
    const auto bare = reinterpret_cast<std::uintptr_t>(&s->bare[0]);
    if (at >= bare && at < bare + sizeof s->bare)
        return kRoomSlots + static_cast<int>((at - bare) / sizeof(Attr));
    return -1;
}

void free_attr(Store *s, Attr *a) {
    free_value(a);
    free_keys(a);
    if (const int i = slot_of(s, a); i >= 0)
        s->slots_used = static_cast<KxUBYTE>(s->slots_used & ~(1u << i));
    else
        KxFreeMem(a, static_cast<long>(sizeof(Attr) + a->room));
}

// The bytes of a value that its attribute keeps in its own room: the kinds
// of a few doubles; 0 for every other, kept apart.
KxULONG room_size(Kind kind, KxTAGDATA value) {
    if (!value || (kind != kDouble && kind != kVector && kind != kColor)) return 0;
    return value_size(kind, value);
}

// A new attribute, last in the record, with a copy of the n bytes at value
// in its room.
Attr *append_in_room(Store *s, KxULONG ident, Kind kind, KxTAGDATA value, KxULONG n) {
    Attr *a = new_attr(s, ident, kind, n);
    if (!a) return nullptr;
    // The usual sizes are copied as such, without a copy of any length.
    const auto *from = reinterpret_cast<const void *>(value);
    if (n == sizeof(KxFLOAT))
        std::memcpy(a + 1, from, sizeof(KxFLOAT));
    else if (n == sizeof(KxVECTOR))
        std::memcpy(a + 1, from, sizeof(KxVECTOR));
    else
        std::memcpy(a + 1, from, n);
    a->value = reinterpret_cast<KxTAGDATA>(a + 1);
    a->size = n;
    link_attr(s, a);
    return a;
}

void drop_attr(Store *s, Attr *a) {
    KxRemove(node(a));
    index_attr(s, a, false);
    free_attr(s, a);
}

// The key at time t takes the value (a copy, which it then owns): it
// replaces a key of the same time or is put in time order.
bool put_key(Attr *a, KxFLOAT t, KxTAGDATA value, KxULONG size) {
    // Keys mostly arrive in time order: the search starts with the last.
    KxULONG i = a->nkeys;
    if (i && !(a->keys[i - 1].time < t))
        i = static_cast<KxULONG>(
            std::lower_bound(a->keys, a->keys + a->nkeys, t,
                             [](const Key &k, KxFLOAT time) { return k.time < time; }) -
            a->keys);
    if (i < a->nkeys && a->keys[i].time == t) {
        free_block(a->kind, a->keys[i].value, a->keys[i].size);
        a->keys[i] = Key{t, value, size};
        return true;
    }
    if (const KxULONG held = key_capacity(a->nkeys); a->nkeys == held) {
        const KxULONG capacity = key_capacity(a->nkeys + 1);
        auto *keys = static_cast<Key *>(KxAllocMem(static_cast<long>(capacity * sizeof(Key)), 0));
        if (!keys) return false;
        if (a->nkeys) std::memcpy(keys, a->keys, a->nkeys * sizeof(Key));
        if (a->keys) KxFreeMem(a->keys, static_cast<long>(held * sizeof(Key)));
        a->keys = keys;
    }
    std::memmove(a->keys + i + 1, a->keys + i, (a->nkeys - i) * sizeof(Key));
    a->keys[i] = Key{t, value, size};
    ++a->nkeys;
    return true;
}

// The attribute ident (or null) and whether keys are recorded, in one walk
// of the record: every set asks both.
Attr *walk_keyed(Store *s, KxULONG ident, bool *keyed) {
    Attr *found = nullptr;
    const Attr *keying = nullptr;
    for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next) {
        Attr *a = attr_of(n);
        if (!found && a->ident == ident) found = a;
        if (!keying && a->ident == KxOBA_Keying) keying = a;
    }
    *keyed = keying && keying->value == 1;
    return found;
}

// The same, without the walk when the record cannot hold either.
Attr *find_keyed(Store *s, KxULONG ident, bool *keyed) {
    *keyed = false;
    if (!(s->present & (ident_bit(ident) | ident_bit(KxOBA_Keying)))) return nullptr;
    return walk_keyed(s, ident, keyed);
}

bool add_attr(Store *s, KxULONG ident, Kind kind, KxTAGDATA value);

// A set of ident, held as a (or null), while keys are recorded or not.
[[gnu::noinline]] bool change_attr(Store *s, Attr *a, bool keyed, KxULONG ident, Kind kind,
                                   KxTAGDATA value) {
    KxTAGDATA copy = 0, key_copy = 0;
    KxULONG size = 0, key_size = 0;
    // The switches themselves are never keyed.
    const bool key = ident != KxOBA_Keying && ident != KxOBA_KeyMode && kind != kArray && keyed &&
                     (kind == kWord || value);
    // A new attribute is made with room for a value of a few doubles; a
    // known one keeps such a value in the room it has.
    const KxULONG local = room_size(kind, value);
    const bool in_room = local && (!a || a->room >= local);
    if (!in_room && !copy_value(kind, value, &copy, &size)) return false;
    if (key && !copy_value(kind, value, &key_copy, &key_size)) {
        free_block(kind, copy, size);
        return false;
    }
    if (!a) {
        a = in_room ? append_in_room(s, ident, kind, value, local)
                    : append_attr(s, ident, kind, copy, size);
        if (!a) {
            free_block(kind, copy, size);
            free_block(kind, key_copy, key_size);
            return false;
        }
        if (key && !put_key(a, s->time, key_copy, key_size)) {
            drop_attr(s, a);
            free_block(kind, key_copy, key_size);
            return false;
        }
        return true;
    }
    if (key && !put_key(a, s->time, key_copy, key_size)) {
        free_block(kind, copy, size);
        free_block(kind, key_copy, key_size);
        return false;
    }
    index_attr(s, a, false);
    free_value(a);
    a->kind = kind;
    if (in_room) {
        // The value given may be the one held: the bytes may overlap.
        std::memmove(a + 1, reinterpret_cast<const void *>(value), local);
        copy = reinterpret_cast<KxTAGDATA>(a + 1);
        size = local;
    }
    a->value = copy;
    a->size = size;
    index_attr(s, a, true);
    return true;
}

// The most frequent set: a new attribute on a record that keeps no keys,
// with nothing to replace and no key to take.
bool add_attr(Store *s, KxULONG ident, Kind kind, KxTAGDATA value) {
    if (kind == kWord) return append_attr(s, ident, kWord, value, 0);
    if (const KxULONG local = room_size(kind, value))
        return append_in_room(s, ident, kind, value, local);
    KxTAGDATA copy;
    KxULONG size;
    if (!copy_value(kind, value, &copy, &size)) return false;
    if (append_attr(s, ident, kind, copy, size)) return true;
    free_block(kind, copy, size);
    return false;
}

// Sets ident: a new attribute goes last, a known one keeps its place; while
// keys are recorded (and the value is an address or a word) a key at the
// object's time takes a copy too.  On a shortage of memory the record is
// left as it was.
bool set_attr(Store *s, KxULONG ident, Kind kind, KxTAGDATA value) {
    bool keyed;
    Attr *a = find_keyed(s, ident, &keyed);
    if (!a && !keyed) return add_attr(s, ident, kind, value);
    return change_attr(s, a, keyed, ident, kind, value);
}

void remove_attr(Store *s, KxULONG ident) {
    if (Attr *a = find_attr(s, ident)) drop_attr(s, a);
}

KxULONG word_of(Store *s, KxULONG ident) {
    const Attr *a = ident ? find_attr(s, ident) : nullptr;
    return a && a->kind == kWord ? static_cast<KxULONG>(a->value) : 0;
}

// Copies every array still at its caller's address, as many elements as
// its counts say (none: null).  False when memory is short; the arrays not
// copied then read as null.
bool copy_arrays(Store *s) {
    bool ok = true;
    for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next) {
        Attr *a = attr_of(n);
        if (!waiting(a)) continue;
        const ArrayKind *k = array_kind(a->ident);
        std::uint64_t count = k ? word_of(s, k->count1) : 0;
        if (k && k->count2) count *= word_of(s, k->count2);
        const std::uint64_t bytes = k ? count * k->element : 0;
        const void *from = reinterpret_cast<const void *>(a->value);
        a->value = 0;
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

// ---------------------------------------------------------------------------
// Time

const KxFLOAT *doubles(KxTAGDATA v) { return reinterpret_cast<const KxFLOAT *>(v); }

// The value of a at time t into its value.  False when memory is short (the
// value stays as it was).
bool value_at(Store *s, Attr *a, KxFLOAT t) {
    if (!a->nkeys) return true;
    // The last key at or before t (the first when t is before them all, or
    // not a number), found by halving: tracks hold thousands of keys.
    KxULONG i = 0;
    if (t == t) {
        const auto after = std::upper_bound(a->keys, a->keys + a->nkeys, t,
                                            [](KxFLOAT time, const Key &k) { return time < k.time; });
        if (after != a->keys) i = static_cast<KxULONG>(after - a->keys - 1);
    }
    const Key &k = a->keys[i];
    if (a->kind == kWord) {
        index_attr(s, a, false);
        a->value = t < k.time ? a->keys[0].value : k.value;
        index_attr(s, a, true);
        return true;
    }
    const Key &from = t < k.time ? a->keys[0] : k;
    if (a->size != from.size || !a->value) {
        KxTAGDATA copy;
        KxULONG size;
        if (!copy_value(a->kind, from.value, &copy, &size)) return false;
        free_value(a);
        a->value = copy;
        a->size = size;
    } else {
        std::memcpy(reinterpret_cast<void *>(a->value), doubles(from.value), from.size);
    }
    const bool linear = a->kind == kDouble || a->kind == kVector;
    if (linear && t > k.time && i + 1 < a->nkeys) {
        const Key &to = a->keys[i + 1];
        const KxFLOAT f = (t - k.time) / (to.time - k.time);
        auto *out = reinterpret_cast<KxFLOAT *>(a->value);
        const KxFLOAT *x = doubles(k.value), *y = doubles(to.value);
        for (KxULONG n = 0; n < a->size / sizeof(KxFLOAT); ++n) out[n] = x[n] + (y[n] - x[n]) * f;
    }
    return true;
}

// The matrix again from the position and angles, keeping the scale and skew
// of the matrix there was.
bool rebuild_matrix(Store *s) {
    KxMXINTUI form{};
    form.scale = KxVECTOR4{1, 1, 1, 0};
    if (const Attr *m = find_attr(s, KxPRA_Matrix); m && m->value)
        KxMxToIntui(&form, reinterpret_cast<const KxMATRIX *>(m->value), nullptr);
    if (const Attr *p = find_attr(s, KxPRA_Position); p && p->value)
        std::memcpy(&form.pos, doubles(p->value), sizeof(KxVECTOR));
    if (const Attr *r = find_attr(s, KxPRA_Angles); r && r->value)
        std::memcpy(&form.hpb, doubles(r->value), sizeof(KxVECTOR));
    KxMATRIX m;
    KxMxFromIntui(&m, &form);
    Attr *a = find_attr(s, KxPRA_Matrix);
    if (a && a->value) {
        std::memcpy(reinterpret_cast<void *>(a->value), &m, sizeof m);
        return true;
    }
    KxTAGDATA copy;
    KxULONG size;
    if (!copy_value(kMatrix, kx::word(&m), &copy, &size)) return false;
    if (!a && !(a = append_attr(s, KxPRA_Matrix, kMatrix, 0, 0))) {
        free_block(kMatrix, copy, size);
        return false;
    }
    a->value = copy;
    a->size = size;
    return true;
}

// The position and angles from a matrix given whole.
void take_matrix(Store *s) {
    const Attr *m = find_attr(s, KxPRA_Matrix);
    if (!m || !m->value) return;
    KxMXINTUI form;
    KxMxToIntui(&form, reinterpret_cast<const KxMATRIX *>(m->value), nullptr);
    for (auto [ident, v] : {std::pair{KxPRA_Position, &form.pos}, std::pair{KxPRA_Angles, &form.hpb}})
        if (Attr *a = find_attr(s, ident); a && a->value)
            std::memcpy(reinterpret_cast<void *>(a->value), v, sizeof(KxVECTOR));
}

bool set_one(Store *s, KxULONG ident, Kind kind, KxTAGDATA value);

// 140010: the local matrix becomes m x local.
KxTAGDATA transform(Store *s, KxTAG *arg) {
    const auto *m = reinterpret_cast<const KxMATRIX *>(arg);
    if (!m) return 0;
    KxMATRIX local, product;
    KxMxIdentity(&local);
    if (const Attr *a = find_attr(s, KxPRA_Matrix); a && a->value)
        std::memcpy(&local, doubles(a->value), sizeof local);
    KxMxConcat(&product, m, &local);
    return set_one(s, KxPRA_Matrix, kMatrix, kx::word(&product)) ? 1 : 0;
}

KxTAGDATA move_time(Store *s, const KxFLOAT *t) {
    if (!t) return 0;
    s->time = *t;
    bool placed = false, ok = true;
    for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next) {
        Attr *a = attr_of(n);
        if (!a->nkeys) continue;
        ok &= value_at(s, a, s->time);
        placed |= a->ident == KxPRA_Position || a->ident == KxPRA_Angles;
    }
    if (placed) ok &= rebuild_matrix(s);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Children

// Children being released: objects taken from the objects being deleted wait
// here, so that a deep tree is released by one loop, not by a recursion as
// deep as the tree.
KxLIST pending;
bool pending_ready = false;
bool draining = false;

void release_pending() {
    if (draining) return;
    draining = true;
    while (KxNODE *n = KxRemHead(&pending)) {
        auto obj = reinterpret_cast<KxOBJ>(n);
        store_of(obj)->parent = nullptr;
        KxSendMsgA(obj, KxRM_UNREF, 0, 0, nullptr);
    }
    draining = false;
}

// Takes child from its parent's list.  Whoever moved its node meanwhile
// (the root's list messages) has taken it out already.
void unlink_child(KxOBJ child) {
    auto *n = reinterpret_cast<KxNODE *>(child);
    if (n->next && n->prev) KxRemove(n);
    store_of(child)->parent = nullptr;
}

// True when obj is root or lies below it.
bool in_subtree(KxOBJ root, KxOBJ obj) {
    // Most objects are added before anything is added below them.
    if (KxIsListEmpty(&store_of(root)->children)) return root == obj;
    for (; obj; obj = store_of(obj)->parent)
        if (obj == root) return true;
    return false;
}

int add_child(KxOBJ parent, KxOBJ child) {
    if (!is_recorded(parent) || !is_recorded(child) || in_subtree(child, parent)) return 0;
    KxSendMsgA(child, KxRM_REF, 0, 0, nullptr);
    Store *c = store_of(child);
    if (c->parent) {
        unlink_child(child);
        KxSendMsgA(child, KxRM_UNREF, 0, 0, nullptr);
    }
    KxAddTail(&store_of(parent)->children, reinterpret_cast<KxNODE *>(child));
    c->parent = parent;
    return 1;
}

int remove_child(KxOBJ parent, KxOBJ child) {
    if (!is_recorded(parent) || !is_recorded(child) || store_of(child)->parent != parent) return 0;
    unlink_child(child);
    KxSendMsgA(child, KxRM_UNREF, 0, 0, nullptr);
    return 1;
}

KxOBJ child_at(KxOBJ parent, KxTAGDATA index) {
    if (!is_recorded(parent)) return nullptr;
    for (KxMINNODE *n = first(&store_of(parent)->children); n->next; n = n->next)
        if (index-- == 0) return child_obj(n);
    return nullptr;
}

// The store of a new object in kernel memory, which the root hands over
// cleared: only what is not zero is written.
void init_new_store(Store *s, KxOBJ self) {
    s->self = self;
    KxNewList(&s->attrs);
    KxNewList(&s->children);
}

void init_store(Store *s, KxOBJ self) {
    // A slot's bytes are written when it is taken (its bit says so): only
    // what lies before them is cleared.
    static_assert(offsetof(Store, slots) + sizeof s->slots == offsetof(Store, bare) &&
                  offsetof(Store, bare) + sizeof s->bare == sizeof(Store));
    std::memset(static_cast<void *>(s), 0, offsetof(Store, slots));
    init_new_store(s, self);
}

// Copies the attributes of from into the empty store to; on a shortage of
// memory to is left empty.
bool copy_attrs(Store *from, Store *to) {
    // A copy has its own identity, drawn when asked for.
    to->time = from->time;
    for (KxMINNODE *n = first(&from->attrs); n->next; n = n->next) {
        const Attr *a = attr_of(n);
        KxTAGDATA copy;
        KxULONG size;
        Attr *c;
        if (a->kind == kArray) {
            copy = 0;
            size = a->size;
            void *block = size ? KxAllocMem(size, 0) : nullptr;
            if (size && !block) {
                release_store(to);
                return false;
            }
            if (block) std::memcpy(block, reinterpret_cast<const void *>(a->value), size);
            copy = reinterpret_cast<KxTAGDATA>(block);
        } else if (!copy_value(a->kind, a->value, &copy, &size)) {
            release_store(to);
            return false;
        }
        if (!(c = append_attr(to, a->ident, a->kind, copy, size))) {
            free_block(a->kind, copy, size);
            release_store(to);
            return false;
        }
        for (KxULONG i = 0; i < a->nkeys; ++i) {
            if (!copy_value(a->kind, a->keys[i].value, &copy, &size)) {
                release_store(to);
                return false;
            }
            if (!append_key(c, a->keys[i].time, copy, size)) {
                free_block(a->kind, copy, size);
                release_store(to);
                return false;
            }
        }
    }
    return true;
}

// While a tree is copied, the copies of the objects inside it take their
// attributes only: the copy of the top adds their children, one loop for
// the whole tree.
bool copying_tree = false;

// Copies of the children of each source under its copy, the whole tree
// below.  False when a copy could not be made; what was added stays with
// the copies.
bool copy_children(KxOBJ from, KxOBJ to) {
    const bool outer = !copying_tree;
    copying_tree = true;
    std::vector<std::pair<KxOBJ, KxOBJ>> todo{{from, to}};
    bool ok = true;
    while (ok && !todo.empty()) {
        auto [s, d] = todo.back();
        todo.pop_back();
        for (KxMINNODE *n = first(&store_of(s)->children); n->next; n = n->next) {
            auto c = reinterpret_cast<KxOBJ>(KxSendMsgA(child_obj(n), KxRM_COPY, 0, 0, nullptr));
            if (!c) {
                ok = false;
                break;
            }
            link_child(d, c);
            if (!KxIsListEmpty(&store_of(child_obj(n))->children)) todo.emplace_back(child_obj(n), c);
        }
    }
    if (outer) copying_tree = false;
    return ok;
}

// ---------------------------------------------------------------------------
// Notices

void trace(KxULONG msg, KxOBJ obj, const char *format = nullptr, KxTAGDATA a = 0,
           KxTAGDATA b = 0) {
    if (!KxObjTracing()) return;
    char self[KxOBJTRACE_LINESIZE / 2], rest[64] = "";
    KxObjDescribe(obj, self, sizeof self);
    if (format) std::snprintf(rest, sizeof rest, format, a, b);
    KxObjTrace("%u %s%s", static_cast<unsigned>(msg), self, rest);
}

KxTAGDATA notice(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAG *tags) {
    switch (msg) {
    case KxOBM_RECONNECTED:
        trace(msg, obj, " 0x%08" PRIxPTR " %" PRIuPTR, p1, kx::word(tags));
        break;
    case KxOBM_CHANGED: trace(msg, obj, " %" PRIuPTR, kx::word(tags)); break;
    case KxOBM_BEFORECHANGE: {
        KxTAGDATA attr = 0, type = 0;
        if (tags) KxTagGet(tags, KxOBA_ChangeAttr, &attr, KxOBA_ChangeType, &type, KxTAG_END);
        trace(msg, obj, " %" PRIuPTR " %" PRIuPTR, attr, type);
        break;
    }
    default: trace(msg, obj); break;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The dispatcher

// The recorder level that stores the creation tags: the highest one of the
// class being made, so that they are stored once, in the order given.
const KxCLASS *highest_recorder(KxOBJ rec) {
    auto *c = reinterpret_cast<const KxCLASS *>(rec);
    while (c && !row_of(c)) c = c->super;
    return c;
}

bool set_one(Store *s, KxULONG ident, Kind kind, KxTAGDATA value);

KxCLASS *plain_route(const KxCLASS *cl, const KxRECORDERROW *r);

// Whether a refusal of creation was armed on any recorder level since the
// object base was registered.  Until then no level refuses a creation, and a
// plain recorder level between a class and the base makes nothing of one but
// pass it on: the creation may go past all of them at once.
bool refusals_armed = false;

// Hands a creation on from cl's level: to the object base at once when
// nothing between would do anything with it.
KxTAGDATA create(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                 KxTAG *tags);
KxTAGDATA create_above(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ rec, KxTAGDATA p1,
                       KxTAGDATA p2, KxTAG *tags) {
    if (r->id != KxOBJECT_CLID && !refusals_armed)
        if (KxCLASS *base = plain_route(cl, r); base && base != cl->super)
            return create(base, &object_row, rec, p1, p2, tags);
    return KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ rec, KxTAGDATA p1,
                            KxTAGDATA p2, KxTAG *tags) {
    // A refused creation says why, as a shortage would have: whoever made
    // the request counts on a failed creation having been reported.
    if (refusals_armed && refusal_of(r).fails()) {
        KX_ERROR("kxrecorder", "Creation of %s refused", r->name);
        return 0;
    }
    auto o = reinterpret_cast<KxOBJ>(create_above(cl, r, rec, p1, p2, tags));
    if (!o) return 0;
    // A block from a caller's allocator (p1) is cleared here all the same.
    if (r->id == KxOBJECT_CLID) (p1 ? init_store : init_new_store)(store_of(o), o);
    if (highest_recorder(rec) != cl) return kx::word(o);
    Store *s = store_of(o);
    bool arrays = false;
    for (KxTAG *t : kx::Tags(tags)) {
        Kind k = resolved(s, kind_in_chain(cl, t->ident));
        if (k && !set_one(s, t->ident, k, t->value)) {
            release_store(s);
            KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        arrays |= k == kArray;
    }
    if (arrays && !copy_arrays(s)) {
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
    init_store(s, c);
    if (!copy_attrs(store_of(obj), s) || (!copying_tree && !copy_children(obj, c))) {
        release_store(s);
        KxInheritA(cl, c, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(c);
}

KX_HANDLER KxTAGDATA assign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    auto from = reinterpret_cast<KxOBJ>(tags);
    if (from == obj) return 1;
    // The copies are made before anything of obj goes: the source may lie
    // below it.
    Store fresh;
    init_store(&fresh, nullptr);
    if (!copy_attrs(store_of(from), &fresh)) return 0;
    std::vector<KxOBJ> copies;
    for (KxMINNODE *n = first(&store_of(from)->children); n->next; n = n->next) {
        auto c = reinterpret_cast<KxOBJ>(KxSendMsgA(child_obj(n), KxRM_COPY, 0, 0, nullptr));
        if (!c) {
            for (KxOBJ done : copies) KxObjectDelete(done);
            release_store(&fresh);
            return 0;
        }
        copies.push_back(c);
    }
    Store *s = store_of(obj);
    KxOBJ parent = s->parent;
    const KxULONG pending_children = s->pending;
    release_store(s);
    while (KxNODE *n = KxRemHead(&fresh.attrs)) {
        KxAddTail(&s->attrs, n);
        s->present |= ident_bit(reinterpret_cast<Attr *>(n)->ident);
        index_attr(s, reinterpret_cast<Attr *>(n), true);
    }
    s->time = fresh.time;
    s->parent = parent;
    s->pending = pending_children;
    for (KxOBJ c : copies) link_child(obj, c);
    return 1;
}

// The matrix, the position or the angles set, with what the placement
// needs.
[[gnu::noinline]] bool set_placement(Store *s, KxULONG ident, Kind kind, KxTAGDATA value) {
    if (ident == KxPRA_Matrix && !value) {
        remove_attr(s, ident);
        return true;
    }
    if (!set_attr(s, ident, kind, value)) return false;
    if (ident == KxPRA_Matrix) take_matrix(s);
    if (ident == KxPRA_Position || ident == KxPRA_Angles) return rebuild_matrix(s);
    return true;
}

// One attribute set into the record.
bool set_one(Store *s, KxULONG ident, Kind kind, KxTAGDATA value) {
    if (ident == KxPRA_Matrix || ident == KxPRA_Position || ident == KxPRA_Angles)
        return set_placement(s, ident, kind, value);
    return set_attr(s, ident, kind, value);
}

// The answer of a get of ident, which has that kind: handled (true) or not.
bool get_one(Store *s, KxULONG ident, KxTAGDATA *answer) {
    const Attr *a = find_attr(s, ident);
    if (ident == KxPRA_Position || ident == KxPRA_Angles) {
        KxVECTOR &v = s->answer[ident == KxPRA_Angles];
        v = KxVECTOR{0, 0, 0};
        if (a && a->value) {
            std::memcpy(&v, doubles(a->value), sizeof v);
        } else if (const Attr *m = find_attr(s, KxPRA_Matrix); m && m->value) {
            KxMXINTUI form;
            KxMxToIntui(&form, reinterpret_cast<const KxMATRIX *>(m->value), nullptr);
            std::memcpy(&v, ident == KxPRA_Angles ? &form.hpb : &form.pos, sizeof v);
        }
        *answer = kx::word(&v);
        return true;
    }
    if (!a) {
        *answer = 0;
        return !typed_kind(ident);
    }
    *answer = a->value;
    return true;
}

KX_HANDLER KxTAGDATA set_get(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ obj, KxULONG msg,
                             KxTAG *tags);

// The object base's class when every level above cl up to it is a plain
// recorder (no dispatcher of its own) whose row names no typed tag: an item
// of a typed tag, which the base answers, is then handed to the base at
// once rather than passed up level by level to the same end.
KxCLASS *find_typed_route(const KxCLASS *cl) {
    KxCLASS *base = base_class();
    for (const KxCLASS *c = cl; c != base; c = c->super) {
        if (!c->super || c->superproc != KxRecorderDispatch) return nullptr;
        const KxRECORDERROW *up = row_of(c->super);
        if (!up) return nullptr;
        for (int i = 0; c->super != base && i < up->nkinds; ++i)
            if (typed_kind(up->kinds[i].ident)) return nullptr;
    }
    return base;
}

// The object base's class when every level above cl up to it is a plain
// recorder: a message that no recorder level answers may then go past them
// all at once.
KxCLASS *find_plain_route(const KxCLASS *cl) {
    KxCLASS *base = base_class();
    for (const KxCLASS *c = cl; c != base; c = c->super)
        if (!c->super || c->superproc != KxRecorderDispatch || !row_of(c->super)) return nullptr;
    return base;
}

// Each row's routes, found at their first use and forgotten with its class
// (every route with the object base's).
struct Route {
    bool known;
    KxCLASS *base;
    bool plain_known;
    KxCLASS *plain;
};
Route routes[kMaxRows];

KxCLASS *typed_route(const KxCLASS *cl, const KxRECORDERROW *r) {
    Route &route = routes[row_index(r)];
    if (!route.known) {
        route.base = find_typed_route(cl);
        route.known = true;
    }
    return route.base;
}

KxCLASS *plain_route(const KxCLASS *cl, const KxRECORDERROW *r) {
    Route &route = routes[row_index(r)];
    if (!route.plain_known) {
        route.plain = find_plain_route(cl);
        route.plain_known = true;
    }
    return route.plain;
}

void forget_routes(const KxRECORDERROW *r) {
    forget_kinds();
    if (r->id != KxOBJECT_CLID) {
        routes[row_index(r)] = Route{};
        return;
    }
    for (Route &route : routes) route = Route{};
    // Every recorder level lies below the base and went before it.
    refusals_armed = false;
}

// The object base's class when every item of a set or get list is a typed
// tag that r does not list itself and the base takes typed tags straight
// from cl's level: the whole list may then go to the base at once, where
// its items are answered in their order just as when each went up alone.
KxCLASS *typed_list_route(const KxCLASS *cl, const KxRECORDERROW *r, KxTAG *tags) {
    if (!tags || r->id == KxOBJECT_CLID) return nullptr;
    bool any = false;
    for (KxTAG *t : kx::Tags(tags)) {
        if (!typed_kind(t->ident) || kind_in_row(r, t->ident)) return nullptr;
        any = true;
    }
    return any ? typed_route(cl, r) : nullptr;
}

// One item that this level does not answer, up alone: the item itself when
// no level above handled it, else null.
KxTAG *pass_up(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ obj, KxULONG msg, KxTAG *item) {
    KxCLASS *base = typed_kind(item->ident) ? typed_route(cl, r) : nullptr;
    if (!base) return KxInheritTag(cl, obj, msg, item);
    KxTAG pair[2] = {*item, {KxTAG_END, 0}};
    KxTAG *list = item[1].ident == KxTAG_END ? item : pair;
    return set_get(base, row_of(base), obj, msg, list) ? item : nullptr;
}

// Set and get: the row's own attributes into the record, every other item
// up alone.  A set that finds no memory answers its item as not handled; a
// get of a typed tag never set too, with nothing stored.
KX_HANDLER KxTAGDATA set_get(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ obj, KxULONG msg,
                             KxTAG *tags) {
    KxTAG *last = nullptr;
    bool arrays = false;
    Store *s = store_of(obj);
    for (KxTAG *t : kx::Tags(tags)) {
        Kind k = kind_in_row(r, t->ident);
        KxTAGDATA answer;
        if (!k && r->id == KxOBJECT_CLID && msg == KxRM_GET &&
            (t->ident == KxPRA_Parent || t->ident == KxLVA_Children)) {
            kx::put(t, t->ident == KxPRA_Parent ? kx::word(s->parent) : kx::word(&s->children));
        } else if (r->id == KxOBJECT_CLID && t->ident == KxPRA_WorldPosition) {
            if (msg == KxRM_SET) {
                last = t;
                continue;
            }
            const KxMATRIX m = world_matrix(obj);
            s->answer[2] = KxVECTOR{m.m[0][3], m.m[1][3], m.m[2][3]};
            kx::put(t, kx::word(&s->answer[2]));
        } else if (!k) {
            if (pass_up(cl, r, obj, msg, t)) last = t;
            // Whoever found this object by its identity hears of its new name.
            else if (t->ident == KxRA_Name && msg == KxRM_SET && r->id == KxOBJECT_CLID)
                KxSendMsg(obj, KxMM_CHANGED, KxRA_Name, obj, KxTAG_END);
        } else if (msg == KxRM_SET) {
            k = resolved(s, k);
            if (!k || !set_one(s, t->ident, k, t->value)) last = t;
            arrays |= k == kArray;
        } else if (get_one(s, t->ident, &answer)) {
            kx::put(t, answer);
        } else {
            last = t;
        }
    }
    if (arrays && !copy_arrays(s)) last = tags;
    return kx::word(last);
}

// The object base's own messages, for every recorded object.
KX_HANDLER bool base_message(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                             KxTAGDATA *answer) {
    const auto argument = reinterpret_cast<KxOBJ>(tags);
    switch (msg) {
    case KxRM_DELETE:
        // Nothing queued for it may reach it once it is gone.
        if (store_of(obj)->queued) KxAppStripIdleMsgs(KxApplicationContext, obj);
        forget_object(obj);
        release_store(store_of(obj));
        return false;
    case KxRM_UPDATE: *answer = 1; return true;
    case KxOBM_OWNID: *answer = own_id(obj); return true;
    case KxOBM_FIND:
        *answer = kx::word(find_identity(obj, static_cast<KxULONG>(p1), p2));
        return true;
    case KxOBM_SETID:
        *answer = typed_kind(static_cast<KxULONG>(p1)) == kWord &&
                  set_one(store_of(obj), static_cast<KxULONG>(p1), kWord, kx::word(tags));
        return true;
    case KxOBM_REMOVEID:
        remove_attr(store_of(obj), static_cast<KxULONG>(kx::word(tags)));
        *answer = 1;
        return true;
    case KxOBM_RECONNECTED: *answer = notice(obj, msg, p1, tags); return true;
    case KxPRM_ADDCHILD:
    case KxLVM_ADDCHILD: *answer = static_cast<KxTAGDATA>(add_child(obj, argument)); return true;
    case KxPRM_REMOVECHILD:
        *answer = static_cast<KxTAGDATA>(remove_child(obj, argument));
        return true;
    case KxLVM_CHILDAT: *answer = kx::word(child_at(obj, kx::word(tags))); return true;
    case KxOBM_TIME:
        *answer = move_time(store_of(obj), reinterpret_cast<const KxFLOAT *>(tags));
        return true;
    case KxPRM_TRANSFORM: *answer = transform(store_of(obj), tags); return true;
    case KxOBM_DOLATER: {
        auto target = reinterpret_cast<KxOBJ>(p1);
        if (!target) return true;
        *answer = 1;
        // Before the idle system runs, the message is delivered at once,
        // taking no reference: a reference taken and dropped around it would
        // delete an object that nobody holds yet, the one being made.
        KxAPP *app = KxApplicationContext;
        if (!app || !app->idleport) {
            KxSendMsgA(target, static_cast<KxULONG>(p2), 0, 0, nullptr);
            return true;
        }
        if (is_recorded(target)) store_of(target)->queued = true;
        KxAppDoMsgAWhenIdle(app, target, static_cast<KxULONG>(p2), nullptr);
        return true;
    }
    case KxOBM_CHANGED:
    case KxOBM_BEFORECHANGE:
    case KxOBM_BEFORECOPY:
    case KxOBM_BEGIN:
    case KxOBM_END:
    case KxPRM_CREATED: *answer = notice(obj, msg, p1, tags); return true;
    default: return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Shared with the store

// The object's class chain is walked here rather than asked by message: it
// is asked for every child added, at every level of a recorder.
bool is_recorded(KxOBJ obj) {
    const KxCLASS *base = base_class();
    if (!obj || !base || KxIsClassRecord(obj)) return false;
    for (const KxCLASS *c = obj->kxclass; c; c = c->super)
        if (c == base) return true;
    return false;
}

Store *store_of(KxOBJ obj) { return static_cast<Store *>(KxInstData(base_class(), obj)); }
Attr *attr_of(KxMINNODE *n) { return reinterpret_cast<Attr *>(n); }
KxMINNODE *first(KxLIST *l) { return reinterpret_cast<KxMINNODE *>(l->head); }

KxULONG value_size(Kind kind, KxTAGDATA value) {
    switch (kind) {
    case kDouble: return sizeof(KxFLOAT);
    case kVector: return sizeof(KxVECTOR);
    case kColor: return sizeof(KxCOLOR);
    case kMatrix: return sizeof(KxMATRIX);
    case kCoordSys: return 4 * sizeof(KxVECTOR);
    case kText: return static_cast<KxULONG>(std::strlen(reinterpret_cast<const char *>(value)) + 1);
    default: return 0;
    }
}

void free_block(Kind kind, KxTAGDATA value, KxULONG size) {
    // An array still at its caller's address is not the record's.
    if (kind == kArray && !size) return;
    if (kind != kWord && value) KxFreeMem(reinterpret_cast<void *>(value), size);
}

Attr *find_attr(Store *s, KxULONG ident) {
    if (!(s->present & ident_bit(ident))) return nullptr;
    for (KxMINNODE *n = first(&s->attrs); n->next; n = n->next)
        if (attr_of(n)->ident == ident) return attr_of(n);
    return nullptr;
}

Attr *new_attr(Store *s, KxULONG ident, Kind kind, KxULONG room) {
    Attr *a = nullptr;
    // A record being put together (no object yet) may be moved into
    // another: its attributes are blocks of their own.
    // A word takes a bare slot first, leaving the slots with room to values.
    constexpr unsigned kWithRoom = (1u << kRoomSlots) - 1;
    constexpr unsigned kBare = ((1u << kSlots) - 1) & ~kWithRoom;
    if (const unsigned free = ~s->slots_used & ((1u << kSlots) - 1);
        s->self && room <= kSlotRoom && free) {
        const unsigned usable = room ? free & kWithRoom : free & kBare ? free & kBare : free;
        if (usable) {
            const int i = std::countr_zero(usable);
            s->slots_used = static_cast<KxUBYTE>(s->slots_used | (1u << i));
            if (i < kRoomSlots) {
                a = &s->slots[i].attr;
                room = kSlotRoom;
            } else {
                a = &s->bare[i - kRoomSlots];
            }
        }
    }
    if (!a && !(a = static_cast<Attr *>(KxAllocMem(static_cast<long>(sizeof(Attr) + room), 0))))
        return nullptr;
    *a = Attr{};
    a->ident = ident;
    a->kind = kind;
    a->room = room;
    return a;
}

void link_attr(Store *s, Attr *a) {
    KxAddTail(&s->attrs, node(a));
    s->present |= ident_bit(a->ident);
    index_attr(s, a, true);
}

Attr *append_attr(Store *s, KxULONG ident, Kind kind, KxTAGDATA value, KxULONG size) {
    Attr *a = new_attr(s, ident, kind, 0);
    if (!a) return nullptr;
    a->value = value;
    a->size = size;
    link_attr(s, a);
    return a;
}

bool append_key(Attr *a, KxFLOAT time, KxTAGDATA value, KxULONG size) {
    return put_key(a, time, value, size);
}

Kind kind_of_stored(KxULONG ident) { return typed_kind(ident); }

KxMATRIX world_matrix(KxOBJ obj) {
    KxMATRIX m, product;
    KxMxIdentity(&m);
    for (KxOBJ o = obj; is_recorded(o); o = store_of(o)->parent) {
        const Attr *a = find_attr(store_of(o), KxPRA_Matrix);
        if (!a || !a->value) continue;
        KxMxConcat(&product, reinterpret_cast<const KxMATRIX *>(a->value), &m);
        m = product;
    }
    return m;
}

void link_child(KxOBJ parent, KxOBJ child) {
    KxSendMsgA(child, KxRM_REF, 0, 0, nullptr);
    KxAddTail(&store_of(parent)->children, reinterpret_cast<KxNODE *>(child));
    store_of(child)->parent = parent;
}

void clear_attrs(Store *s) {
    while (KxNODE *n = KxRemHead(&s->attrs)) {
        index_attr(s, reinterpret_cast<Attr *>(n), false);
        free_attr(s, reinterpret_cast<Attr *>(n));
    }
    s->present = 0;
}

void release_store(Store *s) {
    clear_attrs(s);
    // Most objects are leaves: nothing for the pending list.
    if (KxIsListEmpty(&s->children)) return;
    if (!pending_ready) {
        KxNewList(&pending);
        pending_ready = true;
    }
    while (KxNODE *n = KxRemHead(&s->children)) KxAddTail(&pending, n);
    release_pending();
}

} // namespace kxrec

using namespace kxrec;

namespace {

// Every message of a recorder level but creation, set and get.
KX_HANDLER KxTAGDATA recorder_message(KxCLASS *cl, const KxRECORDERROW *r, KxOBJ obj,
                                      KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, r, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, [r](KxTAG *t) {
            const bool refusal = refusal_of(r).set(t);
            refusals_armed |= refusal;
            return refusal;
        });
    case KxRCM_FREECLASS:
        if (static_cast<kx::ClassRegistration *>(r->registration)->owns(obj)) {
            refusal_of(r).clear();
            forget_routes(r);
        }
        static_cast<kx::ClassRegistration *>(r->registration)->free_class(obj);
        break;
    case KxOBM_LINKTAG:
        if (r->id == KxOBJECT_CLID && KxIsClassRecord(obj)) {
            KxObjTrace("%u 0x%08" PRIxPTR, static_cast<unsigned>(msg), kx::word(tags));
            return 1;
        }
        break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: return set_get(cl, r, obj, msg, tags);
    case KxRM_COPY:
        if (r->id == KxOBJECT_CLID) return copy(cl, obj, p1, p2, tags);
        break;
    case KxRM_ASSIGN:
        if (r->id == KxOBJECT_CLID) return assign(cl, obj, p1, p2, tags);
        break;
    case KxRM_WRITE:
        if (r->id == KxOBJECT_CLID)
            return KxInheritA(cl, obj, msg, p1, p2, tags) ? write_part(obj, tags) : 0;
        break;
    case KxRM_READ:
        if (r->id == KxOBJECT_CLID)
            return KxInheritA(cl, obj, msg, p1, p2, tags) ? read_part(obj, tags) : 0;
        break;
    default: {
        KxTAGDATA answer = 0;
        if (r->id == KxOBJECT_CLID && base_message(obj, msg, p1, p2, tags, &answer)) return answer;
        if (r->id == KxPRIMITIVE_CLID && primitive_message(obj, msg, p2, tags, &answer))
            return answer;
        break;
    }
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

// Creation, set and get, which every object of a scene takes at every
// level, are handed on in tail calls, saving no registers.
extern "C" KxTAGDATA KxRecorderDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                        KxTAGDATA p2, KxTAG *tags) {
    const KxRECORDERROW *r = row_of(cl);
    if (!r) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (msg == KxRM_CREATE) return create(cl, r, obj, p1, p2, tags);
    if ((msg == KxRM_SET || msg == KxRM_GET) && !KxIsClassRecord(obj)) {
        if (KxCLASS *base = typed_list_route(cl, r, tags))
            return set_get(base, &object_row, obj, msg, tags);
        return set_get(cl, r, obj, msg, tags);
    }
    // A reference is taken for every child added; no recorder level counts
    // it, so it goes past them to the object base's superclass.
    if (msg == KxRM_REF && !KxIsClassRecord(obj))
        if (KxCLASS *base = plain_route(cl, r)) return KxInheritA(base, obj, msg, p1, p2, tags);
    return recorder_message(cl, r, obj, msg, p1, p2, tags);
}

extern "C" int KxRegisterRecorderRow(KxAPP *app, const KxRECORDERROW *r) {
    auto *reg = r ? static_cast<kx::ClassRegistration *>(r->registration) : nullptr;
    if (!reg) return 0;
    if (reg->registered()) return 1;
    int i = 0;
    while (i < nrows && rows[i] != r) ++i;
    if (i == nrows) {
        if (nrows == kMaxRows) return 0;
        add_row(r);
    }
    return reg->define(app, {r->base}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(r->super, r->id, r->proc ? r->proc : KxRecorderDispatch,
                             r->id == KxOBJECT_CLID ? sizeof(Store) : r->size, KxRCA_Name,
                             r->name, KxRCA_Data, r, KxRCA_Version,
                             r->id == KxOBJECT_CLID ? kVersion : 0, KxTAG_END);
    });
}

extern "C" int KxObjHasAttr(KxOBJ obj, KxULONG ident) {
    return is_recorded(obj) && find_attr(store_of(obj), ident) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The dump

namespace {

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

void put_double(std::string &out, KxFLOAT d) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", d);
    out += b;
}

void put_doubles(std::string &out, const KxFLOAT *d, size_t n) {
    out += '(';
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        put_double(out, d[i]);
    }
    out += ')';
}

void put_value(std::string &out, Kind kind, KxTAGDATA value) {
    if (kind != kWord && !value) {
        out += "null";
        return;
    }
    switch (kind) {
    case kWord: out += std::to_string(static_cast<intptr_t>(value)); break;
    case kDouble: put_double(out, *doubles(value)); break;
    case kVector: put_doubles(out, doubles(value), 3); break;
    case kColor: put_doubles(out, doubles(value), 4); break;
    case kMatrix: put_doubles(out, doubles(value), 16); break;
    case kCoordSys: put_doubles(out, doubles(value), 12); break;
    case kText: put_text(out, reinterpret_cast<const char *>(value)); break;
    default: break;
    }
}

void put_array(std::string &out, const Attr *a) {
    const ArrayKind *k = array_kind(a->ident);
    const KxULONG n = k ? a->size / k->element : 0;
    out += '[';
    for (KxULONG i = 0; i < n; ++i) {
        if (i) out += ", ";
        const auto *e = reinterpret_cast<const KxUBYTE *>(a->value) + i * k->element;
        if (k->faces) {
            KxULONG f[3];
            std::memcpy(f, e, sizeof f);
            char b[48];
            std::snprintf(b, sizeof b, "(%" PRIu32 ", %" PRIu32 ", %" PRIu32 ")", f[0], f[1], f[2]);
            out += b;
        } else {
            KxFLOAT v[3];
            std::memcpy(v, e, sizeof v);
            put_doubles(out, v, 3);
        }
    }
    out += ']';
}

void put_attr(std::string &out, const Attr *a) {
    char b[40];
    std::snprintf(b, sizeof b, typed_kind(a->ident) ? "0x%08" PRIx32 "=" : "%" PRIu32 "=",
                  a->ident);
    out += b;
    if (a->kind == kArray && a->value) {
        put_array(out, a);
        return;
    }
    put_value(out, a->kind, a->value);
    if (!a->nkeys) return;
    out += " keys{";
    for (KxULONG i = 0; i < a->nkeys; ++i) {
        if (i) out += ", ";
        put_double(out, a->keys[i].time);
        out += ": ";
        put_value(out, a->kind, a->keys[i].value);
    }
    out += '}';
}

void put_curve(std::string &out, KxOBJ o) {
    KxTAGDATA n = 0, order = 0, closed = 0, points = 0;
    KxGetAttrs(o, KxCVA_Count, &n, KxCVA_Order, &order, KxCVA_Closed, &closed, KxCVA_Points,
               &points, KxTAG_END);
    out += " curve{count=" + std::to_string(n) + ", order=" + std::to_string(order) +
           ", closed=" + std::to_string(closed);
    for (KxTAGDATA i = 0; points && i < n; ++i) {
        out += ", ";
        put_doubles(out, doubles(points) + 4 * i, 4);
    }
    out += '}';
}

} // namespace

extern "C" int KxRegisterObjectClass(KxAPP *app) { return KxRegisterRecorderRow(app, &object_row); }
extern "C" int KxRegisterPrimitiveClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &primitive_row);
}
extern "C" int KxRegisterLevelClass(KxAPP *app) { return KxRegisterRecorderRow(app, &level_row); }
extern "C" int KxRegisterMatPrimClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &matprim_row);
}
extern "C" int KxRegisterAttrPrimClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &attrprim_row);
}
extern "C" int KxRegisterPolygonClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &polygon_row);
}
extern "C" int KxRegisterPolyhedronClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &polyhedron_row);
}
extern "C" int KxRegisterPolymidClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &polymid_row);
}

extern "C" int KxRegisterPointClass(KxAPP *app) { return KxRegisterRecorderRow(app, &point_row); }
extern "C" int KxRegisterCameraClass(KxAPP *app) { return KxRegisterRecorderRow(app, &camera_row); }
extern "C" int KxRegisterImageSequenceClass(KxAPP *app) {
    return KxRegisterRecorderRow(app, &image_row);
}

extern "C" int KxObjSetup(KxAPP *app) {
    int ok = KxRegisterLevelClass(app);
    ok &= KxRegisterSceneShapeClasses(app);
    ok &= KxRegisterAttrPrimClass(app);
    ok &= KxRegisterCurveClass(app);
    ok &= KxRegisterOutlineKindsClass(app);
    ok &= KxRegisterUpdateRegistryClass(app);
    ok &= KxRegisterPluginRegistryClass(app);
    ok &= KxRegisterPointClass(app);
    ok &= KxRegisterCameraClass(app);
    ok &= KxRegisterImageSequenceClass(app);
    ok &= KxRegisterMaterialClasses(app);
    return ok;
}

extern "C" int KxObjAddChild(KxOBJ parent, KxOBJ child) { return add_child(parent, child); }
extern "C" int KxObjRemoveChild(KxOBJ parent, KxOBJ child) { return remove_child(parent, child); }

extern "C" void KxObjClearChildren(KxOBJ parent) {
    if (!is_recorded(parent)) return;
    Store *s = store_of(parent);
    Store none;
    init_store(&none, nullptr);
    while (KxNODE *n = KxRemHead(&s->children)) KxAddTail(&none.children, n);
    release_store(&none);
}

extern "C" int KxObjChildCount(KxOBJ parent) {
    return is_recorded(parent) ? KxNodeCount(&store_of(parent)->children) : 0;
}

extern "C" KxOBJ KxObjChildAt(KxOBJ parent, int index) {
    return index < 0 ? nullptr : child_at(parent, static_cast<KxTAGDATA>(index));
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
            if (KxObjectIsOfKind(o, KxCURVE_CLID)) put_curve(out, o);
            const size_t at = todo.size();
            for (KxMINNODE *n = first(&s->children); n->next; n = n->next)
                todo.emplace_back(child_obj(n), d + 1);
            std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(at), todo.end());
        }
        line(out.c_str(), data);
    }
}
