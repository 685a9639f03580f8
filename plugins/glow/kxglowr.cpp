// The glow render class kxglowr (713): every pixel whose glow size and
// glow colour make it a source raises the colour of the pixels of an
// ellipse around it to at least its glow colour, weighted by the distance
// from the source and by how far the pixel lies in front of it.
#include "kxfrio.h"
#include "kxfxshell.h"
#include "kxglow.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

struct Glow {
    kx::fx::Effect effect;
    KxLONG active; // both glow channels are among the rendering's
    double strength;
    double tolerance;
};

Glow *glow(kx::fx::Effect *own) { return reinterpret_cast<Glow *>(own); }

constexpr kx::fx::Attr attrs[] = {
    {KxGLA_Strength, kx::fx::Kind::Double, offsetof(Glow, strength), "strength"},
    {KxGLA_Accuracy, kx::fx::Kind::Accuracy, offsetof(Glow, tolerance), "accuracy"},
};

// The channels in the order of the needs list: glow colour, glow size,
// colour, depth.
constexpr KxCLID channels[] = {KxGLOWCHANNEL_CLID, KxGLOWSIZECHANNEL_CLID, KxCOLORCHANNEL_CLID,
                               KxZCHANNEL_CLID};
extern kx::fx::RenderClass glow_class;
const char *name_of(int i) { return glow_class.channel_names[static_cast<std::size_t>(i)]; }

// One pixel as the scan sees it.
struct Sample {
    double s = 0, g[3] = {0, 0, 0}, z = 0, R = 0;
    bool valid = false;
};

struct Scan {
    kx::fx::Render::Pixels colour, glow, size, depth;
    bool flat = false;
    double k = 0, Rmax = 0;

    void read(Sample *p, KxLONG x, KxLONG y) const {
        p->valid = false;
        if (!size.read(&p->s, x, y) || !glow.read(p->g, x, y)) return;
        if (!(p->s > 1e-7) || !(p->g[0] > 1e-8 || p->g[1] > 1e-8 || p->g[2] > 1e-8)) return;
        if (!depth.read(&p->z, x, y)) return;
        p->R = flat ? p->s * k : p->s * k / (1e-8 + p->z);
        if (p->R > Rmax) p->R = Rmax;
        // A radius that is no number draws nothing.
        p->valid = !std::isnan(p->R);
    }
};

bool close(double a, double b, double t) { return std::fabs(a - b) < t; }

// The source's own glow is left out when its neighbours on both sides
// glow alike and reach at least as far.
bool thinned(const Sample &prev, const Sample &cur, const Sample &next, double T, double rx) {
    if (!prev.valid || !next.valid || !(rx >= 5)) return false;
    const Sample *sides[] = {&prev, &next};
    for (const Sample *o : sides) {
        if (!close(o->R, cur.R, T) || !(std::fabs(o->z - cur.z) / cur.s < T)) return false;
        for (int i = 0; i < 3; ++i)
            if (!close(o->g[i], cur.g[i], T)) return false;
    }
    return true;
}

