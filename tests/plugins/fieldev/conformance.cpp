// The field evaluator plug-in's classes in the conformance test: its
// property window is a child of a widget.
#include "conformance_table.h"
#include "kxfieldev.h"

namespace {
const kxtest::PluginClasses table("kxfieldev", {
    {KxFIELDEVGADGET_CLID, {}, true},
});
}
