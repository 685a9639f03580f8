// An application with its object system started and the root class
// registered, its error reports collected, and a plain test class ("level")
// that can stand at any depth of a chain.
#ifndef OOPS_FIXTURE_H
#define OOPS_FIXTURE_H

#include "kxoops.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

struct Report {
    std::string source;
    std::string text;
};

inline std::vector<Report> &reports() {
    static std::vector<Report> r;
    return r;
}

inline int collect_report(const char *source, int, const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    reports().push_back({source ? source : "", text});
    return 0;
}

// The own part of a level: four words, its attributes KxATTRNUM(id, 0..3).
struct LevelPart {
    KxTAGDATA words[4];
};

// Messages of a level class: answers its id + 1000 to KxMSGNUM(id, 0); keeps
// what arrives with KxMSGNUM(id, 1) in last_echo.
struct Echo {
    KxTAGDATA p1 = 0, p2 = 0;
    KxTAG items[KxTAG_GATHERSIZE + 8] = {};
    int count = 0;
};

inline Echo &last_echo() {
    static Echo e;
    return e;
}

inline KxTAGDATA level_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    const KxCLID id = cl->object.clid;
    auto own = [&](KxTAG *t) { return t->ident >= KxATTRNUM(id, 0) && t->ident < KxATTRNUM(id, 4); };
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        auto *part = static_cast<LevelPart *>(KxInstData(cl, o));
        for (KxTAG *t : kx::Tags(tags))
            if (own(t)) part->words[t->ident - KxATTRNUM(id, 0)] = t->value;
        return kx::word(o);
    }
    case KxRM_SET:
    case KxRM_GET: {
        if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
        auto *part = static_cast<LevelPart *>(KxInstData(cl, obj));
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            if (!own(t)) return false;
            KxTAGDATA &word = part->words[t->ident - KxATTRNUM(id, 0)];
            if (msg == KxRM_SET)
                word = t->value;
            else
                *reinterpret_cast<KxTAGDATA *>(t->value) = word;
            return true;
        });
    }
    default:
        if (msg == KxMSGNUM(id, 0)) return 1000 + id;
        if (msg == KxMSGNUM(id, 1)) {
            Echo &e = last_echo();
            e = Echo{};
            e.p1 = p1;
            e.p2 = p2;
            KxTAG *cursor = tags;
            while (KxTAG *t = KxTagNext(&cursor)) e.items[e.count++] = *t;
            return 1;
        }
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

class OopsTest : public ::testing::Test {
  protected:
    KxAPP app{};

    void SetUp() override {
        reports().clear();
        app.kxerror = collect_report;
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
    }

    void TearDown() override {
        KxOopsFree(&app);
        KxRegisterClient(nullptr);
    }

    // A level class with own size LevelPart.
    static KxCLASS *level(KxCLID super, KxCLID id) {
        return KxClassCreate(super, id, level_dispatch, sizeof(LevelPart), KxTAG_END);
    }

    static std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const Report &r : reports()) t.push_back(r.text);
        return t;
    }
};

#endif
