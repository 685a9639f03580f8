// Reads an IFF stream chunk by chunk: the outer FORM or LIST through the
// creation, nested FORM and LIST chunks recursively, typed values of either
// byte order inside the others, each chunk left by ENDREAD or SKIP.  The
// input's length chooses the byte order.
#include "fuzz_support.h"
#include "kxiff.h"
#include "kxoops.h"

namespace {

void read_values(KxOBJ f, KxULONG id) {
    KxLONG l;
    KxWORD w;
    double d;
    float d32;
    KxUBYTE b;
    char text[16];
    for (int i = 0; i < 4; ++i) {
        switch ((id >> (8 * i)) & 7) {
        case 0: KxFileCall(f, KxFM_READLONG, &l); break;
        case 1: KxFileCall(f, KxFM_READWORD, &w); break;
        case 2: KxFileCall(f, KxFM_READFLOAT, &d); break;
        case 3: KxFileCall(f, KxFM_READFLOAT32, &d32); break;
        case 4: KxFileCall(f, KxFM_READBYTE, &b); break;
        case 5:
            KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, text, KxFA_Length, sizeof text, KxTAG_END);
            break;
        case 6:
            KxSendMsg(f, KxFM_READ, KxFA_Buffer, text, KxFA_Length, sizeof text, KxTAG_END);
            break;
        default: break;
        }
    }
}

// Every successful BEGINREAD moves on by a header at least, and every chunk
// is left at or beyond its end: the walk ends without a cap on its count.
void walk(KxOBJ f, int depth) {
    KxULONG id = 0;
    while (KxFileCall(f, KxIFFM_BEGINREAD, &id)) {
        if ((id == KxIFF_FORM || id == KxIFF_LIST) && depth < 32) {
            char type[4];
            if (KxSendMsg(f, KxFM_READ, KxFA_Buffer, type, KxFA_Length, 4, KxTAG_END))
                walk(f, depth + 1);
        } else {
            read_values(f, id);
        }
        if (id & 0x100)
            KxFileCall(f, KxIFFM_SKIP, 0);
        else
            KxFileCall(f, KxIFFM_ENDREAD, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kxfuzz::app();
    const char *name = kxfuzz::input_file(data, size);
    KxULONG id = 0, type = 0, error = 0;
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, name, KxFA_Mode, "rb", KxIFFA_Id, &id,
                             KxIFFA_Type, &type, KxIFFA_ByteOrder, size & 1, KxRA_Error, &error,
                             KxTAG_END);
    if (f) {
        walk(f, 1);
        KxObjectDelete(f);
    }
    // The same bytes as a plain stream of chunks at the top level.
    f = KxObjectCreate(KxIFF_CLID, KxFA_Name, name, KxFA_Mode, "rb", KxTAG_END);
    if (f) {
        walk(f, 0);
        KxObjectDelete(f);
    }
    return 0;
}
