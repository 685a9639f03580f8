// The X side of the operating-system gadget.
#include "kxosgadget.h"

namespace kxwid {

void osgadget_realize(KxOBJ, OSGadget *) {}
void osgadget_changed(KxOBJ, OSGadget *) {}
void osgadget_unrealize(KxOBJ, OSGadget *g) {
    g->window = 0;
    g->x = nullptr;
}

} // namespace kxwid