// The ellipse of one source at (x, y).  Its extents stay doubles; the
// ranges are cut to the image before they become integers.
void draw(const Scan &scan, const Sample &src, KxLONG x, KxLONG y, KxLONG W, KxLONG H, double ax,
          double ay, double rx, double ry, double S) {
    const double top = std::fmax(-ry, -static_cast<double>(y));
    const double bottom = std::fmin(ry, static_cast<double>(H - 1 - y));
    if (!(top <= bottom)) return;
    for (auto dy = static_cast<KxLONG>(top); dy <= static_cast<KxLONG>(bottom); ++dy) {
        const double v = std::fabs(static_cast<double>(dy)) / ay;
        double half = std::trunc(rx * std::sqrt(1 - v * v) + 1.0);
        if (half > rx) half = rx;
        const double left = std::fmax(-half, -static_cast<double>(x));
        const double right = std::fmin(half, static_cast<double>(W - 1 - x));
        if (!(left <= right)) continue;
        const KxLONG yy = y + dy;
        for (auto dx = static_cast<KxLONG>(left); dx <= static_cast<KxLONG>(right); ++dx) {
            const double u = std::fabs(static_cast<double>(dx)) / ax;
            const double d = u * u + v * v;
            if (d >= 1) continue;
            const KxLONG xx = x + dx;
            double zt = 0;
            if (!scan.depth.read(&zt, xx, yy)) continue;
            const double reach = zt + (1 - d) * src.s;
            if (reach <= src.z) continue;
            double m = S * (reach - src.z) / ((1 - d) * src.s);
            if (m > 1) m = 1;
            const double w = m * (1 - d);
            double c[3];
            if (!scan.colour.read(c, xx, yy)) continue;
            bool raised = false;
            for (int i = 0; i < 3; ++i) {
                const double want = w * src.g[i];
                if (c[i] < want) {
                    c[i] = want;
                    raised = true;
                }
            }
            if (raised) scan.colour.write(c, xx, yy);
        }
    }
}

// A double the render tags point at, when they hold the tag.
bool tag_double(KxTAG *tags, KxULONG tag, double *value) {
    const KxTAG *t = tags ? KxTagFind(tag, tags) : nullptr;
    if (!t || !t->value) return false;
    *value = *reinterpret_cast<const double *>(t->value);
    return true;
}

KxTAGDATA KxRender(kx::fx::Effect *own, kx::fx::Render &r) {
    Glow *g = glow(own);
    if (!g->active) return 1;
    if (!r.context()) {
        KX_ERROR(r.module(), "%s", "No render context");
        return 0;
    }
    if (!r.open()) return 0;
    double q = 0;
    KxGetAttrs(r.context(), KxRXA_Aspect, &q, KxTAG_END);
    if (!(q > 0) || !std::isfinite(q)) {
        KX_ERROR(r.module(), "Pixel aspect %g is not a positive number", q);
        return 0;
    }
    const KxLONG W = r.width(), H = r.height();
    if (W < 2) return 1;
    r.begin();
    Scan scan;
    if (!r.pixels(name_of(2), 3, true, false, &scan.colour) ||
        !r.pixels(name_of(0), 3, false, false, &scan.glow) ||
        !r.pixels(name_of(1), 1, false, false, &scan.size) ||
        !r.pixels(name_of(3), 1, false, false, &scan.depth))
        return 0;

    KxTAG *tags = r.tags();
    const KxTAG *camera = tags ? KxTagFind(KxPOT_Camera, tags) : nullptr;
    double unit = 0, extent = 0;
    if (!camera || !camera->value || !tag_double(tags, KxPOT_Measure, &unit) ||
        !tag_double(tags, KxPOT_Extent, &extent) || !r.matrix()) {
        KX_ERROR(r.module(), "%s", "The camera, the radius bound or the view matrix is missing");
        return 0;
    }
    const KxTAG *flat = KxTagFind(KxPOT_Flat, tags);
    scan.flat = flat && flat->value;

    // The projection scale: how far apart a unit step across lies from
    // the unit depth once both are seen through the camera and the view.
    const auto *cam = reinterpret_cast<const KxMATRIX *>(camera->value);
    KxVECTOR p1, p2;
    VAdd(&p1, VIdentityZ(), VIdentityX());
    KxMxFTransform(&p1, cam);
    KxMxTransform(&p2, cam, VIdentityZ());
    KxMxFTransform(&p1, r.matrix());
    KxMxFTransform(&p2, r.matrix());
    scan.k = VDist(&p1, &p2);
    scan.Rmax = 0.2 * extent / unit;
    const double Wd = static_cast<double>(W), V = Wd / q;
    const double S = g->strength, T = g->tolerance;

    for (KxLONG y = 0; y < H; ++y) {
        Sample prev, cur, next;
        scan.read(&next, 0, y);
        for (KxLONG x = 0; x < W; ++x) {
            if (r.stopped()) return 0;
            const bool odd = (x + y) % 2 != 0;
            if (odd) prev = cur;
            cur = next;
            next.valid = false;
            if (x < W - 1) scan.read(&next, x + 1, y);
            if (!cur.valid) continue;
            const double ax = Wd * cur.R + 1e-8, ay = V * cur.R + 1e-8;
            const double rx = std::floor(ax), ry = std::floor(ay);
            if (odd && thinned(prev, cur, next, T, rx)) continue;
            draw(scan, cur, x, y, W, H, ax, ay, rx, ry, S);
        }
        r.progress_each(y);
    }
    return 1;
}

