// The object property window (677) and the property panel (653) of the
// gadget-library stand-in: property windows with nothing of their own.
#include "kxgad.h"
#include "kxregister.h"

namespace {

// Registers two subclasses of the property window class that add no instance data and pass every
// message up to it. Each has its own registration, handed to the shared dispatcher as a template
// argument, so a free-class message reaches the right one.
kx::ClassRegistration object_window, panel;

template <kx::ClassRegistration &R>
KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) R.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int define(kx::ClassRegistration &r, KxAPP *app, KxCLID id, const char *name, KxDISPATCHER proc) {
    return r.define(app, {KxRegisterPropertyWindowClass}, {}, [&](KxLOCALESTR *) {
        // Instance size 0 means the dispatcher has nowhere to keep state per window; a field added
        // later needs a size here.
        return KxClassCreate(KxPROPWINDOW_CLID, id, proc, 0, KxRCA_Name, name, KxRCA_Organization,
                             "Tarnwell", KxTAG_END);
    });
}

} // namespace

extern "C" int KxRegisterObjectPropertyWindowClass(KxAPP *app) {
    return define(object_window, app, KxOBJPROPWINDOW_CLID, "KxObjectPropertyWindow",
                  dispatch<object_window>);
}

extern "C" int KxRegisterPropertyPanelClass(KxAPP *app) {
    return define(panel, app, KxPROPPANEL_CLID, "KxPropertyPanel", dispatch<panel>);
}
