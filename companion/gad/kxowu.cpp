// The property helpers of the gadget-library stand-in: an edit applied to
// an object, an object's value shown in a gadget.  A null object or gadget
// is left alone: a window whose object has gone writes nothing.
#include "kxgad.h"

extern "C" int KxOWuSetString(KxOBJ obj, KxULONG tag, const char *text) {
    if (!obj) return 0;
    KxSetAttrs(obj, tag, text, KxTAG_END);
    return 1;
}

extern "C" int KxOWuSetStringGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag, KxULONG gadtag) {
    if (!obj || !gadget) return 0;
    KxTAGDATA text = 0;
    KxGetAttrs(obj, objtag, &text, KxTAG_END);
    KxSetAttrs(gadget, gadtag, text, KxTAG_END);
    return 1;
}

extern "C" int KxOWuSetFloat(KxOBJ obj, KxULONG tag, KxFLOAT value) {
    if (!obj) return 0;
    KxSetAttrs(obj, tag, &value, KxTAG_END);
    return 1;
}

extern "C" int KxOWuSetInt(KxOBJ obj, KxULONG tag, KxTAGDATA value) {
    if (!obj) return 0;
    KxSetAttrs(obj, tag, value, KxTAG_END);
    return 1;
}

extern "C" int KxOWuSetVector(KxOBJ obj, KxULONG tag, const KxVECTOR *value) {
    if (!obj || !value) return 0;
    KxVECTOR v = *value;
    KxSetAttrs(obj, tag, &v, KxTAG_END);
    return 1;
}

extern "C" int KxOWuSetIntGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag, KxULONG gadtag) {
    if (!obj || !gadget) return 0;
    KxTAGDATA value = 0;
    KxGetAttrs(obj, objtag, &value, KxTAG_END);
    KxSetAttrs(gadget, gadtag, value, KxTAG_END);
    return 1;
}

// The object copies the vector to the address given, as a public
// attribute's value in its own form.
extern "C" int KxOWuSetVectorGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag) {
    if (!obj || !gadget) return 0;
    union {
        KxVECTOR vector;
        unsigned char bytes[128];
    } value{};
    KxGetAttrs(obj, objtag, &value, KxTAG_END);
    KxSetAttrs(gadget, KxVEA_Value, &value.vector, KxTAG_END);
    return 1;
}
