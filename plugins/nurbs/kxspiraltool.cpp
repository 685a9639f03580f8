// The helix tool (1789): the button of the tool list that starts the helix
// interactor in the current layer, remembers the type and count of the
// first helix it started, sets them on a running helix on request, and
// dragged, makes a macro button that starts a helix with the running one's
// type and count.
#include "kxnurbs.h"
#include "kxtoolbutton.h"

#include "kxlayer.h"
#include "kxoops.h"
#include "kxregister.h"
#include "kxwin.h"

#include <string>

namespace {

KxLOCALESTR texts[] = {
    {"Tool", "Helix", 0},
    {"LongDescription", "Create helix curves", 0},
    {"Description", "Helix curve tool", 0},
};
enum { kTool, kLongDescription, kDescription, kTexts };

kx::ClassRegistration registration("kxnurbs", "kxspiraltool", texts, kTexts);

const char *const icon_xpm[] = {
    "16 16 9 1",        "  c None",         ". c #000000",      "+ c #202080",
    "@ c #3030C0",      "# c #5050FF",      "$ c #8080FF",      "% c #B0B0FF",
    "& c #E0E0FF",      "* c #FFFFFF",      "     .+@@@+.    ", "   .@#$$$$$#@.  ",
    "  .#%&     &%#. ", "   .@#$$$$$#@.  ", "     .+@@@+.    ", "   .@#$$$$$#@.  ",
    "  .#%&  **  &%#.", "   .@#$$$$$#@.  ", "     .+@@@+.    ", "   .@#$$$$$#@.  ",
    "  .#%&     &%#. ", "   .@#$$$$$#@.  ", "     .+@@@+.    ", "      .%&%.     ",
    "       .*.      ", "                ",
};
kx::tool::ClassIcon icon(icon_xpm);

// The type and count a press or a drag fetches: the start of the record.
struct Defaults {
    KxLONG type;
    KxLONG count;
};

struct Tool {
    Defaults remembered;
    KxLONG fetched; // 1 once a press started a helix and fetched its settings
};

Tool *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Tool *>(KxInstData(cl, obj)); }

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kx::tool::create_button(cl, rec, p1, p2, tags, icon.get(),
                                   registration.text(kTool),
                                   registration.text(kLongDescription));
}

// KxAction: an activation starts a helix in the tool's layer; the first
// that starts one fetches its type and count.
KxTAGDATA press(KxOBJ obj, Tool *t, KxTAGDATA event) {
    if (event != KxTL_ACTIVATED) return kx::word(obj);
    KxOBJ layer = kx::tool::layer_of(obj);
    if (!layer) return kx::word(obj);
    if (kx::tool::start(registration.app(), layer, KxIASPIRAL_CLID) && !t->fetched) {
        KxSendMsgA(obj, KxTLM_FETCH, 0, 0, reinterpret_cast<KxTAG *>(&t->remembered));
        t->fetched = 1;
    }
    return kx::word(obj);
}

// KxGetDefaults: the running helix's type and count, into the record given
// or, without one, the tool's own.
KxTAGDATA fetch(KxOBJ obj, Tool *t, KxTAG *where) {
    auto *to = where ? reinterpret_cast<Defaults *>(where) : &t->remembered;
    KxOBJ ia = kx::tool::running_of(obj, KxIASPIRAL_CLID);
    if (!ia) return 0;
    KxTAGDATA type = 0, count = 0;
    KxGetAttrs(ia, KxSPA_Type, &type, KxSPA_Count, &count, KxTAG_END);
    to->type = static_cast<KxLONG>(type);
    to->count = static_cast<KxLONG>(count);
    return 1;
}

// KxSetDefaults: the remembered type and count on the running helix.
KxTAGDATA apply(KxOBJ obj, const Tool *t) {
    if (KxOBJ ia = kx::tool::running_of(obj, KxIASPIRAL_CLID))
        KxSetAttrs(ia, KxSPA_Type, t->remembered.type, KxSPA_Count, t->remembered.count,
                   KxTAG_END);
    return 1;
}

// KxDrag: a macro button that starts a helix of the running one's type and
// count ("Helix_2_100"), or a plain one when none runs.
KxTAGDATA drag(KxOBJ obj, Tool *t, KxTAG *argument) {
    if (!KxSendMsgA(obj, KxTLM_MAYDRAG, 0, 0, argument)) return 0;
    if (!kx::tool::layer_of(obj)) return 0;
    const char *tool = registration.text(kTool);
    const bool fetched =
        KxSendMsgA(obj, KxTLM_FETCH, 0, 0, reinterpret_cast<KxTAG *>(&t->remembered)) != 0;
    std::string name = tool;
    if (!fetched)
        return kx::tool::macro_button(registration.app(), name, tool, nullptr, KxIASPIRAL_CLID,
                                      nullptr);
    name += "_" + std::to_string(t->remembered.type) + "_" + std::to_string(t->remembered.count);
    KxTAG settings[] = {{KxMCA_Tag, KxSPA_Type},
                        {KxMCA_Value, static_cast<KxTAGDATA>(t->remembered.type)},
                        {KxMCA_Double, 0},
                        {KxMCA_Tag, KxSPA_Count},
                        {KxMCA_Value, static_cast<KxTAGDATA>(t->remembered.count)},
                        {KxMCA_Double, 0},
                        {KxTAG_END, 0}};
    return kx::tool::macro_button(registration.app(), name, tool, nullptr, KxIASPIRAL_CLID,
                                  settings);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer;
    if (kx::tool::class_part(registration, icon, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Tool *t = own(cl, obj);
    switch (msg) {
    case KxRM_GET: return kx::tool::get(cl, obj, tags, icon, KxIASPIRAL_CLID);
    case KxTLM_PRESS: return press(obj, t, p1);
    case KxTLM_APPLY: return apply(obj, t);
    case KxTLM_FETCH: return fetch(obj, t, tags);
    case KxTLM_DRAG: return drag(obj, t, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterSpiralToolClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterIaSpiralClass, KxRegisterToolClass, KxRegisterMacroButtonClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxTOOL_CLID, KxSPIRALTOOL_CLID, dispatch, sizeof(Tool),
                                 KxRCA_Name, "kxspiraltool", KxRCA_Organization, "Tarnwell",
                                 KxRCA_Library, "kxnurbs", KxRCA_Description,
                                 registration.text(kTool), KxTAG_END);
        },
        kx::tool::add_to_list);
}
