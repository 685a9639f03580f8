// The scene host of scenetool and of the scene-import tests: an object
// system with the scene-host stand-ins, the plug-ins of a folder, a scene
// with its two targets, and an import through the reader that the format
// list offers for the file.
#ifndef SCENEHOST_H
#define SCENEHOST_H

#include <string>

namespace scenehost {

struct Import {
    bool reader_found = false; // a reader of the format list took the file
    int result = 0;            // what reading answered
    std::string text;          // the dump, the trace and the result, as scenetool prints them
    std::string unreadable;    // no reader found: the file class's text when the file
                               // itself cannot be read (missing, a FIFO, a device ...)
};

// Starts a fresh object system, loads the plug-ins of plugins, imports file
// (replacing what the targets hold when replace is set), writes down what
// came of it and frees the object system again.  The text is:
//   objects:                       the objects target, depth first (KxObjDump)
//   materials:                     the materials target
//   trace:                         the scene-host trace of the import, with
//                                  every error report (what loading the
//                                  plug-ins reported goes to standard error)
//   result: <1 or 0>               or "result: no reader" when none took the file
Import import(const std::string &file, bool replace, const std::string &plugins);

} // namespace scenehost

#endif
