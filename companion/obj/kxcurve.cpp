// The curve (130) of the object-library stand-in: a primitive that keeps a
// copy of the points it is given, so that a caller may reuse its buffer.
// Its stored part, after the object base's: count, order, closed flag and
// kind (32 bits each), then count points of four doubles.
#include "kxfile.h"
#include "kxobj.h"
#include "kxobjio.h"
#include "kxregister.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

kx::ClassRegistration registration;

constexpr size_t kPointSize = 4 * sizeof(KxFLOAT);

struct Curve {
    KxFLOAT *points; // count points of four doubles, or null
    KxULONG count;
    KxULONG order;
    KxULONG closed;
    KxTAGDATA kind;
};

Curve *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Curve *>(KxInstData(cl, obj)); }

void free_points(Curve *c) {
    if (c->points) KxFreeMem(c->points, static_cast<long>(c->count * kPointSize));
    c->points = nullptr;
    c->count = 0;
}

// What a creation or a set gives of the points.
struct PointItems {
    bool count_given = false, points_given = false;
    KxTAGDATA count = 0;
    const KxFLOAT *source = nullptr;
    int stride = 4; // doubles per element of source
};

// The curve's own items of a list: the plain ones are taken at once, the
// point items gathered for replace_points.
bool take(Curve *c, PointItems &p, KxTAG *t) {
    switch (t->ident) {
    case KxCVA_Count:
        p.count_given = true;
        p.count = t->value;
        return true;
    case KxCVA_Points:
    case KxCVA_Vectors:
        p.points_given = true;
        p.source = reinterpret_cast<const KxFLOAT *>(t->value);
        p.stride = t->ident == KxCVA_Points ? 4 : 3;
        return true;
    case KxCVA_Order:
        c->order = static_cast<KxULONG>(t->value);
        return true;
    case KxCVA_Closed:
        c->closed = t->value != 0;
        return true;
    case KxCVA_Kind:
        c->kind = t->value;
        return true;
    default:
        return false;
    }
}

// A new array of count points: copied from the source given, else what the
// curve had (as far as it reaches), the rest (0, 0, 0, 1).  False, the
// curve unchanged, when the count is refused or memory is short.
bool replace_points(Curve *c, const PointItems &p) {
    if (!p.count_given && !p.points_given) return true;
    const KxTAGDATA count = p.count_given ? p.count : c->count;
    if (count > static_cast<KxTAGDATA>(KxCURVE_MAXPOINTS)) {
        KX_ERROR("kxcurve", "Curve of %lu points refused", static_cast<unsigned long>(count));
        return false;
    }
    KxFLOAT *points = nullptr;
    if (count) {
        points = static_cast<KxFLOAT *>(KxAllocMem(static_cast<long>(count * kPointSize), 0));
        if (!points) return false;
    }
    // Points of four doubles are taken as they are, in one move.
    const bool whole = p.points_given && p.source && p.stride == 4;
    if (whole && count) std::memcpy(points, p.source, count * kPointSize);
    for (KxTAGDATA i = whole ? count : 0; i < count; ++i) {
        KxFLOAT *to = points + 4 * i;
        if (p.points_given && p.source) {
            const KxFLOAT *from = p.source + p.stride * i;
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
            to[3] = p.stride == 4 ? from[3] : 1.0;
        } else if (!p.points_given && c->points && i < c->count) {
            std::memcpy(to, c->points + 4 * i, kPointSize);
        } else {
            to[0] = to[1] = to[2] = 0.0, to[3] = 1.0;
        }
    }
    free_points(c);
    c->points = points;
    c->count = static_cast<KxULONG>(count);
    return true;
}

// A copy of the source's points into c, which holds none; false when memory
// is short.
bool copy_points(Curve *c, const Curve *source) {
    c->points = nullptr;
    c->count = 0;
    PointItems p;
    p.count_given = p.points_given = true;
    p.count = source->count;
    p.source = source->points;
    return replace_points(c, p);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Curve *c = own(cl, obj);
    PointItems p;
    for (KxTAG *t : kx::Tags(tags)) take(c, p, t);
    if (!replace_points(c, p)) {
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Curve *c = own(cl, obj);
    PointItems p;
    KxTAGDATA r = kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) { return take(c, p, t); });
    replace_points(c, p);
    return r;
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Curve *c = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [c](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxCVA_Count: v = c->count; break;
        case KxCVA_Order: v = c->order; break;
        case KxCVA_Points: v = kx::word(c->points); break;
        case KxCVA_Closed: v = c->closed; break;
        case KxCVA_Kind: v = c->kind; break;
        default: return false;
        }
        kx::put(t, v);
        return true;
    });
}

KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto c = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    if (!copy_points(own(cl, c), own(cl, obj))) {
        KxInheritA(cl, c, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(c);
}

KX_HANDLER KxTAGDATA assign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    const Curve *source = own(cl, reinterpret_cast<KxOBJ>(tags));
    Curve *c = own(cl, obj);
    if (source == c) return 1;
    Curve fresh = *source;
    if (!copy_points(&fresh, source)) return 0;
    free_points(c);
    *c = fresh;
    return 1;
}

constexpr const char *kModule = "kxcurve";

KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    KxOBJ f = file_of(tags);
    const Curve *c = own(cl, obj);
    if (!f) return 0;
    if (c->kind > UINT32_MAX) {
        KX_ERROR(kModule, "Curve kind %lu not stored", static_cast<unsigned long>(c->kind));
        return 0;
    }
    if (!KxFileCall(f, KxFM_WRITELONG, c->count) || !KxFileCall(f, KxFM_WRITELONG, c->order) ||
        !KxFileCall(f, KxFM_WRITELONG, c->closed) ||
        !KxFileCall(f, KxFM_WRITELONG, static_cast<KxULONG>(c->kind)))
        return 0;
    for (KxULONG i = 0; i < 4 * c->count; ++i)
        if (!KxFileCall(f, KxFM_WRITEFLOAT, c->points + i)) return 0;
    return 1;
}

// The points are read in growing blocks, so that a count larger than what
// the stream holds fails at its end instead of reserving that much first.
KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    if (KxVersionForClid(KxCURVE_CLID, tags) > 0) {
        KX_ERROR(kModule, "Curve stored by a newer version");
        return 0;
    }
    KxOBJ f = file_of(tags);
    if (!f) return 0;
    KxLONG count = 0, order = 0, closed = 0, kind = 0;
    if (!KxFileCall(f, KxFM_READLONG, &count) || !KxFileCall(f, KxFM_READLONG, &order) ||
        !KxFileCall(f, KxFM_READLONG, &closed) || !KxFileCall(f, KxFM_READLONG, &kind)) {
        KX_ERROR(kModule, "Curve cut in its header");
        return 0;
    }
    const auto n = static_cast<KxULONG>(count);
    if (n > static_cast<KxULONG>(KxCURVE_MAXPOINTS)) {
        KX_ERROR(kModule, "Curve of %lu points refused", static_cast<unsigned long>(n));
        return 0;
    }
    std::vector<KxFLOAT> points;
    const size_t wanted = 4 * static_cast<size_t>(n);
    while (points.size() < wanted) {
        const size_t from = points.size();
        points.resize(std::min(wanted, std::max<size_t>(4096, 2 * from)));
        for (size_t i = from; i < points.size(); ++i)
            if (!KxFileCall(f, KxFM_READFLOAT, &points[i])) {
                KX_ERROR(kModule, "Curve cut after %lu of %lu points",
                         static_cast<unsigned long>(i / 4), static_cast<unsigned long>(n));
                return 0;
            }
    }
    Curve *c = own(cl, obj);
    PointItems items;
    items.count_given = items.points_given = true;
    items.count = n;
    items.source = points.data();
    if (!replace_points(c, items)) return 0;
    c->order = static_cast<KxULONG>(order);
    c->closed = closed != 0;
    c->kind = static_cast<KxULONG>(kind);
    return 1;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: free_points(own(cl, obj)); break;
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return assign(cl, obj, p1, p2, tags);
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxCVM_POINTSCHANGED: {
        // Nothing to take: the array answered by 130503 is the curve's own.
        if (KxObjTracing()) {
            char self[KxOBJTRACE_LINESIZE / 2];
            KxObjTrace("%u %s", static_cast<unsigned>(msg), KxObjDescribe(obj, self, sizeof self));
        }
        return 1;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterCurveClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterPrimitiveClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxPRIMITIVE_CLID, KxCURVE_CLID, dispatch,
                                                        sizeof(Curve), KxRCA_Name, "KxCurve",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
