// The blur on the rose picture against OpenCV: for every size, the mean of
// each window's in-image pixels is OpenCV's unnormalised box filter of the
// picture over the same filter of ones (constant border 0; for size 1 the
// 2 x 2 window with its anchor at the pixel's column 1, row 0), within
// 1e-12.  The picture is read by each side's own reader.
#include "../effect_host.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using fxtest::Values;

namespace {

class OpenCvBlur : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        open_plugin("libkxppm.so");
        open_plugin("libkxblur.so");
    }
};

cv::Mat box(const cv::Mat &m, int size) {
    cv::Mat out;
    const bool one = size == 1;
    const int k = one ? 2 : 2 * size - 1;
    cv::boxFilter(m, out, CV_64F, cv::Size(k, k), one ? cv::Point(1, 0) : cv::Point(-1, -1), false,
                  cv::BORDER_CONSTANT);
    return out;
}

} // namespace

TEST_F(OpenCvBlur, EverySizeIsTheMeanOfItsWindow) {
    cv::Mat bgr = cv::imread(KX_ROSE, cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    cv::Mat rgb, picture;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(picture, CV_64FC3, 1.0 / 255.0);
    const cv::Mat ones(picture.rows, picture.cols, CV_64FC1, cv::Scalar(1.0));
    for (int size = 1; size <= 10; ++size) {
        SCOPED_TRACE(size);
        KxOBJ i = nullptr;
        std::string why;
        ASSERT_TRUE(fxhost::load_layer(&i, "Color", KX_ROSE, &why)) << why;
        images.push_back(i);
        ASSERT_EQ(render(KxBLUR_CLID, i, KxBLA_Size, size, KxBLA_Channel, "Color"), 1);
        const Values got = values(i);
        const cv::Mat sums = box(picture, size), counts = box(ones, size);
        ASSERT_EQ(got.size(), static_cast<size_t>(picture.rows * picture.cols * 3));
        double worst = 0;
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double want = sums.at<cv::Vec3d>(y, x)[c] / counts.at<double>(y, x);
                    worst = std::max(worst, std::fabs(got[(y * picture.cols + x) * 3 + c] - want));
                }
        EXPECT_LE(worst, 1e-12);
    }
}
