// The constraint tool (1426): the button of the tool list that starts the
// constraint interactor in the current layer and, dragged, makes a macro
// button that starts it again with the running one's language.
#include "kxconstr.h"
#include "kxtoolbutton.h"

#include "kxoops.h"
#include "kxregister.h"
#include "kxwin.h"

#include <string>

namespace {

// Serves one button object through dispatch, which offers each message first to the shared tool
// code, then to the registration, and only what both leave to its own switch. A press starts the
// interactor, a fetch reads the language of a running one, and a drag sends the button the fetch
// message and turns the answer into the name and settings of a macro button. The registration,
// with its texts, and the icon are the state these paths share.
KxLOCALESTR texts[] = {
    {"Tool", "Constraint", 0},
    {"LongDescription", "Create constraint object for the selected objects", 0},
    {"Description", "Create Constraint", 0},
    {"MacroName", "Constraint", 0},
};
// The entries are positions in texts, so both must keep the same order. kTexts stands last and is
// thereby the count handed to the registration, 4 here.
enum { kTool, kLongDescription, kDescription, kMacroName, kTexts };

kx::ClassRegistration registration("kxconstr", "kxcontol", texts, kTexts);

const char *const icon_xpm[] = {
    "16 16 4 1",        "  c None",         ". c #000000",      "+ c #808080",
    "@ c #FFFF00",      "                ", "  ...      ...  ", "  .@.      .@.  ",
    "  ...      ...  ", "   +        +   ", "    +      +    ", "     +    +     ",
    "      ++++      ", "      +..+      ", "      +..+      ", "      ++++      ",
    "     +    +     ", "    +      +    ", "  ...      ...  ", "  .@.      .@.  ",
    "  ...           ",
};
kx::tool::ClassIcon icon(icon_xpm);

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kx::tool::create_button(cl, rec, p1, p2, tags, icon.get(), registration.text(kTool),
                                   registration.text(kLongDescription));
}

// KxGetDefaults: the running constraint interactor's language, into the
// word given or, without one, a word of its own.
KxTAGDATA fetch(KxOBJ obj, KxTAG *where) {
    KxLONG local = 0;
    // The address is written as a KxLONG, so the caller must give room for one. Without it the
    // value lands in local, and the answer alone tells whether an interactor runs.
    auto *to = where ? reinterpret_cast<KxLONG *>(where) : &local;
    KxOBJ ia = kx::tool::running_of(obj, KxIACONSTR_CLID);
    if (!ia) return 0;
    // The attribute is read into a full KxTAGDATA and narrowed afterwards, since the place given
    // by the caller is only a KxLONG.
    KxTAGDATA language = 0;
    KxGetAttrs(ia, KxICA_Language, &language, KxTAG_END);
    *to = static_cast<KxLONG>(language);
    return 1;
}

// KxDrag: a macro button that starts a constraint interactor of the running
// one's language ("Constraint_1429"), or a plain one when none runs.
KxTAGDATA drag(KxOBJ obj, KxTAG *argument) {
    if (!KxSendMsgA(obj, KxTLM_MAYDRAG, 0, 0, argument)) return 0;
    if (!kx::tool::layer_of(obj)) return 0;
    const char *tool = registration.text(kMacroName);
    KxLONG language = 0;
    // Asking by message rather than calling fetch lets a class built on this one give its own
    // answer.
    const bool fetched =
        KxSendMsgA(obj, KxTLM_FETCH, 0, 0, reinterpret_cast<KxTAG *>(&language)) != 0;
    std::string name = tool;
    if (!fetched)
        return kx::tool::macro_button(registration.app(), name, tool,
                                      registration.text(kLongDescription), KxIACONSTR_CLID,
                                      nullptr);
    name += "_" + std::to_string(language);
    // The language travels as the integer value of KxICA_Language, 1429 for a button named
    // Constraint_1429; the double item stays 0.
    KxTAG settings[] = {{KxMCA_Tag, KxICA_Language},
                        {KxMCA_Value, static_cast<KxTAGDATA>(language)},
                        {KxMCA_Double, 0},
                        {KxTAG_END, 0}};
    return kx::tool::macro_button(registration.app(), name, tool,
                                  registration.text(kLongDescription), KxIACONSTR_CLID, settings);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer;
    // Both calls come before the switch because creation and class messages may concern the class
    // record, while the switch expects a button. An answered message goes no further.
    if (kx::tool::class_part(registration, icon, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    switch (msg) {
    case KxRM_GET: return kx::tool::get(cl, obj, tags, icon, KxIACONSTR_CLID);
    case KxTLM_PRESS:
        return kx::tool::press_with_start_value(registration.app(), obj, p1, KxIACONSTR_CLID);
    case KxTLM_FETCH: return fetch(obj, tags);
    case KxTLM_LONGHELP: return kx::word(registration.text(kLongDescription));
    case KxTLM_HELP: return kx::word(registration.text(kDescription));
    case KxTLM_DRAG: return drag(obj, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterConstraintToolClass(KxAPP *app) {
    // The tool base, the interactor and the macro button are named as needed classes, since
    // creating, pressing and dragging the button rely on them.
    return registration.define(
        app, {KxRegisterToolClass, KxRegisterIaConstraintClass, KxRegisterMacroButtonClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxTOOL_CLID, KxCONSTRAINTTOOL_CLID, dispatch, 0, KxRCA_Name,
                                 "kxcontol", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                                 "kxconstr", KxRCA_Description, registration.text(kTool),
                                 KxTAG_END);
        },
        kx::tool::add_to_list);
}
