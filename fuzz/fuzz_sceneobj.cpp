// Loads stored scene objects: constraints, scripting constraints with their
// target lists, links with their pairs, and objects of the object base with
// own ids and children, one after the other until the stream ends or
// refuses, from a plain file
// (most significant byte first) and from an IFF stream in the other byte
// order; each stream is loaded twice, so that the second load meets the own
// ids of the first.  What loaded is then asked for its targets, copied and
// deleted.
#include "fuzz_support.h"
#include "kxconstr.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxlink.h"
#include "kxobj.h"
#include "kxoops.h"

#include <vector>

namespace {

constexpr int kMostObjects = 32;

void classes() {
    static bool made = false;
    if (made) return;
    KxObjSetup(kxfuzz::app());
    KxRegisterConstraintLanguageClass(kxfuzz::app());
    KxRegisterLinkClass(kxfuzz::app());
    made = true;
}

void count_target(KxOBJ, KxTAGDATA data) { ++*reinterpret_cast<int *>(data); }

void load(KxCLID file_class, const char *name, KxTAGDATA order, std::vector<KxOBJ> &loaded) {
    KxOBJ f = KxObjectCreate(file_class, KxFA_Name, name, KxFA_Mode, "rb", KxIFFA_ByteOrder,
                             order, KxTAG_END);
    if (!f) return;
    for (int i = 0; i < kMostObjects; ++i) {
        KxOBJ obj = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        if (!obj) break;
        loaded.push_back(obj);
    }
    KxObjectDelete(f);
}

void exercise(std::vector<KxOBJ> &loaded) {
    KxCONTROLLEDHOOK hook = count_target;
    for (KxOBJ o : loaded) {
        int found = 0;
        KxSendMsg(o, KxPRM_ENUMCONTROLLED, KxRA_Hook, hook, KxRA_HookData, &found, KxTAG_END);
        if (auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(o, KxRM_COPY, 0, 0, nullptr)))
            KxObjectDelete(copy);
    }
    for (KxOBJ o : loaded) KxObjectDelete(o);
    loaded.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kxfuzz::app();
    classes();
    const char *name = kxfuzz::input_file(data, size);
    std::vector<KxOBJ> loaded;
    for (int twice = 0; twice < 2; ++twice) load(KxFILE_CLID, name, 1, loaded);
    exercise(loaded);
    for (int twice = 0; twice < 2; ++twice) load(KxIFF_CLID, name, 0, loaded);
    exercise(loaded);
    return 0;
}
