// The point-particle plug-in's classes in the conformance test: the gadget
// is made in a window.
#include "conformance_table.h"
#include "kxppepoint.h"

namespace {
const kxtest::PluginClasses table("kxppepoint", {
    {KxPPEPOINTGADGET_CLID, {}, true},
});
}
