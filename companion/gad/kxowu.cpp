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
