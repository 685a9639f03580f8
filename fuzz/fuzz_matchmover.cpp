// Imports a MatchMover file as the host does, then exports what came of it
// to a scratch file.
#include "fuzz_camtrack.h"
#include "kxmatchmover.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    KxOBJ scene = kxfuzz::camtrack_scene(RegisterREALViZClass);
    std::string scratch;
    const std::string name = kxfuzz::named_input(data, size, ".ms", &scratch);
    kxfuzz::import_export(scene, KxREALVIZ_CLID, name, size, KxREALVIZ_CLID, scratch);
    return 0;
}
