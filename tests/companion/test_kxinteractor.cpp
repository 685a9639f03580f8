// The interactor stand-ins: the interactor base keeps what its interactors
// and gadgets share and announces its changes; the gadget base follows its
// interactor and container and turns their changes into the updates its
// subclass accepts; the gadget registry and the scripting languages.
#include "oops_fixture.h"
#include "scene_trace.h"
#include "kxcoordsys.h"
#include "kxgadget.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxprglng.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// A gadget under the base that wants the updates of everything (0) and of
// the focus attribute.
constexpr KxCLID kGadget = 9720;

KxTAGDATA gadget_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxIGM_NEEDSUPDATE && !KxIsClassRecord(obj)) {
        const KxTAGDATA change = kx::word(tags);
        return change == 0 || change == KxIAA_Focus;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

KxOBJ object(KxTAGDATA v) { return reinterpret_cast<KxOBJ>(v); }

class InteractorTest : public OopsTest {
  protected:
    void SetUp() override {
        OopsTest::SetUp();
        KxObjTraceClear();
        ASSERT_EQ(KxIaSetup(&app), 1);
        ASSERT_EQ(KxIaGadSetup(&app), 1);
        ASSERT_NE(KxClassCreate(KxIAGADGET_CLID, kGadget, gadget_dispatch, 0, KxTAG_END), nullptr);
    }
};

std::vector<std::pair<std::string, KxTAGDATA>> languages;

KxTAGDATA listed(KxCLASS *, KxOBJ, KxULONG, KxTAGDATA name, KxTAGDATA clid, KxTAG *) {
    languages.emplace_back(reinterpret_cast<const char *>(name), clid);
    return 1;
}

} // namespace

