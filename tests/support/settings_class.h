// A class with public class attributes of every stored type, for the tests
// of class settings in the registry.  Its values live in the record given as
// its class data (KxRCA_Data); its attributes are KxATTRNUM(id, 0..7).  What
// it is sent at shut-down goes to kxtest_trace, which a test program exports
// (the plug-ins of the tests use this header too).
#ifndef SETTINGS_CLASS_H
#define SETTINGS_CLASS_H

#include "kxoops.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" __attribute__((weak)) void kxtest_trace(const char *line);

namespace settings {

struct Values {
    KxLONG count = 7;
    KxLONG flag = 0;
    double scale = 1.0;
    KxCOLOR rgba{0, 0, 0, 1};
    KxCOLOR3 rgb{0, 0, 0};
    KxVECTOR position{0, 0, 0};
    char label[256] = "default";
    KxVECTOR4 unsupported{0, 0, 0, 0};
};

enum { COUNT, FLAG, SCALE, RGBA, RGB, POSITION, LABEL, UNSUPPORTED, ATTRS };

// The table of class id: entries in the order above, the unsupported one
// between the vector and the string, so that an entry after it is still
// handled.
struct Table {
    KxTAGNAME entries[ATTRS + 1];
    explicit Table(KxCLID id) {
        std::memset(entries, 0, sizeof entries);
        const struct {
            const char *name;
            int n;
            KxULONG type;
        } rows[] = {{"Count", COUNT, KxTID_INTEGER},       {"Flag", FLAG, KxTID_BOOLEAN},
                    {"Scale", SCALE, KxTID_FLOAT},          {"Tint", RGBA, KxTID_COLOR_RGBA},
                    {"Shade", RGB, KxTID_COLOR_RGB},        {"Position", POSITION, KxTID_VECTOR},
                    {"Plane", UNSUPPORTED, KxTID_VECTOR4},  {"Label", LABEL, KxTID_STRING}};
        int i = 0;
        for (const auto &r : rows) {
            entries[i].name = r.name;
            entries[i].tag = KxATTRNUM(id, r.n);
            entries[i].type = r.type;
            ++i;
        }
    }
};

inline void trace(const std::string &line) {
    if (kxtest_trace) kxtest_trace(line.c_str());
}

inline bool class_attr(Values &v, KxULONG n, KxTAG *t, bool set) {
    auto copy = [&](void *field, size_t size) {
        if (set)
            std::memcpy(field, reinterpret_cast<void *>(t->value), size);
        else
            std::memcpy(reinterpret_cast<void *>(t->value), field, size);
    };
    switch (n) {
    case COUNT:
    case FLAG: {
        KxLONG &field = n == COUNT ? v.count : v.flag;
        if (set)
            field = static_cast<KxLONG>(t->value);
        else
            *reinterpret_cast<KxLONG *>(t->value) = field;
        return true;
    }
    case SCALE: copy(&v.scale, sizeof v.scale); return true;
    case RGBA: copy(&v.rgba, sizeof v.rgba); return true;
    case RGB: copy(&v.rgb, sizeof v.rgb); return true;
    case POSITION: copy(&v.position, sizeof v.position); return true;
    case UNSUPPORTED: copy(&v.unsupported, sizeof v.unsupported); return true;
    case LABEL:
        if (set)
            std::snprintf(v.label, sizeof v.label, "%s", reinterpret_cast<const char *>(t->value));
        else
            *reinterpret_cast<const char **>(t->value) = v.label;
        return true;
    default: return false;
    }
}

inline KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    const KxCLID id = cl->object.clid;
    const std::string who = std::to_string(id);
    const bool to_class = obj == &cl->object;
    switch (msg) {
    case KxRM_SETCLATTR:
    case KxRM_GETCLATTR: {
        bool set = msg == KxRM_SETCLATTR;
        // One line per registry write: its first entry.
        if (!set && to_class && tags && tags->ident == KxATTRNUM(id, COUNT)) trace("get " + who);
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            auto *v = reinterpret_cast<Values *>(cl->data);
            if (!v || t->ident < KxATTRNUM(id, 0) || t->ident >= KxATTRNUM(id, ATTRS))
                return false;
            return class_attr(*v, t->ident - KxATTRNUM(id, 0), t, set);
        });
    }
    case KxRCM_FREECACHE:
        if (to_class) trace("cache " + who);
        break;
    case KxRCM_FREECLASS:
        if (to_class) trace("class " + who);
        break;
    case KxRM_DELETE:
        if (obj->kxclass == cl) trace("delete " + who);
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Registers class id under super with the values and table given.
inline KxCLASS *create(KxCLID super, KxCLID id, const char *name, Values *values, Table *table) {
    return KxClassCreate(super, id, dispatch, 8, KxRCA_Name, name, KxRCA_Data, values,
                         KxRCA_ClassAttrs, table->entries, KxTAG_END);
}

} // namespace settings

#endif
