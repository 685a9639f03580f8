// The error database kxerrdb: error numbers to message formats.
#include "kxerrdb.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxsysapi.h"

#include <cstring>

namespace {

// Maps error numbers to text pointers in a growable array that is searched from the front. The
// register message and the bulk functions at the end both store through KxRegisterError, so they
// share one table and its rule that a repeated number replaces the earlier text. KxFormatFits
// never touches the table: it compares two printf formats, so that a caller can check a text
// before formatting with it.
struct Entry {
    KxULONG number;
    // Only the pointer is kept, so the string must stay valid as long as its entry can be looked
    // up.
    const char *text; // the registering class's string
};

// The table lives from the registration until the class is freed.
Entry *table;
// Slots in use, never more than capacity; the table is null while capacity is 0.
KxULONG count;
KxULONG capacity;

long bytes(KxULONG entries) { return static_cast<long>(entries * sizeof(Entry)); }

KxTAGDATA KxRegisterError(KxULONG number, const char *text) {
    for (KxULONG i = 0; i < count; ++i) {
        if (table[i].number == number) {
            // Reusing the slot keeps numbers unique, so a lookup can stop at its first match.
            table[i].text = text;
            return 1;
        }
    }
    if (count == capacity) {
        auto *grown =
            static_cast<Entry *>(KxAllocMem(bytes(capacity + KxERRDB_GROWTH), KxMEMF_CLEAR));
        // The old table is still in place here, so a failed growth loses no earlier entry.
        if (!grown) return 0;
        for (KxULONG i = 0; i < count; ++i) grown[i] = table[i];
        // The size passed must be the old one, so capacity is raised only afterwards.
        if (table) KxFreeMem(table, bytes(capacity));
        table = grown;
        capacity += KxERRDB_GROWTH;
    }
    table[count++] = Entry{number, text};
    return 1;
}

KxTAGDATA KxGetErrorString(KxULONG number) {
    for (KxULONG i = 0; i < count; ++i)
        if (table[i].number == number) return reinterpret_cast<KxTAGDATA>(table[i].text);
    return 0;
}

void free_table() {
    if (table) KxFreeMem(table, bytes(capacity));
    table = nullptr;
    count = capacity = 0;
}

// A later object system registers the class again, with a new table.
kx::ClassRegistration registration{[](KxCLASS *) { free_table(); }};

KxTAGDATA KxErrDbDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    // For the two error messages the last parameter is no tag list but a plain value: the text
    // pointer or the error number.
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    switch (msg) {
    case KxEDM_REGISTERERROR:
        return KxRegisterError(static_cast<KxULONG>(p1), reinterpret_cast<const char *>(arg));
    case KxEDM_GETERRORSTRING:
        return KxGetErrorString(static_cast<KxULONG>(arg));
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterErrorDatabaseClass(KxAPP *app) {
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxERRDB_CLID, KxErrDbDispatch, 0, KxRCA_Name, "kxerrdb",
                             KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxkernel",
                             KxTAG_END);
    }) ? 1 : 0;
}

namespace {

// The kind of one conversion: its length modifier and a letter standing for
// the argument it takes ('d' signed, 'u' unsigned, 'f' floating, 's' text,
// 'c' character, 'p' pointer); 0 at the end of the format, -1 for one that
// no caller can pass safely.
struct Conversion {
    char length[3];
    int kind;
};

// Leaves p just past the conversion it returns, so repeated calls walk the format. After -1, p may
// stand inside a conversion and the walk must end.
Conversion next_conversion(const char *&p) {
    for (; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '*') return {{}, -1};
        if (*p == '.') {
            ++p;
            if (*p == '*') return {{}, -1};
            while (*p >= '0' && *p <= '9') ++p;
        }
        Conversion c{};
        // At most two modifier letters are taken: "%lld" gives length "ll" and kind 'd', while a
        // third letter reaches the default case and is refused.
        int n = 0;
        while (*p && std::strchr("hlLqjzt", *p) && n < 2) c.length[n++] = *p++;
        switch (*p) {
        case 'd': case 'i': c.kind = 'd'; break;
        case 'u': case 'x': case 'X': case 'o': c.kind = 'u'; break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            c.kind = 'f';
            break;
        case 's': case 'c': case 'p': c.kind = *p; break;
        default: return {{}, -1}; // %n, a bad length or a cut conversion
        }
        ++p;
        return c;
    }
    return {{}, 0};
}

} // namespace

extern "C" int KxFormatFits(const char *text, const char *signature) {
    if (!text) return 0;
    const char *t = text;
    const char *s = signature ? signature : "";
    for (;;) {
        Conversion want = next_conversion(t);
        // Tested before the signature is read, so a text may use fewer arguments than are passed:
        // "%s" fits "%s%d", but "%s %s" does not fit "%s".
        if (want.kind == 0) return 1;
        Conversion have = next_conversion(s);
        if (want.kind < 0 || have.kind <= 0 || want.kind != have.kind ||
            std::strcmp(want.length, have.length) != 0)
            return 0;
    }
}

extern "C" int KxRegisterLocaleErrorTexts(const KxERRORTEXT *table, int count,
                                          const KxLOCALESTR *locale, int locale_count) {
    if (!registration.registered() || !table) return 0;
    for (int i = 0; i < count; ++i) {
        const char *text = table[i].text;
        for (int k = 0; table[i].key && locale && k < locale_count; ++k) {
            // A matching key without a text is passed over, so the built-in text stays unless a
            // later entry supplies one.
            if (locale[k].key && locale[k].text && std::strcmp(locale[k].key, table[i].key) == 0) {
                text = locale[k].text;
                break;
            }
        }
        // Entries stored before a failure remain registered.
        if (!KxRegisterError(table[i].number, text)) return 0;
    }
    return 1;
}

extern "C" int KxRegisterErrorTexts(const KxERRORTEXT *table, int count) {
    return KxRegisterLocaleErrorTexts(table, count, nullptr, 0);
}
