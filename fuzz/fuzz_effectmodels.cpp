// Loads stored effect models: the blur, glow, dithering, edge detection, fog,
// saturation and point-particle models, whatever versions their headers name, from a
// plain file (most significant byte first) and from an IFF stream in the
// other byte order, into a new object and into a model of each class;
// what loads is saved again.
#include "fuzz_support.h"
#include "kxblur.h"
#include "kxcode.h"
#include "kxdetedr.h"
#include "kxdither.h"
#include "kxdtype.h"
#include "kxfog.h"
#include "kxfrio.h"
#include "kxglow.h"
#include "kxiff.h"
#include "kxobj.h"
#include "kxobjio.h"
#include "kxppepoint.h"
#include "kxraytr.h"
#include "kxsatura.h"

#include <cstdlib>

namespace {

const KxCLID kModels[] = {KxBLURMODEL_CLID, KxGLOWMODEL_CLID, KxDITHERMODEL_CLID,
                          KxEDGEMODEL_CLID, KxFOGMODEL_CLID,  KxSATURATIONMODEL_CLID,
                          KxPPEPOINTMODEL_CLID};

void start() {
    static bool started = false;
    if (started) return;
    KxAPP *app = kxfuzz::app();
    if (!KxDtSetup(app) || !KxFrioSetup(app) || !KxRaytrSetup(app) || !KxObjSetup(app) ||
        !KxCodeSetup(app) || !KxRegisterBlurModelClass(app) ||
        !KxRegisterGlowImageEffectModelClass(app) || !KxRegisterDitheringModelClass(app) ||
        !KxRegisterEdgeDetectionModelClass(app) || !KxRegisterFogModelClass(app) ||
        !KxRegisterSaturationModelClass(app) || !KxRegisterSDKPPEPointModelClass(app))
        std::abort();
    started = true;
}

// Saves what was loaded: every field it holds must be writable.
void save(KxOBJ obj) {
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "fuzz_effectmodels.out", KxFA_Mode, "wb",
                             KxTAG_END);
    if (!f) return;
    KxObjectSave(obj, KxRA_FileObject, f, KxTAG_END);
    KxObjectDelete(f);
}

void load(KxCLID file_class, const char *name, KxTAGDATA order, KxOBJ into) {
    KxOBJ f = KxObjectCreate(file_class, KxFA_Name, name, KxFA_Mode, "rb", KxIFFA_ByteOrder,
                             order, KxTAG_END);
    if (!f) return;
    KxOBJ obj = KxObjectLoad(into, KxRA_FileObject, f, KxTAG_END);
    KxObjectDelete(f);
    if (obj) save(obj);
    if (obj && obj != into) KxObjectDelete(obj);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    start();
    const char *name = kxfuzz::input_file(data, size);
    load(KxFILE_CLID, name, 1, nullptr);
    load(KxIFF_CLID, name, 0, nullptr);
    for (KxCLID id : kModels) {
        KxOBJ given = KxObjectCreate(id, KxTAG_END);
        if (!given) std::abort();
        load(KxFILE_CLID, name, 1, given);
        KxObjectDelete(given);
    }
    return 0;
}
