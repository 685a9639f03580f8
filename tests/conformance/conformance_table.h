// What the conformance test needs to know of a plug-in's classes beyond what
// the plug-in registers: a table in the plug-in's own test folder
// (tests/plugins/<folder>/conformance.cpp) names each class whose fresh
// instance needs creation tags, a widget parent or a host of its own.
//
//   const kxtest::PluginClasses table("kxtga", {
//       {KxTGA_CLID, {{KxDFA_Name, kx::word("instance.tga")}, {KxDFA_Mode, 1}}},
//       {KxTGAGD_CLID, {}, true},
//   });
//
// Every other class the plug-in registers is created without tags.
#pragma once

#include "kxoops.h"

#include <map>
#include <string>
#include <vector>

namespace kxtest {

struct PluginClass {
    KxCLID id;
    // The creation tags of a fresh instance (not ended).
    std::vector<KxTAG> create = {};
    // A fresh instance is a child of a widget (KxWGA_Parent).
    bool child = false;
    // Run in the test's scratch folder after the host's own set-up, before
    // the plug-in is loaded: what an instance needs there (a file to read).
    int (*host)(KxAPP *app) = nullptr;
};

inline std::map<std::string, std::vector<PluginClass>> &plugin_tables() {
    static std::map<std::string, std::vector<PluginClass>> tables;
    return tables;
}

struct PluginClasses {
    PluginClasses(const char *plugin, std::vector<PluginClass> classes) {
        auto &t = plugin_tables()[plugin];
        t.insert(t.end(), classes.begin(), classes.end());
    }
};

} // namespace kxtest
