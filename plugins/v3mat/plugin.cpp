// The version-3 material library's entry points: with the renderer present,
// the render material is registered; with the material model base, the
// model; with the editor registry, the editor, announced with its model.
#include "kxplugin.h"
#include "kxcode.h"
#include "kxdtype.h"
#include "kxraytr.h"
#include "kxv3mat.h"

namespace {

kx::plugin::Library library("kxv3mat", "plugin", nullptr, 0);

using namespace kx::plugin;
int register_editor(KxAPP *app, Library &) {
    return KxRegisterV3MatGadgetClass(app) ? kGoOn : 0;
}

const Step steps[] = {
    probe_register(KxRAYTRPROBE_CLID, KxRegisterV3MaterialClass, 0),
    probe_register(KxMATERIALBASE_CLID, KxRegisterV3MatModelClass, 1),
    require(KxMATEDITORS_CLID),
    call(register_editor),
    announce(KxMATEDITORS_CLID, KxMER_ADD, value(KxV3MATMODEL_CLID), value(0),
             value(KxV3MATGADGET_CLID)),
    announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDMATERIAL, value(KxV3MATMODEL_CLID), value(0),
             pointer("V3 material")),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 0); }
