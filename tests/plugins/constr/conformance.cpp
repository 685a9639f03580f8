// The constraint plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxconstr.h"

namespace {
const kxtest::PluginClasses table("kxconstr", {
    {KxIACONSTRGAD_CLID, {}, true},
    {KxCNSLNGWINDOW_CLID, {}, true},
});
}
