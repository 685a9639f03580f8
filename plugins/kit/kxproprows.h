// The gadget rows of the plug-ins' property windows (kxpropwin.h): a window
// whose gadgets are rows of a table is built, written, refreshed and taken
// apart by the table alone.
//
// Each row names the gadget's class and creation tags, where it goes (into
// the content manager, into the window's own vertical packer, or into a
// frame of its own with a vertical packer inside), the window message its
// changes are mapped to, what that message writes into the edited object
// and how the gadget shows the object again.  The window's own part begins
// with a RowWindow; its WindowClass takes the hooks of its table:
//
//   const Row rows[] = {...};
//   const RowTable table{rows, texts, true};
//   const WindowClass window = row_window<table>({.module = "kxmine", ...});
//
// Taken apart (at deletion, and when a gadget could not be made), the
// window unmaps every gadget's changes, lets go of the base's value and
// channel words it gave them, and takes every gadget, frame and packer it
// made out of its manager and its parent, so that nothing of it is left
// behind in the parent.
#ifndef KXPROPROWS_H
#define KXPROPROWS_H

#include "kxpropwin.h"

#include <array>
#include <span>

namespace kx::plugin::propwin {

inline constexpr int kMaxRows = 8;

// Where a creation tag of a row takes its value.
enum class From : unsigned char {
    Word,      // the value itself
    Text,      // the text of the window class's catalogue entry value
    Parent,    // the window's parent (41500)
    Layout,    // the base's value layout (167504)
    BaseValue, // the base's 167500, read at creation
};
struct RowTag {
    KxULONG ident;
    From from;
    KxTAGDATA value;
};
constexpr RowTag word(KxULONG ident, KxTAGDATA v) { return {ident, From::Word, v}; }
constexpr RowTag text(KxULONG ident, int entry) {
    return {ident, From::Text, static_cast<KxTAGDATA>(entry)};
}
constexpr RowTag parent(KxULONG ident) { return {ident, From::Parent, 0}; }
constexpr RowTag layout(KxULONG ident) { return {ident, From::Layout, 0}; }
constexpr RowTag base_value(KxULONG ident) { return {ident, From::BaseValue, 0}; }

// What a row's change message writes, and how the row is shown again.
enum class Kind : unsigned char {
    Channel, // a channel-value gadget (633): value, or channel class and name
    Int,     // an integer gadget: the integer
    Vector,  // a vector gadget (69): three doubles
    String,  // a text field: the text
};

// Where a row's gadget goes.
enum class Place : unsigned char {
    Content, // into the base's content manager
    Packer,  // into the window's own vertical packer
    Frame,   // into a frame (37) of its own, inside a vertical packer put
             // into the window's packer
};

struct Row {
    KxCLID clid;
    std::span<const RowTag> tags;
    Place place;
    KxTAGDATA flags;  // 22501 of the insertion (of the frame's packer for a Frame)
    KxTAGDATA anchor; // 22502
    int frame_text;   // a Frame's label: catalogue entry
    KxULONG message;  // the window message the gadget's changes are mapped to
    Kind kind;
    KxULONG value_tag;   // the object's attribute the gadget edits
    KxULONG class_tag;   // Channel: the channel class attribute
    KxULONG name_tag;    // Channel: the channel name attribute
    KxULONG gadget_attr; // Int and String: the gadget's attribute that shows it
    int refresh_rank;    // refreshed in the order of these ranks
};

struct RowTable {
    std::span<const Row> rows;
    kx::ClassRegistration *texts; // the window class's catalogue
    // The window's own vertical packer goes into the content manager with
    // 22501 = 6 and 22502 = 7 (for rows placed in it or in frames).
    bool own_packer;
};

// The head of a row window's own part: the template's Window, then what the
// rows made.
struct RowWindow {
    Window head;
    KxOBJ packer;
    std::array<KxOBJ, kMaxRows> gadgets;
    std::array<KxOBJ, kMaxRows> frames;
    std::array<KxOBJ, kMaxRows> frame_packers;
};

bool build_rows(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w);
void release_rows(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w);
void refresh_rows(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w, KxOBJ edited);
void reparent_rows(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w);
bool row_message(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w, KxULONG msg, KxTAGDATA p1,
                 KxTAGDATA p2, KxTAG *tags, KxTAGDATA *answer);
bool row_set_item(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w, KxTAG *item,
                  bool creating);

template <const RowTable &T> bool build(KxCLASS *cl, KxOBJ obj, Window *w) {
    return build_rows(T, cl, obj, w);
}
template <const RowTable &T> void release(KxCLASS *cl, KxOBJ obj, Window *w) {
    release_rows(T, cl, obj, w);
}
template <const RowTable &T> void refresh(KxCLASS *cl, KxOBJ obj, Window *w, KxOBJ edited) {
    refresh_rows(T, cl, obj, w, edited);
}
template <const RowTable &T> void reparent(KxCLASS *cl, KxOBJ obj, Window *w) {
    reparent_rows(T, cl, obj, w);
}
template <const RowTable &T>
bool message(KxCLASS *cl, KxOBJ obj, Window *w, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
             KxTAG *tags, KxTAGDATA *answer) {
    return row_message(T, cl, obj, w, msg, p1, p2, tags, answer);
}
template <const RowTable &T>
bool set_item(KxCLASS *cl, KxOBJ obj, Window *w, KxTAG *item, bool creating) {
    return row_set_item(T, cl, obj, w, item, creating);
}

// The window class w with every hook taken from table T.
template <const RowTable &T> constexpr WindowClass row_window(WindowClass w) {
    w.build = build<T>;
    w.release = release<T>;
    w.refresh = refresh<T>;
    w.reparent = reparent<T>;
    w.message = message<T>;
    w.set_item = set_item<T>;
    return w;
}

} // namespace kx::plugin::propwin

#endif
