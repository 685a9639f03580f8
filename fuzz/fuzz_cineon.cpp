// Loads a Cineon file through the loader list and reads every row of each
// group it may have: colour groups 1 and 2, black-and-white channels 1 to 8
// (rows as three components: a one-channel group reads as grey).
#include "fuzz_image.h"
#include "kxcineon.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const int components[] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    static const long selectors[] = {1, 2, -1, -2, -3, -4, -5, -6, -7, -8};
    kxfuzz::load_and_read(data, size, KxRegisterCineonClass, components, 10, [](KxOBJ obj, int g) {
        KxSendMsgA(obj, KxCINM_SELECTCHANNEL, 0, 0,
                   reinterpret_cast<KxTAG *>(static_cast<std::intptr_t>(selectors[g])));
    });
    return 0;
}
