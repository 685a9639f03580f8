// The edge detection render class kxdetedr (1501).  Pixel (x, y) is an edge
// (0.0) when the pixel to its left differs from it by more than the
// threshold, or from both the pixel below that one and the pixel below
// itself; column 0 and the last row are never edges (1.0).  Two rows are
// held whatever the image's size, and each row is read and written once, so
// that the output may replace the input layer as it goes.
#include "kxdetedr.h"
#include "kxfxshell.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using kx::fx::Render;

struct Edge {
    kx::fx::Effect effect;
    double threshold;
    char *input;
    char *output;
    const char *needs[3];
};

constexpr kx::fx::Attr attrs[] = {
    {KxEDA_Threshold, kx::fx::Kind::Double, offsetof(Edge, threshold), "threshold"},
    {KxEDA_Input, kx::fx::Kind::Text, offsetof(Edge, input), "input", "Color"},
    {KxEDA_Output, kx::fx::Kind::Text, offsetof(Edge, output), "output", "=input"},
};

// Row a (above) becomes its edge map, from its own values and those of row
// b (below).  The left pixel's value is kept before it is overwritten.
void edges(double *a, const double *b, long W, double t) {
    double p = a[0];
    a[0] = 1.0;
    for (long x = 1; x < W; ++x) {
        const double q = a[x], r = b[x - 1], s = b[x];
        const bool across = std::fabs(p - q) > t;
        const bool down = std::fabs(p - r) > t && std::fabs(p - s) > t;
        a[x] = across || down ? 0.0 : 1.0;
        p = q;
    }
}

KxTAGDATA KxRender(kx::fx::Effect *own, Render &r) {
    auto *e = reinterpret_cast<Edge *>(own);
    if (!e->input || !e->output) {
        KX_ERROR("kxdetedr", "No input or output channel for the edges");
        return 0;
    }
    if (!r.open()) return 0;
    if (r.empty()) return 1;
    if (!r.choose(e->input)) return 0;
    r.begin();
    const long W = r.width(), H = r.height();
    // Both rows in one block: an image too wide for memory fails at once.
    double *a = r.buffer<double>(Render::count(2, static_cast<size_t>(W), 1));
    if (!a) return 0;
    double *b = a + W;
    const bool apart = std::strcmp(e->input, e->output) != 0;
    if (!r.read(0, 1, a)) return 0;
    for (long i = 1; i < H; ++i) {
        if (!r.read(i, 1, b)) return 0;
        edges(a, b, W, e->threshold);
        if (apart && !r.choose(e->output)) return 0;
        if (!r.write(i - 1, 1, a)) return 0;
        if (apart && !r.choose(e->input)) return 0;
        double *held = a;
        a = b;
        b = held;
        r.progress(i);
        if (r.stopped()) return 0;
    }
    for (long x = 0; x < W; ++x) a[x] = 1.0;
    if (apart && !r.choose(e->output)) return 0;
    return r.write(H - 1, 1, a) ? 1 : 0;
}

// The input channel, then the output channel.
const char *const *KxNeeds(kx::fx::Effect *own) {
    auto *e = reinterpret_cast<Edge *>(own);
    int i = 0;
    if (e->input) e->needs[i++] = e->input;
    if (e->output) e->needs[i++] = e->output;
    e->needs[i] = nullptr;
    return e->needs;
}

KxLONG KxBorder(kx::fx::Effect *) { return 1; }

KxLOCALESTR texts[] = {{"EdgeDetection", "Edge Detection", 0}};
constexpr kx::plugin::RegisterFn bases[] = {KxRegisterPostProcessorClass};

kx::fx::RenderClass edge_class{
    KxEDGE_CLID, "kxdetedr", {"kxdetedg", "kxdetedr", texts, 1}, sizeof(Edge), attrs, bases,
    nullptr,     nullptr,    KxNeeds, KxBorder, KxRender, "edge", "output"};

} // namespace

extern "C" int KxRegisterEdgeDetectionRenderClass(KxAPP *app) {
    return kx::fx::register_render_class(edge_class, app);
}
