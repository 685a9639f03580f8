// The gadget rows of the plug-ins' property windows (kxproprows.h).
#include "kxproprows.h"

#include "kxgad.h"
#include "kxgadget.h"
#include "kxpacker.h"
#include "kxwidget.h"
#include "kxwindow.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace kx::plugin::propwin {

namespace {

// The cast relies on RowWindow beginning with its Window head, so both share one address; the
// class's own part must be sized for a whole RowWindow.
RowWindow *rows_of(Window *w) { return reinterpret_cast<RowWindow *>(w); }

// The single argument travels in the slot where a tag list would go; left out, it arrives there as
// a null pointer.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg = 0) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(arg));
}

// What the window made is held by it too (one reference), so that taking it
// apart never depends on whether a manager or the parent took it.
KxOBJ held(KxOBJ made) {
    // Null passes straight through, so a caller can store the result and test it for failure in
    // one step.
    if (made) send(made, KxRM_REF);
    return made;
}

// Flags and anchor 0 are left out (the manager's own defaults).
void insert(KxOBJ manager, KxOBJ slave, KxTAGDATA flags, KxTAGDATA anchor) {
    // An entry marked to be ignored keeps its place in the list, so a zero flag or anchor is
    // skipped without the array changing its length.
    const KxULONG skip = KxTAG_IGNORE;
    KxTAG items[] = {{KxGMA_Slave, kx::word(slave)},
                     {anchor ? KxULONG{KxPKA_Anchor} : skip, anchor},
                     {flags ? KxULONG{KxPKA_Flags} : skip, flags},
                     {KxTAG_END, 0}};
    KxSendMsgA(manager, KxGMM_INSERT, 0, 0, items);
}

// Out of its manager and its parent, and the window's reference let go:
// nothing of it is left in the parent.
void take_apart(KxOBJ manager, KxOBJ &made) {
    // The field is cleared before any message goes out, so a second call on it finds null and does
    // nothing.
    KxOBJ o = made;
    made = nullptr;
    if (!o) return;
    if (manager) KxSendMsg(manager, KxGMM_REMOVE, KxGMA_Slave, o, KxTAG_END);
    // The reference is let go last, since it is what keeps the object valid through the removal
    // and the detaching.
    send(o, KxDetach);
    send(o, KxRM_UNREF);
}

// The how argument chooses between mapping and unmapping; release_rows must pass the same window
// and message that build_row did.
void map(KxOBJ gadget, KxOBJ window, KxULONG how, KxULONG message) {
    KxSendMsg(gadget, how, KxWGA_MapTarget, window, KxWGA_MapTargetMethod, message, KxTAG_END);
}

// The value type a channel row's gadget was made with (633502).
KxTAGDATA value_type(const Row &r) {
    // This reads the tag's stored value without going through resolve, so the type has to be given
    // in the table as a plain word. A row without the tag yields 0.
    for (const RowTag &t : r.tags)
        if (t.ident == KxCVGA_Type) return t.value;
    return 0;
}

// Turns one table entry into the word the gadget is created with; the table is constant, so
// whatever differs between windows is looked up here.
KxTAGDATA resolve(const RowTable &t, const RowTag &tag, const Window *w, KxOBJ frame,
                  KxTAGDATA base_value) {
    switch (tag.from) {
    case From::Text: return kx::word(t.texts->text(static_cast<int>(tag.value)));
    // Inside a frame the frame itself is the gadget's parent; elsewhere it is the window's.
    case From::Parent: return kx::word(frame ? frame : w->parent);
    case From::Layout: return w->layout;
    case From::BaseValue: return base_value;
    default: return tag.value;
    }
}

