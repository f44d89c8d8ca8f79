/*
 * Tests the CRT overlay look: the speck generator and its counts, the premultiplied pixels of the
 * overlay image layer by layer, the cache behind sharedCrtOverlay, and the roll bar's position,
 * repaint strips and stepping. The overlay tests read one design-size image built once and skip
 * pixels that carry a speck, so each layer's exact bytes can be checked on its own. A reference
 * painter draws the same layers through juce::Graphics, and every pixel must match. The roll-bar
 * tests pass explicit times to CrtRollBar::step, so no clock is read.
 */
#include "editor/CrtOverlay.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace crt_overlay_tests
{
    using namespace kelvane;

    // The foreground for most tests; it is opaque, and specks are matched against it with their
    // alpha forced back to 1.0f.
    const juce::Colour green (0xff3dc437);
    // The design size: W x H = 508800 pixels, which gives 726 specks at one per 700 (508800 / 700
    // = 726.86, truncated).
    constexpr int W = 960, H = 530;

    // What the image holds, premultiplied, as drawing left it.
    juce::uint32 rawPixel (const juce::Image& image, int x, int y)
    {
        // Locks the image read-only for this lookup; the pixel pointer is only used while data is
        // alive.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // Reads the stored word as it is, with no unpremultiplying, so comparisons see the exact
        // bytes drawing produced.
        return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB();
    }

    juce::uint32 premultiplied (juce::Colour colour)
    {
        // getPixelARGB gives the premultiplied form, so the result compares directly with
        // rawPixel.
        return colour.getPixelARGB().getNativeARGB();
    }

    int alphaAt (const juce::Image& image, int x, int y)
    {
        // The top byte of the packed word is alpha, which premultiplication leaves unchanged.
        return (int) (rawPixel (image, x, y) >> 24);
    }

    // Alpha byte of layers of these alphas (0..255) drawn over each other.
    double stacked (std::initializer_list<double> alphas)
    {
        // Fraction of light still passing; each layer lets 1 - a/255 through. Example: two layers
        // of 128 leave (127/255)^2 = 0.248, so the stack reads about 191.8.
        double clear = 1.0;

        for (double a : alphas)
            clear *= 1.0 - a / 255.0;

        return (1.0 - clear) * 255.0;
    }

    // The edge shading's alpha at a pixel whose centre lies this far from the border.
    double edgeAlpha (double distance, double depth)
    {
        // Linear fade from 46 at the border to 0 at depth; distance 17 with depth 34 gives 23.
        // Distances at or past depth give exactly 0, which the probes inside the margins rely on.
        return distance >= depth ? 0.0 : 46.0 * (1.0 - distance / depth);
    }

    // Pairs the design-size image with the set of speck coordinates, so tests can skip the pixels
    // a speck has altered.
    struct Overlay
    {
        Overlay() : image (makeCrtOverlay (W, H, green))
        {
            for (const auto& speck : crtSpecks (W, H, green))
                speckPixels.insert ({ speck.x, speck.y });
        }

        bool hasSpeck (int x, int y) const { return speckPixels.count ({ x, y }) != 0; }

        juce::Image image;
        std::set<std::pair<int, int>> speckPixels;
    };

    const Overlay& designSizeOverlay()
    {
        // Built on first use and kept for the whole run; a function-local static is initialised
        // once, even if two threads reach it together.
        static const Overlay overlay;
        return overlay;
    }

    // Columns 1, 4, 7, ... carry the faint foreground column mask.
    bool isMaskColumn (int x) { return x % 3 == 1; }
    // Rows with y % 4 == 0 carry the foreground line and y % 4 == 2 the dark line; odd rows carry
    // neither.
    bool isScanlineRow (int y) { return y % 4 == 0 || y % 4 == 2; }

//==============================================================================
TEST (CrtSpecks, OnePerSevenHundredPixels)
{
    struct Case
    {
        int width, height, count;
    };

    // Counts are width * height / 700, truncated, and zero for any non-positive side or a side
    // above crtOverlayMaxSide: 480 x 265 = 127200 gives 181, 700 x 1 gives 1, 699 x 1 gives 0. The
    // maximum-side count is computed in 64 bits so the product cannot overflow int.
    const Case cases[] = {
        { 960, 530, 726 }, { 480, 265, 181 }, { 1920, 1060, 2907 }, { 700, 1, 1 }, { 699, 1, 0 }, { 1, 1, 0 }, { 0, 0, 0 },
        { 0, 530, 0 }, { 960, 0, 0 }, { -960, 530, 0 }, { 960, -530, 0 }, { -960, -530, 0 },
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), 0 },
        { crtOverlayMaxSide, crtOverlayMaxSide, (int) ((std::int64_t) crtOverlayMaxSide * crtOverlayMaxSide / 700) },
        { crtOverlayMaxSide + 1, 1000, 0 }, { std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // The count function and the length of the generated list must agree for each size.
        EXPECT_EQ (crtSpeckCount (c.width, c.height), c.count);
        EXPECT_EQ ((int) crtSpecks (c.width, c.height, green).size(), c.count);
    }
}

