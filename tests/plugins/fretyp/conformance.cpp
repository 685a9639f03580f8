// The FreeType plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxfretyp.h"
#include "kxobj.h"

namespace {
const kxtest::PluginClasses table("kxfretyp", {
    {KxFTFONT_CLID, {{KxFNA_FileName, kx::word("font.ttf")}}},
    {KxFTOUTLINE_CLID, {{KxOLA_Text, kx::word("Ab")}}},
    {KxFTFONTGADGET_CLID, {{KxFGA_FileName, kx::word("font.ttf")}}, true},
    {KxFTPROPWINDOW_CLID, {}, true},
});
}
