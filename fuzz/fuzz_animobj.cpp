// The creator and the field evaluator as stored objects: the input loaded
// in the host's way from a plain file and from an IFF stream, and a loaded
// object run through a time step, so that what was read is used.
#include "fuzz_support.h"
#include "kxcreator.h"
#include "kxfieldev.h"
#include "kxfile.h"
#include "kxiff.h"
#include "kxobj.h"
#include "kxoops.h"

#include <cstdlib>

namespace {

void classes() {
    static bool made = false;
    if (made) return;
    KxAPP *app = kxfuzz::app();
    if (!KxObjSetup(app) || !KxRegisterCreatorClass(app) || !KxRegisterFieldEvaluatorClass(app))
        std::abort();
    made = true;
}

void load(KxCLID file_class, const char *name, KxTAGDATA order) {
    KxOBJ f = KxObjectCreate(file_class, KxFA_Name, name, KxFA_Mode, "rb", KxIFFA_ByteOrder,
                             order, KxTAG_END);
    if (!f) return;
    KxOBJ obj = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
    KxObjectDelete(f);
    if (!obj) return;
    if (!KxIsClassRecord(obj)) {
        KxOBJ top = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
        if (top && KxObjAddChild(top, obj)) {
            double before = 0, now = 0.5;
            KxSendMsgA(obj, KxOBM_BEGIN, 0, 0, nullptr);
            KxSendMsgA(obj, KxOBM_TIME, kx::word(&before), 0, reinterpret_cast<KxTAG *>(&now));
            KxObjectDelete(top);
            return;
        }
        KxObjectDelete(top);
        KxObjectDelete(obj);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    classes();
    const char *name = kxfuzz::input_file(data, size);
    load(KxFILE_CLID, name, 1);
    load(KxIFF_CLID, name, 0);
    return 0;
}
