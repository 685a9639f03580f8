// The model class, driven over a recording dependent class: references held
// for dependents, updates at once, from the idle queue or never, atomary
// brackets, dependents that change the model while they are told, deletion
// and copies.
#include "alloc_failure.h"
#include "oops_fixture.h"
#include "test_support.h"

#include <functional>
#include <string>
#include <utility>

namespace {

constexpr KxCLID kDependent = 900;
constexpr KxULONG kA = KxATTRNUM(kDependent, 0), kB = KxATTRNUM(kDependent, 1),
                  kC = KxATTRNUM(kDependent, 2);

struct Update {
    KxOBJ who;
    KxTAGDATA value, data;
    KxULONG ident;
    bool operator==(const Update &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Update &u) {
    return os << "{" << (u.who && u.who->name ? u.who->name : "?") << ", " << u.value << ", "
              << u.data << ", " << u.ident << "}";
}

std::vector<Update> updates;
// Runs inside a dependent's update handler.
std::function<void(const Update &)> on_update;
// Runs inside a dependent's deletion.
std::function<void(KxOBJ)> on_delete;
// Unreferences received: the object and what it carried in the place of the
// tag list.
std::vector<std::pair<KxOBJ, KxOBJ>> unrefs;
// Those that carried something: the idle queue gives back the reference of
// a message it ran with a plain unreference.
std::vector<std::pair<KxOBJ, KxOBJ>> carrying() {
    std::vector<std::pair<KxOBJ, KxOBJ>> out;
    for (const auto &u : unrefs)
        if (u.second) out.push_back(u);
    return out;
}

KxTAGDATA dependent_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (!KxIsClassRecord(obj)) {
        if (msg == KxRM_UPDATE) {
            Update u{obj, p1, p2, static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags))};
            updates.push_back(u);
            if (on_update) on_update(u);
            return 1;
        }
        if (msg == KxRM_UNREF) unrefs.push_back({obj, reinterpret_cast<KxOBJ>(tags)});
        if (msg == KxRM_DELETE && on_delete) on_delete(obj);
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Stand-ins for the task and semaphore classes that the idle system needs:
// no thread but this one, and a signal that only counts.
KxTAGDATA task_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (msg == 1001) return 0;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}
KxTAGDATA signal_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == 2000) return 1;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA w(const void *p) { return reinterpret_cast<KxTAGDATA>(p); }

struct ModelTest : OopsTest {
    KxOBJ model = nullptr;

    void SetUp() override {
        OopsTest::SetUp();
        updates.clear();
        unrefs.clear();
        on_update = nullptr;
        on_delete = nullptr;
        ASSERT_NE(KxClassCreate(0, 1, task_dispatch, 0, KxTAG_END), nullptr);
        ASSERT_NE(KxClassCreate(0, 2, signal_dispatch, 0, KxTAG_END), nullptr);
        ASSERT_EQ(QxAppIdleInit(&app), 1);
        ASSERT_EQ(KxRegisterModelClass(&app), 1);
        ASSERT_NE(KxClassCreate(0, kDependent, dependent_dispatch, 0, KxTAG_END), nullptr);
        model = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        on_update = nullptr;
        on_delete = nullptr;
        if (model) KxObjectDelete(model);
        QxAppIdleDelete(&app);
        OopsTest::TearDown();
    }

    // A dependent that keeps a reference of its own, so that the model's
    // references can be counted without deleting it.
    static KxOBJ dependent(const char *name) {
        KxOBJ o = KxObjectCreate(kDependent, KxRA_Name, name, KxTAG_END);
        KxSendMsgA(o, KxRM_REF, 0, 0, nullptr);
        return o;
    }
    static void release(KxOBJ o) { KxSendMsgA(o, KxRM_UNREF, 0, 0, nullptr); }