// The gadget of row i and what holds it; false when one of them could not
// be made.
bool build_row(const RowTable &t, size_t i, KxOBJ obj, Window *w, KxTAGDATA base_value) {
    const Row &r = t.rows[i];
    RowWindow *rw = rows_of(w);
    // Packer and Frame rows both rely on own_packer in the table, which is what sets rw->packer.
    // For a Frame this choice is replaced below by the packer inside the frame.
    KxOBJ container = r.place == Place::Content ? w->content : rw->packer;
    KxOBJ frame = nullptr;
    if (r.place == Place::Frame) {
        // Each object is stored in its slot as soon as it exists, so that after a failure further
        // on release_rows still finds and takes apart what was made.
        frame = rw->frames[i] =
            held(KxObjectCreate(KxFRAME_CLID, KxWGA_Parent, w->parent, KxGDA_Label,
                                t.texts->text(r.frame_text), KxTAG_END));
        if (!frame) return false;
        rw->frame_packers[i] = held(
            KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 0, KxGMA_Frame, frame, KxTAG_END));
        if (!rw->frame_packers[i]) return false;
        // For a Frame the row's flags apply here, to the frame's packer; the gadget inside is then
        // inserted with flags 0.
        insert(rw->packer, rw->frame_packers[i], r.flags, 0);
        container = rw->frame_packers[i];
    }
    // Room for 15 tags and the end mark: the test n + 1 < 16 last succeeds at n = 14, which leaves
    // items[15] for the end. Further tags of a row are left out.
    KxTAG items[16];
    size_t n = 0;
    for (const RowTag &tag : r.tags)
        if (n + 1 < std::size(items)) items[n++] = {tag.ident, resolve(t, tag, w, frame, base_value)};
    items[n] = {KxTAG_END, 0};
    KxOBJ g = rw->gadgets[i] = held(KxObjectCreateA(r.clid, items));
    if (!g) return false;
    insert(container, g, r.place == Place::Frame ? 0 : r.flags, r.anchor);
    // Mapped last, once the gadget exists and sits in its manager.
    map(g, obj, KxWidgetMapChanges, r.message);
    return true;
}

} // namespace

// On false the objects made so far stay in the RowWindow; the caller deletes the window, and its
// release hook clears them.
bool build_rows(const RowTable &t, KxCLASS *cl, KxOBJ obj, Window *w) {
    RowWindow *rw = rows_of(w);
    if (t.own_packer && !(rw->packer = held(KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 0,
                                                             KxTAG_END))))
        return false;
    // Read once for all rows; it stays 0 if the base writes nothing.
    KxTAGDATA base_value = 0;
    KxInherit(cl, obj, KxRM_GET, KxPWA_Value, &base_value, KxTAG_END);
    // The slot arrays hold kMaxRows entries, so rows past the eighth are not built, and the other
    // loops over gadgets stop at the same bound.
    for (size_t i = 0; i < t.rows.size() && i < kMaxRows; ++i)
        if (!build_row(t, i, obj, w, base_value)) return false;
    // The packer enters the content manager only after its rows are inside it.
    if (rw->packer) insert(w->content, rw->packer, KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT, KxPK_LEFT);
    return true;
}

// Also works on a half-built window, because empty slots are null and are skipped.
void release_rows(const RowTable &t, KxCLASS *, KxOBJ obj, Window *w) {
    RowWindow *rw = rows_of(w);
    // Counts down with an unsigned index: three rows are visited as 2, 1, 0, and an empty table
    // ends the loop at once.
    for (size_t i = std::min<size_t>(t.rows.size(), kMaxRows); i-- > 0;) {
        const Row &r = t.rows[i];
        if (KxOBJ g = rw->gadgets[i]) {
            map(g, obj, KxWidgetUnmapChanges, r.message);
            // The base's words go with the window.
            if (r.kind == Kind::Channel)
                KxSetAttrs(g, KxCVGA_Target, 0, KxCVGA_Channels, 0, KxTAG_END);
            else if (r.kind == Kind::Vector)
                KxSetAttrs(g, KxVEA_Units, 0, KxTAG_END);
        }
        // Must match the container build_row chose, or the gadget would be removed from a manager
        // that does not hold it.
        KxOBJ container = r.place == Place::Content ? w->content
                          : r.place == Place::Packer ? rw->packer
                                                     : rw->frame_packers[i];
        // From the inside out: the gadget leaves the frame's packer before that packer goes, and
        // the frame follows.
        take_apart(container, rw->gadgets[i]);
        take_apart(rw->packer, rw->frame_packers[i]);
        take_apart(nullptr, rw->frames[i]);
    }
    // By now every row has left the packer, so it can go itself.
    take_apart(w->content, rw->packer);
}