TEST (CrtSpecks, FirstAndLastAtTheDesignSize)
{
    const auto specks = crtSpecks (W, H, green);
    ASSERT_EQ (specks.size(), 726u);

    // The exact first and last specks pin the seed and the order of draws; changing either one
    // moves them.
    EXPECT_EQ (specks.front(), (CrtSpeck { 589, 360, green.withAlpha ((juce::uint8) 6) }));
    EXPECT_EQ (specks.back(), (CrtSpeck { 851, 455, juce::Colours::black.withAlpha ((juce::uint8) 3) }));
}

TEST (CrtSpecks, TheGeneratorIsTheFrameworksRandom)
{
    CrtSpeckGenerator generator;
    // Seeded with the same value, the generator's raw output must follow juce::Random::nextInt
    // word for word.
    juce::Random random ((juce::int64) CrtSpeckGenerator::productSeed);

    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (generator.next(), (std::uint32_t) random.nextInt()) << i;

    // The framework's own calls, one statement each, in the specks' order.
    for (auto [width, height] : { std::pair { W, H }, std::pair { 480, 265 }, std::pair { 1234, 77 } })
    {
        // A fresh framework generator for each size, since each crtSpecks call matches one started
        // from the seed.
        juce::Random framework ((juce::int64) CrtSpeckGenerator::productSeed);

        for (const auto& speck : crtSpecks (width, height, green))
        {
            // Four draws per speck, in this order: colour choice, alpha, then y before x.
            const bool bright = framework.nextBool();
            // Alpha lies in [0.01, 0.026); the range check in the next test expects alpha bytes 3
            // to 7.
            const float alpha = framework.nextFloat() * 0.016f + 0.01f;
            const int y = framework.nextInt (height);
            const int x = framework.nextInt (width);

            ASSERT_EQ (speck, (CrtSpeck { x, y, (bright ? green : juce::Colours::black).withAlpha (alpha) }));
        }
    }
}

TEST (CrtSpecks, TheSameSizeGivesTheSameFaintSpecksInside)
{
    for (auto [width, height] : { std::pair { W, H }, std::pair { 480, 265 }, std::pair { 3, 2000 } })
    {
        const auto specks = crtSpecks (width, height, green);
        // Same arguments, same list: the output depends only on the size and colour.
        EXPECT_EQ (specks, crtSpecks (width, height, green));

        int bright = 0;

        for (const auto& speck : specks)
        {
            // Every speck lies inside the image, including the narrow 3 x 2000 case.
            ASSERT_TRUE (speck.x >= 0 && speck.x < width && speck.y >= 0 && speck.y < height);
            ASSERT_GE (speck.colour.getAlpha(), 3);
            ASSERT_LE (speck.colour.getAlpha(), 7);
            ASSERT_TRUE (speck.colour.withAlpha (1.0f) == green || speck.colour.withAlpha (1.0f) == juce::Colours::black);
            bright += speck.colour.withAlpha (1.0f) == green ? 1 : 0;
        }

        // Bit 30 picks the colour: about half each.
        EXPECT_GT (bright, (int) specks.size() / 3);
        // Loose bounds around one half, wide enough for small lists such as the 8 specks of 3 x
        // 2000.
        EXPECT_LT (bright, (int) specks.size() * 2 / 3);
    }

    // Another size, other places.
    const auto design = crtSpecks (W, H, green);
    // The first 181 design-size specks are not the 480 x 265 ones: nextInt bounded by another
    // width and height lands elsewhere, even from the same seed.
    EXPECT_NE (crtSpecks (480, 265, green), std::vector<CrtSpeck> (design.begin(), design.begin() + 181));
}

//==============================================================================
TEST (CrtOverlay, ImageOfTheWindowsSizeOrNone)
{
    const auto& image = designSizeOverlay().image;
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), W);
    EXPECT_EQ (image.getHeight(), H);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    // Zero, negative and extreme sides, and any side above crtOverlayMaxSide, must each yield a
    // null image.
    const std::pair<int, int> noImage[] = {
        { 0, 0 }, { 0, 530 }, { 960, 0 }, { -1, 5 }, { 5, -1 }, { -960, -530 },
        { std::numeric_limits<int>::min(), 10 }, { crtOverlayMaxSide + 1, 1 }, { 1, crtOverlayMaxSide + 1 },
        { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() },
    };

    for (auto [width, height] : noImage)
        EXPECT_TRUE (makeCrtOverlay (width, height, green).isNull()) << width << " x " << height;

    // From 1 x 1 up to the maximum side, the image exists, has the requested bounds and shows some
    // alpha at its corner.
    for (auto [width, height] : { std::pair { 1, 1 }, std::pair { 2, 1 }, std::pair { 1, 3 }, std::pair { crtOverlayMaxSide, 2 }, std::pair { 1920, 1060 },
                                  std::pair { 3, crtOverlayMaxSide } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        const auto small = makeCrtOverlay (width, height, green);
        ASSERT_TRUE (small.isValid());
        EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (width, height));
        // Pixel (0, 0) carries the first scanline and the shading, so it is never fully
        // transparent here.
        EXPECT_GT (alphaAt (small, 0, 0), 0);
    }
}

