// Loads the input as an ILBM picture and reads every pixel of every row.
#include "fuzz_support.h"
#include "ilbm.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kxfuzz::app();
    FILE *stream = std::fopen(kxfuzz::input_file(data, size), "rb");
    if (!stream) return 0;
    IffPicture picture{};
    if (IsIffFile(stream) && LoadIffFile(stream, &picture, 0)) {
        KxUBYTE out[4];
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.read_pixel(out, &picture, x, y);
        IffFree(&picture);
    }
    std::fclose(stream);
    return 0;
}
