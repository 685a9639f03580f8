// The scene host's trace (kxobj.h) as lines, oldest first: what the
// stand-ins of the object, layer and rendering libraries were sent.
#ifndef SCENE_TRACE_H
#define SCENE_TRACE_H

#include "kxobj.h"

#include <string>
#include <vector>

namespace kxtest {

inline std::vector<std::string> trace_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < KxObjTraceCount(); ++i) lines.emplace_back(KxObjTraceLine(i));
    return lines;
}

} // namespace kxtest

#endif
