// The launcher: shows the start logo, creates the application with the
// product's names, its version and its option table, hands the option values
// to the application's main class, runs it until the user quits and deletes
// the application.  The program also carries the thread runtime and the X
// lock, which it exports with its app global to the libraries it loads.
#include "kxorvo.h"
#include "kxoops.h"
#include "kxsystem.h"
#include "kxwid.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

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

// The name the program gives itself in messages, resources and the toolkit.
constexpr const char *kIdentifier = "Tarnwell3D";

// Model-ready callback of the main class: the start logo goes.
void kxcloseaboutdialog(KxOBJ) { KxAboutDelete(); }

// The default plug-in folder "Plugins" is the one beside the launcher, not
// one of the current folder: running the program somewhere must not run
// whatever libraries lie there.  A folder that the user names (option or
// resource) keeps its usual meaning.
std::string default_plugins;

void resolve_default_plugins() {
    const char *def = nullptr;
    for (const KxOPTIONDESC &row : kxoptions)
        if (row.offset == offsetof(KxORVOOPTIONS, plugins_dir))
            def = reinterpret_cast<const char *>(row.default_value);
    if (!def || option_values.plugins_dir != def) return;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        // Without the launcher's own folder no default folder is loaded.
        option_values.plugins_dir = nullptr;
        return;
    }
    self[n] = '\0';
    std::string folder(self);
    default_plugins = folder.substr(0, folder.rfind('/') + 1) + def;
    option_values.plugins_dir = default_plugins.c_str();
}

// What the program reported on standard output must have arrived: a report
// that was lost is a failure.
int report_status() {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    int err = flushed ? 0 : errno;
    if (flushed && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: the report on standard output was lost%s%s\n", kIdentifier,
                 err ? ": " : "", err ? std::strerror(err) : "");
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    char version[16];
    std::snprintf(version, sizeof version, "%02d.%02d.%02d", 4, 25, 36);
    KxAboutCreate();
    app = KxAppCreate(&argc, &argv, KxAPPA_Company, "Tarnwell", KxAPPA_Identifier, kIdentifier,
                      KxAPPA_Name, "Tarnwell 3D", KxAPPA_Options, kxoptions, KxAPPA_OptionCount,
                      KxORVO_OPTION_COUNT, KxAPPA_OptionValues, &option_values,
                      KxAPPA_Language, &option_values.language, KxAPPA_Version, version, KxTAG_END);
    if (!app) {
        KxAboutDelete();
        return 1;
    }
    resolve_default_plugins();
    KxAppSetDefaultExtension(app, ".kxd");
    if (!KxRegisterTarnwellClass(app)) {
        KxAboutDelete();
    } else if (KxOBJ main_object =
                   KxObjectCreate(KxTARNWELL_CLID, KxTWA_Options, &option_values,
                                  KxTWA_ModelReadyCallback, kxcloseaboutdialog, KxTAG_END)) {
        KxSendMsg(main_object, KxRM_REF, KxTAG_END);
        KxSendMsg(main_object, KxTWM_RUN, KxTAG_END);
        KxSendMsg(main_object, KxRM_UNREF, KxTAG_END);
    } else {
        KxAboutDelete();
    }
    KxAppDelete(app);
    app = nullptr;
    return report_status();
}
