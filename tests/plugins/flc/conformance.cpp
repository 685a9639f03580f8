// The FLC plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxdtflc.h"
#include "kxdtype.h"
#include "kxflcgd.h"
#include "kxfrio.h"
#include "kxoflc.h"

namespace {
// Lists three classes of the kxflc plug-in for the conformance test, two with attributes naming
// instance.flc and a speed of 12.
const kxtest::PluginClasses table("kxflc", {
    {KxDTFLC_CLID, {{KxDFA_Name, kx::word("instance.flc")}, {KxDFA_Mode, 1}, {KxDTFLCA_Speed, 12}}},
    {KxOFLC_CLID, {{KxOA_FileName, kx::word("instance.flc")}, {KxOFLCA_Speed, 12}}},
    {KxFLCGD_CLID, {}, true},
});
}
