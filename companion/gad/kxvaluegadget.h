// What the value gadgets of the stand-in share: a gadget that keeps a label,
// a help text and up to eight word attributes, a class's number (one double
// or a colour of three, which its attribute gives and answers by address,
// the gadget keeping its own copy) and a class's text (a copy), counts its
// change records and reports a user's change.  Each class gives a ValueClass and keeps its own registration;
// the dispatch is this one.
#ifndef KXVALUEGADGET_H
#define KXVALUEGADGET_H

#include "kxfailhook.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxregister.h"

#include <array>

namespace kxgad {

inline constexpr int kMaxValues = 8;

struct ValueGadget {
    KxTAGDATA label; // 21500, not copied
    KxTAGDATA help;  // 21513, not copied
    std::array<KxTAGDATA, kMaxValues> values;
    KxTAGDATA mapped, unmapped;
    KxFLOAT number[3]; // the copy of the number attribute's doubles
    char *text;        // the copy of the text attribute's string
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
    // The attribute whose value is the address of a double, copied; 0 for
    // none.  A class with one takes a user's value as a double (below).
    KxULONG number = 0;
    // Sets after the creation, and the focus messages, go to the trace.
    bool traced = false;
    // The doubles of the number: 1, or 3 for a colour.
    int number_count = 1;
    // A user's message on a number carries what the user did in p1 (the
    // number field's reasons); false: the address of the value entered,
    // reported with p1 0.
    bool reasons = true;
    // The attribute whose value is a string, copied; 0 for none.  A class
    // with one takes a user's value as a string and reports the tag list
    // {text attribute, its copy} (the text in its first item).
    KxULONG text = 0;
    // A class with more of its own: its instance size (0: a ValueGadget,
    // which begins the larger record), and its own attributes and messages,
    // asked before the shared ones (true when handled).
    size_t size = 0;
    bool (*own_set)(ValueGadget *g, const KxTAG *t) = nullptr;
    bool (*own_get)(ValueGadget *g, KxTAG *t) = nullptr;
    bool (*own_message)(KxOBJ obj, ValueGadget *g, KxULONG msg, KxTAGDATA p1, KxTAG *tags,
                        KxTAGDATA *answer) = nullptr;
};

KxTAGDATA value_dispatch(const ValueClass &vc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                         KxTAGDATA p2, KxTAG *tags);
// Registers the class under the gadget class (21), or under super, which
// base registers first.
int register_value_class(const ValueClass &vc, KxAPP *app, KxDISPATCHER dispatch,
                         KxCLID super = KxGADGET_CLID, kx::RegisterFn base = KxRegisterGadgetClass);

} // namespace kxgad

#endif
