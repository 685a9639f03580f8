// The Cineon plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxcineon.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxocine.h"

namespace {
const kxtest::PluginClasses table("kxcineon", {
    {KxCINEON_CLID,
     {{KxDFA_Name, kx::word("instance.cin")}, {KxDFA_Mode, 1}, {KxCINA_BWChannels, 1}}},
    {KxOCINE_CLID, {{KxOA_FileName, kx::word("instance.cin")}, {KxOCINEA_BWChannels, 1}}},
});
}
