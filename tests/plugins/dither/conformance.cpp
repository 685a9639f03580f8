// The dithering's class in the conformance test.
#include "conformance_table.h"
#include "kxdither.h"

namespace {
const kxtest::PluginClasses table("kxdither", {{KxDITHER_CLID, {{KxDIA_Channel, kx::word("Color")}}}});
}
