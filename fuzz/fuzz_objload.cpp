// Loads stored objects: a chain of classes 6 (the model) <- 7 <- 4 whose
// read handlers read fields chosen by the versions stored for them, and the
// scene objects of the object library with their attributes, keys and
// children, and the version-3 material's model, from a plain file (most significant byte first) and from an IFF
// stream in the other byte order, into a new object and into a given one.
#include "fuzz_support.h"
#include "kxcode.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxobjio.h"
#include "kxoops.h"
#include "kxraytr.h"
#include "kxv3mat.h"

namespace {

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

KxTAGDATA stored(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg != KxRM_READ) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
    KxOBJ f = file_of(tags);
    KxLONG l;
    double d;
    char text[32];
    switch (KxVersionForClid(cl->object.clid, tags) % 4) {
    case 0: return KxFileCall(f, KxFM_READLONG, &l);
    case 1: return KxFileCall(f, KxFM_READFLOAT, &d);
    case 2:
        return KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, text, KxFA_Length, sizeof text, KxTAG_END);
    default: return 1;
    }
}

void classes() {
    static bool made = false;
    if (made) return;
    KxObjSetup(kxfuzz::app());
    KxRegisterPolyhedronClass(kxfuzz::app());
    KxRegisterTimeClass(kxfuzz::app());
    KxRaytrSetup(kxfuzz::app());
    KxCodeSetup(kxfuzz::app());
    KxRegisterV3MatModelClass(kxfuzz::app());
    KxClassCreate(6, 7, stored, 0, KxRCA_Version, 3, KxTAG_END);
    KxClassCreate(7, 4, stored, 0, KxRCA_Version, 3, KxTAG_END);
    made = true;
}

void load(KxCLID file_class, const char *name, KxTAGDATA order, KxOBJ into) {
    KxOBJ f = KxObjectCreate(file_class, KxFA_Name, name, KxFA_Mode, "rb", KxIFFA_ByteOrder,
                             order, KxTAG_END);
    if (!f) return;
    KxOBJ obj = KxObjectLoad(into, KxRA_FileObject, f, KxTAG_END);
    if (obj && obj != into) KxObjectDelete(obj);
    KxObjectDelete(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kxfuzz::app();
    classes();
    const char *name = kxfuzz::input_file(data, size);
    load(KxFILE_CLID, name, 1, nullptr);
    load(KxIFF_CLID, name, 0, nullptr);
    KxOBJ given = KxObjectCreate(7, KxRA_Name, "given", KxTAG_END);
    load(KxFILE_CLID, name, 1, given);
    KxObjectDelete(given);
    given = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "level", KxTAG_END);
    load(KxFILE_CLID, name, 1, given);
    KxObjectDelete(given);
    return 0;
}
