// What the output settings windows of the image plug-ins share.  A window
// is a gadget class under a settings window base of the gadget library
// (554, or 571 for animations) that shows the attributes of one settings
// object (the base's 41518) in a few value gadgets, writes every change the
// user makes straight into the settings object, and follows the changes
// made to it elsewhere (the settings object tells its dependents, among
// them the window).
//
// A window class describes its gadgets in a table and gives its refresh;
// its dispatcher is kx::plugin::windows::dispatch with that description
// (dispatch_of<window> as the class's dispatcher), and add_window offers it
// to the settings windows once the class is registered:
//
//   const Gadget gadgets[] = {{29, 1, 2, {{29500, 1}, {29501, 32}, {29506, 1}}, 9,
//                              858000, 857500}, ...};
//   const WindowClass window{"kxcinegd", false, true, false, gadgets, refresh,
//                            &registration};
#ifndef KXSETWIN_H
#define KXSETWIN_H

#include "kxplugin.h"

#include <span>

namespace kx::plugin::windows {

inline constexpr int kMaxGadgets = 3;
inline constexpr int kMaxRangeTags = 3;

// The own part of every window: its parent, its gadgets (one reference
// each, in table order) and, for the windows that keep one, their visible
// flag.
struct Window {
    KxOBJ parent;
    KxOBJ gadgets[kMaxGadgets];
    KxLONG visible;
};

// One gadget of a window: its class, the catalogue entries of its label and
// help text, more creation tags (ident 0 ends them), the anchor it is
// inserted with, the window message its changes arrive as and the setting
// that message writes.  to_setting turns the gadget's value into the
// setting's (false: nothing is set); null takes the value as it is.
struct Gadget {
    KxCLID clid;
    int label;
    int help;
    KxTAG range[kMaxRangeTags];
    KxTAGDATA anchor;
    KxULONG message;
    KxULONG setting;
    bool (*to_setting)(KxTAGDATA value, KxTAGDATA *setting) = nullptr;
};

// Shows the settings object (null: none) in the gadgets for one changed
// attribute (0: all); false when it stopped before showing anything.
using Refresh = bool (*)(KxOBJ window, const Window &w, KxOBJ model, KxULONG changed);

struct WindowClass {
    const char *module;        // where the window's reports are placed
    bool needs_parent;         // made only with a parent (41500)
    bool own_visible;          // keeps its own visible flag (41511)
    bool refresh_gates_update; // an update whose refresh stopped goes no further
    std::span<const Gadget> gadgets;
    Refresh refresh;
    kx::ClassRegistration *registration; // with the window's catalogue
};

// The dispatcher of a window class.
KxTAGDATA dispatch(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                   KxTAGDATA p2, KxTAG *tags);

// The same, as the dispatcher a class is created with: dispatch_of<window>.
template <const WindowClass &wc>
KxTAGDATA dispatch_of(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                      KxTAG *tags) {
    return dispatch(wc, cl, obj, msg, p1, p2, tags);
}

// The window class offered to the settings windows for the settings class,
// under the window's name (catalogue entry 0).
void add_window(KxCLID window, KxCLID settings, const kx::ClassRegistration &registration);

// For refreshes: an attribute of an object (0 when it has none), and a
// plain set of a gadget's attribute (nothing for a null gadget), which the
// gadget does not report.
KxTAGDATA attr(KxOBJ obj, KxULONG tag);
void show(KxOBJ gadget, KxULONG tag, KxTAGDATA value);

} // namespace kx::plugin::windows

#endif
