// Resolves attribute paths from outside text, as scripts give them: every
// line of the input is read and written as a path of a small tree (vectors,
// colours, scalars, arrays, indexed attributes, a list of named children),
// and handed to the language commands that join, move, list and describe.
#include "fuzz_support.h"
#include "holder_class.h"
#include "kxoops.h"

#include <cstdlib>
#include <string>

namespace {

constexpr KxCLID kLanguage = 811;

// A language that formats what it is given to print, as a real one would.
KxTAGDATA language_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg != KxPLM_PRINT) return KxInheritA(cl, obj, msg, p1, p2, tags);
    return holder::print_text(p1, tags).size() < 1024;
}

struct Tree {
    KxOBJ world, lang;
};

Tree &tree() {
    static Tree t{};
    if (t.world) return t;
    KxAPP *app = kxfuzz::app();
    if (!holder::register_class() || !KxRegisterPrgLngClass(app) ||
        !KxClassCreate(KxPRGLNG_CLID, kLanguage, language_dispatch, 0, KxTAG_END))
        std::abort();
    t.world = holder::make("world");
    KxLIST *kids = &holder::part_of(t.world)->kids;
    KxOBJ box = holder::make("box", kids);
    holder::make(nullptr, kids);
    holder::make("cup", kids);
    holder::make("lid", &holder::part_of(box)->kids);
    holder::part_of(t.world)->child = box;
    t.lang = KxObjectCreate(kLanguage, KxPLA_RootObject, t.world, KxTAG_END);
    if (!t.lang) std::abort();
    return t;
}

// Storage that every type can be read from and written to: its first word
// is a valid string, the rest any bits.
union Value {
    const char *text;
    unsigned char bytes[128];
};

void path(const Tree &t, const char *line) {
    Value v{};
    v.text = "fuzz";
    KxTAGNAME d{};
    KxSendMsgA(t.world, KxRM_GETPUBATTR, reinterpret_cast<KxTAGDATA>(line),
               reinterpret_cast<KxTAGDATA>(&d), reinterpret_cast<KxTAG *>(&v));
    v = Value{};
    v.text = "fuzz";
    KxSendMsgA(t.world, KxRM_SETPUBATTR, reinterpret_cast<KxTAGDATA>(line), 0,
               reinterpret_cast<KxTAG *>(&v));
    auto slot = reinterpret_cast<KxTAG *>(const_cast<char *>(line));
    for (KxULONG msg : {KxPLM_MAKECURRENT, KxPLM_LISTPUBATTRS, KxPLM_PRINTCLASS, KxPLM_REMOVE,
                        KxPLM_NEXT, KxPLM_PREV, KxPLM_PARENT, KxPLM_PRINTCURRENT})
        KxSendMsgA(t.lang, msg, 0, 0, slot);
    // The line as the current path itself.
    KxSetAttrs(t.lang, KxPLA_CurrentPath, line, KxTAG_END);
    for (KxULONG msg : {KxPLM_NEXT, KxPLM_PREV, KxPLM_PARENT})
        KxSendMsgA(t.lang, msg, 0, 0, nullptr);
    KxSendMsgA(t.lang, KxPLM_MAKECURRENT, 0, 0, slot);
    KxSetAttrs(t.lang, KxPLA_CurrentPath, nullptr, KxTAG_END);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Tree &t = tree();
    holder::seen() = {};
    std::string text(reinterpret_cast<const char *>(data), size);
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        path(t, text.substr(at, end - at).c_str());
        at = end + 1;
    }
    return 0;
}
