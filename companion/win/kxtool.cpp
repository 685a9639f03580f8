// The tool buttons of the window stand-in: the tool base (187), a button of
// the tool list whose click reports that it was activated, and the macro
// button (826), which plays the macro of its name when clicked.  Both are
// operating-system gadgets (26) of the window library.
#include "kxwin.h"
#include "kxobj.h"
#include "kxregister.h"
#include "kxwid.h"
#include "kxwindow.h"

// The window library binds at load time: without it there are no buttons.
#pragma weak KxRegisterOSGadgetClass

namespace {

kx::ClassRegistration tool_reg, macro_button_reg;

struct Tool {
    KxTAGDATA layer; // 187500, not referenced
};

struct MacroButton {
    char *tool;  // 826507, a copy
    char *help;  // 826508, a copy
};

Tool *tool_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Tool *>(KxInstData(cl, obj)); }

KxTAG *as_tags(KxTAGDATA v) { return reinterpret_cast<KxTAG *>(v); }

KxTAGDATA tool_create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident == KxTLA_Layer) tool_of(cl, obj)->layer = t->value;
    return kx::word(obj);
}

KxTAGDATA tool_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    // The tool list is the host's: an added tool is only traced.
    if (msg == KxTLM_ADDTOOL && tool_reg.owns(obj)) {
        KxObjTrace("%u %lu %lu %lu", static_cast<unsigned>(msg), static_cast<unsigned long>(p1),
                   static_cast<unsigned long>(p2), static_cast<unsigned long>(kx::word(tags)));
        return 1;
    }
    KxTAGDATA answer;
    if (tool_reg.class_messages(tool_create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Tool *t = tool_of(cl, obj);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [t, msg](KxTAG *item) {
            if (item->ident == KxTLA_Layer) {
                if (msg == KxRM_SET)
                    t->layer = item->value;
                else
                    kx::put(item, t->layer);
                return true;
            }
            if (item->ident == KxTLA_Interactor && msg == KxRM_GET) {
                kx::put(item, 0);
                return true;
            }
            return false;
        });
    // A user's click: the button reports its activation to whoever maps it.
    case KxOGM_TESTCLICK: return KxSendMsgA(obj, KxWidgetDoMap, KxTL_ACTIVATED, 0, as_tags(1));
    case KxTLM_MAYDRAG: return 1;
    case KxTLM_STARTVALUE:
    case KxTLM_APPLY:
    case KxTLM_FETCH:
    case KxTLM_LONGHELP:
    case KxTLM_HELP:
    case KxTLM_DRAG: return 0;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

MacroButton *button_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<MacroButton *>(KxInstData(cl, obj));
}

// Replaces a kept text with a copy of text; false (the old one kept) when
// the copy cannot be made.
bool keep_text(char *&kept, KxTAGDATA text) {
    char *copy = nullptr;
    if (text && !(copy = KxStrDup(reinterpret_cast<const char *>(text)))) return false;
    if (kept) KxStrFree(kept);
    kept = copy;
    return true;
}

char **text_of(MacroButton *b, KxULONG ident) {
    return ident == KxMBA_Tool ? &b->tool : ident == KxMBA_Help ? &b->help : nullptr;
}

void release(MacroButton *b) {
    for (char **text : {&b->tool, &b->help}) {
        if (*text) KxStrFree(*text);
        *text = nullptr;
    }
}

KxTAGDATA button_create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    MacroButton *b = button_of(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) {
        char **text = text_of(b, t->ident);
        if (text && !keep_text(*text, t->value)) {
            release(b);
            KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
    }
    // Without a label of its own it shows its tool.
    if (!KxTagFind(KxGDA_Label, tags) && b->tool)
        KxSetAttrs(obj, KxGDA_Label, b->tool, KxTAG_END);
    return kx::word(obj);
}

// A click plays the macro of the button's name, when there is a macro object.
KxTAGDATA play(KxOBJ obj) {
    KxAPP *app = macro_button_reg.app();
    KxOBJ macros = app ? KxAppMacros(app) : nullptr;
    if (!macros) return 0;
    KxTAGDATA name = 0;
    KxGetAttrs(obj, KxRA_Name, &name, KxTAG_END);
    if (!name) return 0;
    return KxSendMsgA(macros, KxMCM_PLAY, 0, 0, as_tags(name));
}

KxTAGDATA button_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    KxTAGDATA answer;
    if (macro_button_reg.class_messages(button_create, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    MacroButton *b = button_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE: release(b); break;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        MacroButton *c = button_of(cl, copy);
        *c = MacroButton{};
        if (!keep_text(c->tool, kx::word(b->tool)) || !keep_text(c->help, kx::word(b->help))) {
            release(c);
            KxSendMsgA(copy, KxRM_DELETE, 0, 0, nullptr);
            return 0;
        }
        return kx::word(copy);
    }
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [b, msg](KxTAG *t) {
            char **text = text_of(b, t->ident);
            if (!text) return false;
            if (msg == KxRM_SET)
                keep_text(*text, t->value);
            else
                kx::put(t, kx::word(*text));
            return true;
        });
    case KxOGM_TESTCLICK: return play(obj);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterToolClass(KxAPP *app) {
    if (!KxRegisterOSGadgetClass) return 0;
    return tool_reg.define(app, {KxRegisterOSGadgetClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxOSGADGET_CLID, KxTOOL_CLID, tool_dispatch, sizeof(Tool), KxRCA_Name,
                             "kxtool", KxTAG_END);
    });
}

extern "C" int KxRegisterMacroButtonClass(KxAPP *app) {
    if (!KxRegisterOSGadgetClass) return 0;
    return macro_button_reg.define(app, {KxRegisterOSGadgetClass, KxRegisterMacroClass}, {},
                                   [](KxLOCALESTR *) {
                                       return KxClassCreate(KxOSGADGET_CLID, KxMACROBUTTON_CLID,
                                                            button_dispatch, sizeof(MacroButton),
                                                            KxRCA_Name, "kxmacrobutton",
                                                            KxTAG_END);
                                   });
}
