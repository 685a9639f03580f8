// The tool buttons' shared steps (kxtoolbutton.h).
#include "kxtoolbutton.h"

#include "kxlayer.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"

namespace kx::tool {

namespace {

// These helpers carry a tool button from its class's setup through presses and drags. A tool
// class's dispatcher offers messages to class_part first, create_button wires activations to the
// press message, and press_with_start_value reads the button's layer and hands it to start. A drag
// can use running_of to find the live interactor, whose settings macro_button then records. The
// state shared between calls is the icon cache, which class_icon fills and release_icon empties.
KxTAG *as_tags(const void *p) { return reinterpret_cast<KxTAG *>(const_cast<void *>(p)); }

// A null application is treated like one without a macro object, so callers need only one test.
KxOBJ macros_of(KxAPP *app) { return app ? KxAppMacros(app) : nullptr; }

} // namespace

KxOBJ class_icon(KxOBJ *cache, const char *const *xpm) {
    // The cache is written only after a successful creation, so a failure leaves it null and the
    // next call tries again.
    if (!*cache) {
        KxOBJ icon = KxObjectCreate(KxICON_CLID, KxIMA_Name, xpm, KxIMA_Width, 16, KxIMA_Height, 16,
                                    KxIMA_Depth, 8, KxTAG_END);
        if (!icon) return nullptr;
        // This reference belongs to the cache and is paired with the KxRM_UNREF in release_icon;
        // dropping one without the other would unbalance the count.
        KxSendMsgA(icon, KxRM_REF, 0, 0, nullptr);
        *cache = icon;
    }
    return *cache;
}

void release_icon(KxOBJ *cache) {
    // The cache is emptied before the reference is dropped, so a second release finds null and
    // sends nothing.
    KxOBJ icon = *cache;
    *cache = nullptr;
    if (icon) KxSendMsgA(icon, KxRM_UNREF, 0, 0, nullptr);
}

bool class_part(kx::ClassRegistration &registration, ClassIcon &icon, KxCLASS *cl,
                KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                KxTAGDATA *answer) {
    switch (msg) {
    case KxRCM_FREECLASS:
        // Only the record this registration owns closes the catalogue and drops the icon; a
        // message for any other object goes to the superclass.
        if (registration.owns(obj)) {
            // A class freed before its cache keeps no icon either.
            icon.release();
            registration.free_class(obj);
            *answer = 0;
        } else {
            *answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        }
        return true;
    case KxRCM_FREECACHE:
        if (registration.owns(obj)) icon.release();
        *answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        return true;
    case KxRM_GET:
        // An instance's get is left unanswered here, so that the tool's own get can also supply
        // the interactor class.
        if (!KxIsClassRecord(obj)) return false;
        *answer = kx::walk_attrs(cl, obj, msg, tags, [&icon](KxTAG *t) {
            if (t->ident != KxRA_Icon) return false;
            kx::put(t, kx::word(icon.get()));
            return true;
        });
        return true;
    default: return false;
    }
}

KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags, ClassIcon &icon,
              KxCLID interactor) {
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&icon, interactor](KxTAG *t) {
        if (t->ident == KxRA_Icon)
            kx::put(t, kx::word(icon.get()));
        else if (t->ident == KxTLA_Interactor)
            kx::put(t, interactor);
        else
            return false;
        return true;
    });
}

void add_to_list(KxCLASS *cl) {
    // The message goes to the superclass's record, and the new class's id travels in the tag-list
    // argument as a plain number, not as a pointer to a list.
    KxSendMsgA(&cl->super->object, KxTLM_ADDTOOL, 258, 0,
               reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(cl->object.clid)));
}

KxTAGDATA create_button(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                        KxOBJ icon, const char *label, const char *help) {
    if (!icon) return 0;
    auto button = reinterpret_cast<KxOBJ>(
        KxInheritA(cl, rec, KxRM_CREATE, p1, p2,
                   kx::TagArgs(KxGDA_Image, icon, KxGDA_Label, label, KxGDA_Selectable, 1,
                               KxGDA_Help, help, KxTAG_MORE, tags, KxTAG_END)
                       .items));
    if (!button) return 0;
    // The handler is the button itself, so this needs a second step once its address is known.
    // Going through KxInheritA starts at the superclass and bypasses the class's own set.
    KxInheritA(cl, button, KxRM_SET, 0, 0,
               kx::TagArgs(KxWGA_DragMethod, KxTLM_DRAG, KxWGA_DragHandler, button, KxTAG_END)
                   .items);
    // Maps the button's changes back to the button as KxTLM_PRESS, which is how an activation
    // reaches the tool's press code.
    KxSendMsg(button, KxWidgetMapChanges, KxWGA_MapTarget, button, KxWGA_MapTargetMethod,
              KxTLM_PRESS, KxTAG_END);
    return kx::word(button);
}