TEST (CrtOverlay, ScanlineRowsInTheMiddle)
{
    const auto& overlay = designSizeOverlay();
    int probed = 0;

    // Rows and columns 36 and 44 in from the border lie past the shading depths (34 and 42) and
    // the frame, so only the scanline layer remains.
    for (int y = 36; y < H - 36; ++y)
    {
        juce::uint32 expected = 0;

        // Worked: y = 160 gives 160 / 4 = 40, a multiple of 5, so alpha 6; y = 162 gives (162 - 2)
        // / 4 = 40, a multiple of 8, so 32; y = 164 gives 4 and y = 166 gives 24.
        if (y % 4 == 0)
            expected = premultiplied (green.withAlpha ((juce::uint8) ((y / 4) % 5 == 0 ? 6 : 4)));
        else if (y % 4 == 2)
            expected = premultiplied (juce::Colours::black.withAlpha ((juce::uint8) (((y - 2) / 4) % 8 == 0 ? 32 : 24)));

        for (int x = 44; x < W - 44; ++x)
        {
            // Mask columns and speck pixels would add their own layer on top; they are checked
            // separately.
            if (isMaskColumn (x) || overlay.hasSpeck (x, y))
                continue;

            ASSERT_EQ (rawPixel (overlay.image, x, y), expected) << x << ", " << y;
            ++probed;
        }
    }

    // Guards against the filters above skipping nearly every pixel.
    EXPECT_GT (probed, 100000);

    // The rows the Part names: y = 0, 32, 64, ... have the darker companion
    // at y + 2, the others the lighter one; every fifth line is brighter.
    EXPECT_EQ (alphaAt (overlay.image, 480, 160), 6);
    EXPECT_EQ (alphaAt (overlay.image, 480, 162), 32);
    EXPECT_EQ (alphaAt (overlay.image, 480, 164), 4);
    EXPECT_EQ (alphaAt (overlay.image, 480, 166), 24);
    EXPECT_EQ (alphaAt (overlay.image, 480, 161), 0);
}

TEST (CrtOverlay, ColumnMaskEveryThirdColumn)
{
    const auto& overlay = designSizeOverlay();
    const auto mask = premultiplied (green.withAlpha ((juce::uint8) 3));
    int probed = 0;

    for (int y = 37; y < H - 37; y += 2)   // the rows between scanlines
    {
        for (int x = 43; x < W - 43; ++x)
        {
            if (overlay.hasSpeck (x, y))
                continue;

            // Off the mask, odd rows inside the margins hold nothing at all.
            ASSERT_EQ (rawPixel (overlay.image, x, y), isMaskColumn (x) ? mask : 0u) << x << ", " << y;
            probed += isMaskColumn (x) ? 1 : 0;
        }
    }

    EXPECT_GT (probed, 30000);

    // Over a dark scanline the mask still adds its bit of light.
    EXPECT_GT (alphaAt (overlay.image, 481, 162), 32);
}

TEST (CrtOverlay, SpecksSitOnTheirPixels)
{
    const auto& overlay = designSizeOverlay();
    int probed = 0;

    for (const auto& speck : crtSpecks (W, H, green))
    {
        // Where no other layer reaches, the pixel is the speck's own colour.
        if (isScanlineRow (speck.y) || isMaskColumn (speck.x) || speck.x < 42 || speck.x >= W - 42
            || speck.y < 34 || speck.y >= H - 34)
            continue;

        // Such a speck lies within the margins and off the scanlines and mask, so its pixel holds
        // just its own premultiplied colour.
        EXPECT_EQ (rawPixel (overlay.image, speck.x, speck.y), premultiplied (speck.colour)) << speck.x << ", " << speck.y;
        ++probed;
    }

    EXPECT_GT (probed, 100);
}

