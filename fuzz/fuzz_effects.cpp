// The render effects on pictures made of the input: its first bytes give
// the size (at most 32 x 32), the effect and its settings, the rest the
// doubles of the four layers (colour, glow colour, glow size, depth; NaN
// and infinity among them) and the glow's render inputs.  Every effect must
// answer 1 or 0.
#include "fuzz_support.h"
#include "fxhost.h"
#include "kxblur.h"
#include "kxdetedr.h"
#include "kxdither.h"
#include "kxdtype.h"
#include "kxfog.h"
#include "kxfrio.h"
#include "kxglow.h"
#include "kxraytr.h"
#include "kxsatura.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The input as a stream of bytes and doubles; zeros once it is used up.
struct Stream {
    const std::uint8_t *data;
    std::size_t size, at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    double number() {
        std::uint8_t b[8] = {};
        for (std::uint8_t &c : b) c = byte();
        double d;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    KxLONG integer() {
        KxULONG v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return static_cast<KxLONG>(v);
    }
};

void start() {
    static bool started = false;
    if (started) return;
    KxAPP *app = kxfuzz::app();
    if (!KxDtSetup(app) || !KxFrioSetup(app) || !KxRaytrSetup(app) ||
        !KxRegisterBlurRenderClass(app) || !KxRegisterDitheringRenderClass(app) ||
        !KxRegisterEdgeDetectionRenderClass(app) || !KxRegisterGlowRenderClass(app) ||
        !KxRegisterFogRenderClass(app) || !KxRegisterSaturationRenderClass(app))
        std::abort();
    started = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    start();
    Stream in{data, size};
    const KxLONG w = 1 + in.byte() % 32, h = 1 + in.byte() % 32;
    const int effect = in.byte() % 6;
    // The settings.
    double d[4];
    for (double &v : d) v = in.number();
    KxCOLOR3 colour{in.number(), in.number(), in.number()};
    const KxLONG n = in.integer();
    // The glow's render inputs.
    KxMATRIX camera, view;
    for (auto &row : camera.m)
        for (double &v : row) v = in.number();
    for (auto &row : view.m)
        for (double &v : row) v = in.number();
    double measure = in.number(), extent = in.number();
    fxhost::Inputs inputs;
    inputs.matrix = &view;
    inputs.has_aspect = true;
    inputs.aspect = in.number();
    inputs.channels = {"Glow color", "Glow size"};
    inputs.tags = {{KxPOT_Camera, kx::word(&camera)},
                   {KxPOT_Measure, kx::word(&measure)},
                   {KxPOT_Extent, kx::word(&extent)},
                   {KxPOT_Flat, static_cast<KxTAGDATA>(in.byte() & 1)}};

    KxOBJ image = fxhost::make_image(w, h);
    if (!image) std::abort();
    const struct {
        const char *name;
        int components;
    } layers[] = {{"Color", 3}, {"Glow color", 3}, {"Glow size", 1}, {"Depth", 1}};
    for (const auto &l : layers) {
        std::vector<double> values(static_cast<std::size_t>(w * h * l.components));
        for (double &v : values) v = in.number();
        if (!fxhost::add_layer(image, l.name, l.components) ||
            !fxhost::set_layer(image, l.name, l.components, values))
            std::abort();
    }

    std::vector<KxTAG> tags;
    KxCLID id = 0;
    switch (effect) {
    case 0:
        id = KxGLOW_CLID;
        tags = {{KxGLA_Strength, kx::word(&d[0])}, {KxGLA_Accuracy, kx::word(&d[1])}};
        break;
    case 1:
        id = KxFOG_CLID;
        tags = {{KxFGA_Colour, kx::word(&colour)},
                {KxFGA_MinDistance, kx::word(&d[0])},
                {KxFGA_MaxDistance, kx::word(&d[1])},
                {KxFGA_MaxSaturation, kx::word(&d[2])}};
        break;
    case 2:
        id = KxSATURATION_CLID;
        tags = {{KxSAA_Factor, kx::word(&d[0])}};
        break;
    case 3:
        id = KxBLUR_CLID;
        tags = {{KxBLA_Size, static_cast<KxTAGDATA>(n)},
                {KxBLA_Channel, kx::word("Color")},
                {KxBLA_ThresholdChannel, kx::word(n & 1 ? "Depth" : "")},
                {KxBLA_Threshold, kx::word(&d[0])}};
        break;
    case 4:
        id = KxDITHER_CLID;
        tags = {{KxDIA_RedBits, static_cast<KxTAGDATA>(n % 40)},
                {KxDIA_GreenBits, static_cast<KxTAGDATA>(n / 40 % 40)},
                {KxDIA_BlueBits, static_cast<KxTAGDATA>(n / 1600 % 40)},
                {KxDIA_Channel, kx::word(n & 1 ? "Color" : "Depth")}};
        break;
    default:
        id = KxEDGE_CLID;
        tags = {{KxEDA_Threshold, kx::word(&d[0])},
                {KxEDA_Input, kx::word("Depth")},
                {KxEDA_Output, kx::word(n & 1 ? "Glow size" : "Depth")}};
        break;
    }
    tags.push_back({KxTAG_END, 0});
    const int r = fxhost::run(id, tags.data(), image, inputs, false);
    if (r != 0 && r != 1) std::abort();
    KxObjectDelete(image);
    return 0;
}
