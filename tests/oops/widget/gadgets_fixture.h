// The interactive gadgets' tests: the geometry fixture with the window
// library's operating-system gadget, label, menu and font, the image class,
// and the exclusive groups, choice button, separator and compass; a value
// target that keeps what it is told; instance counts of the classes whose
// objects must not be left behind.
#ifndef GADGETS_FIXTURE_H
#define GADGETS_FIXTURE_H

#include "geometry_fixture.h"

#include <map>

namespace wtest {

// A target that keeps every value set on its attribute and every message
// of its class it is sent (p1, p2 and the value in the tags place).
constexpr KxCLID kTarget = 9540;
constexpr KxULONG kTargetValue = KxATTRNUM(kTarget, 0);
constexpr KxULONG kTargetNotice = KxMSGNUM(kTarget, 0);

struct Notice {
    KxTAGDATA p1, p2, arg;
    bool operator==(const Notice &o) const { return p1 == o.p1 && p2 == o.p2 && arg == o.arg; }
};
inline std::ostream &operator<<(std::ostream &os, const Notice &n) {
    return os << "(" << static_cast<intptr_t>(n.p1) << ", " << static_cast<intptr_t>(n.p2) << ", "
              << static_cast<intptr_t>(n.arg) << ")";
}

struct TargetLog {
    std::vector<intptr_t> values;
    std::vector<Notice> notices;
};
inline TargetLog &target_log() {
    static TargetLog log;
    return log;
}

inline KxTAGDATA target_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                 KxTAG *tags) {
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (msg == KxRM_SET)
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            if (t->ident != kTargetValue) return false;
            target_log().values.push_back(static_cast<intptr_t>(t->value));
            return true;
        });
    if (msg / 1000 == kTarget) {
        target_log().notices.push_back({p1, p2, reinterpret_cast<KxTAGDATA>(tags)});
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

class GadgetsTest : public GeometryTest {
  protected:
    void SetUp() override {
        GeometryTest::SetUp();
        target_log() = TargetLog{};
        ASSERT_EQ(KxRegisterIconClass(&app), 1);
        ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
        ASSERT_EQ(KxRegisterEasyMxClass(&app), 1);
        ASSERT_EQ(KxRegisterMxButtonClass(&app), 1);
        ASSERT_EQ(KxRegisterSeparatorGadgetClass(&app), 1);
        ASSERT_EQ(KxRegisterCompassClass(&app), 1);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kTarget, target_dispatch, 0, KxRCA_Name, "target",
                                KxTAG_END),
                  nullptr);
    }

    static KxULONG instances(KxCLID clid) { return KxClassFind(clid)->instances; }
    // Live objects of the classes a gadget makes.
    static std::map<KxCLID, KxULONG> census() {
        std::map<KxCLID, KxULONG> c;
        for (KxCLID id : {KxOSGADGET_CLID, KxLABEL_CLID, KxICON_CLID, KxMENU_CLID,
                          KxPACKER_CLID, KxWINDOW_CLID, KxMX_CLID, KxEASYMX_CLID,
                          KxMXBUTTON_CLID})
            c[id] = instances(id);
        return c;
    }
    static void fail_creation(KxCLID clid, KxLONG nth) {
        KxSetClassAttrs(clid, KxSTANDINCA_FailCreation, nth, KxTAG_END);
    }

    static KxOBJ target() { return KxObjectCreate(kTarget, KxTAG_END); }
    // A selectable operating-system gadget.
    static KxOBJ member(const char *label, KxOBJ parent = nullptr) {
        return KxObjectCreate(KxOSGADGET_CLID, KxWGA_Parent, parent, KxGDA_Label, label,
                              KxGDA_Selectable, 1, KxTAG_END);
    }
    static void insert(KxOBJ manager, KxOBJ slave) {
        KxSendMsg(manager, KxGMM_INSERT, KxGMA_Slave, slave, KxTAG_END);
    }
    static void click(KxOBJ gadget) { send(gadget, KxOGM_TESTCLICK); }
    static const char *text(KxOBJ obj, KxULONG tag) {
        return reinterpret_cast<const char *>(get(obj, tag));
    }
};

} // namespace wtest

#endif
