// Locale tables.  No catalogues are shipped, so every table falls back to the
// built-in texts that the caller gave: the caller's own table is the answer.
// A test may supply catalogue texts (KxLocaleSetText); a table opened while
// some of its keys have one is answered as a copy holding them, owned here
// until it is closed.  The open handles are recorded, so that label arrays
// are turned into texts only within their catalogue and tests can see what
// is open.
#include "kxsystem.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A table answered with supplied texts: its entries, whose texts point into
// texts.
struct Supplied {
    std::vector<KxLOCALESTR> entries;
    std::vector<std::string> texts;
};

struct OpenCatalogue {
    KxLOCALESTR *handle;
    std::string module;
    std::string section;
    int count;
    std::unique_ptr<Supplied> copy; // what handle points into, when supplied
};

std::vector<OpenCatalogue> &open_catalogues() {
    static std::vector<OpenCatalogue> open;
    return open;
}

// Supplied texts by module, section and key.
using Key = std::tuple<std::string, std::string, std::string>;
std::map<Key, std::string> &supplied() {
    static std::map<Key, std::string> texts;
    return texts;
}

const OpenCatalogue *find_open(const KxLOCALESTR *handle) {
    for (const OpenCatalogue &c : open_catalogues())
        if (c.handle == handle) return &c;
    return nullptr;
}

std::string or_empty(const char *s) { return s ? s : ""; }

// Answers the catalogue of table with the supplied texts in place of the
// built-in ones, when some of its keys have one.
void supply(OpenCatalogue &c, const KxLOCALESTR *table) {
    if (supplied().empty() || !table || c.count <= 0) return;
    auto copy = std::make_unique<Supplied>();
    copy->entries.assign(table, table + c.count);
    copy->texts.reserve(static_cast<size_t>(c.count)); // no reallocation: texts stay put
    for (KxLOCALESTR &e : copy->entries) {
        if (!e.key) continue;
        auto it = supplied().find({c.module, c.section, e.key});
        if (it == supplied().end()) continue;
        e.text = copy->texts.emplace_back(it->second).c_str();
    }
    if (copy->texts.empty()) return;
    c.handle = copy->entries.data();
    c.copy = std::move(copy);
}

} // namespace

extern "C" KxLOCALESTR *KxAppOpenLocale(KxAPP *, const char *module, const char *section,
                                        KxLOCALESTR *table, int count) {
    OpenCatalogue c{table, or_empty(module), or_empty(section), count, nullptr};
    supply(c, table);
    KxLOCALESTR *handle = c.handle;
    open_catalogues().push_back(std::move(c));
    return handle;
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

extern "C" int KxLocaleSetText(const char *module, const char *section, const char *key,
                               const char *text) {
    if (!module) {
        supplied().clear();
        return 1;
    }
    if (!section || !key) return 0;
    const Key k{module, section, key};
    if (text)
        supplied()[k] = text;
    else
        supplied().erase(k);
    return 1;
}
