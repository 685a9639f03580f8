// The kernel's own user-visible texts.
#include "kxmemory.h"
#include "kxsysapi.h"

namespace {

// Indexed directly by text number, so the order of entries must match the numbering that callers
// of KxAppStr use.
KxLOCALESTR builtin[KxSTR_COUNT] = {
    {"Ok", "Ok", 0},
    {"Cancel", "Cancel", 0},
    {"NotEnoughMemory", "Not Enough Memory", 0},
    {"ConflictingClassId", "Conflicting ClassID", 0},
    {"ClassNotInstalled", "Class Not Installed", 0},
    {"CannotInstallExtension", "Cannot Install Extension", 0},
    {"CannotReplaceClass", "Cannot Replace Class", 0},
    {"Error", "Error", 0},
    {"Warning", "Warning", 0},
    {"Info", "Info", 0},
    {"Debug", "Debug", 0},
};

// Null means that KxAppStr reads builtin, so texts can be had before opening and after closing.
KxLOCALESTR *opened;

} // namespace

extern "C" void KxAppInitStrings(KxAPP *app) {
    if (!opened) opened = KxAppOpenLocale(app, "kxkernel", "kxappstr", builtin, KxSTR_COUNT);
}

extern "C" const char *KxAppStr(int number) {
    if (number < 0 || number >= KxSTR_COUNT) return "";
    const KxLOCALESTR *table = opened ? opened : builtin;
    const char *text = table[number].text;
    // The fallback is per entry: an opened table with no text for number 2 still yields "Not
    // Enough Memory".
    return text ? text : builtin[number].text;
}

extern "C" void KxAppCloseStrings(KxAPP *app) {
    if (opened) {
        KxAppCloseLocale(app, opened, KxSTR_COUNT);
        // Keeps a second close from releasing the table again and lets KxAppInitStrings open a new
        // one.
        opened = nullptr;
    }
}