    static KxTAGDATA add(KxOBJ m, KxOBJ dep, KxULONG flags = KxMDF_SYNC, KxTAGDATA data = 0) {
        return KxSendMsgA(m, KxMM_ADDDEPENDENT, flags, data, reinterpret_cast<KxTAG *>(dep));
    }
    static KxTAGDATA remove(KxOBJ m, KxOBJ dep) {
        return KxSendMsgA(m, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(dep));
    }
    static KxTAGDATA changed(KxOBJ m, KxULONG ident, KxTAGDATA value) {
        return KxSendMsg(m, KxMM_CHANGED, ident, value, KxTAG_END);
    }
    static KxTAGDATA begin(KxOBJ m) {
        return KxSendMsgA(m, KxMM_BEGINATOMARYCHANGE, 0, 0, nullptr);
    }
    static KxTAGDATA end(KxOBJ m) { return KxSendMsgA(m, KxMM_ENDATOMARYCHANGE, 0, 0, nullptr); }

    static KxMODEL *part(KxOBJ m) {
        return static_cast<KxMODEL *>(KxInstData(KxClassFind(KxMODEL_CLID), m));
    }
    static int nodes(KxOBJ m) { return KxNodeCount(&part(m)->dependents); }

    void run_idle() {
        while (KxAppDoIdle(&app)) {
        }
    }
};

} // namespace

TEST_F(ModelTest, ReferencesOfDependents) {
    struct Case {
        KxULONG flags;
        int adds, removes;
        KxULONG refs;  // the model's references afterwards
        int nodes;     // before the next change
    } cases[] = {
        {0, 1, 0, 1, 1},           {0, 2, 0, 2, 2}, {0, 2, 1, 1, 2}, {0, 1, 1, 0, 1},
        {KxMDF_NOREF, 2, 1, 0, 2}, {KxMDF_SYNC, 1, 1, 0, 1},
    };
    for (const Case &c : cases) {
        KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        KxOBJ d = dependent("d");
        unrefs.clear();
        for (int i = 0; i < c.adds; ++i) EXPECT_EQ(add(m, d, c.flags, i), w(m));
        for (int i = 0; i < c.removes; ++i) EXPECT_EQ(remove(m, d), w(m));
        EXPECT_EQ(d->ref_count, 1 + c.refs) << c.flags << " " << c.adds << " " << c.removes;
        // Each unreference names the model that let go.
        const size_t referenced = c.flags & KxMDF_NOREF ? 0 : size_t(c.removes);
        EXPECT_EQ(carrying(), (std::vector<std::pair<KxOBJ, KxOBJ>>(referenced, {d, m})));
        EXPECT_EQ(nodes(m), c.nodes);
        // The removed node goes at the next announcement; one removal takes
        // the first node only.
        changed(m, kA, 1);
        run_idle();
        EXPECT_EQ(nodes(m), c.adds - c.removes);
        if (c.adds - c.removes > 0) {
            EXPECT_EQ(reinterpret_cast<KxDEPENDENTNODE *>(part(m)->dependents.head)->data,
                      KxTAGDATA(c.removes));
        }
        KxObjectDelete(m);
        EXPECT_EQ(d->ref_count, 1u);
        const size_t all = c.flags & KxMDF_NOREF ? 0 : size_t(c.adds);
        EXPECT_EQ(carrying(), (std::vector<std::pair<KxOBJ, KxOBJ>>(all, {d, m})));
        release(d);
    }
    EXPECT_EQ(remove(model, nullptr), w(model));
}

TEST_F(ModelTest, UpdatesAtOnceFromTheIdleQueueOrNever) {
    KxOBJ s = dependent("sync"), a = dependent("async"), m = dependent("muted");
    add(model, s, KxMDF_SYNC, 11);
    add(model, a, 0, 22);
    add(model, m, KxMDF_SYNC | KxMDF_MUTED, 33);
    EXPECT_EQ(changed(model, kA, 5), w(model));
    EXPECT_EQ(updates, (std::vector<Update>{{s, 5, 11, kA}}));
    EXPECT_EQ(a->ref_count, 3u); // its own, the model's and the queued update's
    run_idle();
    EXPECT_EQ(updates, (std::vector<Update>{{s, 5, 11, kA}, {a, 5, 22, kA}}));
    EXPECT_EQ(a->ref_count, 2u);
    for (KxOBJ o : {s, a, m}) {
        remove(model, o);
        release(o);
    }
}

