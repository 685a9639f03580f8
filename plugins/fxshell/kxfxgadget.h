// The shell of the settings gadgets of the effect plug-ins.  A settings
// gadget (under the effect gadget base 845) shows the settings of one effect
// model in the effect editor: it lays out a packer of fields, binds its
// value fields to the model's attributes, forwards the choices of its
// choosers to the model, follows the model as a dependent and refreshes its
// fields when the model reports a change.  What differs between the effects
// is a table (GadgetClass): the children with their creation tags and
// insert parameters, what a refresh shows in which child, and what each
// choice sets in the model.  The shell does the rest.
//
//   const kx::fx::Child blur_children[] = {
//       {KxPACKER_CLID, kx::fx::kNone, -1, -1, 0, {{KxPKA_Orientation, 0}}},
//       {KxINTSLIDER_CLID, kx::fx::kWindow, 0, 1, 1533500, {...}, 0, 0, KxPK_ALIGN}, ...};
//   kx::fx::GadgetClass blur_gadget{KxBLURGADGET_CLID, "kxblurgd",
//                                   {"kxblur", "kxblurgd", texts, 8}, children, ...};
//   extern "C" int KxRegisterBlurGadgetClass(KxAPP *app) {
//       return kx::fx::register_gadget_class(blur_gadget, app);
//   }
#ifndef KXFXGADGET_H
#define KXFXGADGET_H

#include "kxmodel.h"
#include "kxplugin.h"

#include <array>
#include <cstddef>
#include <span>

namespace kx::fx {

// Where a child is made: in the gadget's parent window, in no window (a
// packer), or in the child of that index (a frame).
inline constexpr int kWindow = -1;
inline constexpr int kNone = -2;
inline constexpr int kMaxChildren = 10;

// One creation tag of a child, and where its value comes from.
struct ChildTag {
    enum Kind : unsigned char {
        End,   // past the last
        Word,  // the value as it stands
        Text,  // the text of catalogue entry value
        Names, // the gadget's list of channel names
        Child, // the child of index value
    };
    KxULONG ident = 0;
    Kind kind = End;
    KxTAGDATA value = 0;
};
constexpr ChildTag word(KxULONG ident, KxTAGDATA v) { return {ident, ChildTag::Word, v}; }
constexpr ChildTag text_of(KxULONG ident, int entry) {
    return {ident, ChildTag::Text, static_cast<KxTAGDATA>(entry)};
}
constexpr ChildTag names(KxULONG ident) { return {ident, ChildTag::Names, 0}; }
constexpr ChildTag child_of(KxULONG ident, int index) {
    return {ident, ChildTag::Child, static_cast<KxTAGDATA>(index)};
}

// What a child does besides being made and inserted.
enum ChildFlags : unsigned {
    kFollowsParent = 1u << 0, // takes the gadget's new parent window
    kRealised = 1u << 1,      // realised after the gadget (41006)
    kTakesObject = 1u << 2,   // takes 845501 as its model; unbound at deletion
    kChecked = 1u << 3,       // a refresh without it shows nothing
};

inline constexpr KxTAGDATA kNoParam = ~KxTAGDATA{0};

// One child, in the order of creation.  label and tip are catalogue
// entries (-1: none); attr the model attribute a value field edits (41519,
// with the gadget's model as 41518; 0: not bound).  It is inserted into the
// packer of index into (-1: not inserted) with the fill and anchor given
// (kNoParam: not passed), once the child of index after exists (-1: at
// once).  A child with a choice message reports its choices to the gadget
// with that message through a change-forwarding record.
struct Child {
    KxCLID clid;
    int parent = kWindow;
    int label = -1, tip = -1;
    KxULONG attr = 0;
    std::array<ChildTag, 3> tags{};
    int into = -1;
    KxTAGDATA fill = kNoParam, anchor = kNoParam;
    int after = -1;
    KxULONG choice = 0;
    unsigned flags = 0;
};

// How a refresh shows one attribute of the model in a child.
struct Show {
    enum Kind : unsigned char {
        Integer, // 29502 = the integer
        Name,    // 631503 = the string; with a second child, its 21502 = 1 when none
        Double,  // 68500 = the address of the double
        Colour,  // 46500 = the address of the colour
        Index,   // 395500 = the index of the name in the gadget's list, -1 when absent
        Percent, // 29502 = the double times 100, truncated (NaN 0)
    };
    KxULONG attr;
    Kind kind;
    int child;
    int second = -1;
};

// What a choice sets in the model.
struct Choice {
    enum Kind : unsigned char {
        Name,    // the value is a tag list whose first item holds the name
        Index,   // the value is an index into the gadget's list of names
        Percent, // the value is an integer: the double value / 100
    };
    KxULONG msg;
    Kind kind;
    KxULONG attr;
};

struct GadgetClass {
    KxCLID id;
    const char *module; // what its reports go out under
    kx::ClassRegistration registration;
    std::span<const Child> children;
    int packer;                              // the child that lays the gadget out
    std::span<const plugin::RegisterFn> bases; // after the effect gadget base, in order
    std::span<const Show> shows;
    std::span<const Choice> choices;
    // Children realised after the gadget: 41006 answers 1 when any are
    // listed or realise_answers is set, and is left to the superclass
    // otherwise.
    bool realise_answers = false;
    // The gadget's own list of ray channel names (filled at creation from
    // the ray-sample class by message names_msg): 0 for none.
    KxULONG names_msg = 0;
};

// The part of every settings gadget.
struct Gadget {
    KxOBJ window;
    KxOBJ model;
    KxULONG shown;
    KxULONG creating;
    kx::Dependency dependency;
    KxOBJ children[kMaxChildren];
    KxULONG waiting; // children made but not yet inserted, one bit each
    KxLIST names; // KxNODEs whose names are owned copies
};

// Registers the class (its bases and model first) once; a failure is tried
// again by the next call.  1 when the class exists.
int register_gadget_class(GadgetClass &gc, KxAPP *app);

} // namespace kx::fx

#endif
