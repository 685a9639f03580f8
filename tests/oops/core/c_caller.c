/* A C caller of the object model: the headers compile as C, and the
 * variable-argument entry points take words (KxTAGDATA) as a C caller passes
 * them once each int is cast to a word. */
#include "kxoops.h"

#define W(x) ((KxTAGDATA)(x))

/* Names an object through KxSetAttrs, reads the name and its reference count
 * back through KxGetAttrs and unreferences it through KxSendMsg: 1 when all
 * arrived as sent. */
int c_caller_round_trip(void) {
    KxOBJ obj = KxObjectCreate(KxROOT_CLID, W(KxRA_Name), W("from C"), W(KxTAG_END));
    KxTAGDATA name = 0, count = 0;
    int ok;
    if (!obj) return 0;
    KxSetAttrs(obj, W(KxRA_RefCount), W(1), W(KxTAG_END));
    KxGetAttrs(obj, W(KxRA_Name), W(&name), W(KxRA_RefCount), W(&count), W(KxTAG_END));
    ok = name == W(obj->name) && count == 1;
    /* The last unreference deletes it and answers 1. */
    return ok && KxSendMsg(obj, KxRM_UNREF, W(KxTAG_END)) == 1;
}