TEST_F(ModelTest, ItemsOfOneAnnouncementInOrder) {
    KxOBJ d = dependent("d");
    add(model, d, KxMDF_SYNC, 7);
    KxSendMsg(model, KxMM_CHANGED, kA, 1, kB, 2, KxTAG_END);
    EXPECT_EQ(updates, (std::vector<Update>{{d, 1, 7, kA}, {d, 2, 7, kB}}));
    remove(model, d);
    release(d);
}

// A dependent's data word and a change's value are whole words, whichever
// way the update travels: at once, from the idle queue, or out of a bracket.
TEST_F(ModelTest, DataWordsAndValuesArriveWhole) {
    const KxTAGDATA all_ones = ~KxTAGDATA{0};
    const KxTAGDATA pointer = w(&updates);
    KxOBJ s = dependent("s"), a = dependent("a");
    add(model, s, KxMDF_SYNC, all_ones);
    add(model, a, 0, pointer);
    KxSendMsg(model, KxMM_CHANGED, kA, -1, KxTAG_END);
    begin(model);
    changed(model, kB, pointer);
    changed(model, kB, all_ones);
    end(model);
    run_idle();
    EXPECT_EQ(updates, (std::vector<Update>{{s, all_ones, all_ones, kA},
                                            {s, pointer, all_ones, kB},
                                            {s, all_ones, all_ones, kB},
                                            {a, all_ones, pointer, kA},
                                            {a, pointer, pointer, kB},
                                            {a, all_ones, pointer, kB}}));
    for (KxOBJ o : {s, a}) {
        remove(model, o);
        release(o);
    }
}

TEST_F(ModelTest, NestedBracketDeliversOnceAtTheOutermostEnd) {
    KxOBJ d = dependent("d");
    add(model, d);
    EXPECT_EQ(begin(model), 1u);
    EXPECT_EQ(begin(model), 1u);
    changed(model, kA, 1);
    changed(model, kA, 1);
    changed(model, kA, 2);
    EXPECT_EQ(end(model), 1u);
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(end(model), 1u);
    EXPECT_EQ(updates, (std::vector<Update>{{d, 1, 0, kA}, {d, 2, 0, kA}}));

    // An end without a begin leaves the count at 0: the next bracket still
    // holds its changes back.
    updates.clear();
    EXPECT_EQ(end(model), 1u);
    EXPECT_EQ(part(model)->atomary->count, 0);
    begin(model);
    changed(model, kB, 3);
    EXPECT_TRUE(updates.empty());
    end(model);
    EXPECT_EQ(updates, (std::vector<Update>{{d, 3, 0, kB}}));
    remove(model, d);
    release(d);
}

// Many changes in one bracket, most of them repeated: each distinct one is
// delivered once, in the order first announced.
TEST_F(ModelTest, BracketDropsDuplicatesAmongMany) {
    KxOBJ d = dependent("d");
    add(model, d);
    begin(model);
    for (int round = 0; round < 3; ++round)
        for (KxTAGDATA v = 0; v < 500; ++v) changed(model, v % 2 ? kA : kB, v);
    EXPECT_EQ(KxNodeCount(&part(model)->atomary->changes), 500);
    end(model);
    ASSERT_EQ(updates.size(), 500u);
    for (KxTAGDATA v = 0; v < 500; ++v)
        EXPECT_EQ(updates[v], (Update{d, v, 0, v % 2 ? kA : kB}));
    remove(model, d);
    release(d);
}

