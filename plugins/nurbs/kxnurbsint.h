// What the helix's gadgets share: lines performed through the application's
// macro object, so that every change they make can be recorded and played
// back, and the controls they put into their manager.  Private to
// libkxnurbs.
#ifndef KXNURBSINT_H
#define KXNURBSINT_H

#include "kxoops.h"
#include "kxwin.h"
#include "kxwidget.h"

namespace kxnurbs {

// Performs the line at once; 0 without a macro object (nothing is done).
inline KxTAGDATA perform(KxAPP *app, KxTAG *line) {
    KxOBJ macros = app ? KxAppMacros(app) : nullptr;
    return macros ? KxSendMsgA(macros, KxMCM_PERFORM, 0, 0, line) : 0;
}

// The line that sets one attribute of the running interactor: the value
// itself, or (by_address) the address of a double.
inline KxTAGDATA set_interactor(KxAPP *app, KxOBJ interactor, KxULONG tag, KxTAGDATA value,
                                bool by_address) {
    return perform(app, kx::TagArgs(KxMCA_Symbol, "KxCurrentInteractor", KxMCA_Object, interactor,
                                    KxMCA_Message, KxRM_SET, KxMCA_Tag, tag, KxMCA_Value, value,
                                    KxMCA_Double, by_address ? 1 : 0, KxTAG_END)
                            .items);
}

// A control of a gadget put into its manager, which then holds it beside
// its parent; one that cannot be put there is let go.
inline KxOBJ insert(KxOBJ manager, KxOBJ control, KxLONG anchor) {
    if (!control) return nullptr;
    if (manager && KxSendMsg(manager, KxGMM_INSERT, KxGMA_Slave, control, 22502, anchor,
                             KxTAG_END))
        return control;
    KxTAGDATA parent = 0;
    KxGetAttrs(control, KxWGA_Parent, &parent, KxTAG_END);
    if (parent)
        KxSendMsgA(control, KxDetach, 0, 0, nullptr); // the parent's reference was the last
    else
        KxObjectDelete(control);
    return nullptr;
}

// A control of a gadget that could not be made whole: out of its parent and
// its manager, and so gone.
inline void drop(KxOBJ manager, KxOBJ control) {
    if (!control) return;
    KxSendMsgA(control, KxRM_REF, 0, 0, nullptr);
    KxSendMsgA(control, KxDetach, 0, 0, nullptr);
    if (manager) KxSendMsg(manager, KxGMM_REMOVE, KxGMA_Slave, control, KxTAG_END);
    KxSendMsgA(control, KxRM_UNREF, 0, 0, nullptr);
}

} // namespace kxnurbs

#endif
