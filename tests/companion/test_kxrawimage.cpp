// The raw image's doubles: rows of the selected layer with the 1 and 3
// component rule, layers of other sample types, pixel accessors that keep
// their layer, and layers chosen by name.
#include "oops_fixture.h"
#include "kxdtype.h"
#include "kxfrio.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Values = std::vector<double>;

class RawImageTest : public OopsTest {
  protected:
    KxOBJ image = nullptr;

    void SetUp() override {
        OopsTest::SetUp();
        ASSERT_TRUE(KxDtSetup(&app) && KxFrioSetup(&app));
        image = KxObjectCreate(KxRAWIMAGE_CLID, KxIDA_Width, 2, KxIDA_Height, 2, KxRIA_Layers, 1,
                               KxTAG_END);
        ASSERT_NE(image, nullptr);
    }
    void TearDown() override {
        KxObjectDelete(image);
        OopsTest::TearDown();
    }

    bool add(KxCLID channel, KxLONG index, int components, KxLONG type, const char *name = nullptr) {
        return KxSendMsg3(image, KxLYM_ADD, index, channel, KxIDA_SampleType, type,
                          KxIDA_Components, components, KxLYA_Name, name, KxTAG_END) != 0;
    }
    bool select(const char *name) {
        return KxSendMsgA(image, KxLYM_SELECTBYNAME, 0, 0,
                          reinterpret_cast<KxTAG *>(const_cast<char *>(name))) != 0;
    }
    bool put(KxLONG row, int n, const Values &v) {
        return KxSendMsgA(image, KxIDM_SETROWDOUBLE, kx::word(row), kx::word(n),
                          reinterpret_cast<KxTAG *>(const_cast<double *>(v.data()))) != 0;
    }
    Values take(KxLONG row, int n) {
        Values v(2 * static_cast<size_t>(n), -1.0);
        EXPECT_NE(KxSendMsgA(image, KxIDM_GETROWDOUBLE, kx::word(row), kx::word(n),
                             reinterpret_cast<KxTAG *>(v.data())),
                  0u);
        return v;
    }
};

} // namespace

// One component to a layer of three writes all three, three to one writes
// the first; reads the other way round.  Four against three is refused.
TEST_F(RawImageTest, RowsOfDoublesWithTheOneAndThreeRule) {
    ASSERT_TRUE(add(KxCOLORCHANNEL_CLID, 0, 3, KxSAMPLE_DOUBLE));
    ASSERT_TRUE(put(0, 1, {.25, .5}));
    EXPECT_EQ(take(0, 3), (Values{.25, .25, .25, .5, .5, .5}));
    ASSERT_TRUE(put(1, 3, {.1, .2, .3, .4, .5, .6}));
    EXPECT_EQ(take(1, 1), (Values{.1, .4}));
    ASSERT_TRUE(add(KxCHANNEL_CLID, 1, 1, KxSAMPLE_DOUBLE, "Grey"));
    ASSERT_TRUE(put(0, 3, {.7, .8, .9, -1, 2, 3}));
    EXPECT_EQ(take(0, 1), (Values{.7, -1}));
    EXPECT_EQ(take(0, 3), (Values{.7, .7, .7, -1, -1, -1}));
    ASSERT_TRUE(add(KxCHANNEL_CLID, 2, 4, KxSAMPLE_DOUBLE, "Four"));
    Values row(8);
    EXPECT_EQ(KxSendMsgA(image, KxIDM_GETROWDOUBLE, 0, 3, reinterpret_cast<KxTAG *>(row.data())), 0u);
    EXPECT_EQ(KxSendMsgA(image, KxIDM_SETROWDOUBLE, 2, 4, reinterpret_cast<KxTAG *>(row.data())), 0u)
        << "no row 2";
}

// Bytes read as v / 255; doubles written to bytes are clamped and rounded,
// NaN to 0.
TEST_F(RawImageTest, LayersOfOtherSampleTypes) {
    ASSERT_TRUE(add(KxCOLORCHANNEL_CLID, 0, 1, KxSAMPLE_BYTE));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(put(0, 1, {0.5, 7.0}));
    ASSERT_TRUE(put(1, 1, {nan, -2.0}));
    EXPECT_EQ(take(0, 1), (Values{128 / 255.0, 1.0}));
    EXPECT_EQ(take(1, 1), (Values{0.0, 0.0}));
}

// An accessor copies one pixel of the layer it was made for, whichever is
// selected later; outside the layer it answers 0.  A class message
// releases it too.
TEST_F(RawImageTest, PixelAccessorsKeepTheirLayer) {
    ASSERT_TRUE(add(KxCOLORCHANNEL_CLID, 0, 3, KxSAMPLE_DOUBLE));
    ASSERT_TRUE(put(1, 3, {.1, .2, .3, .4, .5, .6}));
    KxPIXELGET get = nullptr;
    KxPIXELPUT set = nullptr;
    void *colour = reinterpret_cast<void *>(
        KxSendMsg3(image, KxIDM_PIXELACCESSOR, 0, 0, KxIDA_GetPixel, &get, KxIDA_PutPixel, &set, KxTAG_END));
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(get && set);
    ASSERT_TRUE(add(KxCHANNEL_CLID, 1, 1, KxSAMPLE_DOUBLE, "Depth"));
    double pixel[3] = {};
    EXPECT_EQ(get(colour, pixel, 1, 1), 1);
    EXPECT_EQ(Values(pixel, pixel + 3), (Values{.4, .5, .6}));
    const double white[3] = {1, 1, 1};
    EXPECT_EQ(set(colour, white, 0, 1), 1);
    EXPECT_EQ(get(colour, pixel, 2, 0), 0);
    EXPECT_EQ(set(colour, white, 0, -1), 0);
    KxPIXELGET depth_get = nullptr;
    void *depth = reinterpret_cast<void *>(
        KxSendMsg3(image, KxIDM_PIXELACCESSOR, 0, 0, KxIDA_GetPixel, &depth_get, KxTAG_END));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth_get(depth, pixel, 1, 1), 1);
    EXPECT_EQ(pixel[0], 0.0);
    ASSERT_TRUE(select("Color"));
    EXPECT_EQ(take(1, 3), (Values{1, 1, 1, .4, .5, .6}));
    EXPECT_EQ(KxSendMsgA(image, KxIDM_FREEACCESSOR, 0, 0, static_cast<KxTAG *>(colour)), 1u);
    EXPECT_EQ(KxSendClassMsgA(KxRAWIMAGE_CLID, KxIDM_FREEACCESSOR, 0, 0, static_cast<KxTAG *>(depth)), 1u);
}

// A layer goes by its own name, else by its channel class's; an unknown
// name answers 0 and keeps the selection.
TEST_F(RawImageTest, LayersChosenByName) {
    ASSERT_TRUE(add(KxCOLORCHANNEL_CLID, 0, 3, KxSAMPLE_DOUBLE));
    ASSERT_TRUE(add(KxCHANNEL_CLID, 1, 1, KxSAMPLE_DOUBLE, "Mask"));
    EXPECT_TRUE(select("Color"));
    EXPECT_FALSE(select("Colour"));
    EXPECT_FALSE(select("KxChannel")) << "a named layer does not go by its class's name";
    KxTAGDATA n = 0;
    KxGetAttrs(image, KxIDA_Components, &n, KxTAG_END);
    EXPECT_EQ(n, 3u) << "still the colour layer";
    EXPECT_TRUE(select("Mask"));
    KxGetAttrs(image, KxIDA_Components, &n, KxTAG_END);
    EXPECT_EQ(n, 1u);
}