TEST_F(ModelTest, DependentRemovesItselfWhileTold) {
    KxOBJ x = dependent("x"), y = dependent("y");
    add(model, x);
    add(model, y);
    on_update = [&](const Update &u) {
        if (u.who == x) remove(model, x);
    };
    KxSendMsg(model, KxMM_CHANGED, kA, 1, kB, 2, KxTAG_END);
    EXPECT_EQ(updates, (std::vector<Update>{{x, 1, 0, kA}, {y, 1, 0, kA}, {y, 2, 0, kB}}));
    EXPECT_EQ(nodes(model), 1);
    EXPECT_EQ(x->ref_count, 1u);
    remove(model, y);
    release(x);
    release(y);
}

// A dependent that removes itself and another one and announces a further
// change while it is told: the removed hear nothing more, the rest hear the
// nested change at once and the outer one after it; the nested
// announcement frees the other's node but not the busy one of the dependent
// being told, which goes once the outer announcement is done.
TEST_F(ModelTest, RemovalsAndAChangeWhileTold) {
    KxOBJ x = dependent("x"), y = dependent("y"), z = dependent("z");
    for (KxOBJ o : {x, y, z}) add(model, o);
    on_update = [&](const Update &u) {
        if (u.who != x) return;
        remove(model, y);
        remove(model, x);
        changed(model, kB, 2);
        EXPECT_EQ(nodes(model), 2);
    };
    changed(model, kA, 1);
    EXPECT_EQ(updates, (std::vector<Update>{{x, 1, 0, kA}, {z, 2, 0, kB}, {z, 1, 0, kA}}));
    EXPECT_EQ(nodes(model), 1);
    remove(model, z);
    for (KxOBJ o : {x, y, z}) release(o);
}

// A dependent that opens and closes a bracket of its own while the outer
// bracket's changes are delivered hears its own change at its end, and the
// outer changes once each.
TEST_F(ModelTest, BracketInsideTheDeliveryOfAnother) {
    KxOBJ d = dependent("d");
    add(model, d);
    on_update = [&](const Update &u) {
        if (u.ident != kA) return;
        begin(model);
        changed(model, kC, 9);
        end(model);
    };
    begin(model);
    changed(model, kA, 1);
    changed(model, kB, 2);
    end(model);
    EXPECT_EQ(updates, (std::vector<Update>{{d, 1, 0, kA}, {d, 9, 0, kC}, {d, 2, 0, kB}}));
    remove(model, d);
    release(d);
}

// Queuing the update of a dependent that nobody references would take and
// drop its only reference, deleting it: it is told at once.
TEST_F(ModelTest, UnreferencedDependentIsToldAtOnce) {
    KxOBJ d = KxObjectCreate(kDependent, KxRA_Name, "d", KxTAG_END);
    add(model, d, KxMDF_NOREF, 4);
    changed(model, kA, 1);
    EXPECT_EQ(updates, (std::vector<Update>{{d, 1, 4, kA}}));
    run_idle();
    EXPECT_EQ(d->ref_count, 0u);
    EXPECT_EQ(KxClassFind(kDependent)->instances, 1u);
    remove(model, d);
    KxObjectDelete(d);
}

TEST_F(ModelTest, DeletionUnreferencesEachReferencedDependentOnce) {
    KxOBJ a = dependent("a"), b = dependent("b"), n = dependent("n");
    add(model, a);
    add(model, a, 0);
    add(model, b, 0);
    add(model, n, KxMDF_NOREF);
    // A dependent held by the model alone, which on its deletion removes
    // itself from the model being deleted.
    KxOBJ last = KxObjectCreate(kDependent, KxRA_Name, "last", KxTAG_END);
    add(model, last);
    int deleted = 0;
    on_delete = [&](KxOBJ o) {
        ++deleted;
        remove(model, o);
    };
    KxOBJ gone = model;
    KxObjectDelete(model);
    model = nullptr;
    on_delete = nullptr;
    EXPECT_EQ(deleted, 1);
    std::vector<std::pair<KxOBJ, KxOBJ>> expected = {
        {a, gone}, {a, gone}, {b, gone}, {last, gone}};
    EXPECT_EQ(unrefs, expected);
    EXPECT_EQ(a->ref_count, 1u);
    EXPECT_EQ(n->ref_count, 1u);
    for (KxOBJ o : {a, b, n}) release(o);
}

