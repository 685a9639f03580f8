// Imports an RZ3 file as the host does.
#include "fuzz_camtrack.h"
#include "kxrz3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    KxOBJ scene = kxfuzz::camtrack_scene(RegisterRZ3Class);
    std::string scratch;
    const std::string name = kxfuzz::named_input(data, size, ".rz3", &scratch);
    kxfuzz::import_export(scene, KxRZ3_CLID, name, size, 0, scratch);
    return 0;
}
