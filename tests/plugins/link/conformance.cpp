// The link library in the conformance test: a fresh link needs nothing;
// the gadget is a widget made without a parent.
#include "conformance_table.h"
#include "kxlink.h"

namespace {

const kxtest::PluginClasses link_classes("kxlink", {{KxLINK_CLID, {}}, {KxLINKGADGET_CLID, {}}});

} // namespace