TEST (CrtOverlay, EdgesDarkenTowardTheBorder)
{
    const auto& overlay = designSizeOverlay();
    const auto& image = overlay.image;

    // The tolerance of 1.5 allows for the gradient's rounding against the straight-line model in
    // edgeAlpha.
    auto check = [&] (int x, int y, double expected)
    {
        if (overlay.hasSpeck (x, y))
            return;

        EXPECT_NEAR (alphaAt (image, x, y), expected, 1.5) << x << ", " << y;
    };

    // Rows between the scanlines, in a column without mask.
    for (int y = 1; y < 40; y += 2)
    {
        // Top rows are sampled at their centre, y + 0.5 from the border; odd rows avoid the
        // scanlines.
        check (480, y, edgeAlpha (y + 0.5, 34.0));
        // Row H - 2 - y is odd when y is odd, and its centre lies H - (H - 2 - y + 0.5) = y + 1.5
        // from the bottom border.
        check (480, H - 1 - y - 1, edgeAlpha (y + 1.5, 34.0));
    }

    // Columns without mask, in a row between the scanlines.
    for (int x = 2; x < 48; ++x)
    {
        if (isMaskColumn (x))
            continue;

        // Row 261 has 261 % 4 == 1, so it lies between scanlines and far from the top and bottom
        // shading.
        check (x, 261, edgeAlpha (x + 0.5, 42.0));
    }

    for (int x = W - 48; x < W - 1; ++x)
    {
        if (isMaskColumn (x))
            continue;

        // The centre of column x lies W - x - 0.5 from the right border.
        check (x, 261, edgeAlpha (W - x - 0.5, 42.0));
    }

    // Row 1 is near full shading, while the centre of row 35 (35.5) is past the 34-row depth;
    // column 45 likewise lies past 42.
    EXPECT_GT (alphaAt (image, 480, 1), 40);
    EXPECT_EQ (alphaAt (image, 480, 35), 0);
    EXPECT_GT (alphaAt (image, 2, 261), 40);
    EXPECT_EQ (alphaAt (image, 45, 261), 0);
}

TEST (CrtOverlay, ThinRoundedFrame)
{
    const auto& image = designSizeOverlay().image;

    // On the straight sides the frame (alpha byte 56) covers the outermost
    // row and column, over the scanline and the edge shading.
    EXPECT_NEAR (alphaAt (image, 480, 0), stacked ({ 6, edgeAlpha (0.5, 34), 56 }), 2.5);
    // Row H - 1 = 529 has 529 % 4 == 1, so it has no scanline; columns 0 and W - 1 = 959 are off
    // the mask.
    EXPECT_NEAR (alphaAt (image, 480, H - 1), stacked ({ edgeAlpha (0.5, 34), 56 }), 2.5);
    EXPECT_NEAR (alphaAt (image, 0, 261), stacked ({ edgeAlpha (0.5, 42), 56 }), 2.5);
    EXPECT_NEAR (alphaAt (image, W - 1, 261), stacked ({ edgeAlpha (0.5, 42), 56 }), 2.5);

    // One pixel inside, only the shading.
    EXPECT_NEAR (alphaAt (image, 480, 1), edgeAlpha (1.5, 34), 1.5);
    EXPECT_NEAR (alphaAt (image, 2, 261), edgeAlpha (2.5, 42), 1.5);

    // The corners are rounded off: the outermost corner pixels get only the shading.
    EXPECT_NEAR (alphaAt (image, 0, 0), stacked ({ 6, edgeAlpha (0.5, 34), edgeAlpha (0.5, 42) }), 2.5);
    // The bottom-right corner has no scanline or mask, so only the two shadings stack there.
    EXPECT_NEAR (alphaAt (image, W - 1, H - 1), stacked ({ edgeAlpha (0.5, 34), edgeAlpha (0.5, 42) }), 2.5);
    EXPECT_NEAR (alphaAt (image, W - 1, 0), stacked ({ 6, edgeAlpha (0.5, 34), edgeAlpha (0.5, 42) }), 2.5);

    // Along the rounded corner the frame bends inward: from the top edge at
    // x = 12.5 it reaches the left edge at y = 12.5.
    EXPECT_GT (alphaAt (image, 4, 3), alphaAt (image, 4, 1) + 10);
}

TEST (CrtOverlay, TwoThreadsMakingItAtOnceGetTheSamePicture)
{
    // The rebuild after a brightness change may make it off the message
    // thread: nothing is shared between two makings.
    std::atomic<bool> go { false };
    juce::Image first, second;
    std::vector<CrtSpeck> firstSpecks, secondSpecks;

    // Each thread spins until go is set, so the two makings overlap as far as possible.
    std::thread a ([&] { while (! go) {} first = makeCrtOverlay (W, H, green); firstSpecks = crtSpecks (W, H, green); });
    std::thread b ([&] { while (! go) {} second = makeCrtOverlay (W, H, green); secondSpecks = crtSpecks (W, H, green); });
    go = true;
    a.join();
    b.join();

    // Exact match with a tolerance of 0, both between the threads and with the image made earlier.
    EXPECT_TRUE (kelvane::testing::imagesMatch (first, second, 0));
    EXPECT_TRUE (kelvane::testing::imagesMatch (first, designSizeOverlay().image, 0));
    EXPECT_EQ (firstSpecks, secondSpecks);
}

