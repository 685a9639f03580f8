// What the concrete geometry managers (packer, row-column, placer) share:
// the owner manager kept by the base, how a slave or a frame is held and let
// go, and the visibility they hand their slaves.  Private to the kernel.
#ifndef KXGMANAG_INT_H
#define KXGMANAG_INT_H

#include "kxwidget.h"

#include <cstdint>

namespace kxw {

// Pixel arithmetic is done in 64 bits, so that no sum of 32-bit sizes and
// pads overflows; what is stored or handed on is brought back into 32 bits.
using Px = int64_t;

inline KxLONG to32(Px v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<KxLONG>(v);
}

// A 32-bit signed value as it travels in a word.
inline KxLONG long_of(KxTAGDATA v) {
    return static_cast<KxLONG>(v);
}
inline KxOBJ obj_of(KxTAGDATA v) {
    return reinterpret_cast<KxOBJ>(v);
}

// The slave named by 24500 in the tags, or null.
inline KxOBJ slave_of(const KxTAG *tags) {
    KxTAGDATA v = 0;
    KxTagGet(tags, KxGMA_Slave, &v, KxTAG_END);
    return obj_of(v);
}

// One word attribute of obj; 0 when nobody answers it.
inline KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// The manager that holds this manager as a slave (24506), or null.
KxOBJ manager_owner(KxOBJ manager);

// True when o is a geometry manager (of kind 24).
inline bool is_manager(KxOBJ o) {
    return o && KxObjectIsOfKind(o, KxGMANAGER_CLID);
}

// Holds obj in field in place of what it held: the new one is referenced
// before the old one is released, so that holding the same object again
// keeps it.
void hold(KxOBJ &field, KxOBJ obj);

// A slave leaves manager: where its manager (41543) or, for a nested
// manager, its owner (24506) still names manager, that is cleared; then the
// manager's reference goes (which may delete the slave).
void release_slave(KxOBJ manager, KxOBJ slave);

// True, with a report, when slave is manager itself or a manager that lays
// manager out, however deep: laying it out would never end.
bool manages_itself(KxOBJ manager, KxOBJ slave);

// The frame's insets 41522 to 41525.
struct Insets {
    KxLONG left = 0, top = 0, right = 0, bottom = 0;
};
Insets read_insets(KxOBJ frame);

// The visibility a manager hands its frame and slaves for the value v: a
// frozen manager shows nothing, and one held by another manager shows what
// that one shows.
KxTAGDATA shown(KxOBJ manager, bool frozen, KxTAGDATA v);

} // namespace kxw

#endif