// 709002: active when the rendering's channels hold both glow channels.
KxTAGDATA KxCheckAutoEffectState(kx::fx::Effect *own, KxOBJ obj, KxTAGDATA, KxTAGDATA,
                                 KxTAG *tags) {
    bool colour = false, size = false;
    if (const auto *list = reinterpret_cast<const KxLIST *>(tags))
        for (const KxNODE *n = list->head; n && n->next; n = n->next) {
            if (!n->name) continue;
            colour = colour || (name_of(0) && std::strcmp(n->name, name_of(0)) == 0);
            size = size || (name_of(1) && std::strcmp(n->name, name_of(1)) == 0);
        }
    glow(own)->active = colour && size ? 1 : 0;
    return kx::word(obj);
}

const char *const *KxNeeds(kx::fx::Effect *own) {
    return glow(own)->active ? kx::fx::channel_needs(glow_class) : nullptr;
}

bool KxFactor(kx::fx::Effect *own, double *value) {
    if (!glow(own)->active) return false;
    *value = 0.2;
    return true;
}

void KxDefaults(kx::fx::Effect *own) {
    glow(own)->strength = 0.5;
    glow(own)->tolerance = 0.01;
}

// The channels' places in a ray sample and in the surface phase, which
// the materials write them in.
int KxPrepare(KxAPP *) {
    using kx::plugin::class_message;
    for (KxCLID c : {KxGLOWCHANNEL_CLID, KxGLOWSIZECHANNEL_CLID})
        if (!class_message(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0, c)) return 0;
    if (static_cast<KxLONG>(class_message(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                          KxPHASESURFACE_CLID)) < 0)
        return 0;
    for (KxULONG msg : {KxPSM_INPUTCHANNEL, KxPSM_OUTPUTCHANNEL})
        for (KxCLID c : {KxGLOWCHANNEL_CLID, KxGLOWSIZECHANNEL_CLID})
            if (!class_message(KxPHASESYSTEM_CLID, msg, KxPHASESURFACE_CLID, 0, c)) return 0;
    return 1;
}

KxLOCALESTR texts[] = {{"Glow", "Glow", 0}};
constexpr kx::plugin::RegisterFn bases[] = {
    KxRegisterPostProcessorClass, KxRegisterPhaseSystemClass, KxRegisterGlowChannelClass,
    KxRegisterGlowSizeChannelClass, KxRegisterZChannelClass,  KxRegisterColorChannelClass,
    KxRegisterRaySampleClass};

} // namespace

namespace {
kx::fx::RenderClass glow_class{
    .id = KxGLOW_CLID,
    .module = "kxglowr",
    .registration = {"kxglow", "kxglowr", texts, 1},
    .size = sizeof(Glow),
    .attrs = attrs,
    .bases = bases,
    .prepare = KxPrepare,
    .defaults = KxDefaults,
    .needs = KxNeeds,
    .render = KxRender,
    .command = "glow",
    .output = "Color",
    .channels = channels,
    .message = KxEFM_CHECKAUTOSTATE,
    .on_message = KxCheckAutoEffectState,
    .factor = KxFactor,
};
} // namespace

extern "C" int KxRegisterGlowRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(glow_class, app);
}
