// The FreeType plug-in's readers of outside data: the input as a font file,
// outlined through a run of the font class (printable ASCII and a few
// characters beyond), and as a stored object loaded in the host's way (a
// text outline with its font among them).  A loaded outline is not run: the
// font file it names is any path.
#include "fuzz_support.h"
#include "kxfile.h"
#include "kxfretyp.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxwindow.h"

#include <cstdlib>
#include <initializer_list>

namespace {

constexpr KxCLID kReceiverClass = 9850;
constexpr KxULONG kTakeCurve = 9850000;

KxTAGDATA receiver_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg != kTakeCurve) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (auto curve = reinterpret_cast<KxOBJ>(tags)) KxObjectDelete(curve);
    return 1;
}

KxOBJ receiver() {
    static KxOBJ r = [] {
        KxAPP *app = kxfuzz::app();
        if (!KxObjSetup(app) || !KxRegisterFreetypeFontClass(app) ||
            !KxRegisterFreetypeObjectClass(app) ||
            !KxClassCreate(KxROOT_CLID, kReceiverClass, receiver_dispatch, 0, KxTAG_END))
            std::abort();
        KxOBJ o = KxObjectCreate(kReceiverClass, KxTAG_END);
        if (!o) std::abort();
        return o;
    }();
    return r;
}

void outline(const char *name) {
    KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, name, KxTAG_END);
    if (!font) return;
    if (KxSendMsgA(font, KxFNM_BEGINOUTLINE, 0, 0, nullptr)) {
        auto send = [font](KxULONG c) {
            KxSendMsgA(font, KxFNM_OUTLINECHAR, kx::word(receiver()), kTakeCurve,
                       reinterpret_cast<KxTAG *>(KxTAGDATA{c}));
        };
        for (KxULONG c = 32; c < 127; ++c) send(c);
        for (KxULONG c : {0xE9UL, 0x4E00UL, 0x10FFFFUL, 0xFFFFFFFFUL}) send(c);
        KxSendMsgA(font, KxFNM_ENDOUTLINE, 0, 0, nullptr);
    }
    KxObjectDelete(font);
}

void load(const char *name) {
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "rb", KxTAG_END);
    if (!f) return;
    if (KxOBJ obj = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END)) KxObjectDelete(obj);
    KxObjectDelete(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    receiver();
    const char *name = kxfuzz::input_file(data, size);
    outline(name);
    load(name);
    return 0;
}
