// The FreeType plug-in's entry points: the font and text outline classes
// where the scene objects are, the font gadget and the property window
// where the property windows are, and the text outline announced as a kind
// of outline with its gadget.
#include "kxfretyp.h"
#include "kxplugin.h"
#include "kxgad.h"
#include "kxobj.h"

#include <cstdio>

namespace {

KxLOCALESTR texts[] = {{"Freetype", "Freetype Project", 0}};
kx::plugin::Library library("kxfretyp", "plugin", texts, 1);

using namespace kx::plugin;

// Registers with fn; a failure is told on standard output and ends the
// initialisation, which still reports success.
template <int (*Fn)(KxAPP *), const char *Line> int registered(KxAPP *app, Library &) {
    if (!KxClassFind(KxPRIMITIVE_CLID) || Fn(app)) return kGoOn;
    std::fputs(Line, stdout); // documented output
    return 1;
}
constexpr char kFontFailed[] = "KxRegisterFreetypeFontClass failed\n";
constexpr char kObjectFailed[] = "KxRegisterFreetypeObjectClass failed\n";

const Step steps[] = {
    call(registered<KxRegisterFreetypeFontClass, kFontFailed>),
    call(registered<KxRegisterFreetypeObjectClass, kObjectFailed>),
    probe_register(KxPROPWINDOW_CLID, KxRegisterFreetypeGadgetClass, 1),
    probe_register(KxPROPWINDOW_CLID, KxRegisterFreeTypePropGadgetClass, 1),
    require(KxOUTLINEKINDS_CLID),
    open_catalogue(),
    announce(KxOUTLINEKINDS_CLID, KxORM_ADDKIND, value(KxFTOUTLINE_CLID),
             value(KxFTFONTGADGET_CLID), text(0)),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