TEST (CrtOverlay, SharedOverlaysAreTheMadeOnes)
{
    // The cache hands back an image with the same pixels as the directly made design-size overlay.
    const auto shared = sharedCrtOverlay (W, H, green);
    EXPECT_TRUE (kelvane::testing::imagesMatch (shared, designSizeOverlay().image, 0));

    // Asked again: the very same pixels, not a second picture.
    EXPECT_EQ (sharedCrtOverlay (W, H, green).getPixelData(), shared.getPixelData());

    // Another colour or size is another picture, made as makeCrtOverlay makes it.
    const juce::Colour amber (0xffffb000);
    // The colour is part of the key: amber gets its own pixel buffer.
    const auto other = sharedCrtOverlay (W, H, amber);
    EXPECT_NE (other.getPixelData(), shared.getPixelData());
    EXPECT_TRUE (kelvane::testing::imagesMatch (other, makeCrtOverlay (W, H, amber), 0));
    EXPECT_EQ (sharedCrtOverlay (480, 265, green).getWidth(), 480);

    // Sizes no overlay is made for give none.
    EXPECT_FALSE (sharedCrtOverlay (0, H, green).isValid());
    EXPECT_FALSE (sharedCrtOverlay (W, crtOverlayMaxSide + 1, green).isValid());

    // Held, it stays the one picture.
    EXPECT_EQ (sharedCrtOverlay (W, H, green).getPixelData(), shared.getPixelData());
}

TEST (CrtOverlay, TwoThreadsAskingForSharedOnesAtOnce)
{
    // Editors of two hosts' message threads in one process.
    std::atomic<bool> go { false };
    std::array<juce::Image, 2> got;
    std::array<std::thread, 2> threads;

    for (size_t t = 0; t < threads.size(); ++t)
        threads[t] = std::thread ([&, t]
        {
            while (! go) {}

            // Each thread cycles through 6 widths and 3 colours, so both ask for the same keys at
            // the same time.
            for (juce::uint32 i = 0; i < 40; ++i)
                got[t] = sharedCrtOverlay (64 + (int) (i % 6), 48, juce::Colour (0xff000000 + (i % 3) * 0x40));
        });

    go = true;

    for (auto& thread : threads)
        thread.join();

    // Both threads end on i = 39: width 64 + 39 % 6 = 67 and colour 0xff000000 + (39 % 3) * 0x40 =
    // 0xff000000, so each last image must equal a freshly made 67 x 48 overlay in that colour.
    for (auto& image : got)
        EXPECT_TRUE (kelvane::testing::imagesMatch (image, makeCrtOverlay (64 + 39 % 6, 48, juce::Colour (0xff000000)), 0));
}

// The look drawn plainly through a Graphics, one fill per line, column and
// speck, then the shading and the frame.
juce::Image overlayDrawnThroughGraphics (int width, int height, juce::Colour foreground)
{
    // Cleared to transparent, so pixels no layer touches stay 0.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    // Each group of four rows has a dark line at y + 2 and a foreground line at y; the dark line's
    // stronger form repeats every 8 groups and the bright line's every 5.
    for (int y = 0; y < height; y += 4)
    {
        g.setColour (juce::Colours::black.withAlpha ((y / 4) % 8 == 0 ? 0.125f : 0.095f));
        g.fillRect (0, y + 2, width, 1);
        g.setColour (foreground.withAlpha ((y / 4) % 5 == 0 ? 0.024f : 0.015f));
        g.fillRect (0, y, width, 1);
    }

    // Layers go in this order: scanlines, mask, specks, shading, frame. Under source-over
    // blending, a different order gives different colour bytes, which the zero-difference
    // comparison below would catch.
    g.setColour (foreground.withAlpha ((juce::uint8) 3));

    for (int x = 1; x < width; x += 3)
        g.fillRect (x, 0, 1, height);

    for (const auto& speck : crtSpecks (width, height, foreground))
    {
        g.setColour (speck.colour);
        g.fillRect (speck.x, speck.y, 1, 1);
    }

    const float w = (float) width, h = (float) height;
    const auto shade = [&] (juce::Point<float> from, juce::Point<float> to, juce::Rectangle<int> area)
    {
        // A linear gradient runs from the shading colour at the border to transparent at the
        // band's inner edge, filled only within that band.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x2e000000), from, juce::Colours::transparentBlack, to, false));
        g.fillRect (area);
    };

    // Top and bottom bands are 34 deep and left and right bands 42, the depths edgeAlpha models;
    // corners get two overlapping bands.
    shade ({ w / 2.0f, 0.0f }, { w / 2.0f, 34.0f }, { 0, 0, width, 34 });
    shade ({ w / 2.0f, h }, { w / 2.0f, h - 34.0f }, { 0, height - 34, width, 34 });
    shade ({ 0.0f, h / 2.0f }, { 42.0f, h / 2.0f }, { 0, 0, 42, height });
    shade ({ w, h / 2.0f }, { w - 42.0f, h / 2.0f }, { width - 42, 0, 42, height });

    g.setColour (juce::Colour (0x38000000));
    // The outline runs through pixel centres half a pixel in, with radius 12 and width 1; std::max
    // keeps its size from going negative.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0), 12.0f, 1.0f);
    return image;
}