KxOBJ layer_of(KxOBJ button) {
    // Starting from 0 makes an attribute that nobody answers read as no layer.
    KxTAGDATA layer = 0;
    KxGetAttrs(button, KxTLA_Layer, &layer, KxTAG_END);
    return reinterpret_cast<KxOBJ>(layer);
}

KxOBJ running_of(KxOBJ button, KxCLID kind) {
    KxOBJ layer = layer_of(button);
    if (!layer) return nullptr;
    KxTAGDATA ia = 0;
    KxGetAttrs(layer, KxSCA_Interactor, &ia, KxTAG_END);
    const auto obj = reinterpret_cast<KxOBJ>(ia);
    // The null test comes first, so the kind check runs only on a real object.
    return obj && KxObjectIsOfKind(obj, kind) ? obj : nullptr;
}

// The second value is passed by pointer so that absent and zero stay distinct: null performs a
// line with one value, while a pointer to 0 still performs one with two.
KxTAGDATA start(KxAPP *app, KxOBJ layer, KxTAGDATA first, const KxTAGDATA *second) {
    KxOBJ macros = macros_of(app);
    if (!macros) return 0;
    if (!second)
        return KxSendMsgA(macros, KxMCM_PERFORM, 0, 0,
                          kx::TagArgs(KxMCA_Symbol, "KxCurrentLayer", KxMCA_Object, layer,
                                      KxMCA_Message, KxSCM_STARTINTERACTOR, KxMCA_Value, first,
                                      KxMCA_Double, 0, KxTAG_END)
                              .items);
    return KxSendMsgA(macros, KxMCM_PERFORM, 0, 0,
                      kx::TagArgs(KxMCA_Symbol, "KxCurrentLayer", KxMCA_Object, layer,
                                  KxMCA_Message, KxSCM_STARTINTERACTOR, KxMCA_Value, first,
                                  KxMCA_Double, 0, KxMCA_Value, *second, KxMCA_Double, 0,
                                  KxTAG_END)
                          .items);
}

KxTAGDATA press_with_start_value(KxAPP *app, KxOBJ button, KxTAGDATA event, KxCLID interactor) {
    // The button is answered on every path, so the caller cannot tell from the result whether an
    // interactor was started.
    if (event != KxTL_ACTIVATED) return kx::word(button);
    KxOBJ layer = layer_of(button);
    if (!layer) return kx::word(button);
    // The start value is asked of the button by message, so a tool class supplies its own by
    // answering KxTLM_STARTVALUE. It goes first in the line and the class id second.
    const KxTAGDATA first = KxSendMsgA(button, KxTLM_STARTVALUE, 0, 0, nullptr);
    const KxTAGDATA second = interactor;
    start(app, layer, first, &second);
    return kx::word(button);
}

KxTAGDATA macro_button(KxAPP *app, const std::string &name, const char *tool, const char *help,
                       KxCLID interactor, KxTAG *settings) {
    KxOBJ macros = macros_of(app);
    if (!macros) return 0;
    // When the name is already taken, nothing is recorded and settings is ignored; the new button
    // plays the existing macro.
    if (!KxSendMsgA(macros, KxMCM_EXISTS, 0, 0, as_tags(name.c_str()))) {
        // Recording must be on before the lines are added. Switching it off below also gives the
        // macro its name, which the button then refers to.
        KxSetAttrs(macros, KxMCA_Record, 1, KxTAG_END);
        // Unlike start, this line names no object, only the symbol, so the recorded macro is not
        // tied to the layer of the drag.
        KxSendMsgA(macros, KxMCM_ADDLINE, 0, 0,
                   kx::TagArgs(KxMCA_Symbol, "KxCurrentLayer", KxMCA_Message,
                               KxSCM_STARTINTERACTOR, KxMCA_Value, interactor, KxMCA_Double, 0,
                               KxTAG_END)
                       .items);
        if (settings)
            KxSendMsgA(macros, KxMCM_ADDLINE, 0, 0,
                       kx::TagArgs(KxMCA_Symbol, "KxCurrentInteractor", KxMCA_Message, KxRM_SET,
                                   KxTAG_MORE, settings, KxTAG_END)
                           .items);
        KxSetAttrs(macros, KxMCA_Record, 0, KxMCA_Name, name.c_str(), KxTAG_END);
    }
    // Without a help text the help item is left out altogether instead of being passed as null.
    if (help)
        return kx::word(KxObjectCreate(KxMACROBUTTON_CLID, KxRA_Name, name.c_str(), KxMBA_Tool,
                                       tool, KxMBA_Help, help, KxTAG_END));
    return kx::word(
        KxObjectCreate(KxMACROBUTTON_CLID, KxRA_Name, name.c_str(), KxMBA_Tool, tool, KxTAG_END));
}

} // namespace kx::tool