// A follower as gadgets, editors and windows are: it follows one model
// through kx::Dependency and forgets it when the model lets go.
constexpr KxCLID kFollower = 901;
struct Follower {
    kx::Dependency dependency;
    KxOBJ model;
};
int followers_deleted = 0;

KxTAGDATA follower_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    auto *f = static_cast<Follower *>(KxInstData(cl, obj));
    switch (msg) {
    case KxRM_UPDATE:
        updates.push_back({obj, p1, p2, static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags))});
        return 1;
    case KxRM_UNREF:
        unrefs.push_back({obj, reinterpret_cast<KxOBJ>(tags)});
        if (!f->dependency.unref(tags)) return reinterpret_cast<KxTAGDATA>(obj);
        if (reinterpret_cast<KxOBJ>(tags) == f->model) f->model = nullptr;
        break;
    case KxRM_DELETE:
        f->dependency.begin_delete(obj);
        ++followers_deleted;
        break;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

struct FollowerTest : ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        followers_deleted = 0;
        ASSERT_NE(KxClassCreate(0, kFollower, follower_dispatch, sizeof(Follower), KxTAG_END),
                  nullptr);
    }
    static Follower *part(KxOBJ f) {
        return static_cast<Follower *>(KxInstData(KxClassFind(kFollower), f));
    }
    static KxOBJ follower(KxOBJ m, KxULONG flags) {
        KxOBJ f = KxObjectCreate(kFollower, KxTAG_END);
        if (f && part(f)->dependency.follow(f, m, flags)) part(f)->model = m;
        return f;
    }
};

// Every way a follower and its model part: the follower is deleted once,
// nothing reaches it afterwards, the model keeps no node for it and no
// unreference goes past a follower being deleted.
TEST_F(FollowerTest, EveryWayOfPartingIsClean) {
    enum class Way { direct_with_updates_queued, after_its_model, by_the_models_deletion,
                     by_the_models_removal, direct_while_the_model_holds_it };
    struct Case {
        Way way;
        KxULONG flags;
        int unrefs; // unreferences the follower received
    } cases[] = {
        {Way::direct_with_updates_queued, 0, 1},
        {Way::after_its_model, KxMDF_SYNC, 1},
        {Way::by_the_models_deletion, KxMDF_SYNC, 1},
        {Way::by_the_models_removal, 0, 1},
        {Way::direct_while_the_model_holds_it, KxMDF_SYNC, 1},
    };
    const KxULONG before = KxClassFind(kFollower)->instances;
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        updates.clear();
        unrefs.clear();
        followers_deleted = 0;
        KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        KxOBJ f = follower(m, c.flags);
        ASSERT_TRUE(part(f)->dependency.follows(m));
        EXPECT_EQ(f->ref_count, 1u) << "held by the model alone";
        switch (c.way) {
        case Way::direct_with_updates_queued:
            changed(m, kA, 1);
            changed(m, kB, 2);
            KxObjectDelete(f);
            run_idle();
            EXPECT_TRUE(updates.empty()) << "withdrawn with the follower";
            changed(m, kA, 3);
            KxObjectDelete(m);
            break;
        case Way::after_its_model:
            KxSendMsgA(f, KxRM_REF, 0, 0, nullptr); // its maker's
            KxObjectDelete(m);
            EXPECT_EQ(part(f)->model, nullptr);
            EXPECT_FALSE(part(f)->dependency.follows(m));
            EXPECT_EQ(followers_deleted, 0);
            KxObjectDelete(f);
            break;
        case Way::by_the_models_deletion:
            KxObjectDelete(m);
            break;
        case Way::by_the_models_removal:
            remove(m, f);
            changed(m, kA, 1);
            run_idle();
            EXPECT_EQ(nodes(m), 0);
            KxObjectDelete(m);
            break;
        case Way::direct_while_the_model_holds_it:
            KxObjectDelete(f);
            EXPECT_EQ(nodes(m), 0) << "a follower that leaves takes its node along";
            changed(m, kA, 1);
            KxObjectDelete(m);
            break;
        }
        EXPECT_EQ(followers_deleted, 1);
        EXPECT_EQ(KxClassFind(kFollower)->instances, before);
        EXPECT_TRUE(updates.empty());
        ASSERT_EQ(unrefs.size(), size_t(c.unrefs));
        EXPECT_EQ(unrefs[0], std::make_pair(f, m)) << "the model's own unreference";
    }
}

