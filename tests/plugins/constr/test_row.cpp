// The plug-in's initialisation on hosts with and without the classes it
// builds on: what it registers and announces, and that it answers 1.
#include "constr_host.h"

#include "kxia.h"
#include "kxiagad.h"

#include <algorithm>

using namespace constr;

namespace {

class RowTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxObjTraceClear();
    }
    void TearDown() override {
        KxLibraryFree(&app);
        FileTest::TearDown();
    }
};

bool announced(const std::string &line) {
    const auto lines = kxtest::trace_lines();
    return std::count(lines.begin(), lines.end(), line) == 1;
}

using Registration = int (*)(KxAPP *);

struct Host {
    const char *what;
    std::vector<Registration> classes;
    std::vector<KxCLID> registered, missing;
    bool gadget_announced;
};

// 140: the constraint; 126: the interactor with the scripting constraint
// (and the constraint under it); 1342: the gadget, announced to 1314 only
// when that is there; 225: the property window.
TEST_F(RowTest, RegistersWhatTheHostHas) {
    const Host hosts[] = {
        {"bare", {}, {}, {KxCONSTRAINT_CLID, KxCNSLNG_CLID, KxIACONSTR_CLID, KxIACONSTRGAD_CLID,
                          KxCNSLNGWINDOW_CLID}, false},
        {"primitive", {KxRegisterPrimitiveClass}, {KxCONSTRAINT_CLID},
         {KxCNSLNG_CLID, KxIACONSTR_CLID, KxIACONSTRGAD_CLID, KxCNSLNGWINDOW_CLID}, false},
        {"interactor", {KxRegisterInteractorClass}, {KxCONSTRAINT_CLID, KxCNSLNG_CLID,
                                                     KxIACONSTR_CLID},
         {KxIACONSTRGAD_CLID, KxCNSLNGWINDOW_CLID}, false},
        {"gadget without registry", {KxRegisterInteractorGadgetClass}, {KxIACONSTRGAD_CLID},
         {KxCONSTRAINT_CLID, KxIACONSTR_CLID, KxCNSLNGWINDOW_CLID}, false},
        {"gadget and registry", {KxRegisterInteractorGadgetClass, KxRegisterIaGadgetRegistryClass},
         {KxIACONSTRGAD_CLID}, {KxCONSTRAINT_CLID, KxIACONSTR_CLID}, true},
        {"registry without gadget", {KxRegisterIaGadgetRegistryClass}, {},
         {KxIACONSTRGAD_CLID}, false},
        {"windows", {KxRegisterPropertyWindowProbeClass}, {KxCNSLNGWINDOW_CLID},
         {KxCONSTRAINT_CLID, KxIACONSTRGAD_CLID}, false},
    };
    for (const Host &h : hosts) {
        SCOPED_TRACE(h.what);
        KxOopsFree(&app);
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        for (Registration r : h.classes) ASSERT_EQ(r(&app), 1);
        KxObjTraceClear();
        reports().clear();
        EXPECT_EQ(KxLibraryInit(&app), 1);
        for (KxCLID id : h.registered) EXPECT_NE(KxClassFind(id), nullptr) << id;
        for (KxCLID id : h.missing) EXPECT_EQ(KxClassFind(id), nullptr) << id;
        EXPECT_EQ(announced("1315000 1421 1438"), h.gadget_announced);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(KxLibraryFree(&app), 1);
    }
    // The last host has the property windows: the window is offered.
    EXPECT_EQ(KxSendClassMsg2(KxPROPWINDOW_CLID, KxPWM_WINDOWCLASSFOR, KxLANGUAGE_B_CLID,
                              KxTAG_END),
              KxCNSLNGWINDOW_CLID);
}

} // namespace
