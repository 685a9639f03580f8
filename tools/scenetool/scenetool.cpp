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
// Exit status 0 when the import succeeded, 1 when it failed or no reader
// took the file, 2 for a wrong command line.
#include "scenehost.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: scenetool [--plugins DIR] import [--replace] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string plugins = KX_PLUGIN_DIR;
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
    if (!result.reader_found)
        std::fprintf(stderr, "scenetool: no reader takes %s%s%s\n", file.c_str(),
                     result.unreadable.empty() ? "" : ": ", result.unreadable.c_str());
    return result.reader_found && result.result == 1 ? 0 : 1;
}
