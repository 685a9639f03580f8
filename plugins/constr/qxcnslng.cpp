// The property window of the scripting constraints, qxcnslng (1439), a
// property window (167) of its own for the constraints of both languages.
// It adds no gadgets: the base's own panel shows the constraint.
#include "kxconstr_int.h"
#include "kxgad.h"
#include "kxpropwin.h"
#include "kxwindow.h"

namespace {

using namespace kx::plugin::propwin;

kx::ClassRegistration registration;

// The changes of a scripting constraint the window shows.
constexpr KxULONG kRefreshTags[] = {0, KxCNSLNG_ATTR};

const WindowClass window{"qxcnslng", kRefreshTags, &registration};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterConstraintLanguageGadgetClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterWindowClass, KxRegisterPropertyWindowClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxPROPWINDOW_CLID, KxCNSLNGWINDOW_CLID, dispatch_of<window>,
                                 sizeof(Window), KxRCA_Name, "qxcnslng", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxconstr", KxTAG_END);
        },
        [](KxCLASS *) {
            // Offered once the class is there, so that the base never names a
            // window class that does not exist.
            announce(KxCNSLNGWINDOW_CLID, KxLANGUAGE_B_CLID);
            announce(KxCNSLNGWINDOW_CLID, KxLANGUAGE_A_CLID);
        });
}
