// A test class that publishes one attribute of each shape the attribute
// paths know: a vector, a colour, scalars, an integer array, indexed
// attributes, a list of named children and a single sub-object.  It counts
// the set messages it receives and records what reaches it indexed.  Also
// the text that a language prints, for the languages that walk such trees.
#ifndef HOLDER_CLASS_H
#define HOLDER_CLASS_H

#include "kxoops.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace holder {

constexpr KxCLID kClid = 700;

enum : KxULONG {
    kPos = KxATTRNUM(kClid, 0),
    kCol,
    kCount,
    kFlt,
    kWrd,
    kByt,
    kStr,
    kFlag,
    kArr,
    kArrCount,
    kArrSize,
    kIdx,
    kKids,
    kChild,
    kVecs,
    kVecCount,
    kVecSize,
    kAx,
    kStrs,
    kStrCount,
    kStrSize,
};

// The own part of a holder: every value a zeroed block can start from.
struct Part {
    KxVECTOR pos;
    KxCOLOR col;
    KxTAGDATA count, wrd, byt, flag;
    double flt;
    const char *str;
    KxLONG arr[4];
    KxTAGDATA arr_item_size; // what kArrSize answers; 0 stands for 4
    KxLIST kids;
    KxOBJ child;
    KxVECTOR vecs[2];
    const char *strs[3];
};

// Messages seen, by kind.
struct Seen {
    int sets = 0;                 // set messages with at least one own item
    std::vector<KxTAGDATA> gets;  // indices asked for through GETINDEXED
    std::vector<std::pair<KxTAGDATA, KxTAGDATA>> indexed_sets; // (index, value)
};
inline Seen &seen() {
    static Seen s;
    return s;
}

inline KxTAGNAME desc(const char *name, KxULONG tag, KxULONG type, KxUWORD flags = 0,
                      KxLONG index = 0, KxULONG count_tag = 0, KxULONG size_tag = 0) {
    KxTAGNAME d{};
    d.name = name;
    d.tag = tag;
    d.type = type;
    d.flags = flags;
    d.index = index;
    d.arraysize_tag = count_tag;
    d.itemsize_tag = size_tag;
    return d;
}

inline const KxTAGNAME *table() {
    static const KxTAGNAME t[] = {
        desc("Pos", kPos, KxTID_VECTOR),
        desc("Col", kCol, KxTID_COLOR_RGBA, KxTNF_READONLY),
        desc("Count", kCount, KxTID_INTEGER),
        desc("Flt", kFlt, KxTID_FLOAT),
        desc("Wrd", kWrd, KxTID_WORD),
        desc("Byt", kByt, KxTID_BYTE),
        desc("Str", kStr, KxTID_STRING),
        desc("Flag", kFlag, KxTID_BOOLEAN),
        desc("Arr", kArr, KxTID_INTEGER, KxTNF_ARRAY, 0, kArrCount, kArrSize),
        desc("Two", kIdx, KxTID_INTEGER, KxTNF_INDEXED, 2),
        desc("Any", kIdx, KxTID_INTEGER, KxTNF_INDEXED, -1),
        desc("Kids", kKids, KxTID_OBJECT, KxTNF_LIST),
        desc("Child", kChild, KxTID_OBJECT),
        desc("Vecs", kVecs, KxTID_VECTOR, KxTNF_ARRAY | KxTNF_INDEXED, -1, kVecCount, kVecSize),
        desc("Ax", kAx, KxTID_AXIS),
        desc("Strs", kStrs, KxTID_STRING, KxTNF_ARRAY, 0, kStrCount, kStrSize),
        KxTAGNAME{},
    };
    return t;
}

inline Part *part(KxCLASS *cl, KxOBJ obj) { return static_cast<Part *>(KxInstData(cl, obj)); }

inline bool set_item(Part *p, KxTAG *t) {
    const KxTAGDATA v = t->value;
    switch (t->ident) {
    case kPos: p->pos = *reinterpret_cast<const KxVECTOR *>(v); return true;
    case kCol: p->col = *reinterpret_cast<const KxCOLOR *>(v); return true;
    case kCount: p->count = v; return true;
    case kFlt: p->flt = *reinterpret_cast<const double *>(v); return true;
    case kWrd: p->wrd = v; return true;
    case kByt: p->byt = v; return true;
    case kStr: p->str = reinterpret_cast<const char *>(v); return true;
    case kFlag: p->flag = v; return true;
    case kChild: p->child = reinterpret_cast<KxOBJ>(v); return true;
    case kArrSize: p->arr_item_size = v; return true;
    default: return false;
    }
}

