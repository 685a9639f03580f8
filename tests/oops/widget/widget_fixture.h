// The widget tests' fixture: an object system in a scratch folder (the log
// and the registry land there), the widget and geometry-manager classes, and
// probe classes that record every message they are sent, in one sequence
// shared by all probes, and answer what a test tells them.
#ifndef WIDGET_FIXTURE_H
#define WIDGET_FIXTURE_H

#include "oops_fixture.h"
#include "test_support.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wtest {

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}
inline KxTAG *arg(const void *p) {
    return reinterpret_cast<KxTAG *>(const_cast<void *>(p));
}
inline KxTAG *arg(KxTAGDATA v) {
    return reinterpret_cast<KxTAG *>(v);
}

// A probe of the root class and one of the widget class.
constexpr KxCLID kProbe = 9500;
constexpr KxCLID kProbeWidget = 9501;

struct Call {
    KxOBJ to;
    KxULONG msg;
    KxTAGDATA p1, p2, arg;
    KxPOINT point; // *p2 (or *arg for the coordinate messages) when it is a point
};

struct ProbeState {
    std::vector<Call> calls;
    std::map<std::pair<KxOBJ, KxULONG>, KxTAGDATA> answers; // default 0
    // Answers given in turn before the one of answers.
    std::map<std::pair<KxOBJ, KxULONG>, std::vector<KxTAGDATA>> answer_turns;
    std::set<KxULONG> point_in_p2; // messages whose p2 is a KxPOINT *
    std::map<KxOBJ, KxLONG> ext_offset_x;
    // Called after a message is recorded, before it is answered.
    std::map<std::pair<KxOBJ, KxULONG>, void (*)(KxOBJ self, KxTAGDATA p1, KxTAGDATA p2)> actions;
};

inline ProbeState &probes() {
    static ProbeState s;
    return s;
}

inline void record(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Call c{obj, msg, p1, p2, w(tags), {0, 0}};
    if (probes().point_in_p2.count(msg) && p2) c.point = *reinterpret_cast<KxPOINT *>(p2);
    probes().calls.push_back(c);
}

inline KxTAGDATA answer(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2) {
    auto a = probes().actions.find({obj, msg});
    if (a != probes().actions.end()) a->second(obj, p1, p2);
    auto turns = probes().answer_turns.find({obj, msg});
    if (turns != probes().answer_turns.end() && !turns->second.empty()) {
        KxTAGDATA r = turns->second.front();
        turns->second.erase(turns->second.begin());
        return r;
    }
    auto it = probes().answers.find({obj, msg});
    return it == probes().answers.end() ? 0 : it->second;
}

// Records every set item (p1 the ident, arg the value), indexed set and
// message of its own; answers what the test set (0 by default).
inline KxTAGDATA probe_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET:
        for (KxTAG *t : kx::Tags(tags))
            record(obj, KxRM_SET, t->ident, 0, arg(t->value));
        return 0;
    case KxRM_SETINDEXED:
        record(obj, msg, p1, p2, tags);
        return 1;
    default:
        if (msg < 1000) return KxInheritA(cl, obj, msg, p1, p2, tags);
        record(obj, msg, p1, p2, tags);
        return answer(obj, msg, p1, p2);
    }
}

// A widget that records the messages of the widget class it gets (and any
// message of higher number) before the widget base handles them, unless the
// test gave an answer; it answers its own messages (0 by default) and its
// 41550 from ext_offset_x.
inline KxTAGDATA probe_widget_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                       KxTAGDATA p2, KxTAG *tags) {
    if (KxIsClassRecord(obj) || msg < 1000) {
        if (msg == KxRM_GET && !KxIsClassRecord(obj)) {
            auto off = probes().ext_offset_x.find(obj);
            return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
                if (t->ident != KxWGA_ExtOffsetX || off == probes().ext_offset_x.end())
                    return false;
                *reinterpret_cast<KxTAGDATA *>(t->value) = w(off->second);
                return true;
            });
        }
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    record(obj, msg, p1, p2, tags);
    const bool own_message = msg / 1000 == kProbeWidget;
    if (own_message || probes().answers.count({obj, msg}) || probes().actions.count({obj, msg}))
        return answer(obj, msg, p1, p2);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The calls to one object, or of one message, in order.
inline std::vector<Call> calls_to(KxOBJ obj) {
    std::vector<Call> out;
    for (const Call &c : probes().calls)
        if (c.to == obj) out.push_back(c);
    return out;
}
inline std::vector<Call> calls_of(KxULONG msg) {
    std::vector<Call> out;
    for (const Call &c : probes().calls)
        if (c.msg == msg) out.push_back(c);
    return out;
}

class WidgetTest : public OopsTest {
  protected:
    kxtest::ScratchDir dir;

    void SetUp() override {
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        probes() = ProbeState{};
        OopsTest::SetUp();
        ASSERT_EQ(KxRegisterWidgetClass(&app), 1);
        ASSERT_EQ(KxRegisterGmanagerClass(&app), 1);
        ASSERT_NE(
            KxClassCreate(KxROOT_CLID, kProbe, probe_dispatch, 0, KxRCA_Name, "probe", KxTAG_END),
            nullptr);
        ASSERT_NE(KxClassCreate(KxWIDGET_CLID, kProbeWidget, probe_widget_dispatch, 0, KxRCA_Name,
                                "probewidget", KxTAG_END),
                  nullptr);
    }

    static KxOBJ widget(const char *name = nullptr, KxOBJ parent = nullptr) {
        return KxObjectCreate(KxWIDGET_CLID, KxRA_Name, name, KxWGA_Parent, parent, KxTAG_END);
    }
    static KxOBJ probe(const char *name = nullptr) {
        return KxObjectCreate(kProbe, KxRA_Name, name, KxTAG_END);
    }
    static KxOBJ probe_widget(const char *name = nullptr, KxOBJ parent = nullptr) {
        return KxObjectCreate(kProbeWidget, KxRA_Name, name, KxWGA_Parent, parent, KxTAG_END);
    }
    // A child joined to parent the way gadgets and windows do it: parent
    // set, then added.
    static KxOBJ child_of(KxOBJ parent, const char *name = nullptr, KxCLID clid = KxWIDGET_CLID) {
        KxOBJ c = KxObjectCreate(clid, KxRA_Name, name, KxWGA_Parent, parent, KxTAG_END);
        if (c) KxSendMsgA(parent, KxAddChildren, 0, 0, arg(c));
        return c;
    }

    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0xdeadbeef;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    static intptr_t sget(KxOBJ obj, KxULONG tag) { return static_cast<intptr_t>(get(obj, tag)); }
    static KxULONG refs(KxOBJ obj) { return obj->ref_count; }

    static std::vector<KxOBJ> children(KxOBJ parent) {
        std::vector<KxOBJ> out;
        auto *list = reinterpret_cast<KxLIST *>(get(parent, KxWGA_Children));
        for (KxNODE *n = list->head; n->next; n = n->next)
            out.push_back(reinterpret_cast<KxOBJ>(n));
        return out;
    }

    // a goes in the place of the tag list: a pointer or a word.
    template <class A = std::nullptr_t>
    static KxTAGDATA send(KxOBJ to, KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA p2 = 0,
                          A a = nullptr) {
        return KxSendMsgA(to, msg, p1, p2, arg(w(a)));
    }
};

} // namespace wtest

#endif
