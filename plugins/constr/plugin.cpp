// The constraint plug-in's entry points: what it registers depends on the
// companion classes the host has.
#include "kxconstr.h"
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxwin.h"

namespace {

kx::plugin::Library library("kxconstr", "plugin", nullptr, 0);

using namespace kx::plugin;
constexpr Step steps[] = {
    probe_register(KxPRIMITIVE_CLID, KxRegisterConstraintClass),
    probe_register(KxINTERACTOR_CLID, KxRegisterIaConstraintClass),
    probe_register(KxINTERACTORGADGET_CLID, KxRegisterIaConstraintGadgetClass),
    // The gadget registry is probed in its own right: a host may have the
    // gadget base without it.
    announce_class(KxIACONSTRGAD_CLID, KxIAGADGETREGISTRY_CLID, KxIGRM_ADDGADGET,
                   value(KxIACONSTR_CLID), value(0), value(KxIACONSTRGAD_CLID)),
    probe_register(KxPROPWINDOWPROBE_CLID, KxRegisterConstraintLanguageGadgetClass),
    // The tool where the tool base is and registers.
    probe_register(KxTOOL_CLID, KxRegisterToolClass, 1),
    probe_register(KxTOOL_CLID, KxRegisterConstraintToolClass),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
