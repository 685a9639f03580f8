// The helix interactor (1790): three points placed in the current layer (the
// centre, the start direction and the end point) wind a helix curve about
// the working plane's normal.  While the end point moves, the angle it
// sweeps about the centre accumulates, so circling the centre makes turns.
// The curve is edited in the feedback container and moved into the target
// container on accept.
#include "kxnurbs.h"
#include "kxspiralgeom.h"

#include "kxcoordsys.h"
#include "kxia.h"
#include "kxlayer.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxregister.h"

#include <cmath>

namespace {

using kxnurbs::clamp_count;

constexpr const char *kModule = "kxiaspiral";

KxLOCALESTR texts[] = {
    {"Description", "Helix", 0},
    {"Point0", "Define the center point", 0},
    {"Point1", "Enter starting direction of the helix curve", 0},
    {"Point2", "Enter the end point for helix curve", 0},
    {"Ready", "Helix curve created", 0},
};
enum { kDescription, kPoint0, kPoint1, kPoint2, kReady, kTexts };

// Class-wide: the depth of new helices, kept in the registry by the kernel.
KxFLOAT default_depth = 0.1;

kx::ClassRegistration registration("kxnurbs", kModule, texts, kTexts,
                                   [](KxCLASS *) { default_depth = 0.1; });

const KxTAGNAME class_attrs[] = {
    {"DefaultDepth", KxSPCA_DefaultDepth, KxTID_FLOAT, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {},
};

struct Spiral {
    KxOBJ curve;     // the feedback curve, held by the feedback container, or null
    KxVECTOR prev;   // direction from the centre to the moving point at the last move
    KxVECTOR u;      // start direction
    KxLONG count;
    KxFLOAT angle;
    KxLONG type;
    KxFLOAT depth;
    KxVECTOR m;      // centre
    KxVECTOR v;      // side: n x u
    KxVECTOR n;      // normal of the working plane
    KxFLOAT r;       // radius
};

Spiral *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Spiral *>(KxInstData(cl, obj)); }

KxTAG *as_tags(const void *p) { return reinterpret_cast<KxTAG *>(const_cast<void *>(p)); }

KxTAGDATA send(KxOBJ to, KxULONG msg, const void *arg = nullptr) {
    return to ? KxSendMsgA(to, msg, 0, 0, as_tags(arg)) : 0;
}

KxTAGDATA word_of(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

KxOBJ feedback(KxOBJ obj) { return reinterpret_cast<KxOBJ>(word_of(obj, KxIAA_Feedback)); }
KxOBJ target(KxOBJ obj) { return reinterpret_cast<KxOBJ>(word_of(obj, KxIAA_Target)); }
KxLONG entered(KxOBJ obj) { return static_cast<KxLONG>(word_of(obj, KxNPA_Count)); }

// One item of a change notice.
void changed(KxOBJ to, KxULONG tag, KxTAGDATA value) {
    if (!to) return;
    KxTAG item[2] = {{tag, value}, {KxTAG_END, 0}};
    KxSendMsgA(to, KxMM_CHANGED, 0, 0, item);
}

// A double given by address, refused (reported) unless it is a number.
bool finite_double(KxTAGDATA address, const char *what, KxFLOAT *out) {
    const auto *d = reinterpret_cast<const KxFLOAT *>(address);
    if (!d || !std::isfinite(*d)) {
        KX_ERROR(kModule, "%s refused: not a finite number", what);
        return false;
    }
    *out = *d;
    return true;
}

// Recompute: the existing curve takes the helix of the current values.
void update_curve(Spiral *s) {
    if (!s->curve) return;
    auto *points = reinterpret_cast<KxFLOAT *>(word_of(s->curve, KxCVA_Points));
    const auto count = static_cast<long>(word_of(s->curve, KxCVA_Count));
    if (!points || count < kxnurbs::kMinCount) return;
    kxnurbs::calc_points(points, s->m, s->u, s->v, s->n, s->angle, s->r, count,
                         static_cast<int>(s->type), s->depth);
    send(s->curve, KxCVM_POINTSCHANGED);
}

// Drops the feedback curve: the feedback container is emptied.
void del_spincurve(KxOBJ obj, Spiral *s) {
    if (!s->curve) return;
    s->curve = nullptr;
    if (KxOBJ b = feedback(obj)) {
        send(b, KxCNM_BEGINCHANGE);
        send(b, KxLYM_EMPTY);
        send(b, KxCNM_ENDCHANGE);
    }
}

// A new feedback curve of the current count, put into the feedback
// container, which holds it; none when it cannot be made or put there.
void make_curve(Spiral *s, KxOBJ b) {
    KxOBJ curve = KxObjectCreate(KxCURVE_CLID, KxCVA_Order, 4, KxCVA_Count, s->count, KxCVA_Kind,
                                 0, KxCVA_Closed, 0, KxTAG_END);
    if (!curve) return;
    if (!KxSendMsgA(b, KxLYM_ADDOBJECT, 0, 0, as_tags(curve))) {
        KxObjectDelete(curve);
        return;
    }
    s->curve = curve;
}

struct Placed {
    const KxVECTOR *p; // the points entered and the one moving
    KxLONG n;
    KxOBJ feedback;
    KxVECTOR normal;
};

Placed placed(KxOBJ obj) {
    Placed at{};
    at.p = reinterpret_cast<const KxVECTOR *>(word_of(obj, KxNPA_Points));
    at.n = entered(obj);
    at.feedback = feedback(obj);
    const auto *cs = reinterpret_cast<const KxCOORDSYS *>(word_of(obj, KxIAA_CoordSys));
    at.normal = cs ? cs->norm : _kxcs_abs.norm;
    return at;
}

// The start direction moves: the curve is the straight line from the centre.
void move_second(Spiral *s, const Placed &at) {
    VSub(&s->u, &at.p[0], &at.p[1]); // p1 - p0
    TNorm(&s->u);
    s->prev = s->u;
    KxOBJ b = at.feedback;
    if (!b) return;
    send(b, KxCNM_BEGINCHANGE);
    if (!s->curve) make_curve(s, b);
    if (s->curve) {
        auto *points = reinterpret_cast<KxFLOAT *>(word_of(s->curve, KxCVA_Points));
        const auto count = static_cast<long>(word_of(s->curve, KxCVA_Count));
        if (points && count >= kxnurbs::kMinCount) {
            kxnurbs::line_points(points, at.p[0], at.p[1], count);
            send(s->curve, KxCVM_POINTSCHANGED);
        }
    }
    send(b, KxCNM_ENDCHANGE);
}

// The end point moves: the angle grows by what it swept since the last move.
void move_third(Spiral *s, const Placed &at) {
    KxVECTOR w;
    VSub(&w, &at.p[0], &at.p[2]); // p2 - p0
    s->r = TNorm(&w);
    // On the centre itself the direction is unknown: nothing is swept.
    if (s->r > 0) {
        s->angle += kxnurbs::swept(w, s->prev, at.normal);
        s->prev = w;
    }
    VCross(&s->v, &at.normal, &s->u);
    TNorm(&s->v);
    s->m = at.p[0];
    s->n = at.normal;
    send(at.feedback, KxCNM_BEGINCHANGE);
    update_curve(s);
    send(at.feedback, KxCNM_ENDCHANGE);
}

KxTAGDATA KxIaMove(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxInheritA(cl, obj, KxIAM_MOVE, p1, p2, tags);
    Spiral *s = own(cl, obj);
    const Placed at = placed(obj);
    if (!at.p || (at.n != 1 && at.n != 2)) return 1;
    if (at.n == 1)
        move_second(s, at);
    else
        move_third(s, at);
    changed(obj, KxSPA_Angle, 0);
    changed(at.feedback, KxCVA_Points, 0);
    return 1;
}

KxTAGDATA KxIaUpdateStatus(KxCLASS *cl, KxOBJ obj) {
    const KxLONG n = entered(obj);
    const int entry = n <= 0 ? kPoint0 : n == 1 ? kPoint1 : kPoint2;
    KxSendMsgA(obj, KxIAM_STATUS, 0, 0, as_tags(registration.text(entry)));
    (void)cl;
    return 1;
}

KxTAGDATA KxIaEnter(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const KxTAGDATA result = KxInheritA(cl, obj, KxIAM_ENTER, p1, p2, tags);
    if (entered(obj) == 3) return KxSendMsgA(obj, KxIAM_ACCEPT, 0, 0, tags);
    KxSendMsgA(obj, KxIAM_UPDATESTATUS, 0, 0, nullptr);
    changed(obj, KxIAM_ENTER, 0);
    return result;
}

// Moves the feedback curve into the target container.  Without a target
// container nothing moves: the curve stays in the feedback container.
KxTAGDATA KxIaAccept(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Spiral *s = own(cl, obj);
    KxOBJ a = target(obj), b = feedback(obj);
    if (KxOBJ curve = s->curve; curve && a && b) {
        const auto *cs = reinterpret_cast<const KxCOORDSYS *>(word_of(obj, KxIAA_CoordSys));
        send(a, KxCNM_BEGINBATCH);
        send(b, KxCNM_BEGINCHANGE);
        KxSendMsgA(curve, KxRM_REF, 0, 0, nullptr);
        send(b, KxCNM_REMOVE, curve);
        send(b, KxCNM_ENDCHANGE);
        send(a, KxCNM_BEGINCHANGE);
        send(a, KxCNM_ADD, curve);
        // Told before our reference goes: a curve the target did not take
        // goes with it.
        send(curve, KxPRM_CREATED, cs);
        KxSendMsgA(curve, KxRM_UNREF, 0, 0, nullptr);
        send(a, KxCNM_ENDCHANGE);
        send(a, KxCNM_ENDBATCH);
    }
    s->curve = nullptr;
    s->angle = 0;
    const KxTAGDATA result = KxInheritA(cl, obj, KxIAM_ACCEPT, p1, p2, tags);
    KxSendMsgA(obj, KxIAM_STATUS, 0, 0, as_tags(registration.text(kReady)));
    return result;
}

KxTAGDATA KxIaCancel(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2) {
    Spiral *s = own(cl, obj);
    if (KxOBJ b = feedback(obj)) {
        send(b, KxCNM_BEGINCHANGE);
        send(b, KxLYM_EMPTY);
        send(b, KxCNM_ENDCHANGE);
    }
    s->curve = nullptr;
    return KxInheritA(cl, obj, KxIAM_CANCEL, p1, p2, nullptr);
}

KxTAGDATA KxIaUndo(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Spiral *s = own(cl, obj);
    const KxLONG n = entered(obj);
    if (n == 1 && s->curve) {
        KxOBJ b = feedback(obj);
        KxOBJ curve = s->curve;
        s->curve = nullptr;
        send(b, KxCNM_BEGINCHANGE);
        send(b, KxCNM_REMOVE, curve);
        send(b, KxCNM_ENDCHANGE);
        changed(b, KxCNM_REMOVE, 0);
    } else if (n == 2) {
        s->angle = 0;
    }
    const KxTAGDATA result = KxInheritA(cl, obj, KxIAM_UNDO, p1, p2, tags);
    KxSendMsgA(obj, KxIAM_UPDATESTATUS, 0, 0, nullptr);
    return result;
}

// One item of a set; during creation no notice goes out.  False for a tag
// the class does not know.
bool set_item(KxOBJ obj, Spiral *s, KxTAG *t, bool creating) {
    KxFLOAT d;
    switch (t->ident) {
    case KxSPA_Angle: {
        if (!finite_double(t->value, "Angle", &d)) return true;
        s->angle = d;
        update_curve(s);
        if (!creating) changed(obj, t->ident, t->value);
        // The typed total angle finishes the helix.
        KxTAG none = {KxTAG_END, 0};
        KxSendMsgA(obj, KxIAM_ACCEPT, 0, 0, &none);
        return true;
    }
    case KxSPA_Count:
        del_spincurve(obj, s);
        s->count = clamp_count(static_cast<KxLONG>(t->value));
        break;
    case KxSPA_Type:
        del_spincurve(obj, s);
        s->type = static_cast<KxLONG>(t->value);
        break;
    case KxSPA_Depth:
        if (!finite_double(t->value, "Depth", &d)) return true;
        s->depth = d;
        break;
    default: return false;
    }
    if (!creating) changed(obj, t->ident, t->value);
    return true;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(
        cl, rec, KxRM_CREATE, p1, p2,
        kx::TagArgs(KxRA_Name, "Helix", KxTAG_MORE, tags, KxTAG_END).items));
    if (!obj) return 0;
    Spiral *s = own(cl, obj);
    s->count = 40;
    s->depth = default_depth;
    for (KxTAG *t : kx::Tags(tags)) set_item(obj, s, t, true);
    return kx::word(obj);
}

KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Spiral *s = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [s](KxTAG *t) {
        switch (t->ident) {
        case KxSPA_Angle: kx::put(t, kx::word(&s->angle)); return true;
        case KxSPA_Count: kx::put(t, static_cast<KxTAGDATA>(s->count)); return true;
        case KxSPA_Type: kx::put(t, static_cast<KxTAGDATA>(s->type)); return true;
        case KxSPA_Depth: kx::put(t, kx::word(&s->depth)); return true;
        default: return false;
        }
    });
}

