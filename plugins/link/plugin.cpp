// The link library's entry points: the link on the primitive, the link
// gadget on the interactor gadget with its pairing announced, and the
// library's (empty) list of attributes whose change needs an update.
#include "kxiagad.h"
#include "kxlink.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxwin.h"

namespace {

kx::plugin::Library library("kxlink", "plugin", nullptr, 0);

const KxULONG kUpdateAttrs[] = {0};

using namespace kx::plugin;
const Step steps[] = {
    probe_register(KxPRIMITIVE_CLID, KxRegisterLinkClass),
    probe_register(KxTOOL_CLID, KxRegisterLinkToolClass),
    probe_register(KxINTERACTORGADGET_CLID, KxRegisterIaLinkGadgetClass),
    announce_class(KxLINKGADGET_CLID, KxIAGADGETREGISTRY_CLID, KxIGRM_ADDGADGET,
                   value(KxIALINK_CLID), value(0), value(KxLINKGADGET_CLID)),
    announce(KxUPDATEREGISTRY_CLID, KxURM_ADDATTRS, value(0), value(0), pointer(kUpdateAttrs)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) {
    library.init(app, steps);
    return 1;
}

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
