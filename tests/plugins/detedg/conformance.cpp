// The edge detection's class in the conformance test.
#include "conformance_table.h"
#include "kxdetedr.h"

namespace {
const kxtest::PluginClasses table("kxdetedg", {
    {KxEDGE_CLID, {{KxEDA_Input, kx::word("Color")}, {KxEDA_Output, kx::word("Edges")}}},
});
}
