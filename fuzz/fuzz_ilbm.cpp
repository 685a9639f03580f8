// Loads the input as an ILBM picture through the loader list and reads every
// row, as colour and as one channel; then reads it with the loader functions
// themselves, which also take lists, catalogues and PROPs, and samples its
// pixels with the picture's pixel reader.
#include "fuzz_image.h"
#include "ilbm.h"
#include "kxdtiff.h"

#include <algorithm>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const int components[] = {3, 1};
    kxfuzz::load_and_read(data, size, KxRegisterDTIFFClass, components, 2, [](KxOBJ, int) {});

    FILE *stream = std::fopen(kxfuzz::input_file(data, size), "rb");
    if (!stream) return 0;
    IffPicture picture{};
    if (LoadIffFile(stream, &picture, size & 1 ? 2 : 0)) {
        KxUBYTE out[4];
        const int n = std::max<int>(picture.width, picture.height);
        for (int i = -1; i <= n; ++i) {
            picture.read_pixel(out, &picture, i % (picture.width + 1), i % (picture.height + 1));
            picture.read_pixel(out, &picture, picture.width - 1 - i, i);
        }
        IffFree(&picture);
    }
    std::fclose(stream);
    return 0;
}
