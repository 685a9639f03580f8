// What the property windows of the plug-ins share: a window class under a
// property window base of the gadget library (167, or a window class on it)
// that shows the attributes of one edited object (41518) in its gadgets,
// writes a change the user makes in a gadget into the object, and refreshes
// its gadgets when the base asks (167002 with the changed attribute, then
// 167003 with the object).
//
// A window class describes itself in a WindowClass and is created with
// dispatch_of<its description> as dispatcher and an own part that begins
// with a Window; its register function announces it to class 167 for each
// class it edits (announce, after the class exists):
//
//   const KxULONG refresh[] = {0, 1427500};
//   const WindowClass window{"qxcnslng", refresh, &registration};
//   ... KxClassCreate(KxPROPWINDOW_CLID, 1439, dispatch_of<window>, sizeof(Window), ...)
//   ... announce(1439, 1429);
//
// What a member does beyond the template (its gadgets, their changes, its
// refresh) it gives as hooks; a hook left null does nothing.
#ifndef KXPROPWIN_H
#define KXPROPWIN_H

#include "kxplugin.h"

#include <span>

namespace kx::plugin::propwin {

// The head of every window's own part.
struct Window {
    KxOBJ content;    // the base's content manager (167503)
    KxOBJ parent;     // 41500
    KxOBJ model;      // the edited object (41518), no reference held
    KxULONG created;  // 1 once creation has finished
    KxTAGDATA layout; // the base's value layout (167504), when read
};

// The part of obj that begins with the Window of cl's level.
inline Window *window_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Window *>(KxInstData(cl, obj));
}

struct WindowClass {
    // Where the report of a window made without a parent is placed.
    const char *module;
    // The changed attributes for which 167002 answers 1 (0: the whole object).
    std::span<const KxULONG> refresh_tags;
    kx::ClassRegistration *registration;

    // Creation reads the value layout (167504) from the base too.
    bool reads_layout = false;
    // A set of the model (41518) goes to the base outside creation.
    bool model_to_base = true;
    // The window answers a get of the model itself (else the base does).
    bool answers_model = false;
    // Message 10 with an object: the window lets go of it first.
    bool forgets_on_unref = false;

    // After the base made the window: builds the gadgets into w.content;
    // false deletes the half-built window and creation answers 0.
    bool (*build)(KxCLASS *cl, KxOBJ obj, Window *w) = nullptr;
    // At deletion, before the base: removes the gadgets' change mappings.
    void (*release)(KxCLASS *cl, KxOBJ obj, Window *w) = nullptr;
    // 167003: shows the object in the gadgets (before the base's refresh).
    void (*refresh)(KxCLASS *cl, KxOBJ obj, Window *w, KxOBJ edited) = nullptr;
    // A new parent, outside creation: given to every gadget.
    void (*reparent)(KxCLASS *cl, KxOBJ obj, Window *w) = nullptr;
    // One of the window's own messages (a gadget's change): true when it
    // was the window's, with its answer.
    bool (*message)(KxCLASS *cl, KxOBJ obj, Window *w, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                    KxTAG *tags, KxTAGDATA *answer) = nullptr;
    // One item of a set the template does not know: true when taken (the
    // base then does not see it).
    bool (*set_item)(KxCLASS *cl, KxOBJ obj, Window *w, KxTAG *item, bool creating) = nullptr;
};

// The dispatcher of a window class.
KxTAGDATA dispatch(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                   KxTAGDATA p2, KxTAG *tags);

template <const WindowClass &wc>
KxTAGDATA dispatch_of(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                      KxTAG *tags) {
    return dispatch(wc, cl, obj, msg, p1, p2, tags);
}

// The window class offered by the property window base for objects of the
// edited class (167000): 1, or 0 without the base.
KxTAGDATA announce(KxCLID window, KxCLID edited);

// The report of a gadget or window made without a parent, from module,
// with the gadget class's own text for it.
void report_no_window(const char *module);

} // namespace kx::plugin::propwin

#endif
