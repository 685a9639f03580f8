// The splitter (284) of the window-library stand-in: a window that keeps the
// displacement of a drag not yet applied.  A test drag (KxSPM_TESTDRAG)
// stands for the user's: it leaves the displacement in 284501 and hands it
// on with KxWidgetDoMap, as the toolkit's drag does; a plain set of 284501
// only stores it.
#include "kxwidlog.h"
#include "kxwindow.h"

namespace {

kx::ClassRegistration registration;

struct Splitter {
    KxLONG displacement; // 284501
};

Splitter *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Splitter *>(KxInstData(cl, obj));
}

bool item(Splitter *s, KxTAG *t, bool set) {
    if (t->ident != KxSPA_Displacement) return false;
    if (set)
        s->displacement = static_cast<KxLONG>(t->value);
    else if (t->value)
        *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(s->displacement);
    return true;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        for (KxTAG *t : kx::Tags(tags))
            item(own(cl, o), t, true);
        return reinterpret_cast<KxTAGDATA>(o);
    }
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    // A record has no instance part: its own messages answer 0.
    if (KxIsClassRecord(obj))
        return msg == KxSPM_TESTDRAG ? 0 : KxInheritA(cl, obj, msg, p1, p2, tags);
    Splitter *s = own(cl, obj);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [s, msg](KxTAG *t) { return item(s, t, msg == KxRM_SET); });
    case KxSPM_TESTDRAG: {
        const auto v = static_cast<KxLONG>(reinterpret_cast<KxTAGDATA>(tags));
        s->displacement = v;
        KxSendMsgA(obj, KxWidgetDoMap, KxSPA_Displacement, 0,
                   reinterpret_cast<KxTAG *>(kx::word(v)));
        return 1;
    }
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterSplitterClass(KxAPP *app) {
    return kxwid::register_window_subclass(registration, app, KxSPLITTER_CLID, dispatch,
                                           sizeof(Splitter), "kxsplitter");
}
