// Imports a version-3 scene file through the importer as the host does:
// created on the file, told to read its records into the scene's targets
// (replacing what they hold for inputs of odd length), deleted; the targets
// are emptied for the next input.
#include "fuzz_support.h"
#include "kxcode.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxraytr.h"
#include "kxv3io.h"

#include <cstdlib>

namespace {

struct Targets {
    KxOBJ scene = nullptr; // kept for the process
    KxOBJ objects = nullptr;
    KxOBJ materials = nullptr;
};

KxOBJ part(KxOBJ scene, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(scene, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

const Targets &targets() {
    static const Targets t = [] {
        KxAPP *app = kxfuzz::app();
        if (!KxObjSetup(app) || !KxCodeSetup(app) || !KxLayerSetup(app) || !KxRaytrSetup(app) ||
            !KxDtSetup(app) || !KxFrioSetup(app) || !KxRegisterV3IOClass(app))
            std::abort();
        // The trace would grow with every input.
        KxObjTraceEnable(0);
        KxOBJ scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        if (!scene) std::abort();
        return Targets{scene, part(scene, KxSCA_Objects), part(scene, KxSCA_Materials)};
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Targets &t = targets();
    const char *name = kxfuzz::input_file(data, size);
    KxOBJ imp = KxObjectCreate(KxV3IO_CLID, KxIEA_Name, name, KxIEA_Objects, t.objects,
                               KxIEA_Materials, t.materials, KxIEA_Direction, KxIE_READ,
                               KxTAG_END);
    if (imp) {
        KxSendMsgA(imp, KxIEM_READOBJECTS, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{size & 1}));
        KxObjectDelete(imp);
    }
    KxSendMsgA(t.objects, KxCNM_CLEAR, 0, 0, nullptr);
    KxSendMsgA(t.materials, KxCNM_CLEAR, 0, 0, nullptr);
    return 0;
}
