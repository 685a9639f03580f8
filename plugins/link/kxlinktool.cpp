// The link tool (1297): the button of the tool list that starts the link
// interactor in the current layer.
#include "kxlink.h"
#include "kxtoolbutton.h"

#include "kxoops.h"
#include "kxregister.h"
#include "kxwin.h"

namespace {

// Defines a tool class whose instances are buttons. The dispatcher offers each message first to
// the shared tool part, then to the registration's class messages, and only then answers it here
// or hands it to the superclass. A press passes the link interactor's class id to the shared press
// helper, so no link is made in this code. The texts and the icon belong to the class and serve
// every button.
KxLOCALESTR texts[] = {
    {"Link", "Link", 0},
    {"LongDescription", "Create link object", 0},
    {"Description", "Create Link", 0},
};
// Indices into texts, in the same order; a new text needs its place in both, because kTexts is the
// count given to the registration.
enum { kTool, kLongDescription, kDescription, kTexts };

kx::ClassRegistration registration("kxlink", "kxlinktool", texts, kTexts);

// The first string gives 16 by 16 pixels, 3 colours and 1 character per pixel; three colour
// strings and sixteen rows must follow.
const char *const icon_xpm[] = {
    "16 16 3 1",        "  c None",         ". c #000000",      "+ c #C0C0C0",
    "                ", "   ....         ", "  .++++.        ", " .+.  .+.       ",
    " .+.  .+.       ", " .+.  .+....    ", "  .++++.++++.   ", "   ....+.  .+.  ",
    "    .+.+.  .+.  ", "    .+..+.  .+. ", "     .+..++++.  ", "      .+.....   ",
    "       .+.      ", "        .       ", "                ", "                ",
};
kx::tool::ClassIcon icon(icon_xpm);

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kx::tool::create_button(cl, rec, p1, p2, tags, icon.get(), registration.text(kTool),
                                   registration.text(kLongDescription));
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer;
    // A true result means answer has been filled; before that it is uninitialised and must not be
    // read.
    if (kx::tool::class_part(registration, icon, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    switch (msg) {
    case KxRM_GET: return kx::tool::get(cl, obj, tags, icon, KxIALINK_CLID);
    case KxTLM_PRESS:
        return kx::tool::press_with_start_value(registration.app(), obj, p1, KxIALINK_CLID);
    case KxTLM_LONGHELP: return kx::word(registration.text(kLongDescription));
    case KxTLM_HELP: return kx::word(registration.text(kDescription));
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterLinkToolClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterToolClass, KxRegisterIaLinkClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxTOOL_CLID, KxLINKTOOL_CLID, dispatch, 0, KxRCA_Name,
                                 "kxlinktool", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                                 "kxlink", KxRCA_Description, registration.text(kTool),
                                 KxTAG_END);
        },
        kx::tool::add_to_list);
}
