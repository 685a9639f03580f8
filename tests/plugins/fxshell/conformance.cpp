// The settings gadgets of the effect plug-ins in the conformance test: each
// is made in a widget, on a host with the kernel's packer and the window
// library's frame and label, which the gadgets are made of.
#include "conformance_table.h"
#include "kxblurgd.h"
#include "kxdetedg.h"
#include "kxdithgd.h"
#include "kxfoggad.h"
#include "kxglowgd.h"
#include "kxpacker.h"
#include "kxsaturg.h"
#include "kxwid.h"
#include "kxwindow.h"

namespace {

int gadget_host(KxAPP *app) {
    return KxRegisterPackerClass(app) && KxRegisterFrameClass(app) && KxRegisterOSGadgetClass(app);
}

const kxtest::PluginClasses blur("kxblur", {{KxBLURGADGET_CLID, {}, true, gadget_host}});
const kxtest::PluginClasses glow("kxglow", {{KxGLOWGADGET_CLID, {}, true, gadget_host}});
const kxtest::PluginClasses dither("kxdither", {{KxDITHERGADGET_CLID, {}, true, gadget_host}});
const kxtest::PluginClasses edge("kxdetedg", {{KxEDGEGADGET_CLID, {}, true, gadget_host}});
const kxtest::PluginClasses fog("kxfog", {{KxFOGGADGET_CLID, {}, true, gadget_host}});
const kxtest::PluginClasses saturation("kxsatura",
                                       {{KxSATURATIONGADGET_CLID, {}, true, gadget_host}});

} // namespace
