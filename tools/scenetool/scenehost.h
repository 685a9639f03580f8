// The scene host of scenetool and of the scene-import tests: an object
// system with the scene-host stand-ins, the plug-ins of a folder, a scene
// with its two targets, and an import through the reader that the format
// list offers for the file.
#ifndef SCENEHOST_H
#define SCENEHOST_H

#include <string>
#include <vector>

namespace scenehost {

struct Import {
    bool reader_found = false; // a reader of the format list took the file
    int result = 0;            // what reading answered
    std::string text;          // the dump, the trace and the result, as scenetool prints them
    std::vector<std::string> errors; // the error reports of the import, in order
    std::string unreadable;    // no reader found: the file class's text when the file
                               // itself cannot be read (missing, a FIFO, a device ...)
};

// What an import is asked to do besides reading the file.
struct Request {
    std::string file;
    bool replace = false;
    std::string plugins;
    // The scene's time before the import; negative: left as the scene has it.
    double fps = -1, frames = -1, length = -1;
    // The scale of the format's options model; none: no options model.
    bool has_scale = false;
    double scale = 1.0;
    bool progress = false; // a progress object for the reader (and writer)
    // After the import, the objects written through FORMAT's writer to OUT.
    std::string export_format, export_file;
};

// Starts a fresh object system, loads the plug-ins of plugins, imports file
// (replacing what the targets hold when replace is set), writes down what
// came of it and frees the object system again.  The text is:
//   objects:                       the objects target, depth first (KxObjDump)
//   materials:                     the materials target
//   time:                          the scene's time, when it was set
//   images:                        the images target, when it holds any
//   trace:                         the scene-host trace of the import, with
//                                  every error report (what loading the
//                                  plug-ins reported goes to standard error)
//   result: <1 or 0>               or "result: no reader" when none took the file
Import import(const std::string &file, bool replace, const std::string &plugins);
// As above, with the time, options, progress and export of the request.
// With an export the text ends in "export: <1 or 0>" (or "export: no
// writer"), and the result counts only when the export succeeded too.
Import import(const Request &request);

} // namespace scenehost

#endif
