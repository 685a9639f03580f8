// Class attributes kept in the registry: read when a class is created,
// written back when the object system shuts down.  Numbers travel as text in
// the "C" locale, and doubles are written with as many digits as they need
// to read back exactly.
#include "kxclassattrs.h"
#include "kxapp.h"
#include "kxmemory.h"
#include "kxroot.h"
#include "kxsysapi.h"
#include "kxtypids.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace {

KxTAGDATA class_msg(KxCLASS *cl, KxULONG msg, KxULONG tag, KxTAGDATA value) {
    KxTAG item[2] = {{tag, value}, {KxTAG_END, 0}};
    return cl->object.proc(cl, &cl->object, msg, 0, 0, item);
}

template <class T> KxTAGDATA word(T *p) { return reinterpret_cast<KxTAGDATA>(p); }

// Number of doubles that a type stores as text, 0 for other types.
int text_components(KxULONG type) {
    switch (type) {
    case KxTID_COLOR_RGBA: return 4;
    case KxTID_COLOR_RGB:
    case KxTID_VECTOR: return 3;
    case KxTID_FLOAT: return 1;
    default: return 0;
    }
}

// Parses exactly n blank-separated numbers and nothing else.  A partial or
// non-numeric text is refused whole: no component is left undefined.
bool parse_components(const char *text, int n, double *out) {
    const char *p = text, *end = text + std::strlen(text);
    for (int i = 0; i < n; ++i) {
        while (p < end && *p == ' ') ++p;
        if (p < end && *p == '+') ++p;
        auto r = std::from_chars(p, end, out[i]);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        if (p < end && *p != ' ') return false;
    }
    while (p < end && *p == ' ') ++p;
    return p == end;
}

std::string format_components(const double *v, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v[i]);
        if (i) text += ' ';
        text.append(buf, r.ptr);
    }
    return text;
}

void read_entry(KxAPP *app, void *key, KxCLASS *cl, const KxTAGNAME &e, const char *path) {
    switch (e.type) {
    case KxTID_INTEGER:
    case KxTID_BOOLEAN: {
        int v;
        if (KxAppReadRegistryInt(app, key, e.name, &v))
            class_msg(cl, KxRM_SETCLATTR, e.tag, static_cast<KxTAGDATA>(static_cast<KxLONG>(v)));
        return;
    }
    case KxTID_FLOAT:
    case KxTID_COLOR_RGBA:
    case KxTID_COLOR_RGB:
    case KxTID_VECTOR: {
        char text[KxREGISTRY_TEXTSIZE] = "";
        if (!KxAppReadRegistry(app, key, e.name, text) || !text[0]) return;
        double v[4] = {};
        int n = text_components(e.type);
        if (!parse_components(text, n, v)) {
            KX_ERROR("kxoops", "Registry value %s of %s is not %d number%s: \"%s\"", e.name, path,
                     n, n == 1 ? "" : "s", text);
            return;
        }
        class_msg(cl, KxRM_SETCLATTR, e.tag, word(v));
        return;
    }
    case KxTID_STRING: {
        char text[KxREGISTRY_TEXTSIZE] = "";
        if (KxAppReadRegistry(app, key, e.name, text))
            class_msg(cl, KxRM_SETCLATTR, e.tag, word(text));
        return;
    }
    default: KX_ERROR("kxoops", "Type not supported"); return;
    }
}

// A class attribute as it is stored: an integer, or a text.
struct Setting {
    const KxTAGNAME *entry;
    bool is_int;
    int number;
    std::string text;
};

