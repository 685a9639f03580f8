// What the recorder's modules share: the record of an object of the object
// base, its attributes with their keys, and the walks over its children.
#ifndef KXRECORDER_P_H
#define KXRECORDER_P_H

#include "kxmatrix.h"
#include "kxobj.h"
#include "kxregister.h"

#include <bit>
#include <cstdint>

namespace kxrec {

enum Kind : KxULONG {
    kNone = 0,
    kWord = KxRK_WORD,
    kDouble = KxRK_DOUBLE,
    kVector = KxRK_VECTOR,
    kColor = KxRK_COLOR,
    kText = KxRK_TEXT,
    kMatrix = KxRK_MATRIX,
    kCoordSys = KxRK_COORDSYS,
    kArray = KxRK_ARRAY,
    kChannel = KxRK_CHANNEL,
};

// One key of an attribute: its time and its value, owned as the
// attribute's value is.
struct Key {
    KxFLOAT time;
    KxTAGDATA value;
    KxULONG size;
};

// One attribute of an object: the value itself (kWord) or the address of a
// block of size bytes that the record owns, and its keys in time order.  An
// array (never keyed) with a value and no size still lies at its caller's
// address, waiting for the counts of the creation or set.  A value of a few
// doubles may lie in the attribute's own block, in room bytes right after
// it, which spares a block of its own for each.
// The words lie so that no padding falls between them: every object of a
// scene holds a few of these in its record.
struct Attr {
    KxMINNODE node;
    KxTAGDATA value;
    Key *keys;
    KxULONG ident;
    Kind kind;
    KxULONG size;
    KxULONG nkeys; // the keys block holds key_capacity(nkeys)
    KxULONG slot;  // its place + 1 among the identities not yet indexed, else 0
    KxULONG room;
};

// Keys are only ever added, one at a time, into a block that starts at four
// and doubles when full: its size follows from their count.
inline KxULONG key_capacity(KxULONG nkeys) {
    return nkeys == 0 ? 0 : nkeys <= 4 ? 4 : std::bit_ceil(nkeys);
}

inline bool value_in_room(const Attr *a) {
    return a->room && a->value == reinterpret_cast<KxTAGDATA>(a + 1);
}

// An attribute kept in its object's own record, with room for a colour.
constexpr KxULONG kSlotRoom = 4 * sizeof(KxFLOAT);
struct Slot {
    Attr attr;
    KxFLOAT room[4];
};
static_assert(sizeof(Attr) % alignof(KxFLOAT) == 0 && sizeof(Slot) == sizeof(Attr) + kSlotRoom,
              "a slot's room lies right after its attribute");
// The first attributes of an object live in its record: most objects have
// only a few (a flag word, a kind, a colour and an item or two), and each
// spared block is an allocation and a release less.  Only some of them have
// room for a value: words need none, and every byte of the record is paid
// for by each object of a scene when its page is first touched.
constexpr int kRoomSlots = 3;
constexpr int kBareSlots = 2;
constexpr int kSlots = kRoomSlots + kBareSlots;

// The object base's part of an instance.  The children are linked through
// their own nodes (KxOBJECT.node): an object lies in one list at a time, so
// it has one parent.
struct Store {
    KxOBJ self;         // the object, null for a record being put together
    KxLIST attrs;
    KxLIST children;
    KxOBJ parent;       // not referenced: the parent holds the reference
    KxFLOAT time;       // the object's current time
    KxULONG own_id;     // the identity word kept with the stored object
    KxULONG pending;    // children of a stored object still to be read
    KxVECTOR answer[3]; // the copies answered for the position, angles and world position
    KxOBJ followed;     // the object it found last, which it follows (or null)
    bool queued;        // a message was queued for it (70044)
    KxUBYTE slots_used; // a bit for each slot in use, slots then bare (a live object's only)
    // The bits (ident_bit) of every attribute linked since the record was
    // last emptied: an ident whose bit is clear has no attribute, which
    // spares the walk of the list that a new attribute would need.
    std::uint64_t present;
    Slot slots[kRoomSlots];
    Attr bare[kBareSlots];
};

inline std::uint64_t ident_bit(KxULONG ident) {
    return std::uint64_t{1} << ((ident * 0x9E3779B1u) >> 26);
}

// Kinds as stored: a word that fits 32 bits as signed or as unsigned, and
// the flag of a null address.
constexpr KxUBYTE kStoredUnsigned = 0x40;
constexpr KxUBYTE kStoredNull = 0x80;
// The longest text stored and read back.
constexpr KxULONG kMaxText = 65535;
// The deepest tree stored and read back, the object itself the first level.
constexpr size_t kMaxLevels = 1000;
// The version of the object base's stored part.
constexpr KxULONG kVersion = 1;

bool is_recorded(KxOBJ obj);
Store *store_of(KxOBJ obj);
Attr *attr_of(KxMINNODE *n);
KxMINNODE *first(KxLIST *l);
inline KxOBJ child_obj(KxMINNODE *n) { return reinterpret_cast<KxOBJ>(n); }
Kind kind_of_stored(KxULONG ident);
KxULONG value_size(Kind kind, KxTAGDATA value);
Attr *find_attr(Store *s, KxULONG ident);
// A new attribute, last in the record, owning value (already a copy).
Attr *append_attr(Store *s, KxULONG ident, Kind kind, KxTAGDATA value, KxULONG size);
// An attribute for s, not yet in its list, with at least room bytes after
// it; and the linking of one last into s.
Attr *new_attr(Store *s, KxULONG ident, Kind kind, KxULONG room);
void link_attr(Store *s, Attr *a);
bool append_key(Attr *a, KxFLOAT time, KxTAGDATA value, KxULONG size);
void free_block(Kind kind, KxTAGDATA value, KxULONG size);
// Links child last under parent (both recorded, child without parent),
// referencing it.
void link_child(KxOBJ parent, KxOBJ child);
void clear_attrs(Store *s);
void release_store(Store *s);

// The matrix from obj's space to the world: its local matrix, then each
// parent's (an object without one counts as the identity).
KxMATRIX world_matrix(KxOBJ obj);

// Identities (kxidentity.cpp).  index_attr enters or withdraws the value of
// an integer typed tag of s->self.  The values are hashed only once a look-up
// needs them: until then they are listed in the order entered, which costs a
// loaded scene of many tagged objects nothing it does not use.
void index_value(Store *s, Attr *a, bool add);
inline bool integer_tag(KxULONG ident) { return (ident >> 24) == 'I'; }
// Every attribute set or dropped asks; only integer typed tags of a live
// object go further.
inline void index_attr(Store *s, Attr *a, bool add) {
    if (s->self && a->kind == kWord && integer_tag(a->ident)) index_value(s, a, add);
}
// The object's own id, drawn when first asked for.
KxULONG own_id(KxOBJ obj);
// The own id a loaded object was stored with: one held by another object is
// replaced by a fresh one, reported.
void take_own_id(KxOBJ obj, KxULONG id);
// The live object other than receiver with own id value, else the earliest
// with value under the integer typed tag; receiver then follows it.
KxOBJ find_identity(KxOBJ receiver, KxULONG tag, KxTAGDATA value);
// A deleted object leaves the indexes and whom it follows.
void forget_object(KxOBJ obj);

// The primitive's messages of sampling and geometry (kxsample.cpp): true,
// with the answer, for one of them.
bool primitive_message(KxOBJ obj, KxULONG msg, KxTAGDATA p2, KxTAG *tags, KxTAGDATA *answer);

// Writing and reading the object base's part (kxrecstore.cpp).
KxTAGDATA write_part(KxOBJ obj, KxTAG *tags);
KxTAGDATA read_part(KxOBJ obj, KxTAG *tags);

} // namespace kxrec

#endif
