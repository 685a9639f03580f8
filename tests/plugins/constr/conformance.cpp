// The constraint plug-in's classes in the conformance test.
#include "conformance_table.h"
#include "kxconstr.h"

namespace {
const kxtest::PluginClasses table("kxconstr", {
    {KxCNSLNGWINDOW_CLID, {}, true},
});
}
