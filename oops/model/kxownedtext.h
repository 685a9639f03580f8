// Helpers of the classes whose own part owns a text (a descriptor's name, a
// path): the text is a private copy, taken before the old one is given up,
// and a new object or copy that cannot have its own is not made.
#ifndef KXOWNEDTEXT_H
#define KXOWNEDTEXT_H

#include "kxclass.h"
#include "kxlists.h"

namespace kx {

// Replaces *slot by a private copy of text (null: none).  The copy is made
// before the old text is freed, so the slot's own text is a valid source.
// False, with the slot unchanged, on short memory.
inline bool replace_owned_text(char **slot, const char *text) {
    char *copy = nullptr;
    if (text && !(copy = KxStrDup(text))) return false;
    KxStrFree(*slot);
    *slot = copy;
    return true;
}

// After the root's byte copy the slot shares the original's text: gives it
// a copy of its own.  False, with the slot null, on short memory.
inline bool own_copied_text(char **slot) {
    const char *shared = *slot;
    *slot = nullptr;
    return !shared || (*slot = KxStrDup(shared)) != nullptr;
}

// CREATE or COPY of such a level: passes msg up and has fix set up the own
// part of the object that comes back.  When fix fails, the object is taken
// back through undo (this level's deletion, which passes it up) and the
// answer is null.
template <class Fix, class Undo>
KxTAGDATA make_then_fix(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags, Fix fix, Undo undo) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
    if (!o) return 0;
    if (fix(o)) return reinterpret_cast<KxTAGDATA>(o);
    undo(o);
    return 0;
}

} // namespace kx

#endif
