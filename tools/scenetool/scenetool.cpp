// scenetool: scene files through the scene plug-ins, as the host imports
// them, without a display.
//
//   scenetool [--plugins DIR] import [--replace] FILE
//     loads the plug-ins (those of the build's plug-in folder unless
//     --plugins names another), takes the first reader of the format list
//     that accepts FILE, imports it into an empty scene and prints the
//     objects and materials targets depth first, the trace of what the host
//     was sent (with every error report) and the result.
//
// The listing goes to standard output; the errors (those the import
// reported, and why no reader took the file) to standard error.  Exit
// status 0 when the import succeeded, 1 when it failed or no reader took
// the file, 2 for a wrong command line.
#include "scenehost.h"
#include "toolmessage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: scenetool [--plugins DIR] import [--replace] FILE\n"
                      "       scenetool --help\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "import FILE      imports the scene file FILE through the first reader of the\n"
        "                 scene format list that takes it (version-3 scenes: libkxv3io)\n"
        "                 into an empty scene, and lists on standard output:\n"
        "                   objects:    the objects target, depth first\n"
        "                   materials:  the materials target\n"
        "                   trace:      what the host was sent, with every error report\n"
        "                   result:     1 read, 0 failed, or \"no reader\"\n"
        "  --replace      the targets are cleared before the first record of their kind\n"
        "                 (default: records are added to what the targets hold)\n"
        "  --plugins DIR  the plug-in folder (default: the build's plug-in folder)\n"
        "  --help         this text\n"
        "\n"
        "Errors go to standard error.  Exit status: 0 imported, 1 the import failed or no\n"
        "reader took the file, 2 a wrong command line.\n",
        stdout);
    return 0;
}

// Why no reader took the file: it cannot be opened (the file class's
// text), or it is of no format a reader knows.
void no_reader(const std::string &file, const std::string &unreadable) {
    if (unreadable.empty()) {
        std::fprintf(stderr, "scenetool: no reader takes %s\n", file.c_str());
        return;
    }
    std::fprintf(stderr, "scenetool: cannot open %s: %s\n", file.c_str(),
                 toolmessage::reason(unreadable, file).c_str());
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string plugins = KX_PLUGIN_DIR;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return help();
    if (args.size() >= 2 && args[0] == "--plugins") {
        plugins = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] != "import") return usage();
    bool replace = false;
    std::string file;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--replace")
            replace = true;
        else if (file.empty() && !(args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-'))
            file = args[i];
        else
            return usage();
    }
    if (file.empty()) return usage();
    const scenehost::Import result = scenehost::import(file, replace, plugins);
    std::fputs(result.text.c_str(), stdout);
    std::fflush(stdout);
    for (const std::string &e : result.errors) std::fprintf(stderr, "scenetool: %s\n", e.c_str());
    if (!result.reader_found && result.errors.empty()) no_reader(file, result.unreadable);
    return result.reader_found && result.result == 1 ? 0 : 1;
}
