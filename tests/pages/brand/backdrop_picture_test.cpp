// The frosted cards' picture of what lies behind them: a Gaussian blur with
// clamped edges, cut to a rounded rectangle, made off the UI thread.
#include "pages/tovra/brand/backdrop_picture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using tovra::pages::brand::blurredBackdrop;

namespace {

// Black on the left half, white on the right, opaque.
QImage stepEdge(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? 0xff000000 : 0xffffffff);
    return image;
}

int grey(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

} // namespace

TEST(BackdropPictureTest, AnEdgeIsSpreadSymmetricallyOverTwoSigmasAndTheBordersKeepTheirColour)
{
    constexpr double sigma = 6;
    const QImage out = blurredBackdrop(stepEdge(80, 20), sigma, 0);
    ASSERT_EQ(out.size(), QSize(80, 20));
    const int y = 10;
    // Far from the edge nothing changes, the image's own borders included:
    // what lies beyond them counts as their colour, not as transparent.
    for (const int x : {0, 1, 20, 27})
        EXPECT_EQ(grey(out, x, y), 0) << x;
    for (const int x : {53, 60, 78, 79})
        EXPECT_EQ(grey(out, x, y), 255) << x;
    for (const int x : {0, 40, 79})
        EXPECT_EQ(qAlpha(out.pixel(x, y)), 255) << x;
    // Across the edge: rising, and symmetric about the middle of the two
    // pixels on either side of it.
    for (int d = 0; d < 12; ++d) {
        const int left = grey(out, 39 - d, y);
        const int right = grey(out, 40 + d, y);
        EXPECT_NEAR(left + right, 255, 2) << d;
        EXPECT_LT(left, right) << d;
        EXPECT_LE(grey(out, 39 - d - 1, y), left) << d;
    }
    // The pixel whose middle lies 6.5 pixels into the white: a Gaussian's
    // share up to 6.5 / sigma deviations, about 86 %.
    EXPECT_NEAR(grey(out, 46, y) / 255.0, 0.5 * std::erfc(-6.5 / sigma / std::sqrt(2.0)), 0.02);
    // Rows all alike: the vertical pass clamps as well.
    for (int x = 30; x < 50; ++x)
        EXPECT_EQ(grey(out, x, 0), grey(out, x, 19)) << x;
}

TEST(BackdropPictureTest, TheCornersOutsideTheRadiusAreCutAway)
{
    QImage plain(60, 40, QImage::Format_ARGB32_Premultiplied);
    plain.fill(0xff3366aa);
    const QImage out = blurredBackdrop(plain, 4, 12);
    struct Case {
        int x, y;
        bool opaque;
    };
    for (const Case c : {Case{0, 0, false}, Case{59, 0, false}, Case{0, 39, false}, Case{59, 39, false},
                         Case{2, 2, false}, Case{30, 0, true}, Case{0, 20, true}, Case{30, 20, true},
                         Case{12, 12, true}}) {
        const QRgb p = out.pixel(c.x, c.y);
        EXPECT_EQ(qAlpha(p), c.opaque ? 255 : 0) << c.x << "," << c.y;
        if (c.opaque) {
            EXPECT_EQ(p, 0xff3366aa) << "a plain colour stays itself under the blur";
        }
    }
}

TEST(BackdropPictureTest, WhatCannotBeBlurredSoundlyIsBoundedOrRefused)
{
    const QImage edge = stepEdge(40, 8);
    // A huge sigma reaches at most 48 pixels: it ends, and flattens.
    const QImage wide = blurredBackdrop(edge, 1e12, 0);
    ASSERT_EQ(wide.size(), edge.size());
    EXPECT_NEAR(grey(wide, 0, 4) + grey(wide, 39, 4), 255, 2);
    // Not a number: no blur, the picture as it was.
    for (const double odd : {std::nan(""), -3.0, 0.0})
        EXPECT_EQ(blurredBackdrop(edge, odd, std::nan("")), edge) << odd;
    // Nothing, or larger than any card: no picture.
    EXPECT_TRUE(blurredBackdrop(QImage(), 4, 4).isNull());
    EXPECT_TRUE(blurredBackdrop(QImage(9000, 2, QImage::Format_ARGB32_Premultiplied), 4, 4).isNull());
}