// Get items write a word, except the values that travel by address.
inline bool get_item(Part *p, KxTAG *t) {
    auto *out = reinterpret_cast<KxTAGDATA *>(t->value);
    switch (t->ident) {
    case kPos: std::memcpy(out, &p->pos, sizeof p->pos); return true;
    case kCol: std::memcpy(out, &p->col, sizeof p->col); return true;
    case kFlt: std::memcpy(out, &p->flt, sizeof p->flt); return true;
    case kCount: *out = p->count; return true;
    case kWrd: *out = p->wrd; return true;
    case kByt: *out = p->byt; return true;
    case kStr: *out = kx::word(p->str); return true;
    case kFlag: *out = p->flag; return true;
    case kArr: *out = kx::word(p->arr); return true;
    case kArrCount: *out = 4; return true;
    case kArrSize: *out = p->arr_item_size ? p->arr_item_size : 4; return true;
    case kKids: *out = kx::word(&p->kids); return true;
    case kChild: *out = kx::word(p->child); return true;
    case kVecCount: *out = 2; return true;
    case kVecSize: *out = sizeof(KxVECTOR); return true;
    case kStrs: *out = kx::word(p->strs); return true;
    case kStrCount: *out = 3; return true;
    case kStrSize: *out = sizeof(char *); return true;
    case kAx: std::memset(out, 0, 48); return true; // an axis at rest
    default: return false;
    }
}

inline KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (o) KxNewList(&part(cl, o)->kids);
        return kx::word(o);
    }
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME: return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, table());
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Part *p = part(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        while (KxNODE *n = KxRemHead(&p->kids)) KxObjectDelete(reinterpret_cast<KxOBJ>(n));
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_SET: {
        bool own = false;
        KxTAGDATA r = kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            return set_item(p, t) ? (own = true) : false;
        });
        seen().sets += own;
        return r;
    }
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) { return get_item(p, t); });
    case KxRM_GETINDEXED:
        if (p1 == kIdx) {
            seen().gets.push_back(p2);
            *reinterpret_cast<KxTAGDATA *>(tags) = 100 + p2;
            return 0;
        }
        if (p1 == kVecs) {
            *reinterpret_cast<KxTAGDATA *>(tags) = kx::word(p->vecs);
            return 0;
        }
        break;
    case KxRM_SETINDEXED:
        if (p1 == kIdx) {
            seen().indexed_sets.push_back({p2, kx::word(tags)});
            return 0;
        }
        break;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

inline KxCLASS *register_class() {
    if (KxCLASS *cl = KxClassFind(kClid)) return cl;
    return KxClassCreate(KxROOT_CLID, kClid, dispatch, sizeof(Part), KxRCA_Name, "holder",
                         KxTAG_END);
}

// A holder named name, in list (or in none).
inline KxOBJ make(const char *name, KxLIST *list = nullptr) {
    return KxObjectCreate(kClid, KxRA_Name, name, KxRA_List, list, KxTAG_END);
}

inline Part *part_of(KxOBJ obj) { return part(KxClassFind(kClid), obj); }

// What a language prints for KxPLM_PRINT: the format (p1) applied to the
// one argument in the slot, an integer for "%d" and a text otherwise; no
// format prints the slot's text as it is.
inline std::string print_text(KxTAGDATA p1, KxTAG *tags) {
    auto format = reinterpret_cast<const char *>(p1);
    auto slot = reinterpret_cast<KxTAGDATA>(tags);
    char text[1024];
    if (!format)
        std::snprintf(text, sizeof text, "%s", reinterpret_cast<const char *>(slot));
    else if (std::strstr(format, "%d"))
        std::snprintf(text, sizeof text, format, static_cast<int>(slot));
    else
        std::snprintf(text, sizeof text, format, reinterpret_cast<const char *>(slot));
    return text;
}

} // namespace holder

#endif
