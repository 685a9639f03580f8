// The launcher: shows the start logo, creates the application with the
// product's names, its version and its option table, hands the option values
// to the application's main class, runs it until the user quits and deletes
// the application.  The program also carries the thread runtime and the X
// lock, which it exports with its app global to the libraries it loads.
#include "kxorvo.h"
#include "kxoops.h"
#include "kxwid.h"

#include <cstddef>
#include <cstdio>

extern "C" {
KX_EXPORT KxAPP *app = nullptr;
}

namespace {

KxORVOOPTIONS option_values;

#define KX_OPTION(opt, res, cls, kind, type, def, flag, field)                                     \
    {opt, res, cls, kind, type, (KxTAGDATA)(def), flag, offsetof(KxORVOOPTIONS, field)}

const KxOPTIONDESC kxoptions[KxORVO_OPTION_COUNT] = {
    KX_OPTION("-tpaths", "Paths", "kxroot/kximgldr", KxOPT_SEPARG, KxOPT_STRING, "textures", nullptr,
              texture_paths),
    KX_OPTION("-file", "startupFile", "StartupFile", KxOPT_SEPARG, KxOPT_STRING, "startup.kxd",
              nullptr, startup_file),
    KX_OPTION("-ccol", "conflictColor", "kxroot/kxgadget", KxOPT_SEPARG, KxOPT_STRING, "1.0,0,0",
              nullptr, conflict_color),
    KX_OPTION("-waitcursor", "waitCursor", "WaitCursor", KxOPT_SEPARG, KxOPT_STRING, "watch",
              nullptr, wait_cursor),
    KX_OPTION("-plugins", "plugIns", "PlugIns", KxOPT_SEPARG, KxOPT_STRING, "Plugins", nullptr,
              plugins_dir),
    KX_OPTION("-lang", "language", "Language", KxOPT_SEPARG, KxOPT_STRING, "None", nullptr, language),
    KX_OPTION("-service", "serviceName", "ServiceName", KxOPT_SEPARG, KxOPT_STRING, "tarnwell3d",
              nullptr, service_name),
    KX_OPTION("-btree", "balanceTreeGadget", "BalanceTreeGadget", KxOPT_NOARG, KxOPT_INT, 0, "1",
              balance_tree_gadget),
    KX_OPTION("-noguiload", "noGuiLoading", "NoGuiLoading", KxOPT_NOARG, KxOPT_INT, 0, "1",
              disable_gui_loading),
    KX_OPTION("-render", "autoRender", "autoRender", KxOPT_NOARG, KxOPT_INT, 0, "1", auto_render),
    KX_OPTION("-play", "autoPlay", "autoPlay", KxOPT_NOARG, KxOPT_INT, 0, "1", auto_play),
    KX_OPTION("-firstframe", "firstFrame", "FirstFrame", KxOPT_SEPARG, KxOPT_INT, -1, nullptr,
              first_frame),
    KX_OPTION("-lastframe", "lastFrame", "LastFrame", KxOPT_SEPARG, KxOPT_INT, -1, nullptr,
              last_frame),
    KX_OPTION("-forcetoscreen", "forceToScreen", "ForceToScreen", KxOPT_NOARG, KxOPT_INT, 0, "1",
              force_to_screen),
};

// Model-ready callback of the main class: the start logo goes.
void kxcloseaboutdialog(KxOBJ) { KxAboutDelete(); }

} // namespace

int main(int argc, char **argv) {
    char version[16];
    std::snprintf(version, sizeof version, "%02d.%02d.%02d", 4, 25, 36);
    KxAboutCreate();
    app = KxAppCreate(&argc, &argv, KxAPPA_Company, "Tarnwell", KxAPPA_Identifier, "Tarnwell3D",
                      KxAPPA_Name, "Tarnwell 3D", KxAPPA_Options, kxoptions, KxAPPA_OptionCount,
                      KxORVO_OPTION_COUNT, KxAPPA_OptionValues, &option_values,
                      KxAPPA_Language, &option_values.language, KxAPPA_Version, version, KxTAG_END);
    if (!app) {
        KxAboutDelete();
        return 1;
    }
    KxAppSetDefaultExtension(app, ".kxd");
    if (!KxRegisterTarnwellClass(app)) {
        KxAboutDelete();
    } else if (KxOBJ main_object =
                   KxObjectCreate(KxTARNWELL_CLASS, KxTWA_Options, &option_values,
                                  KxTWA_ModelReadyCallback, kxcloseaboutdialog, KxTAG_END)) {
        KxSendMsg(main_object, KxRM_REF, KxTAG_END);
        KxSendMsg(main_object, KxTWM_RUN, KxTAG_END);
        KxSendMsg(main_object, KxRM_UNREF, KxTAG_END);
    } else {
        KxAboutDelete();
    }
    KxAppDelete(app);
    app = nullptr;
    return 0;
}
