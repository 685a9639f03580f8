// The template of the plug-ins' property windows (kxpropwin.h).
#include "kxpropwin.h"

#include "kxgad.h"
#include "kxgadget.h"
#include "kxwidget.h"

namespace kx::plugin::propwin {

void report_no_window(const char *module) {
    auto text = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, nullptr));
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    KX_ERROR(module, "%s", text ? text : "No window for gadget");
}

KxTAGDATA announce(KxCLID window, KxCLID edited) {
    return class_message(KxPROPWINDOW_CLID, KxPWM_ADDWINDOWCLASS, window, edited, 0);
}

namespace {

// What becomes of one item of a set.
enum class Item { Taken, Up, UpThenHook };

// Sorts one item: kept here, passed to the base, or passed to the base and then given to the hook.
// While creating, every path ends in Taken.
Item set_item(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, Window *w, KxTAG *t,
              bool creating) {
    switch (t->ident) {
    case KxGDA_Label: return Item::Taken;
    case KxWGA_Parent: {
        auto parent = reinterpret_cast<KxOBJ>(t->value);
        // An unchanged parent causes no reparenting. A new one is stored before the hook runs,
        // because the hook reads it from the window.
        if (parent != w->parent) {
            w->parent = parent;
            if (!creating && wc.reparent) wc.reparent(cl, obj, w);
        }
        return creating ? Item::Taken : Item::Up;
    }
    case KxWGA_Target:
        // Only the pointer is kept, without a reference; forget clears it when the object goes.
        w->model = reinterpret_cast<KxOBJ>(t->value);
        return creating || !wc.model_to_base ? Item::Taken : Item::Up;
    case KxPWA_Value:
    // The base must hold the new word before the gadgets are told of it, hence the hook comes
    // second.
    case KxPWA_Channels: return creating ? Item::Taken : Item::UpThenHook;
    default: break;
    }
    if (wc.set_item && wc.set_item(cl, obj, w, t, creating)) return Item::Taken;
    return creating ? Item::Taken : Item::Up;
}

// Creating, nothing goes to the base: it had the tags at its creation.
// Otherwise the answer is the last item the base did not handle.
KX_HANDLER KxTAGDATA set(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxTAG *tags,
                         bool creating) {
    Window *w = window_of(cl, obj);
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        const Item what = set_item(wc, cl, obj, w, t, creating);
        if (what == Item::Taken) continue;
        // A nonzero answer marks the item as not handled; later ones replace earlier ones, and
        // null is returned if there were none.
        if (KxInheritTag(cl, obj, KxRM_SET, t)) last = t;
        if (what == Item::UpThenHook && wc.set_item) wc.set_item(cl, obj, w, t, false);
    }
    return kx::word(last);
}

KX_HANDLER KxTAGDATA create(const WindowClass &wc, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1,
                            KxTAGDATA p2, KxTAG *tags) {
    // Checked before the base creates anything, so a missing parent leaves nothing to undo.
    KxTAGDATA parent = 0;
    KxTagGet(tags, KxWGA_Parent, &parent, KxTAG_END);
    if (!parent) {
        report_no_window(wc.module);
        return 0;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Window *w = window_of(cl, obj);
    // Set before build, whose rows ask for the parent, and before the creation tags are walked,
    // which then find it unchanged.
    w->parent = reinterpret_cast<KxOBJ>(parent);
    KxTAGDATA content = 0;
    KxInherit(cl, obj, KxRM_GET, KxPWA_ContentManager, &content, KxTAG_END);
    w->content = reinterpret_cast<KxOBJ>(content);
    if (wc.reads_layout) KxInherit(cl, obj, KxRM_GET, KxPWA_ValueLayout, &w->layout, KxTAG_END);
    if (wc.build && !wc.build(cl, obj, w)) {
        // Deleting the window runs the release hook, which therefore has to cope with gadgets that
        // were not made.
        KxObjectDelete(obj);
        return 0;
    }
    w->created = 1;
    set(wc, cl, obj, tags, true);
    // Sent last, when the gadgets stand and the creation tags have been taken in.
    KxSendMsgA(obj, KxRM_UPDATE, 0, 0, nullptr);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA get(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Window *w = window_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&wc, w](KxTAG *t) {
        // Returning false leaves the attribute to the base.
        if (t->ident != KxWGA_Target || !wc.answers_model) return false;
        kx::put(t, kx::word(w->model));
        return true;
    });
}

// The unreference that names an object on its way out: the window lets go
// of it.  The argument is only compared, never used.
void forget(const WindowClass &wc, KxOBJ obj, Window *w, KxTAG *tags) {
    auto gone = reinterpret_cast<KxOBJ>(tags);
    if (!gone) return;
    if (wc.forgets_on_unref) {
        // The object is asked for what it holds, and the attribute is cleared by an ordinary set,
        // so the class that keeps it does the letting go.
        KxTAGDATA held = 0;
        KxGetAttrs(obj, KxWGA_Object, &held, KxTAG_END);
        if (reinterpret_cast<KxOBJ>(held) == gone) KxSetAttrs(obj, KxWGA_Object, 0, KxTAG_END);
    }
    // The model has no reference of its own, so without this the window would keep a pointer to an
    // object that is gone.
    if (w->model == gone) w->model = nullptr;
}

bool needs_refresh(const WindowClass &wc, KxTAG *tags) {
    // The changed attribute arrives as a bare word in the tag slot; 0, the whole object, matches
    // only if the table lists 0.
    const auto changed = static_cast<KxULONG>(kx::word(tags));
    for (KxULONG t : wc.refresh_tags)
        if (t == changed) return true;
    return false;
}

} // namespace

KxTAGDATA dispatch(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                   KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    // Creation and the freeing of the class are handled before window_of, since obj is not yet an
    // instance with a part to read.
    case KxRM_CREATE: return create(wc, cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        wc.registration->free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    // Other messages to the class record leave here for the same reason: a record has no Window
    // part.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Window *w = window_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // Runs before the base's deletion, while the content manager the gadgets sit in still
        // exists.
        if (wc.release) wc.release(cl, obj, w);
        break;
    case KxRM_SET: return set(wc, cl, obj, tags, false);
    case KxRM_GET: return get(wc, cl, obj, tags);
    case KxRM_UNREF: forget(wc, obj, w, tags); break;
    case KxPWM_NEEDSREFRESH:
        // Without a match the question goes on to the base, which may still answer yes.
        if (needs_refresh(wc, tags)) return 1;
        break;
    case KxPWM_REFRESH:
        if (wc.refresh) wc.refresh(cl, obj, w, reinterpret_cast<KxOBJ>(tags));
        break;
    default: {
        KxTAGDATA answer = 0;
        // A message the hook claims ends here with its answer; all others fall through to the
        // base.
        if (wc.message && wc.message(cl, obj, w, msg, p1, p2, tags, &answer)) return answer;
        break;
    }
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace kx::plugin::propwin
