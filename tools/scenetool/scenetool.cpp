// scenetool: scene files through the scene plug-ins, as the host imports
// them, without a display.
//
//   scenetool [--plugins DIR] [--fps F] [--frames N] [--length L] [--scale S]
//             [--progress] import [--replace] FILE [--export FORMAT OUT]
//     loads the plug-ins (those of the build's plug-in folder unless
//     --plugins names another), takes the first reader of the format list
//     that accepts FILE, imports it into an empty scene and prints the
//     objects and materials targets depth first, the trace of what the host
//     was sent (with every error report) and the result.
//     --fps, --frames and --length set the scene's time first; --scale makes
//     the format's options model with that scale; --progress gives the
//     reader (and writer) a progress object.  --export then writes the
//     objects through the writer of FORMAT to OUT, as the host does.
//
// The listing goes to standard output; the errors (those the import
// reported, and why no reader took the file) to standard error.  Exit
// status 0 when the import succeeded, 1 when it failed or no reader took
// the file, 2 for a wrong command line.
#include "scenehost.h"
#include "toolmessage.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: scenetool [--plugins DIR] [--fps F] [--frames N] [--length L]\n"
                      "                 [--scale S] [--progress] import [--replace] FILE\n"
                      "                 [--export FORMAT OUT]\n"
                      "       scenetool --help\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A number of an option, read in the "C" locale as strtod reads it; false
// unless the whole text is a finite number.
bool number(const std::string &text, double *value) {
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(*value);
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
        "  --export FORMAT OUT\n"
        "                 then writes the objects through FORMAT's writer (REALViZ)\n"
        "                 to OUT, as the host does; the listing ends in \"export: 1\"\n"
        "  --plugins DIR  the plug-in folder (default: the build's plug-in folder)\n"
        "  --fps F, --frames N, --length L\n"
        "                 the scene's frames per second, frame count and length in\n"
        "                 seconds before the import (default: not set)\n"
        "  --scale S      the format's options model, with that scale (default: none)\n"
        "  --progress     a progress object for the reader and the writer\n"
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
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return help();
    scenehost::Request request;
    request.plugins = KX_PLUGIN_DIR;
    size_t i = 0;
    for (; i < args.size() && args[i] != "import"; i += 2) {
        if (i + 1 >= args.size() && args[i] != "--progress") return usage();
        const std::string &a = args[i];
        double v = 0;
        if (a == "--progress") {
            request.progress = true;
            --i;
        } else if (a == "--plugins") {
            request.plugins = args[i + 1];
        } else if (!number(args[i + 1], &v) || (a != "--scale" && v < 0)) {
            return usage();
        } else if (a == "--fps") {
            request.fps = v;
        } else if (a == "--frames") {
            request.frames = v;
        } else if (a == "--length") {
            request.length = v;
        } else if (a == "--scale") {
            request.has_scale = true;
            request.scale = v;
        } else {
            return usage();
        }
    }
    if (i >= args.size()) return usage();
    for (++i; i < args.size(); ++i) {
        if (args[i] == "--replace") {
            request.replace = true;
        } else if (args[i] == "--export" && i + 2 < args.size()) {
            request.export_format = args[i + 1];
            request.export_file = args[i + 2];
            i += 2;
        } else if (request.file.empty() &&
                   !(args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-')) {
            request.file = args[i];
        } else {
            return usage();
        }
    }
    if (request.file.empty()) return usage();
    const std::string &file = request.file;
    const scenehost::Import result = scenehost::import(request);
    std::fputs(result.text.c_str(), stdout);
    std::fflush(stdout);
    for (const std::string &e : result.errors) std::fprintf(stderr, "scenetool: %s\n", e.c_str());
    if (!result.reader_found && result.errors.empty()) no_reader(file, result.unreadable);
    return result.reader_found && result.result == 1 ? 0 : 1;
}
