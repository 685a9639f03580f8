// The widget's own part and what the widget modules share: the drag-and-drop
// record, the watch that tells a handler its widget was deleted by a message
// it sent, and the can-drop table.  Private to the kernel.
#ifndef KXWIDGET_INT_H
#define KXWIDGET_INT_H

#include "kxtypids.h"
#include "kxwidget.h"

#include <type_traits>

namespace kxw {

// Created cleared on the first set of one of its attributes, freed with the
// widget.  Handlers are plain pointers: no reference is held.
struct DragDrop {
    KxOBJ drag_handler;     // 41531
    KxULONG drag_method;    // 41532, sent by 41014
    KxULONG drag_method2;   // 41541, sent by 41018
    KxULONG drag_method3;   // 41542, sent by 41017
    KxTAGDATA drag_data;    // 41533
    KxOBJ drop_handler;     // 41534
    KxULONG candrop_method; // 41535, sent by 41016
    KxULONG drop_method;    // 41536, sent by 41015
    KxULONG record_method;  // 41545, sent by 41024
    KxTAGDATA drop_data;    // 41537
};

// One per handler on the stack that must not touch its widget once a message
// it sent has deleted it: the deletion marks every watch of the widget.
struct Watch {
    Watch *next;
    bool gone;
};

// The own part of a widget.  The fields up to word are those every widget
// has; the rest is this implementation's bookkeeping.
struct Widget {
    KxLONG x, y, width, height;   // 41501..41504, in the parent's space
    KxLONG min_width, min_height; // 41505, 41506
    KxOBJ object2;                // 41512, stored only
    KxOBJ target;                 // 41518, no reference
    KxULONG target_attr;          // 41519
    KxULONG target_method;        // 41520
    KxLIST changes;               // change-forwarding records
    KxOBJ parent;                 // 41500, no reference
    KxLIST children;              // one reference per child
    KxOBJ extension;              // 41539, no reference
    KxOBJ gmanager;               // 41543, no reference
    DragDrop *dnd;                // null until first needed
    KxLONG orientation;           // 41546
    KxULONG flags;                // KxWGF_...
    KxLONG target_index;          // 41553; below 0: not indexed
    KxTAGDATA word;               // 41555, stored only

    KxOBJ listed_by;  // the widget whose children list holds this one
    Watch *watches;   // handlers of this widget waiting on a message they sent
    KxULONG mapping;  // change-record walks in progress
    KxULONG unmapped; // records unmapped during a walk, freed after it
    KxULONG busy;     // drop or query of this widget in progress (Busy below)
};

// The widget class record while it is registered, else null.
KxCLASS *widget_class();
// The widget part of obj when obj is an instance of a widget class, else
// null (a class record, a foreign object or null).
Widget *part(KxOBJ obj);

// Marks the handler's stretch in which its widget may go: gone() turns true
// when a message it sent deleted the widget.
class Watching {
  public:
    explicit Watching(Widget *w) : w_(w), watch_{w ? w->watches : nullptr, false} {
        if (w_) w_->watches = &watch_;
    }
    ~Watching() {
        if (!w_ || watch_.gone) return;
        for (Watch **p = &w_->watches; *p; p = &(*p)->next)
            if (*p == &watch_) {
                *p = watch_.next;
                break;
            }
    }
    Watching(const Watching &) = delete;
    Watching &operator=(const Watching &) = delete;
    bool gone() const { return watch_.gone; }

  private:
    Widget *w_;
    Watch watch_;
};

// Called by the deletion: every waiting handler learns that the widget went.
inline void mark_gone(Widget *w) {
    for (Watch *x = w->watches; x; x = x->next)
        x->gone = true;
    w->watches = nullptr;
}

using kx::put;

// A field that a set stores and a get answers as it is; true.
template <class F> bool field(F &f, KxTAG *t, bool set) {
    if (!set)
        put(t, kx::word(f));
    else if constexpr (std::is_pointer_v<F>)
        f = reinterpret_cast<F>(t->value);
    else
        f = static_cast<F>(t->value);
    return true;
}

// One entry of a class's table of class attributes: name, tag and type.
inline KxTAGNAME class_attr(const char *name, KxULONG tag, KxULONG type) {
    KxTAGNAME e{};
    e.name = name;
    e.tag = tag;
    e.type = type;
    return e;
}

// Entries of a null-ended array before its first null, at most limit.
inline KxULONG count_entries(const char *const *array, KxULONG limit = 0xffffffffu) {
    KxULONG n = 0;
    if (array)
        while (n < limit && array[n])
            ++n;
    return n;
}

inline KxTAG *as_tags(const void *p) {
    return reinterpret_cast<KxTAG *>(const_cast<void *>(p));
}
inline KxTAG *as_tags(KxTAGDATA v) {
    return reinterpret_cast<KxTAG *>(v);
}

// Drag and drop (kxdragdrop.cpp).
bool dnd_attribute(Widget *w, KxTAG *t, bool set);
void dnd_free(Widget *w);
DragDrop *dnd_copy(const DragDrop *d);
KxTAGDATA dnd_message(KxOBJ obj, Widget *w, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags);
KxTAGDATA register_candrop(KxTAGDATA clid, KxTAGDATA handler, KxTAGDATA method);
void forget_candrop();

} // namespace kxw

#endif