void refresh_rows(const RowTable &t, KxCLASS *, KxOBJ, Window *w, KxOBJ edited) {
    RowWindow *rw = rows_of(w);
    const size_t n = std::min<size_t>(t.rows.size(), kMaxRows);
    // One pass over the table for each rank. With ranks 1, 0, 1 the rows are shown in the order 1,
    // 0, 2: equal ranks keep table order. A rank must lie from 0 to n - 1, or its row is not
    // refreshed.
    for (size_t rank = 0; rank < n; ++rank) {
        for (size_t i = 0; i < n; ++i) {
            const Row &r = t.rows[i];
            KxOBJ g = rw->gadgets[i];
            if (static_cast<size_t>(r.refresh_rank) != rank || !g) continue;
            switch (r.kind) {
            case Kind::Channel:
                KxSendMsg3(g, KxCVGM_SHOW, r.value_tag, r.class_tag, KxCVGA_NameAttr, r.name_tag,
                           KxCVGA_Object, edited, KxTAG_END);
                break;
            case Kind::Int: KxOWuSetIntGad(edited, g, r.value_tag, r.gadget_attr); break;
            case Kind::Vector: KxOWuSetVectorGad(edited, g, r.value_tag); break;
            case Kind::String: KxOWuSetStringGad(edited, g, r.value_tag, r.gadget_attr); break;
            }
        }
    }
}

// The template stores the new parent in the window before it calls this. Packers are passed over,
// having been created without a parent.
void reparent_rows(const RowTable &t, KxCLASS *, KxOBJ, Window *w) {
    RowWindow *rw = rows_of(w);
    for (size_t i = 0; i < t.rows.size() && i < kMaxRows; ++i)
        for (KxOBJ o : {rw->gadgets[i], rw->frames[i]})
            if (o) KxSetAttrs(o, KxWGA_Parent, w->parent, KxTAG_END);
}

// A change in a gadget: written into the edited object (none: nothing).
bool row_message(const RowTable &t, KxCLASS *, KxOBJ, Window *w, KxULONG msg, KxTAGDATA p1,
                 KxTAGDATA, KxTAG *tags, KxTAGDATA *answer) {
    // The first row with this message takes it, so each row needs a message number of its own.
    for (const Row &r : t.rows) {
        if (r.message != msg) continue;
        KxOBJ m = w->model;
        // What the slot holds depends on the row: a pointer to the value, or for Int the integer
        // itself.
        const void *arg = tags;
        switch (r.kind) {
        case Kind::Channel:
            if (p1 == KxCVGR_VALUE && value_type(r) == KxTID_VECTOR) {
                KxOWuSetVector(m, r.value_tag, static_cast<const KxVECTOR *>(arg));
            } else if (p1 == KxCVGR_VALUE && arg) {
                KxOWuSetFloat(m, r.value_tag, *static_cast<const KxFLOAT *>(arg));
            } else if (p1 == KxCVGR_CHANNEL && arg) {
                // The name is taken first: writing the class refreshes the
                // gadget, whose name the choice may point at.
                const auto *choice = static_cast<const KxCHANNELCHOICE *>(arg);
                char name[KxCHANNELVALUE_NAMESIZE];
                std::snprintf(name, sizeof name, "%s", choice->name ? choice->name : "");
                KxOWuSetInt(m, r.class_tag, choice->clid);
                KxOWuSetString(m, r.name_tag, choice->name ? name : nullptr);
            }
            break;
        case Kind::Int: KxOWuSetInt(m, r.value_tag, kx::word(tags)); break;
        case Kind::Vector: KxOWuSetVector(m, r.value_tag, static_cast<const KxVECTOR *>(arg)); break;
        case Kind::String: KxOWuSetString(m, r.value_tag, static_cast<const char *>(arg)); break;
        }
        *answer = 1;
        // The message counts as handled even when a channel row wrote nothing, so the base does
        // not see it.
        return true;
    }
    return false;
}

// The base's value and channel words, once the base has them: on to every
// channel-value gadget (and the value to the vector gadgets).
bool row_set_item(const RowTable &t, KxCLASS *, KxOBJ, Window *w, KxTAG *item, bool creating) {
    // During creation there is nothing to pass on here; rows take the base's value through their
    // BaseValue tags.
    if (creating || (item->ident != KxPWA_Value && item->ident != KxPWA_Channels)) return false;
    RowWindow *rw = rows_of(w);
    for (size_t i = 0; i < t.rows.size() && i < kMaxRows; ++i) {
        KxOBJ g = rw->gadgets[i];
        if (!g) continue;
        const Kind kind = t.rows[i].kind;
        // A channel gadget receives either word, each under its own attribute; a vector gadget has
        // use for the value alone.
        if (kind == Kind::Channel)
            KxSetAttrs(g, item->ident == KxPWA_Value ? KxCVGA_Target : KxCVGA_Channels,
                       item->value, KxTAG_END);
        else if (kind == Kind::Vector && item->ident == KxPWA_Value)
            KxSetAttrs(g, KxVEA_Units, item->value, KxTAG_END);
    }
    return true;
}

} // namespace kx::plugin::propwin