// A new model is followed before the old one is left: replaced with itself
// it stays followed, and the follower, held by its models alone, lives
// through the change; leaving its last model leaves it unreferenced, not
// deleted.
TEST_F(FollowerTest, ReplacedModelsAreFollowedFirst) {
    KxOBJ a = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
    KxOBJ b = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
    KxOBJ f = follower(a, KxMDF_SYNC);
    kx::Dependency &d = part(f)->dependency;
    EXPECT_TRUE(d.replace(f, a, a, KxMDF_SYNC));
    EXPECT_EQ(nodes(a), 1);
    EXPECT_TRUE(d.replace(f, a, b, KxMDF_SYNC));
    EXPECT_FALSE(d.follows(a));
    EXPECT_TRUE(d.follows(b));
    EXPECT_EQ(f->ref_count, 1u);
    changed(a, kA, 1);
    changed(b, kB, 2);
    EXPECT_EQ(updates, (std::vector<Update>{{f, 2, 0, kB}}));
    d.leave(f, b);
    EXPECT_EQ(followers_deleted, 0);
    EXPECT_EQ(f->ref_count, 0u);
    EXPECT_FALSE(d.replace(f, nullptr, f, KxMDF_SYNC)) << "an object that is no model";
    reports().clear();
    KxObjectDelete(f);
    EXPECT_EQ(followers_deleted, 1);
    KxObjectDelete(a);
    KxObjectDelete(b);
}

// Following that finds no memory for the model's node is no following: the
// follower is not left thinking it hears of a model that cannot tell it.
TEST_F(FollowerTest, FollowingSurvivesShortMemory) {
    kxtest::ScratchDir dir;
    kxtest::each_allocation_failing([&] {
        KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        if (!m) return false;
        KxOBJ f = follower(m, KxMDF_SYNC);
        const bool followed = f && part(f)->dependency.follows(m);
        if (f) KxSendMsgA(f, KxRM_REF, 0, 0, nullptr);
        EXPECT_EQ(followed, m && f && nodes(m) == 1);
        KxObjectDelete(m);
        if (f) {
            EXPECT_FALSE(part(f)->dependency.follows(m));
            KxObjectDelete(f);
        }
        return followed;
    });
}

