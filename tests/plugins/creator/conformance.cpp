// The creator plug-in's classes in the conformance test: its property
// window is a child of a widget.
#include "conformance_table.h"
#include "kxcreator.h"

namespace {
const kxtest::PluginClasses table("kxcreator", {
    {KxCREATORGADGET_CLID, {}, true},
});
}
