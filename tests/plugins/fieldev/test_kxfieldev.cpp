// The field evaluator: its motion from the change of its placement, the
// channel sampled once per burst of update requests, and its stored form.
#include "anim_host.h"
#include "kxfieldev.h"


using namespace anim;

namespace {

// The application's idle system needs a signal (class 2) to wake the model
// thread: one that does nothing will do here.
KxTAGDATA quiet_signal(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    if (msg >= KxMSGNUM(2, 0) && msg < KxMSGNUM(3, 0)) return 0;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int samples = 0;
// The channel answers the point it is sampled at.
void where(const char *, const KxVECTOR *p, KxOBJ, KxVECTOR *r) {
    ++samples;
    *r = *p;
}

class FieldevTest : public AnimHost {
  protected:
    void SetUp() override {
        AnimHost::SetUp();
        samples = 0;
        KxStandInSetChannel("turb", where);
        top = level("top");
        ev = KxObjectCreate(KxFIELDEV_CLID, KxTAG_END);
        ASSERT_NE(ev, nullptr);
        ASSERT_EQ(KxObjAddChild(top, ev), 1);
    }
    void TearDown() override {
        if (top) KxObjectDelete(top);
        if (idle) QxAppIdleDelete(&app);
        AnimHost::TearDown();
    }
    void start_idle() {
        if (!KxClassFind(2)) {
            ASSERT_NE(KxClassCreate(KxROOT_CLID, 2, quiet_signal, 0, KxTAG_END), nullptr);
        }
        ASSERT_EQ(QxAppIdleInit(&app), 1);
        idle = true;
    }

    KxOBJ top = nullptr, ev = nullptr;
    bool idle = false;

    void place(double x) {
        const KxVECTOR at = {x, 0, 0};
        KxSetAttrs(ev, KxPRA_Position, &at, KxTAG_END);
    }
    KxTAGDATA step(double previous, double now) {
        return KxSendMsgA(ev, KxOBM_TIME, kx::word(&previous), 0, reinterpret_cast<KxTAG *>(&now));
    }
    std::vector<KxULONG> changed() const {
        std::vector<KxULONG> tags;
        for (const Change &c : changes()) tags.push_back(c.first);
        return tags;
    }
};

// Velocity from the change of position over dt, acceleration from the
// change of velocity; the four notices in order; dt 0 changes nothing,
// time running back turns the signs.
TEST_F(FieldevTest, MotionFollowsThePlacement) {
    watch(ev);
    send(ev, KxOBM_BEGIN);
    place(1);
    EXPECT_EQ(step(0, 0.5), 1u);
    EXPECT_TRUE(near(vector(ev, KxFEA_Velocity), {2, 0, 0}));
    EXPECT_TRUE(near(vector(ev, KxFEA_Acceleration), {4, 0, 0}));
    EXPECT_EQ(changed(), (std::vector<KxULONG>{KxFEA_Acceleration, KxFEA_AngularAcceleration,
                                               KxFEA_Velocity, KxFEA_Spin}));
    place(3);
    step(0.5, 1);
    EXPECT_TRUE(near(vector(ev, KxFEA_Velocity), {4, 0, 0}));
    EXPECT_TRUE(near(vector(ev, KxFEA_Acceleration), {4, 0, 0}));
    changes().clear();
    place(10);
    step(1, 1);
    EXPECT_TRUE(near(vector(ev, KxFEA_Velocity), {4, 0, 0})) << "dt 0";
    EXPECT_TRUE(changes().empty());

    // At rest after a begin: no velocity, then no acceleration.
    send(ev, KxOBM_BEGIN);
    step(1, 1.5);
    EXPECT_TRUE(near(vector(ev, KxFEA_Velocity), {0, 0, 0}));
    step(1.5, 2);
    EXPECT_TRUE(near(vector(ev, KxFEA_Acceleration), {0, 0, 0}));

    send(ev, KxOBM_BEGIN);
    place(11);
    step(2, 1.5);
    EXPECT_TRUE(near(vector(ev, KxFEA_Velocity), {-2, 0, 0})) << "time running back";
    EXPECT_EQ(number(ev, KxFEA_Forward), 0.0);
    const double forward = 1;
    EXPECT_NE(KxSetAttrs(ev, KxFEA_Forward, &forward, KxTAG_END), 0u) << "the superclass's";
}

// Requests made while idle work is held are carried out once: one
// evaluation at the mapped origin and one notice of the value.  A channel
// that begins with no context evaluates nothing.
TEST_F(FieldevTest, UpdatesAreCarriedOutOnce) {
    ASSERT_NO_FATAL_FAILURE(start_idle());
    const KxVECTOR at = {1, 2, 3};
    KxSetAttrs(top, KxPRA_Position, &at, KxTAG_END);
    watch(ev);
    KxAppDisableIdleProcessing(&app);
    for (int i = 0; i < 3; ++i) KxSetAttrs(ev, KxFEA_Channel, "turb", KxTAG_END);
    EXPECT_EQ(samples, 0);
    KxAppEnableIdleProcessing(&app);
    KxAppFlushIdle(&app);
    EXPECT_EQ(samples, 1);
    EXPECT_TRUE(near(vector(ev, KxFEA_Value), {1, 2, 3}));
    std::vector<Change> value;
    for (const Change &c : changes())
        if (c.first == KxFEA_Value) value.push_back(c);
    EXPECT_EQ(value, (std::vector<Change>{{KxFEA_Value, 0}}));

    changes().clear();
    KxStandInRefuseChannels(1);
    send(ev, KxRM_UPDATE);
    KxAppFlushIdle(&app);
    EXPECT_EQ(samples, 1);
    EXPECT_TRUE(changes().empty());

    // "Field Clid" at creation asks for an update.
    KxOBJ made = KxObjectCreate(KxFIELDEV_CLID, KxFEA_FieldClid, 431, KxTAG_END);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 1);
    EXPECT_EQ(word(made, KxFEA_FieldClid), 431u);
    // Deleted with its update queued: nothing reaches it afterwards.
    KxObjectDelete(made);
    EXPECT_EQ(KxAppIdleMessagesPending(&app), 0);
    KxAppFlushIdle(&app);
}

std::string own_part(const std::string &bytes, size_t size) {
    return bytes.substr(bytes.size() - size);
}

class FieldevStoreTest : public FieldevTest {
  protected:
    // A fresh evaluator's stored form without its own part, its version
    // replaced.
    std::string head(int version) {
        KxOBJ fresh = KxObjectCreate(KxFIELDEV_CLID, KxTAG_END);
        std::string bytes = saved(fresh);
        KxObjectDelete(fresh);
        const std::string pair = kxtest::pair(KxFIELDEV_CLID, 2);
        const size_t at = bytes.find(pair);
        EXPECT_NE(at, std::string::npos);
        bytes.replace(at, pair.size(), kxtest::pair(KxFIELDEV_CLID, static_cast<KxUWORD>(version)));
        return bytes.substr(0, bytes.size() - 5);
    }
};

TEST_F(FieldevStoreTest, StoredFormsOldAndNew) {
    EXPECT_EQ(kxtest::hex(own_part(saved(ev), 5)), "00 00 00 00 00");
    KxSetAttrs(ev, KxFEA_FieldClid, 7, KxFEA_Channel, "turb", KxTAG_END);
    EXPECT_EQ(kxtest::hex(own_part(saved(ev), 9)), "00 00 00 07 74 75 72 62 00");
    KxOBJ back = load(saved(ev));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(word(back, KxFEA_Channel)), "turb");
    EXPECT_EQ(word(back, KxFEA_FieldClid), 7u);
    KxObjectDelete(back);

