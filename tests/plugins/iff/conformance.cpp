// The ILBM plug-in's class in the conformance test: an ILBM image is made
// only from a picture it can read.
#include "conformance_table.h"
#include "kxdtiff.h"
#include "kxdtype.h"

#include <cstdio>

namespace {

// Two pixels in one plane, in the current folder.
int write_ilbm_instance(KxAPP *) {
    static const unsigned char ilbm[] = {
        'F', 'O', 'R', 'M', 0, 0, 0, 56, 'I', 'L', 'B', 'M',          // the form
        'B', 'M', 'H', 'D', 0, 0, 0, 20, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, // 2 x 1, 1 plane,
        0, 0, 0, 0, 10, 11, 0, 2, 0, 1,                                // stored
        'C', 'M', 'A', 'P', 0, 0, 0, 6, 255, 0, 0, 0, 0, 255,          // two colours
        'B', 'O', 'D', 'Y', 0, 0, 0, 2, 0x80, 0};                      // one plane row
    FILE *f = std::fopen("instance.ilbm", "wb");
    if (!f) return 0;
    bool written = std::fwrite(ilbm, 1, sizeof ilbm, f) == sizeof ilbm;
    return std::fclose(f) == 0 && written ? 1 : 0;
}

const kxtest::PluginClasses table("kxiff", {
    {KxDTIFF_CLID, {{KxDFA_Name, kx::word("instance.ilbm")}}, false, write_ilbm_instance},
});

} // namespace