// DefaultDepth: set from the address of a double, got into the double at
// the address given (the kernel's registry reads and writes it so).
KxTAGDATA class_attr(KxCLASS *cl, KxOBJ rec, KxULONG msg, KxTAG *tags) {
    return kx::walk_attrs(cl, rec, msg, tags, [msg](KxTAG *t) {
        if (t->ident != KxSPCA_DefaultDepth) return false;
        if (msg == KxRM_SETCLATTR) {
            KxFLOAT d;
            if (finite_double(t->value, "DefaultDepth", &d)) default_depth = d;
        } else if (auto *out = reinterpret_cast<KxFLOAT *>(t->value)) {
            *out = default_depth;
        }
        return true;
    });
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The kernel reads the registry into the class while it is created,
    // before the registration knows its record.
    if ((msg == KxRM_SETCLATTR || msg == KxRM_GETCLATTR) && KxIsClassRecord(obj))
        return class_attr(cl, obj, msg, tags);
    if (msg == KxRCM_FREECLASS) {
        if (!registration.owns(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
        registration.free_class(obj);
        return 0;
    }
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Spiral *s = own(cl, obj);
    switch (msg) {
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [obj, s](KxTAG *t) { return set_item(obj, s, t, false); });
    case KxRM_GET: return get(cl, obj, tags);
    case KxIAM_MOVE: return KxIaMove(cl, obj, p1, p2, tags);
    case KxIAM_ENTER: return KxIaEnter(cl, obj, p1, p2, tags);
    case KxIAM_ACCEPT: return KxIaAccept(cl, obj, p1, p2, tags);
    case KxIAM_CANCEL: return KxIaCancel(cl, obj, p1, p2);
    case KxIAM_UNDO: return KxIaUndo(cl, obj, p1, p2, tags);
    case KxIAM_UPDATESTATUS: return KxIaUpdateStatus(cl, obj);
    case KxIAM_RECORDMOVES: return entered(obj) >= 2 ? 1 : 0; // KxRecordMoveEvents
    // A copy shares no curve of the original's feedback.
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (copy) own(cl, copy)->curve = nullptr;
        return kx::word(copy);
    }
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterIaSpiralClass(KxAPP *app) {
    return registration.define(app, {KxRegisterIaNpClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxIANP_CLID, KxIASPIRAL_CLID, dispatch, sizeof(Spiral), KxRCA_Name,
                             kModule, KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxnurbs",
                             KxRCA_Description, registration.text(kDescription),
                             KxRCA_ClassAttrs, class_attrs, KxTAG_END);
    });
}
