// A macro object (a subclass of the window stand-in's, class 9601) that
// writes down every line it performs or records, one text per line, for the
// tests of the tools and gadgets that change things through macro lines:
// "101509 KxCurrentLayer 101503 obj 101504 63000 101507 1790 101508 0".
#ifndef MACRO_SPY_H
#define MACRO_SPY_H

#include "kxapp.h"
#include "kxlayer.h"
#include "kxwin.h"

#include <string>
#include <vector>

namespace kxtest {

constexpr KxCLID kMacroSpy = 9601;

struct MacroLines {
    std::vector<std::string> performed, recorded;
};
inline MacroLines &macro_lines() {
    static MacroLines lines;
    return lines;
}

inline std::string describe_line(KxTAG *line) {
    std::string text;
    for (KxTAG *t : kx::Tags(line)) {
        if (!text.empty()) text += ' ';
        text += std::to_string(t->ident) + ' ';
        if (t->ident == KxMCA_Symbol || t->ident == KxMCA_Method)
            text += reinterpret_cast<const char *>(t->value);
        else if (t->ident == KxMCA_Object)
            text += t->value ? "obj" : "null";
        else
            text += std::to_string(static_cast<long>(t->value));
    }
    return text;
}

inline KxTAGDATA macro_spy_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                    KxTAGDATA p2, KxTAG *tags) {
    if (!KxIsClassRecord(obj) && msg == KxMCM_PERFORM)
        macro_lines().performed.push_back(describe_line(tags));
    if (!KxIsClassRecord(obj) && msg == KxMCM_ADDLINE)
        macro_lines().recorded.push_back(describe_line(tags));
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The class, once per object system (the macro class registered first).
inline bool register_macro_spy() {
    macro_lines() = {};
    return KxClassCreate(KxMACRO_CLID, kMacroSpy, macro_spy_dispatch, 0, KxTAG_END) != nullptr;
}

// The class, a scene and a spy working in it, made the application's macro
// object; false when one of them is missing.
inline bool spy_on_scene(KxAPP *app, KxOBJ &scene, KxOBJ &macros) {
    if (!register_macro_spy()) return false;
    scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
    macros = KxObjectCreate(kMacroSpy, KxMCA_Scene, scene, KxTAG_END);
    if (!scene || !macros) return false;
    KxAppSetMacros(app, macros);
    return true;
}

} // namespace kxtest

#endif
