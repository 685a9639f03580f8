// The channel chooser (631) of the gadget-library stand-in: the render
// phases whose channels it offers, a flag, and the chosen channel's name
// (a copy); a user's choice is reported as a tag list naming it first.
#include "kxvaluegadget.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

const kxgad::ValueClass kChooser{KxCHANNELGADGET_CLID,
                                 "KxChannelGadget",
                                 {KxCHGA_Phases, KxCHGA_Optional},
                                 0,
                                 KxCHGM_USER,
                                 nullptr,
                                 &registration,
                                 &fail,
                                 0,
                                 false,
                                 1,
                                 true,
                                 KxCHGA_Name};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kChooser, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterChannelGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kChooser, app, dispatch);
}