    // Version 1 names the channel by its class, when that class is there.
    struct Case {
        KxULONG clid;
        const char *name;
    } cases[] = {{0, nullptr}, {9999, nullptr}, {KxLEVEL_CLID, KxClassFind(KxLEVEL_CLID)->object.name}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clid);
        KxOBJ o = load(head(1) + kxtest::be32(c.clid));
        ASSERT_NE(o, nullptr);
        const auto *name = reinterpret_cast<const char *>(word(o, KxFEA_Channel));
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr);
        KxObjectDelete(o);
    }
}

// Cut forms, a name with no zero in 256 bytes, a newer version: refused with
// a report.
TEST_F(FieldevStoreTest, BadFormsAreRefused) {
    const std::string good = kxtest::be32(7) + "turb" + '\0';
    for (size_t cut : {size_t{0}, size_t{2}, size_t{4}, size_t{6}, good.size() - 1}) {
        SCOPED_TRACE(cut);
        reports().clear();
        EXPECT_EQ(load(head(2) + good.substr(0, cut)), nullptr);
        EXPECT_FALSE(reports().empty());
    }
    EXPECT_EQ(load(head(2) + kxtest::be32(7) + std::string(256, 'x') + '\0'), nullptr);
    EXPECT_EQ(load(head(3) + good), nullptr);
    EXPECT_EQ(send(ev, KxRM_WRITE), 0u) << "no file object";
    EXPECT_EQ(send(ev, KxRM_READ), 0u);
    KxOBJ o = load(head(2) + kxtest::be32(7) + std::string(255, 'x') + '\0');
    ASSERT_NE(o, nullptr) << "255 bytes and the zero fit";
    KxObjectDelete(o);
}

TEST_F(FieldevStoreTest, ShortOfMemory) {
    kxtest::each_allocation_failing([&] {
        KxOBJ o = KxObjectCreate(KxFIELDEV_CLID, KxFEA_Channel, "turb", KxTAG_END);
        if (!o) return false;
        auto copy = reinterpret_cast<KxOBJ>(send(o, KxRM_COPY));
        const bool ok = copy && word(copy, KxFEA_Channel);
        if (copy) KxObjectDelete(copy);
        KxObjectDelete(o);
        return ok;
    });
    KxSetAttrs(ev, KxFEA_Channel, "turb", KxTAG_END);
    kxtest::each_allocation_failing([&] {
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "mem.obj", KxFA_Mode, "wb", KxTAG_END);
        if (!file) return false;
        const bool ok = KxObjectSave(ev, KxRA_FileObject, file, KxTAG_END) != 0;
        KxObjectDelete(file);
        return ok;
    });
    const std::string bytes = saved(ev);
    kxtest::each_allocation_failing([&] {
        KxOBJ o = load(bytes);
        if (!o) return false;
        const bool ok = word(o, KxFEA_Channel) != 0;
        KxObjectDelete(o);
        return ok;
    });
}

// The library: the class to the plug-in registry, the four attributes that
// change at each step to the update registry.
TEST_F(FieldevTest, LibraryAnnouncesTheClass) {
    KxObjTraceClear();
    EXPECT_EQ(plugin_call("libkxfieldev.so", "KxLibraryInit", &app), 1);
    EXPECT_EQ(kxtest::trace_lines(),
              (std::vector<std::string>{"19023 1723 \"Field evaluator\" 0",
                                        "83011 1723502 1723508 1723503 1723507"}));
}

} // namespace
