// The version-3 scene reader in the conformance test: an importer opens the
// scene file it is made for.
#include "conformance_table.h"
#include "kxcode.h"
#include "kxv3io.h"

#include <fstream>
#include <string>

namespace {

int write_scene(KxAPP *) {
    std::ofstream("instance.v3", std::ios::binary) << std::string("FORM\0\0\0\x04ORVO", 12);
    return 1;
}

const kxtest::PluginClasses table("kxv3io", {
    {KxV3IO_CLID, {{KxIEA_Name, kx::word("instance.v3")}, {KxIEA_Direction, KxIE_READ}}, false,
     write_scene},
});

} // namespace
