// What the value gadgets of the stand-in share: a gadget that keeps a label,
// a help text and up to four value attributes, counts its change records
// and reports a user's change.  Each class gives a ValueClass and keeps its
// own registration; the dispatch is this one.
#ifndef KXVALUEGADGET_H
#define KXVALUEGADGET_H

#include "kxfailhook.h"
#include "kxgad.h"
#include "kxregister.h"

#include <array>

namespace kxgad {

inline constexpr int kMaxValues = 4;

struct ValueGadget {
    KxTAGDATA label; // 21500, not copied
    KxTAGDATA help;  // 21513, not copied
    std::array<KxTAGDATA, kMaxValues> values;
    KxTAGDATA mapped, unmapped;
};

struct ValueClass {
    KxCLID id;
    const char *name;
    std::array<KxULONG, kMaxValues> attrs; // the value attributes; 0 past the last
    int reported;                          // index of the value a user changes
    KxULONG user;                          // the stand-in's message for the user
    // A user's value as the gadget takes it; false refuses it.
    bool (*take)(const ValueGadget &g, KxTAGDATA *value);
    kx::ClassRegistration *registration;
    kxstandin::FailCreation *fail;
};

KxTAGDATA value_dispatch(const ValueClass &vc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                         KxTAGDATA p2, KxTAG *tags);
int register_value_class(const ValueClass &vc, KxAPP *app, KxDISPATCHER dispatch);

} // namespace kxgad

#endif
