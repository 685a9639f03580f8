// Shared by the image fuzz targets: the image library's classes, a file
// image class registered by its plug-in, and every row of every channel
// group read the way the host reads them.
#ifndef FUZZ_IMAGE_H
#define FUZZ_IMAGE_H

#include "fuzz_support.h"
#include "kxdtype.h"
#include "kxoops.h"

#include <cstdlib>
#include <vector>

namespace kxfuzz {

// The loader list tries the class on the input; an image it makes is begun,
// read row by row for each group (select(obj, group) picks it, components
// its pixel width) and ended.  A group stops at its first failing row.
template <class Select>
void load_and_read(const std::uint8_t *data, std::size_t size, int (*register_class)(KxAPP *),
                   const int *components, int groups, Select select) {
    static const bool ready = KxDtSetup(app()) && register_class(app());
    if (!ready) std::abort();
    KxULONG error = 0;
    auto obj = reinterpret_cast<KxOBJ>(KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_LOAD,
                                                       kx::word(input_file(data, size)),
                                                       kx::word(&error), nullptr));
    if (!obj) return;
    KxTAGDATA width = 0, height = 0;
    KxGetAttrs(obj, KxIDA_Width, &width, KxIDA_Height, &height, KxTAG_END);
    if (KxSendMsgA(obj, KxIDM_BEGIN, 0, 0, nullptr)) {
        std::vector<std::uint8_t> row(width * 3);
        for (int g = 0; g < groups; ++g) {
            select(obj, g);
            for (KxTAGDATA y = 0; y < height; ++y)
                if (!KxSendMsgA(obj, KxIDM_GETROW, y, components[g],
                                reinterpret_cast<KxTAG *>(row.data())))
                    break;
        }
        KxSendMsgA(obj, KxIDM_END, 0, 0, nullptr);
    }
    KxObjectDelete(obj);
}

} // namespace kxfuzz

#endif
