// Loads a Targa file through the loader list and reads every row of its
// colour and alpha groups.
#include "fuzz_image.h"
#include "kxtga.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const int components[] = {3, 1};
    kxfuzz::load_and_read(data, size, KxRegisterTGAClass, components, 2, [](KxOBJ obj, int g) {
        // Group 0 here is the colour group (1), group 1 the alpha group (0).
        KxSendMsgA(obj, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA(g == 0)));
    });
    return 0;
}
