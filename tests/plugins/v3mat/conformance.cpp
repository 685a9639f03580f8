// The version-3 material library in the conformance test: its editor takes
// a widget parent.
#include "conformance_table.h"
#include "kxv3mat.h"

namespace {

const kxtest::PluginClasses v3mat("kxv3mat", {
    {KxV3MATGADGET_CLID, {}, true},
});

} // namespace
