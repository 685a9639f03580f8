// Loads a PPM file through the loader list and reads every row, as bytes
// and as one channel.
#include "fuzz_image.h"
#include "kxppm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const int components[] = {3, 1};
    kxfuzz::load_and_read(data, size, KxRegisterPPMClass, components, 2, [](KxOBJ, int) {});
    return 0;
}
