// The packer's own part and its slave records, shared with the row-column,
// which reads its rows and their items from them.  Private to the kernel.
#ifndef KXPACKER_INT_H
#define KXPACKER_INT_H

#include "kxpacker.h"

namespace kxw {

// The insert parameters of a slave for one orientation (22501 to 22506).
struct PackParams {
    KxLONG flags;  // KxPKF_...
    KxLONG anchor; // KxPK_...
    KxLONG pad_x, pad_y;
    KxLONG ipad_x, ipad_y;
};

// One per inserted slave.  The copies of the slave's values are taken by
// each size calculation.
struct PackSlave {
    KxNODE node;
    KxOBJ slave; // null or referenced
    KxLONG min_width, min_height;
    KxLONG ax, ay;        // the slave's 41509, 41510
    PackParams params[2]; // [0] used while vertical, [1] while horizontal
    KxULONG stretch[2];   // the slave's 41556, 41557
};

struct Packer {
    KxLIST slaves;
    KxULONG frozen;              // 24502
    KxULONG count;
    KxLONG min_width, min_height; // computed; 0 x 0 is computed again when needed
    KxULONG constrain;           // 24503
    KxLONG max_width, max_height; // 24504, 24505
    KxLONG kept_width, kept_height; // remembered by the constrain rule
    KxLONG x, y, width, height;  // 41501 to 41504, the packer's own
    KxULONG orientation;         // 22500: 1 horizontal, 0 vertical
    KxLONG ax, ay;               // alignment offsets, answered as 41509, 41510
    KxOBJ frame;                 // 24501, referenced
    KxLONG top, right, bottom, left; // the frame's insets
};

// The packer part of obj when obj is an instance of the packer class or of
// a subclass, else null.
Packer *packer_part(KxOBJ obj);

inline PackSlave *first_record(const Packer *p) {
    return p->slaves.head && p->slaves.head->next ? reinterpret_cast<PackSlave *>(p->slaves.head)
                                                  : nullptr;
}
inline PackSlave *next_record(const PackSlave *r) {
    KxNODE *n = r->node.next;
    return n && n->next ? reinterpret_cast<PackSlave *>(n) : nullptr;
}

} // namespace kxw

#endif
