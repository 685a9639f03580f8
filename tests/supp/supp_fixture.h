// The object system with the support library's classes registered, run in a
// scratch directory (reports land in its kxerror.log), and the memory the
// library takes watched: every block must go back with the size it was
// allocated with.
#ifndef SUPP_FIXTURE_H
#define SUPP_FIXTURE_H

#include "kxsupp.h"
#include "memory_spy.h"
#include "oops_fixture.h"
#include "test_support.h"

class SuppTest : public OopsTest {
  protected:
    kxtest::ScratchDir dir;

    void SetUp() override {
        spy::state() = {};
        OopsTest::SetUp();
        ASSERT_EQ(KxRegisterMPoolClass(&app), 1);
        ASSERT_EQ(KxRegisterRememberClass(&app), 1);
    }

    void TearDown() override {
        OopsTest::TearDown();
        EXPECT_EQ(spy::state().wrong_sizes, 0);
    }

    // The reports since the test began, as "module: text".
    static std::vector<std::string> sourced() {
        std::vector<std::string> t;
        for (const Report &r : reports())
            t.push_back(r.source + ": " + r.text);
        return t;
    }
};

#endif
