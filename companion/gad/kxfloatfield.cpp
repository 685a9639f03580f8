// The number field (68) of the gadget-library stand-in: its value 68500 is
// the address of a double, which the field copies (a set is traced); a get
// answers the address of its copy.  A user's number (68099, the address of a double as
// argument) is stored and reported with the address of the copy.
#include "kxvaluegadget.h"
#include "kxobj.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

const kxgad::ValueClass kField{KxFLOATFIELD_CLID, "KxFloatGadget", {}, 0, 0, nullptr,
                               &registration, &fail};

struct Field {
    KxFLOAT value;
};

// The value gadget's part first (the shared dispatch finds it there), then
// the double.
struct Part {
    kxgad::ValueGadget gadget;
    Field field;
};

Field *field_of(KxOBJ obj) {
    return &static_cast<Part *>(KxInstData(registration.record(), obj))->field;
}

bool value_item(Field *f, KxULONG msg, KxTAG *t) {
    if (t->ident != KxFFA_FloatValue) return false;
    if (msg == KxRM_GET)
        kx::put(t, kx::word(&f->value));
    else if (t->value) {
        f->value = *reinterpret_cast<const KxFLOAT *>(t->value);
        KxObjTrace("%u %.17g", static_cast<unsigned>(KxFFA_FloatValue), f->value);
    }
    return true;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (KxIsClassRecord(obj) || !registration.registered() || msg == KxRM_DELETE)
        return kxgad::value_dispatch(kField, cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_CREATE: break;
    case KxRM_SET:
    case KxRM_GET: {
        Field *f = field_of(obj);
        return kx::walk_attrs(cl, obj, msg, tags, [f, msg](KxTAG *t) { return value_item(f, msg, t); });
    }
    case KxFFM_USER: {
        Field *f = field_of(obj);
        if (tags) f->value = *reinterpret_cast<const KxFLOAT *>(tags);
        return KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(&f->value));
    }
    default: break;
    }
    return kxgad::value_dispatch(kField, cl, obj, msg, p1, p2, tags);
}

KxTAGDATA level(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_CREATE) {
        auto o = reinterpret_cast<KxOBJ>(kxgad::value_dispatch(kField, cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        Field *f = field_of(o);
        for (KxTAG *t : kx::Tags(tags)) value_item(f, KxRM_SET, t);
        return kx::word(o);
    }
    return dispatch(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFloatFieldGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxGADGET_CLID, KxFLOATFIELD_CLID, level,
                             sizeof(Part), KxRCA_Name,
                             "KxFloatGadget", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                             "kxgad", KxTAG_END);
    }) ? 1 : 0;
}
