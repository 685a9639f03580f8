// Draws particles through the point-particle render class and prints what
// its recording rasteriser was sent, for a model of the drawing to hold
// against.  Reads from the file named on the command line, as doubles in
// the machine's order: the 16 of the view matrix (row by row), the particle
// size, the pixel measure, the depth held at every pixel; then particles of
// eight doubles each (position, colour, alpha, fade).  Prints per particle
// "particle I ANSWER", then its rasteriser lines.
//
//     ppepoint_trace INPUT
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxppepoint.h"
#include "kxraytr.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int report(const char *, int, const char *format, ...) {
    std::fprintf(stderr, "ppepoint_trace: report %s\n", format);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ppepoint_trace INPUT\n");
        return 2;
    }
    std::vector<double> in;
    if (FILE *f = std::fopen(argv[1], "rb")) {
        double v;
        while (std::fread(&v, sizeof v, 1, f) == 1) in.push_back(v);
        std::fclose(f);
    }
    if (in.size() < 19 || (in.size() - 19) % 8 != 0) {
        std::fprintf(stderr, "ppepoint_trace: %s holds no particles\n", argv[1]);
        return 2;
    }
    KxAPP app{};
    app.kxerror = report;
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxObjSetup(&app) || !KxRaytrSetup(&app) ||
        !KxRegisterSDKPPEPointRenderClass(&app))
        return 1;
    KxMATRIX matrix;
    std::memcpy(matrix.m, in.data(), sizeof matrix.m);
    double size = in[16], measure = in[17];
    KxRasteriserStandIn()->depth_set = 1;
    KxRasteriserStandIn()->depth = in[18];

    const KxCLID channels[] = {KxASCCHANNEL_CLID, KxCOLORCHANNEL_CLID, KxALPHACHANNEL_CLID,
                               KxFADECHANNEL_CLID};
    const int at[] = {0, 3, 6, 7};
    KxTAGDATA offsets[4];
    std::size_t words = 0;
    for (int c = 0; c < 4; ++c) {
        offsets[c] = KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                                     reinterpret_cast<KxTAG *>(channels[c]));
        if (!offsets[c]) return 1;
        words = std::max<std::size_t>(words, offsets[c] / sizeof(KxTAGDATA) + 1);
    }
    const KxTAGDATA phase = KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                            reinterpret_cast<KxTAG *>(KxPHASEPOSTPROC_CLID));
    KxOBJ context = KxObjectCreate(KxRENDERCONTEXT_CLID, KxTAG_END);
    KxOBJ effect = KxObjectCreate(KxPPEPOINT_CLID, KxPPA_Size, &size, KxTAG_END);
    KxTAG tags[] = {{KxPPT_Measure, kx::word(&measure)}, {KxTAG_END, 0}};
    if (!context || !effect ||
        KxSendMsgA(effect, KxPPM_BEGIN, kx::word(context), kx::word(&matrix), tags) != 1)
        return 1;
    std::vector<KxTAGDATA> record(words);
    for (std::size_t i = 0; 19 + 8 * i < in.size(); ++i) {
        double *p = &in[19 + 8 * i];
        for (int c = 0; c < 4; ++c) record[offsets[c] / sizeof(KxTAGDATA)] = kx::word(p + at[c]);
        const void *sample = record.data();
        KxObjTraceClear();
        const KxTAGDATA answer = KxSendMsgA(effect, KxEvaluate, phase, 0,
                                            reinterpret_cast<KxTAG *>(const_cast<void **>(&sample)));
        std::printf("particle %zu %lu\n", i, static_cast<unsigned long>(answer));
        for (int k = 0; k < KxObjTraceCount(); ++k) std::printf("%s\n", KxObjTraceLine(k));
    }
    KxSendMsgA(effect, KxPPM_END, 0, 0, nullptr);
    KxObjectDelete(effect);
    KxObjectDelete(context);
    KxOopsFree(&app);
    return 0;
}