// What the class answers for e, in its stored form; false when the class
// does not answer it or its type is not stored (reported).
bool answered(KxCLASS *cl, const KxTAGNAME &e, Setting *out) {
    int n = text_components(e.type);
    bool known = n || e.type == KxTID_INTEGER || e.type == KxTID_BOOLEAN || e.type == KxTID_STRING;
    if (!known) {
        KX_ERROR("kxoops2", "Type not supported");
        return false;
    }
    // Storage for whatever the class answers: a word, a string pointer or
    // up to four doubles.
    union {
        KxTAGDATA w;
        KxLONG i;
        const char *s;
        double d[4];
    } value;
    std::memset(&value, 0, sizeof value);
    if (class_msg(cl, KxRM_GETCLATTR, e.tag, word(&value)) != 0) return false; // not answered
    out->entry = &e;
    out->is_int = !n && e.type != KxTID_STRING;
    // A class may store a 32-bit integer or a whole word: the low 32 bits
    // are the integer either way.
    out->number = out->is_int ? static_cast<int>(static_cast<KxLONG>(value.w)) : 0;
    if (n)
        out->text = format_components(value.d, n);
    else if (e.type == KxTID_STRING)
        out->text = value.s ? value.s : "";
    return true;
}

// Whether key (null: nothing stored) holds the setting as it stands.
bool stored_as_is(KxAPP *app, void *key, const Setting &v) {
    if (!key) return false;
    if (v.is_int) {
        int stored;
        return KxAppReadRegistryInt(app, key, v.entry->name, &stored) && stored == v.number;
    }
    char text[KxREGISTRY_TEXTSIZE];
    return v.text.size() < sizeof text && KxAppReadRegistry(app, key, v.entry->name, text) &&
           v.text == text;
}

void write_setting(KxAPP *app, void *key, const Setting &v) {
    if (v.is_int)
        KxAppWriteRegistryInt(app, key, v.entry->name, v.number);
    else
        KxAppWriteRegistryString(app, key, v.entry->name, v.text.c_str());
}

bool has_settings(const KxCLASS *cl) { return cl && cl->publicattrs && cl->object.name; }

} // namespace

extern "C" int KxMakeClassName(char *buffer, KxCLID id) {
    buffer[0] = '\0';
    KxCLASS *cl = KxClassFind(id);
    if (!cl) return 0;
    // Walk up to the class without superclass, then write downwards.
    size_t len = 0;
    for (KxCLASS *c = cl; c; c = c->super) len += 1 + std::strlen(c->object.name ? c->object.name : "");
    if (len >= KxCLASSPATH_SIZE) return 0;
    buffer[len] = '\0';
    for (KxCLASS *c = cl; c; c = c->super) {
        const char *name = c->object.name ? c->object.name : "";
        size_t n = std::strlen(name);
        len -= n;
        std::memcpy(buffer + len, name, n);
        buffer[--len] = '/';
    }
    return 1;
}

extern "C" int KxReadRegistry(KxCLASS *cl) {
    if (!has_settings(cl)) return 1;
    KxAPP *app = KxApplicationContext;
    char path[KxCLASSPATH_SIZE];
    if (!KxMakeClassName(path, cl->object.clid)) return 0;
    void *key = KxAppOpenRegistry(app, KxREGISTRY_CLASSES, path);
    if (!key) return 0;
    for (const KxTAGNAME *e = cl->publicattrs; e->name; ++e) read_entry(app, key, cl, *e, path);
    KxAppCloseRegistry(app, key);
    return 0;
}

// Settings are written only when one differs from what is stored, or was
// never stored: a run that changes nothing leaves the registry untouched.
extern "C" int KxWriteRegistry(KxCLASS *cl) {
    if (!has_settings(cl)) return 1;
    KxAPP *app = KxApplicationContext;
    char path[KxCLASSPATH_SIZE];
    if (!KxMakeClassName(path, cl->object.clid)) return 0;
    std::vector<Setting> settings;
    for (const KxTAGNAME *e = cl->publicattrs; e->name; ++e) {
        Setting v;
        if (answered(cl, *e, &v)) settings.push_back(std::move(v));
    }
    void *stored = KxAppOpenRegistry(app, KxREGISTRY_CLASSES, path);
    bool same = stored != nullptr;
    for (const Setting &v : settings) same = same && stored_as_is(app, stored, v);
    if (stored) KxAppCloseRegistry(app, stored);
    if (same) return 0;
    void *key = KxAppCreateRegistry(app, KxREGISTRY_CLASSES, path);
    if (!key) return 0;
    for (const Setting &v : settings) write_setting(app, key, v);
    KxAppCloseRegistry(app, key);
    return 0;
}