TEST_F(ModelTest, CopyHasNoDependents) {
    KxOBJ d = dependent("d");
    add(model, d);
    begin(model);
    KxOBJ copy = reinterpret_cast<KxOBJ>(KxSendMsgA(model, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(nodes(copy), 0);
    EXPECT_EQ(part(copy)->atomary, nullptr);
    EXPECT_EQ(d->ref_count, 2u);
    changed(copy, kA, 1);
    EXPECT_TRUE(updates.empty());
    KxObjectDelete(copy);
    end(model);
    changed(model, kA, 2);
    EXPECT_EQ(updates, (std::vector<Update>{{d, 2, 0, kA}}));
    remove(model, d);
    release(d);
}

TEST_F(ModelTest, NullDependentIsRefused) {
    EXPECT_EQ(add(model, nullptr), 0u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Model: Adding NULL dependent"});
    EXPECT_EQ(reports()[0].source, "kxmodel");
    EXPECT_EQ(nodes(model), 0);
}

// Dependents added and a bracket of many changes, each announced twice,
// with each allocation failing in turn: what finds no memory is missing (a
// dependent, the bracket, a queued change, the duplicate index), but no
// change reaches a dependent twice within the bracket, and nothing is left.
TEST_F(ModelTest, BracketSurvivesShortMemory) {
    kxtest::ScratchDir dir; // the failures' reports go to its log
    KxOBJ d1 = dependent("d1"), d2 = dependent("d2");
    const int runs = kxtest::each_allocation_failing([&] {
        updates.clear();
        KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        if (!m) return false;
        add(m, d1);
        add(m, d2);
        const bool all_added = nodes(m) == 2;
        const bool opened = begin(m) == 1;
        for (KxTAGDATA i = 0; i < 200; ++i) changed(m, i % 2 ? kA : kB, i % 100);
        end(m);
        KxObjectDelete(m);
        EXPECT_EQ(d1->ref_count, 1u);
        bool complete = true;
        for (KxOBJ d : {d1, d2}) {
            // Without a bracket every announcement arrives.
            std::vector<int> times(100);
            for (const Update &u : updates) {
                if (u.who != d) continue;
                EXPECT_EQ(u.ident, u.value % 2 ? kA : kB);
                ++times.at(u.value);
            }
            for (int t : times) {
                if (opened) {
                    EXPECT_LE(t, 1) << "a change delivered twice";
                }
                complete = complete && t == (opened ? 1 : 2);
            }
        }
        return all_added && opened && complete;
    });
    EXPECT_GT(runs, 3);
    release(d1);
    release(d2);
}

TEST_F(ModelTest, ClassRecordIsNoModel) {
    KxCLASS *cl = KxClassFind(KxMODEL_CLID);
    KxTAG change[] = {{kA, 1}, {KxTAG_END, 0}};
    for (KxULONG msg : {KxMM_CHANGED, KxMM_BEGINATOMARYCHANGE, KxMM_ENDATOMARYCHANGE})
        EXPECT_EQ(cl->object.proc(cl, &cl->object, msg, 0, 0, change), 0u) << msg;
    EXPECT_EQ(cl->object.proc(cl, &cl->object, KxMM_ADDDEPENDENT, 0, 0,
                              reinterpret_cast<KxTAG *>(model)),
              0u);
    EXPECT_TRUE(reports().empty());
}

// The three classes register like every class: under the root, with their
// names; a failed registration is tried again, and each object system gets
// its own class.
TEST_F(OopsTest, ModelAttributeAndLanguageClassesRegisterAnew) {
    struct Class {
        int (*reg)(KxAPP *);
        KxCLID id;
        const char *name, *description;
    } classes[] = {{KxRegisterModelClass, KxMODEL_CLID, "kxmodel", "Model"},
                   {KxRegisterAttributeClass, KxATTRIB_CLID, "kxattrib", nullptr},
                   {KxRegisterPrgLngClass, KxPRGLNG_CLID, "kxprglng", nullptr}};
    for (const Class &c : classes) {
        ASSERT_EQ(c.reg(&app), 1) << c.id;
        KxCLASS *cl = KxClassFind(c.id);
        ASSERT_NE(cl, nullptr);
        EXPECT_STREQ(cl->object.name, c.name);
        if (c.description)
            EXPECT_STREQ(cl->description, c.description);
        else
            EXPECT_EQ(cl->description, nullptr);
        EXPECT_STREQ(cl->organization, "Tarnwell");
        EXPECT_STREQ(cl->libraryname, "kxkernel");
        EXPECT_EQ(cl->super, KxClassFind(KxROOT_CLID));
        EXPECT_EQ(cl->version, 0u);
        EXPECT_EQ(c.reg(&app), 1);
        EXPECT_EQ(KxClassFind(c.id), cl);
    }
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    // Without the root class there is no superclass: it fails, and is tried
    // again once the root exists.
    for (const Class &c : classes) EXPECT_EQ(c.reg(&app), 0) << c.id;
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    for (const Class &c : classes) {
        EXPECT_EQ(c.reg(&app), 1) << c.id;
        EXPECT_NE(KxClassFind(c.id), nullptr) << c.id;
    }
}
