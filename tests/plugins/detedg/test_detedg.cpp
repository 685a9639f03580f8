// The edge detection render class: which pixels are edges, output into the
// input layer or another, layers of three components, and bad input.
#include "../effect_host.h"

#include <limits>

using fxtest::Values;

namespace {

// Each test starts with the edge plug-in loaded on top of the base fixture, whose SetUp has to run
// first because it registers the client and the library classes.
class EdgeTest : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        open_plugin("libkxdetedg.so");
    }

    // Renders in place, "Color" being both input and output, and returns the overwritten layer.
    // The threshold goes in by address, so it must outlive the render call.
    Values edges(double t, long w, long h, const Values &in) {
        KxOBJ i = image(w, h, 1, in);
        EXPECT_EQ(render(KxEDGE_CLID, i, KxEDA_Threshold, &t, KxEDA_Input, "Color", KxEDA_Output,
                         "Color"),
                  1);
        return values(i);
    }
};

} // namespace

// In the tables 0 marks an edge and 1 everything else. A pixel is an edge when it differs by more
// than the threshold from its left neighbour, or from both the pixel below and the one below left,
// "below" being the next row of the table. The first column and last row stay 1.
TEST_F(EdgeTest, StepsAcrossAloneOrDownAndDiagonallyTogether) {
    struct Case {
        const char *what;
        double t;
        long w, h;
        Values in, out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the .5 case, the second pixel (.2) differs from the .9 below but not from the .2 below
    // left, so it stays 1; the third (.9) differs from the .2 on its left and becomes 0.
    const Case cases[] = {
        {"rows that differ", 0, 3, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 0, 0, 1, 0, 0, 1, 1, 1}},
        {"threshold .5", .5, 4, 3, {.2, .2, .9, .9, .2, .9, .9, .2, .9, .9, .2, .2},
         {1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1}},
        {"columns that differ", 0, 3, 2, {0, 1, 2, 0, 1, 2}, {1, 0, 0, 1, 1, 1}},
        {"constant", 0, 3, 3, Values(9, .3), Values(9, 1)},
        {"one row", 0, 3, 1, {0, 5, 0}, {1, 1, 1}},
        {"one column", 0, 1, 3, {0, 5, 0}, {1, 1, 1}},
        {"NaN makes no step", 0, 2, 2, {nan, nan, nan, nan}, {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edges(c.t, c.w, c.h, c.in), c.out);
    }
}

// Into another layer, the input stays as it was and the output is the same
// as in place; a colour layer is read by its red values and written to all
// three.
TEST_F(EdgeTest, OutputIntoAnotherLayerOrTheColourLayer) {
    const Values in = {.2, .2, .9, .9, .2, .9, .9, .2, .9, .9, .2, .2};
    double t = .5;
    KxOBJ apart = image(4, 3, 1, in, "Grey");
    layer(apart, "Edges", 1, Values(12, 0.0));
    ASSERT_EQ(render(KxEDGE_CLID, apart, KxEDA_Threshold, &t, KxEDA_Input, "Grey", KxEDA_Output,
                     "Edges"),
              1);
    EXPECT_EQ(values(apart, "Grey"), in);
    EXPECT_EQ(values(apart, "Edges"), edges(t, 4, 3, in));

    // Blue is constant, so reading it instead of red would find no edge.
    Values colour;
    for (double v : in) colour.insert(colour.end(), {v, 1.0 - v, 0.5});
    KxOBJ rgb = image(4, 3, 3, colour);
    ASSERT_EQ(render(KxEDGE_CLID, rgb, KxEDA_Threshold, &t, KxEDA_Input, "Color", KxEDA_Output,
                     "Color"),
              1);
    Values expected;
    for (double v : edges(t, 4, 3, in)) expected.insert(expected.end(), {v, v, v});
    EXPECT_EQ(values(rgb), expected);
}

TEST_F(EdgeTest, BadInputIsReported) {
    double t = 0;
    KxOBJ i = image(2, 2, 1, {0, 1, 2, 3});
    EXPECT_EQ(render(KxEDGE_CLID, i, KxEDA_Threshold, &t, KxEDA_Input, "Color"), 0) << "no output";
    EXPECT_EQ(render(KxEDGE_CLID, i, KxEDA_Input, "Depth", KxEDA_Output, "Color"), 0);
    EXPECT_EQ(render(KxEDGE_CLID, i, KxEDA_Input, "Color", KxEDA_Output, "Depth"), 0);
    // Only the width attribute changes here; it is set back to 2 before the pixels are compared.
    KxSetAttrs(i, KxIDA_Width, INT32_MAX, KxTAG_END);
    EXPECT_EQ(render(KxEDGE_CLID, i, KxEDA_Input, "Color", KxEDA_Output, "Color"), 0);
    EXPECT_EQ(texts().size(), 4u);
    KxSetAttrs(i, KxIDA_Width, 2, KxTAG_END);
    EXPECT_EQ(values(i), (Values{0, 1, 2, 3})) << "untouched";
    // Made without image(), so no layer is added, and pushed by hand so that TearDown deletes it.
    // With zero rows the render still succeeds.
    KxOBJ empty = fxhost::make_image(3, 0);
    images.push_back(empty);
    EXPECT_EQ(render(KxEDGE_CLID, empty, KxEDA_Input, "Color", KxEDA_Output, "Color"), 1);
}