TEST (CrtOverlay, EveryPixelAsDrawnThroughGraphics)
{
    const juce::Colour amber (0xffffb000), white (0xffffffff);

    struct Case
    {
        int width, height;
        juce::Colour foreground;
    };

    // Includes sizes smaller than the shading bands (1 x 1, 3 x 1), and 701 x 3, whose 2103 pixels
    // give 3 specks.
    const Case cases[] = {
        { W, H, green }, { W, H, amber }, { W, H, white }, { 480, 265, green }, { 1920, 1060, amber },
        { 1, 1, green }, { 2, 7, amber }, { 3, 1, white }, { 701, 3, green }, { 97, 61, juce::Colour (0xff000000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " " + c.foreground.toString());
        const auto made = makeCrtOverlay (c.width, c.height, c.foreground);
        const auto drawn = overlayDrawnThroughGraphics (c.width, c.height, c.foreground);
        ASSERT_EQ (made.getBounds(), drawn.getBounds());
        int differing = 0;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += rawPixel (made, x, y) != rawPixel (drawn, x, y) ? 1 : 0;

        // Every pixel must be identical, premultiplied colour bytes included.
        EXPECT_EQ (differing, 0);
    }
}

//==============================================================================
TEST (CrtRollBar, PositionFromTheTime)
{
    struct Case
    {
        double now;
        int height;
        float position;
    };

    // The expected positions follow (t mod 2800) / 2800 * (height + 124) - 62: 700 ms at height
    // 530 gives 0.25 * 654 - 62 = 101.5, and 1400 ms at 265 gives 0.5 * 389 - 62 = 132.5.
    // Non-finite times give -62, and non-positive heights give 0.
    const Case cases[] = {
        { 0.0, 530, -62.0f }, { 1400.0, 530, 265.0f }, { 700.0, 530, 101.5f }, { 2800.0, 530, -62.0f },
        { 2799.0, 530, (float) (2799.0 / 2800.0 * 654.0 - 62.0) }, { 4200.0, 530, 265.0f }, { 5600.0 + 700.0, 530, 101.5f },
        { 1400.0, 265, 132.5f }, { 0.0, 265, -62.0f },
        { 2800.0 * 1.0e12 + 1400.0, 530, 265.0f },
        { std::numeric_limits<double>::quiet_NaN(), 530, -62.0f },
        { std::numeric_limits<double>::infinity(), 530, -62.0f },
        { -std::numeric_limits<double>::infinity(), 530, -62.0f },
        { 1400.0, 0, 0.0f }, { 1400.0, -100, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.now) + " ms at " + juce::String (c.height));
        EXPECT_FLOAT_EQ (crtRollBarPositionAt (c.now, c.height), c.position);
    }

    // Huge and negative times still land inside [-62, H + 62).
    for (double huge : { 1.0e300, std::numeric_limits<double>::max(), -1.0e300, -1400.0 })
    {
        const float position = crtRollBarPositionAt (huge, H);
        EXPECT_GE (position, -62.0f) << huge;
        EXPECT_LT (position, 592.0f) << huge;
    }
}

TEST (CrtRollBar, RunsDownTheWindowAndWrapsEvery2800ms)
{
    float previous = crtRollBarPositionAt (0.0, H);
    float highest = previous;

    // Strictly increasing through one cycle; the last millisecond reaches 2799 / 2800 * 654 - 62,
    // about 591.77.
    for (int t = 1; t < 2800; ++t)
    {
        const float position = crtRollBarPositionAt (t, H);
        ASSERT_GT (position, previous) << t;
        previous = position;
        highest = std::max (highest, position);
    }

    EXPECT_LT (highest, 592.0f);
    EXPECT_GT (highest, 591.7f);
    EXPECT_FLOAT_EQ (crtRollBarPositionAt (2800.0, H), -62.0f);
    EXPECT_FLOAT_EQ (crtRollBarPositionAt (2800.0 * 7 + 333.0, H), crtRollBarPositionAt (333.0, H));
}