// What the interactor is given it keeps; the coordinate system starts as
// the xy plane and is a copy; the status is a copy of the last text.
TEST_F(InteractorTest, TheInteractorKeepsWhatItIsGiven) {
    KxOBJ ia = KxObjectCreate(KxIACONSTRUCTOR_CLID, KxIAA_Points, 2, KxIAA_Target, 0x10,
                              KxTAG_END);
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(KxObjectIsOfKind(ia, KxMODEL_CLID), 1 + 2);
    EXPECT_EQ(attr(ia, KxIAA_Points), 2u);
    EXPECT_EQ(attr(ia, KxIAA_Target), 0x10u);
    const auto *cs = reinterpret_cast<const KxCOORDSYS *>(attr(ia, KxIAA_CoordSys));
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->norm.z, 1.0);
    EXPECT_EQ(cs->hor.x, 1.0);
    KxCOORDSYS tilted = _kxcs_abs;
    tilted.orig.x = 5;
    KxSetAttrs(ia, KxIAA_CoordSys, &tilted, KxIAA_Editing, 1, KxIAA_Focus, 1, KxIAA_Mode, 1,
               KxTAG_END);
    tilted.orig.x = 6;
    EXPECT_EQ(reinterpret_cast<const KxCOORDSYS *>(attr(ia, KxIAA_CoordSys))->orig.x, 5.0);
    EXPECT_EQ(attr(ia, KxIAA_Editing) + attr(ia, KxIAA_Focus) + attr(ia, KxIAA_Mode), 3u);

    std::string text = "Select one";
    EXPECT_EQ(KxSendMsgA(ia, KxIAM_STATUS, 0, 0, reinterpret_cast<KxTAG *>(text.data())), 1u);
    text[0] = 'X';
    EXPECT_STREQ(reinterpret_cast<const char *>(attr(ia, KxIAA_Status)), "Select one");
    KxOBJ copy = object(KxSendMsgA(ia, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(attr(copy, KxIAA_Status), attr(ia, KxIAA_Status)) << "a copy has its own text";
    EXPECT_STREQ(reinterpret_cast<const char *>(attr(copy, KxIAA_Status)), "Select one");

    EXPECT_EQ(KxSendMsgA(ia, KxIAM_ACCEPT, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(ia, KxIAM_CANCEL, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(ia, KxIAM_VALUEENTERED, 0, 0, nullptr), 1u);
    EXPECT_EQ(attr(ia, KxIAA_Accepts) + attr(ia, KxIAA_Cancels), 2u);
    EXPECT_EQ(kxtest::trace_lines(), (std::vector<std::string>{"126019"}));
    KxObjectDelete(copy);
    KxObjectDelete(ia);
}

// The gadget follows its interactor: a change the gadget accepts becomes
// an update with the change, others are dropped; an update of everything
// (0) is accepted too.  The packer follows the orientation.
TEST_F(InteractorTest, TheGadgetUpdatesForTheChangesItAccepts) {
    KxOBJ ia = KxObjectCreate(KxINTERACTOR_CLID, KxTAG_END);
    KxOBJ g = KxObjectCreate(kGadget, KxIGA_Interactor, ia, KxIGA_FieldTarget, 7, KxTAG_END);
    ASSERT_TRUE(ia && g);
    EXPECT_EQ(object(attr(g, KxIGA_Interactor)), ia);
    EXPECT_EQ(attr(g, KxIGA_FieldTarget), 7u);
    KxSetAttrs(ia, KxIAA_Focus, 1, KxTAG_END);
    KxSetAttrs(ia, KxIAA_Points, 3, KxTAG_END);
    EXPECT_EQ(attr(g, KxIGA_Updates), 1u);
    EXPECT_EQ(attr(g, KxIGA_LastChange), KxIAA_Focus);
    KxSendMsgA(g, KxRM_UPDATE, 0, 0, nullptr);
    EXPECT_EQ(attr(g, KxIGA_Updates), 2u);
    EXPECT_EQ(attr(g, KxIGA_LastChange), 0u);

    KxOBJ packer = object(attr(g, KxIGA_Manager));
    ASSERT_NE(packer, nullptr);
    EXPECT_EQ(KxObjectIsOfKind(packer, KxPACKER_CLID), 1);
    EXPECT_EQ(attr(packer, KxPKA_Orientation), 1u) << "horizontal by default";
    KxSetAttrs(g, KxWGA_Orientation, 0, KxTAG_END);
    EXPECT_EQ(attr(packer, KxPKA_Orientation), 0u);
    KxObjectDelete(g);
    KxObjectDelete(ia);
}

// Whichever goes first, nothing is left pointing at it: the gadget forgets
// a model that goes, and leaves both models when it goes itself.
TEST_F(InteractorTest, AnyDeletionOrderIsClean) {
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        KxOBJ ia = KxObjectCreate(KxIACONSTRUCTOR_CLID, KxTAG_END);
        KxOBJ box = KxObjectCreate(KxINTERACTOR_CLID, KxTAG_END);
        KxOBJ g = KxObjectCreate(KxINTERACTORGADGET_CLID, KxIGA_Interactor, ia, KxIGA_Container,
                                 box, KxIGA_Controls, 1, KxTAG_END);
        ASSERT_TRUE(ia && box && g);
        EXPECT_EQ(attr(g, KxIGA_Controls), 1u);
        KxSendMsgA(g, KxRM_REF, 0, 0, nullptr); // the test's own hold
        if (order == 0) {
            KxObjectDelete(g);
            KxObjectDelete(ia);
            KxObjectDelete(box);
            continue;
        }
        KxObjectDelete(order == 1 ? ia : box);
        EXPECT_EQ(attr(g, order == 1 ? KxIGA_Interactor : KxIGA_Container), 0u);
        EXPECT_NE(attr(g, order == 1 ? KxIGA_Container : KxIGA_Interactor), 0u);
        KxSetAttrs(order == 1 ? box : ia, KxIAA_Points, 1, KxTAG_END);
        KxObjectDelete(order == 1 ? box : ia);
        EXPECT_EQ(g->ref_count, 1u) << "only the test's hold is left";
        KxObjectDelete(g);
    }
}

// Gadgets come and go while their interactor and container stay: made
// following either or both, moved to another interactor, deleted; each
// leaves no kernel block behind in what it followed.
TEST_F(InteractorTest, GadgetsThatComeAndGoLeaveNoBlocks) {
    if (!KxTestFailAlloc(0)) GTEST_SKIP() << "the kernel was built without KX_TEST_HOOKS";
    KxOBJ ia = KxObjectCreate(KxIACONSTRUCTOR_CLID, KxTAG_END);
    KxOBJ other = KxObjectCreate(KxINTERACTOR_CLID, KxTAG_END);
    KxOBJ box = KxObjectCreate(KxINTERACTOR_CLID, KxTAG_END);
    ASSERT_TRUE(ia && other && box);
    struct Case {
        KxOBJ interactor, container, moved_to;
    };
    const Case cases[] = {{ia, nullptr, nullptr},
                          {nullptr, box, nullptr},
                          {ia, box, nullptr},
                          {ia, box, other}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << !!k.interactor << !!k.container << !!k.moved_to);
        const long before = KxTestLiveBlocks();
        for (int round = 0; round < 3; ++round) {
            KxOBJ g = KxObjectCreate(kGadget, KxIGA_Interactor, k.interactor, KxIGA_Container,
                                     k.container, KxTAG_END);
            ASSERT_NE(g, nullptr);
            KxSendMsgA(g, KxRM_REF, 0, 0, nullptr); // the test's own hold
            if (k.moved_to) KxSetAttrs(g, KxIGA_Interactor, k.moved_to, KxTAG_END);
            KxObjectDelete(g);
        }
        EXPECT_EQ(KxTestLiveBlocks(), before);
    }
    for (KxOBJ o : {ia, other, box}) KxObjectDelete(o);
}

// A new interactor is followed and the old one left: a change of the old
// one reaches the gadget no more.
TEST_F(InteractorTest, ANewInteractorReplacesTheOld) {
    KxOBJ a = KxObjectCreate(KxINTERACTOR_CLID, KxTAG_END);
    KxOBJ b = KxObjectCreate(KxINTERACTOR_CLID, KxTAG_END);
    KxOBJ g = KxObjectCreate(kGadget, KxIGA_Interactor, a, KxTAG_END);
    ASSERT_TRUE(a && b && g);
    KxSendMsgA(g, KxRM_REF, 0, 0, nullptr);
    KxSetAttrs(g, KxIGA_Interactor, b, KxTAG_END);
    KxSetAttrs(a, KxIAA_Focus, 1, KxTAG_END);
    EXPECT_EQ(attr(g, KxIGA_Updates), 0u);
    KxSetAttrs(b, KxIAA_Focus, 1, KxTAG_END);
    EXPECT_EQ(attr(g, KxIGA_Updates), 1u);
    KxSetAttrs(g, KxIGA_Interactor, b, KxTAG_END);
    KxSetAttrs(b, KxIAA_Focus, 0, KxTAG_END);
    EXPECT_EQ(attr(g, KxIGA_Updates), 2u) << "one set again is still followed, once";
    KxObjectDelete(a);
    KxObjectDelete(g);
    KxObjectDelete(b);
}

TEST_F(InteractorTest, TheRegistryTracesThePairs) {
    KxOBJ registry = reinterpret_cast<KxOBJ>(KxClassFind(KxIAGADGETREGISTRY_CLID));
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(KxSendMsgA(registry, KxIGRM_ADDGADGET, 1296, 0, reinterpret_cast<KxTAG *>(1298)),
              1u);
    EXPECT_EQ(kxtest::trace_lines(), (std::vector<std::string>{"1315000 1296 1298"}));
}

// The languages are in the kernel's table in their order, once however
// often the set-up runs.
TEST_F(InteractorTest, TheLanguagesAreEnteredOnce) {
    ASSERT_EQ(KxIaSetup(&app), 1);
    languages.clear();
    KxOBJECT probe{};
    probe.proc = listed;
    KxEnumLanguages(nullptr, &probe, 0, 0);
    EXPECT_EQ(languages, (std::vector<std::pair<std::string, KxTAGDATA>>{
                             {"Script", 1429}, {"Expression", 1428}}));
}

// The N-point interactor: a move places the current point, entering counts
// it (three at most), undo drops the last, accept and cancel start over; the
// numeric registry traces its pairs as the other does.
TEST_F(InteractorTest, TheNPointInteractorPlacesItsPoints) {
    KxOBJ np = KxObjectCreate(KxIANP_CLID, KxTAG_END);
    ASSERT_NE(np, nullptr);
    auto count = [np] {
        KxTAGDATA n = 0;
        KxGetAttrs(np, KxNPA_Count, &n, KxTAG_END);
        return n;
    };
    auto at = [np](int i) {
        KxTAGDATA p = 0;
        KxGetAttrs(np, KxNPA_Points, &p, KxTAG_END);
        return reinterpret_cast<const KxVECTOR *>(p)[i];
    };
    for (int i = 0; i < 4; ++i) {
        const KxVECTOR v{double(i), double(2 * i), 1};
        auto *where = reinterpret_cast<KxTAG *>(const_cast<KxVECTOR *>(&v));
        EXPECT_EQ(KxSendMsgA(np, KxIAM_MOVE, 0, 0, where), 1u);
        EXPECT_EQ(KxSendMsgA(np, KxIAM_ENTER, 0, 0, nullptr), 1u);
    }
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(at(2).y, 4.0) << "a fourth point is not taken";
    KxSendMsgA(np, KxIAM_UNDO, 0, 0, nullptr);
    EXPECT_EQ(count(), 2u);
    const KxVECTOR moved{7, 7, 7};
    KxSendMsgA(np, KxIAM_MOVE, 0, 0, reinterpret_cast<KxTAG *>(const_cast<KxVECTOR *>(&moved)));
    EXPECT_EQ(at(2).x, 7.0);
    EXPECT_EQ(at(1).x, 1.0);
    KxSendMsgA(np, KxIAM_ACCEPT, 0, 0, nullptr);
    EXPECT_EQ(count(), 0u);
    KxTAGDATA accepts = 0;
    KxGetAttrs(np, KxIAA_Accepts, &accepts, KxTAG_END);
    EXPECT_EQ(accepts, 1u) << "the base accepts too";
    KxSendMsgA(np, KxIAM_ENTER, 0, 0, nullptr);
    KxSendMsgA(np, KxIAM_CANCEL, 0, 0, nullptr);
    EXPECT_EQ(count(), 0u);
    for (int i = 0; i < 3; ++i) KxSendMsgA(np, KxIAM_UNDO, 0, 0, nullptr);
    EXPECT_EQ(count(), 0u);
    KxObjectDelete(np);

    KxObjTraceClear();
    KxOBJ numeric = reinterpret_cast<KxOBJ>(KxClassFind(KxNUMGADGETREGISTRY_CLID));
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(KxSendMsgA(numeric, KxIGRM_ADDGADGET, 1790, 0, reinterpret_cast<KxTAG *>(1791)), 1u);
    EXPECT_EQ(kxtest::trace_lines(), (std::vector<std::string>{"1315000 1790 1791"}));
}
