// The scripting languages of the interactor-library stand-in, entered in
// the kernel's language table.  The table lives as long as class 260 and
// never loses an entry, so each language is entered only when it is not
// there yet.
#include "kxia.h"
#include "kxprglng.h"

#include <iterator>

namespace {

struct Language {
    KxCLID id;
    const char *name;
};
// The order of the table: the script language first.
constexpr Language kLanguages[] = {{KxLANGUAGE_SCRIPT_CLID, "Script"},
                                   {KxLANGUAGE_EXPRESSION_CLID, "Expression"}};

// Receives the table's entries (p2 the class id) and marks those it knows.
KxTAGDATA seen(KxCLASS *, KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA p2, KxTAG *found) {
    auto *marks = reinterpret_cast<bool *>(found);
    for (size_t i = 0; i < std::size(kLanguages); ++i)
        if (kLanguages[i].id == p2) marks[i] = true;
    return 1;
}

} // namespace

extern "C" int KxRegisterStandInLanguages(KxAPP *app) {
    if (!KxRegisterPrgLngClass(app)) return 0;
    bool there[std::size(kLanguages)] = {};
    KxOBJECT probe{};
    probe.proc = seen;
    KxEnumLanguages(nullptr, &probe, 0, kx::word(there));
    int ok = 1;
    for (size_t i = 0; i < std::size(kLanguages); ++i)
        if (!there[i] && !KxRegisterLanguage(nullptr, kLanguages[i].id, kLanguages[i].name, 0))
            ok = 0;
    return ok;
}