TEST (CrtRollBar, RepaintStripAroundAPosition)
{
    struct Case
    {
        float position;
        int width, height;
        juce::Rectangle<int> area;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // The strip is 122 rows from round(position) - 60, clipped to the window: 265 gives rows 205
    // to 327, 265.6 rounds to 266 and starts at 206, 500 starts at 440 and is clipped to 90 rows,
    // and -61 leaves only row 0. Strips that miss the window, non-finite positions and empty
    // windows give an empty area.
    const Case cases[] = {
        { 265.0f, 960, 530, { 0, 205, 960, 122 } },
        { 265.4f, 960, 530, { 0, 205, 960, 122 } },
        { 265.6f, 960, 530, { 0, 206, 960, 122 } },
        { 10.0f, 960, 530, { 0, 0, 960, 72 } },
        { 500.0f, 960, 530, { 0, 440, 960, 90 } },
        { -61.0f, 960, 530, { 0, 0, 960, 1 } },
        { 589.0f, 960, 530, { 0, 529, 960, 1 } },
        { -62.0f, 960, 530, {} }, { -100.0f, 960, 530, {} }, { 590.0f, 960, 530, {} }, { 592.0f, 960, 530, {} },
        { 265.0f, 0, 530, {} }, { 265.0f, 960, 0, {} }, { 265.0f, -5, 530, {} },
        { nan, 960, 530, {} }, { inf, 960, 530, {} }, { -inf, 960, 530, {} }, { 1.0e30f, 960, 530, {} }, { -1.0e30f, 960, 530, {} },
        { 100.0f, 480, 120, { 0, 40, 480, 80 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.position) + " in " + juce::String (c.width) + " x " + juce::String (c.height));
        const auto area = rollBarArea (c.position, c.width, c.height);
        // Empty results are only compared for emptiness, since empty rectangles may differ in
        // position.
        EXPECT_EQ (area.isEmpty(), c.area.isEmpty());

        if (! c.area.isEmpty())
        {
            EXPECT_EQ (area, c.area);
        }
    }
}

TEST (CrtRollBar, StepsAtMostOncePer70ms)
{
    CrtRollBar bar;
    // A new bar starts at -100, above every position crtRollBarPositionAt returns, and is due at
    // once.
    EXPECT_FLOAT_EQ (bar.getPosition(), -100.0f);
    EXPECT_EQ (bar.getNextStep(), 0.0);

    // At 0 both the old place (-100) and the new one (-62) lie above the window.
    EXPECT_TRUE (bar.step (0.0, W, H, true, true).empty());
    EXPECT_FLOAT_EQ (bar.getPosition(), -62.0f);
    // Each move schedules the next one 70 ms after the time it moved at.
    EXPECT_EQ (bar.getNextStep(), 70.0);

    // 69.9 is before the due time, so nothing moves.
    EXPECT_TRUE (bar.step (69.9, W, H, true, true).empty());
    EXPECT_FLOAT_EQ (bar.getPosition(), -62.0f);

    const auto atSeventy = bar.step (70.0, W, H, true, true);
    // 70 / 2800 * 654 - 62 = -45.65; its strip is the only one, since the old place (-62) gives
    // none.
    const float expected = (float) (70.0 / 2800.0 * 654.0 - 62.0);
    EXPECT_FLOAT_EQ (bar.getPosition(), expected);
    ASSERT_EQ (atSeventy.size(), 1u);
    EXPECT_EQ (atSeventy[0], rollBarArea (expected, W, H));
    EXPECT_EQ (bar.getNextStep(), 140.0);

    // The old strip and the new one.
    CrtRollBar middle;
    // From -100 there is no old strip; the new one at 265 covers rows 205 to 327.
    EXPECT_EQ (middle.step (1400.0, W, H, true, true), (std::vector<juce::Rectangle<int>> { { 0, 205, 960, 122 } }));
    EXPECT_TRUE (middle.step (1469.0, W, H, true, true).empty());
    EXPECT_FLOAT_EQ (middle.getPosition(), 265.0f);
    // Old strip first, then the new: 1470 ms gives 1470 / 2800 * 654 - 62 = 281.35, which rounds
    // to 281, so the new strip starts at 221.
    EXPECT_EQ (middle.step (1470.0, W, H, true, true),
               (std::vector<juce::Rectangle<int>> { { 0, 205, 960, 122 }, { 0, 221, 960, 122 } }));

    // The position follows the time, however seldom the steps come.
    EXPECT_EQ (middle.step (2800.0 * 3 + 1400.0, W, H, true, true).size(), 2u);
    // 3 * 2800 + 1400 is mid-cycle again, so the bar is back at 265; the old strip at 221 and the
    // new one at 205 make two.
    EXPECT_FLOAT_EQ (middle.getPosition(), 265.0f);
}

TEST (CrtRollBar, StripsAreClippedToTheWindow)
{
    CrtRollBar bar;
    // The time at which the position is exactly 10, whose strip from -50 to 72 is clipped to rows
    // 0 to 72.
    const double nearTop = (10.0 + 62.0) / 654.0 * 2800.0;
    const auto strips = bar.step (nearTop, W, H, true, true);
    ASSERT_EQ (strips.size(), 1u);
    EXPECT_EQ (strips[0], juce::Rectangle<int> (0, 0, W, 72));

    // Position 580: its strip from 520 to 642 is clipped to rows 520 to 530, and it comes second,
    // after the old strip near the top.
    const double nearBottom = (580.0 + 62.0) / 654.0 * 2800.0;
    const auto last = bar.step (nearBottom, W, H, true, true);
    ASSERT_EQ (last.size(), 2u);
    EXPECT_EQ (last[1], juce::Rectangle<int> (0, 520, W, 10));

    for (const auto& strip : last)
        EXPECT_TRUE (juce::Rectangle<int> (W, H).contains (strip));
}

TEST (CrtRollBar, OffOrHiddenItStaysWhereItIs)
{
    // Off, hidden, or both: the step returns nothing, and neither the position nor the due time
    // changes.
    for (auto [crtOn, showing] : { std::pair { false, true }, std::pair { true, false }, std::pair { false, false } })
    {
        CrtRollBar bar;
        EXPECT_TRUE (bar.step (1400.0, W, H, crtOn, showing).empty());
        EXPECT_FLOAT_EQ (bar.getPosition(), -100.0f);
        EXPECT_EQ (bar.getNextStep(), 0.0);

        // Turned on (or shown) again, the next tick moves it.
        EXPECT_EQ (bar.step (1400.0, W, H, true, true).size(), 1u);
        EXPECT_FLOAT_EQ (bar.getPosition(), 265.0f);
    }
}

TEST (CrtRollBar, TimesThatAreNotNumbersOrHuge)
{
    CrtRollBar bar;

    // Non-finite times are ignored and leave the due time at 0.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
    {
        EXPECT_TRUE (bar.step (bad, W, H, true, true).empty());
        EXPECT_FLOAT_EQ (bar.getPosition(), -100.0f);
        EXPECT_EQ (bar.getNextStep(), 0.0);
    }

    // A time that is not a number must not block the next real one.
    EXPECT_EQ (bar.step (1400.0, W, H, true, true).size(), 1u);

    // 2.8e15 + 1400 is still an exact integer in a double, so the due time is exactly huge + 70.
    const double huge = 2800.0 * 1.0e12 + 1400.0;
    EXPECT_EQ (bar.step (huge, W, H, true, true).size(), 2u);
    EXPECT_FLOAT_EQ (bar.getPosition(), 265.0f);
    EXPECT_EQ (bar.getNextStep(), huge + 70.0);

    CrtRollBar far;
    // Even the largest double must yield a finite position within one cycle's range.
    far.step (std::numeric_limits<double>::max(), W, H, true, true);
    EXPECT_TRUE (std::isfinite (far.getPosition()));
    EXPECT_GE (far.getPosition(), -62.0f);
    EXPECT_LT (far.getPosition(), 592.0f);

    // A window too small for anything gets no strips but the bar still moves.
    CrtRollBar tiny;
    // Height 0 gives position 0 and an empty rollBarArea, yet the step still records the move.
    EXPECT_TRUE (tiny.step (1400.0, 0, 0, true, true).empty());
    EXPECT_FLOAT_EQ (tiny.getPosition(), 0.0f);
}

TEST (CrtRollBar, SoftBandInTheForeground)
{
    // Painted at the middle row of the design-size window.
    const auto image = kelvane::testing::paintToImage (W, H, [] (juce::Graphics& g) { drawCrtRollBar (g, 265.0f, W, green); });

    // Brightest in its middle (alpha byte 3), fading to nothing at its
    // edges, 112 high, across the whole width.
    EXPECT_EQ (image.getPixelAt (480, 265).getAlpha(), 3);
    EXPECT_EQ (image.getPixelAt (0, 265).getAlpha(), 3);
    EXPECT_EQ (image.getPixelAt (W - 1, 265).getAlpha(), 3);
    // Tinted by the foreground: green is above red at its brightest row.
    EXPECT_EQ (image.getPixelAt (480, 265).getGreen() > image.getPixelAt (480, 265).getRed(), true);
    EXPECT_LE (image.getPixelAt (480, 210).getAlpha(), 1);
    EXPECT_LE (image.getPixelAt (480, 320).getAlpha(), 1);
    EXPECT_EQ (image.getPixelAt (480, 208).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (480, 322).getAlpha(), 0);
    // The band's ink lies within 265 ± 56 rows.
    EXPECT_EQ (kelvane::testing::inkBounds (image, kelvane::testing::transparent, 0).getY() >= 209, true);
    EXPECT_EQ (kelvane::testing::inkBounds (image, kelvane::testing::transparent, 0).getBottom() <= 321, true);

    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Non-finite or far-off positions, zero width, and bands centred 57 rows outside the window (a
    // half-height of 56 leaves them one row short) draw nothing.
    for (auto [atPosition, ofWidth] : { std::pair { nan, W }, std::pair { std::numeric_limits<float>::infinity(), W },
                                    std::pair { 265.0f, 0 }, std::pair { 1.0e30f, W }, std::pair { -1.0e30f, W },
                                    std::pair { -57.0f, W }, std::pair { H + 57.0f, W } })
    {
        const float position = atPosition;
        const int width = ofWidth;
        const auto nothing = kelvane::testing::paintToImage (W, H, [&] (juce::Graphics& g) { drawCrtRollBar (g, position, width, green); });
        EXPECT_EQ (kelvane::testing::countInk (nothing, kelvane::testing::transparent, 0), 0) << position << " " << width;
    }
}
}
