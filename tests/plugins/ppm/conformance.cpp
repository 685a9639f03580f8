// The PPM plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxoppm.h"
#include "kxppm.h"

namespace {
const kxtest::PluginClasses table("kxppm", {
    {KxPPM_CLID, {{KxDFA_Name, kx::word("instance.ppm")}, {KxDFA_Mode, 1}}},
    {KxOPPM_CLID, {{KxOA_FileName, kx::word("instance.ppm")}, {KxOPPMA_Type, 1}}},
});
}
