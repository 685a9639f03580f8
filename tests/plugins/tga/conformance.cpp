// The Targa plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxotga.h"
#include "kxtga.h"
#include "kxtgagd.h"

namespace {
// Mode 1 is the writing mode, so instance.tga need not exist beforehand; each row pairs a class id
// with its attributes.
const kxtest::PluginClasses table("kxtga", {
    {KxTGA_CLID, {{KxDFA_Name, kx::word("instance.tga")}, {KxDFA_Mode, 1}, {KxTGAA_Alpha, 1}}},
    {KxOTGA_CLID, {{KxOA_FileName, kx::word("instance.tga")}, {KxOTGAA_Alpha, 1}}},
    {KxTGAGD_CLID, {}, true},
});
}
