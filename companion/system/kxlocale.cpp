// Locale tables.  No catalogues are shipped, so every table falls back to the
// built-in texts that the caller gave: the caller's own table is the answer.
// The open handles are recorded, so that label arrays are turned into texts
// only within their catalogue and tests can see what is open.
#include "kxsystem.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct OpenCatalogue {
    KxLOCALESTR *handle;
    std::string module;
    std::string section;
    int count;
};

std::vector<OpenCatalogue> &open_catalogues() {
    static std::vector<OpenCatalogue> open;
    return open;
}

const OpenCatalogue *find_open(const KxLOCALESTR *handle) {
    for (const OpenCatalogue &c : open_catalogues())
        if (c.handle == handle) return &c;
    return nullptr;
}

} // namespace

extern "C" KxLOCALESTR *KxAppOpenLocale(KxAPP *, const char *module, const char *section,
                                        KxLOCALESTR *table, int count) {
    open_catalogues().push_back({table, module ? module : "", section ? section : "", count});
    return table;
}

extern "C" void KxAppCloseLocale(KxAPP *, KxLOCALESTR *handle, int) {
    auto &open = open_catalogues();
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->handle == handle) {
            open.erase(it);
            return;
        }
    }
}

extern "C" int KxLocaleStringArray(KxTAGDATA *array, KxLOCALESTR *handle, int n) {
    if (!array || !handle || n <= 0) return 0;
    const OpenCatalogue *c = find_open(handle);
    for (int i = 0; i < n; ++i) {
        KxTAGDATA entry = array[i];
        const char *text = "";
        if (c && entry < static_cast<KxTAGDATA>(c->count) && handle[entry].text)
            text = handle[entry].text;
        array[i] = reinterpret_cast<KxTAGDATA>(text);
    }
    return n;
}

extern "C" int KxLocaleOpenCount(const char *module, const char *section) {
    int n = 0;
    for (const OpenCatalogue &c : open_catalogues())
        n += c.module == (module ? module : "") && c.section == (section ? section : "");
    return n;
}
