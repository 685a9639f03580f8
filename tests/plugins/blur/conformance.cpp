// The blur's class in the conformance test.
#include "conformance_table.h"
#include "kxblur.h"

namespace {
const kxtest::PluginClasses table("kxblur", {
    {KxBLUR_CLID, {{KxBLA_Channel, kx::word("Color")}, {KxBLA_ThresholdChannel, kx::word("Mask")}}},
});
}
