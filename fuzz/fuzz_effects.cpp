// The render effects on pictures made of the input: its first bytes give
// the size (at most 32 x 32), the effect and its settings, the rest the
// doubles of the four layers (colour, glow colour, glow size, depth; NaN
// and infinity among them) and the glow's render inputs.  Every effect must
// answer 1 or 0.  What follows, when anything does, is a particle effect's
// begin inputs and particles, sent through begin, one evaluate each and
// end.
#include "fuzz_support.h"
#include "fxhost.h"
#include "kxblur.h"
#include "kxdetedr.h"
#include "kxdither.h"
#include "kxdtype.h"
#include "kxfog.h"
#include "kxfrio.h"
#include "kxglow.h"
#include "kxobj.h"
#include "kxppepoint.h"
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
    // Reading past the end leaves `at` equal to `size`, so `at >= size` is a reliable test for
    // used-up input.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // Copies raw bytes in the host's byte order, so any bit pattern can come out. With three bytes
    // left, those fill the first three places and zeros the other five.
    double number() {
        std::uint8_t b[8] = {};
        for (std::uint8_t &c : b) c = byte();
        double d;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    // Takes the most significant byte first, whatever the host's order: 00 00 01 02 gives 258. The
    // value is built unsigned so that the shifts cannot overflow a signed type.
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
        !KxRegisterFogRenderClass(app) || !KxRegisterSaturationRenderClass(app) ||
        !KxRegisterSDKPPEPointRenderClass(app))
        std::abort();
    // Reached only when each setup and registration above succeeded; later inputs in the same
    // process then skip them all.
    started = true;
}

// The particles of the rest of the input: begin inputs, then up to 64
// particles of eight doubles (position, colour, alpha, fade).
void particles(Stream &in) {
    // Without this test an exhausted stream would still run the effect, on zeros alone.
    if (in.at >= in.size) return;
    double size = in.number(), measure = in.number();
    const KxLONG mode = in.integer();
    // Bit 0 sets the parallel tag, bit 1 turns the rasteriser attribute to 0, bit 2 drops the
    // measure and bit 3 withholds the matrix. A value of 5 therefore means parallel, no measure,
    // rasteriser 1 and matrix passed.
    const std::uint8_t flags = in.byte();
    KxMATRIX matrix;
    for (auto &row : matrix.m)
        for (double &v : row) v = in.number();
    KxOBJ context = KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Rasteriser, flags & 2 ? 0 : 1, KxTAG_END);
    KxOBJ effect = KxObjectCreate(KxPPEPOINT_CLID, KxPPA_Size, &size, KxPPA_Mode, mode, KxTAG_END);
    if (!context || !effect) std::abort();
    KxTAG tags[] = {{KxPPT_Parallel, static_cast<KxTAGDATA>(flags & 1)},
                    {static_cast<KxULONG>(flags & 4 ? KxTAG_IGNORE : KxPPT_Measure), kx::word(&measure)},
                    {KxTAG_END, 0}};
    // The class id travels in the tag pointer argument as a plain value, not as a tag list. The
    // index that comes back goes with every evaluate below.
    const KxTAGDATA phase = KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                            reinterpret_cast<KxTAG *>(KxPHASEPOSTPROC_CLID));
    KxObjTraceClear();
    // An answer of 0 does not end the run: the particles are still evaluated and the end message
    // must still answer 1.
    const KxTAGDATA begun =
        KxSendMsgA(effect, KxPPM_BEGIN, kx::word(context), flags & 8 ? 0 : kx::word(&matrix), tags);
    if (begun > 1) std::abort();
    const KxCLID channels[] = {KxASCCHANNEL_CLID, KxCOLORCHANNEL_CLID, KxALPHACHANNEL_CLID,
                               KxFADECHANNEL_CLID};
    // The last particle may be cut short, its missing doubles reading as zero. At 64 bytes each,
    // 64 particles use at most 4096 bytes; anything further is ignored.
    for (int n = 0; n < 64 && in.at < in.size; ++n) {
        double values[8];
        for (double &v : values) v = in.number();
        const double *at[] = {values, values + 3, values + 6, values + 7};
        KxTAGDATA record[8] = {};
        for (int c = 0; c < 4; ++c) {
            // The answer is a byte offset into the sample record. With eight-byte words, offset 16
            // is entry 2; an offset beyond the eight entries is skipped, and entries no channel
            // claims stay zero.
            const KxTAGDATA offset = KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                                                     reinterpret_cast<KxTAG *>(channels[c]));
            if (offset / sizeof(KxTAGDATA) < 8) record[offset / sizeof(KxTAGDATA)] = kx::word(at[c]);
        }
        const void *sample = record;
        // The message gets the address of the pointer to the record, not the record itself, hence
        // the extra indirection and the cast.
        const KxTAGDATA r = KxSendMsgA(effect, KxEvaluate, phase, 0,
                                       reinterpret_cast<KxTAG *>(const_cast<void **>(&sample)));
        if (r > 1) std::abort();
        KxObjTraceClear();
    }
    if (KxSendMsgA(effect, KxPPM_END, 0, 0, nullptr) != 1) std::abort();
    KxObjectDelete(effect);
    KxObjectDelete(context);
    // Checked only after both objects are deleted, since the counts must be back at zero once
    // nothing holds the rasteriser.
    if (KxRasteriserStandIn()->live != 0 || KxRasteriserStandIn()->accessors != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    start();
    Stream in{data, size};
    // The remainder plus one keeps both sides within 1 to 32: byte 31 gives 32, byte 32 gives 1.
    // Width is read before height.
    const KxLONG w = 1 + in.byte() % 32, h = 1 + in.byte() % 32;
    const int effect = in.byte() % 6;
    // The settings.
    double d[4];
    // All settings are read whichever effect was chosen, so the bytes after them keep the same
    // meaning for each effect. Several effects share `d[0]`, as strength, distance, factor or
    // threshold.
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
    // These tags hold addresses of locals, which must stay alive and in place until the effect has
    // run.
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
        // Layers are filled one whole layer after another, not pixel by pixel. Together they take
        // eight doubles a pixel: 64 bytes for a 1 x 1 picture, 65536 for 32 x 32, so small
        // pictures leave input for the particles sooner.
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
        // The three depths are base-40 digits of `n`, each below 40: 13128 is 8 + 8 * 40 + 8 *
        // 1600 and gives 8 bits for each colour.
        tags = {{KxDIA_RedBits, static_cast<KxTAGDATA>(n % 40)},
                {KxDIA_GreenBits, static_cast<KxTAGDATA>(n / 40 % 40)},
                {KxDIA_BlueBits, static_cast<KxTAGDATA>(n / 1600 % 40)},
                {KxDIA_Channel, kx::word(n & 1 ? "Color" : "Depth")}};
        break;
    default:
        id = KxEDGE_CLID;
        // An odd `n` sends the result to another one-component layer; an even one writes it over
        // the layer it is computed from.
        tags = {{KxEDA_Threshold, kx::word(&d[0])},
                {KxEDA_Input, kx::word("Depth")},
                {KxEDA_Output, kx::word(n & 1 ? "Glow size" : "Depth")}};
        break;
    }
    // The lists above carry no end mark, so this one closes whichever was chosen.
    tags.push_back({KxTAG_END, 0});
    const int r = fxhost::run(id, tags.data(), image, inputs, false);
    if (r != 0 && r != 1) std::abort();
    KxObjectDelete(image);
    // The stream is passed by reference and goes on where the last layer stopped.
    particles(in);
    return 0;
}
