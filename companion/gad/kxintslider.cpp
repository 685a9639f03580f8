// The integer slider (29) of the gadget-library stand-in: minimum, maximum,
// value and a flag; a user moves the value within minimum and maximum.
#include "kxvaluegadget.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

KxLONG as_long(KxTAGDATA v) { return static_cast<KxLONG>(v); }

bool take(const kxgad::ValueGadget &g, KxTAGDATA *v) {
    KxLONG value = as_long(*v);
    const KxLONG low = as_long(g.values[0]), high = as_long(g.values[1]);
    if (value > high) value = high;
    if (value < low) value = low;
    *v = kx::word(value);
    return true;
}

const kxgad::ValueClass kSlider{KxINTSLIDER_CLID,
                                "KxIntSliderGadget",
                                {KxISA_Minimum, KxISA_Maximum, KxISA_Value, KxISA_Flag},
                                2,
                                KxISM_USER,
                                take,
                                &registration,
                                &fail};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kSlider, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIntSliderGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kSlider, app, dispatch);
}
