/*
 * Builds the cathode-ray overlay image in two passes: drawCrtPixelLayers writes scanlines, the
 * column mask and the specks straight into the pixels, then a Graphics adds the edge gradients and
 * the rounded frame. Specks come from a CrtSpeckGenerator started at its default seed on every
 * call, so a size and colour always give the same image. Overlays of equal size and colour are
 * shared through one mutex-guarded map, pruned of images only the map still holds on every get,
 * release and count. The roll bar is separate: CrtRollBar::step throttles moves, takes the new
 * centre from crtRollBarPositionAt and returns rollBarArea strips to repaint, where drawCrtRollBar
 * paints the bar.
 */
#include "CrtOverlay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace kelvane
{
namespace
{
    constexpr int crtScanlineSpacing = 4;
    // Depths of the darkened borders: 34 px at the top and bottom, 42 px at the sides; the four
    // bands overlap in the corners, which are shaded twice.
    constexpr int crtEdgeHeight = 34;
    constexpr int crtEdgeWidth = 42;
    // The bar is 112 high, 56 each side of its centre; these reach a few pixels further, so the
    // strip still covers the whole bar once the centre is rounded to a whole pixel.
    constexpr int crtRollBarReachAbove = 60, crtRollBarReachBelow = 62;   // around the rounded centre
    // The bar's centre starts and ends this far outside the window, past its 56-pixel half height,
    // so it enters and leaves with nothing of it showing.
    constexpr double crtRollBarTravelMargin = 62.0;

    bool fitsCrtOverlay (int width, int height)
    {
        return width >= 1 && height >= 1 && width <= crtOverlayMaxSide && height <= crtOverlayMaxSide;
    }

    juce::Colour scanlineShadow (int line)  { return juce::Colours::black.withAlpha (line % 8 == 0 ? 0.125f : 0.095f); }
    juce::Colour scanlineGlow (int line, juce::Colour foreground)  { return foreground.withAlpha (line % 5 == 0 ? 0.024f : 0.015f); }

    // Scanlines, the column mask and the specks, blended pixel by pixel into
    // the fresh image exactly as one-pixel-wide fills through a Graphics
    // would, without a fill call per line, column and speck: this is most of
    // an editor's first paint otherwise.
    void drawCrtPixelLayers (juce::Image& image, juce::Colour foreground)
    {
        const int width = image.getWidth(), height = image.getHeight();
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        // The column mask: the foreground at alpha byte 3, blended over every third column.
        const auto maskColour = foreground.withAlpha ((juce::uint8) 3).getPixelARGB();

        for (int y = 0; y < height; ++y)
        {
            // A shadow line 2 below each glow line, every 4 rows.
            juce::PixelARGB plain (0, 0, 0, 0);

            if (y % crtScanlineSpacing == 0)
                plain.blend (scanlineGlow (y / crtScanlineSpacing, foreground).getPixelARGB());
            else if (y % crtScanlineSpacing == 2)
                plain.blend (scanlineShadow (y / crtScanlineSpacing).getPixelARGB());

            // Each row has only two pixel values, worked out once: plain, and plain with the mask
            // over it for columns 1, 4, 7 and so on.
            auto masked = plain;
            masked.blend (maskColour);

            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));

            for (int x = 0; x < width; ++x)
                line[x] = x % 3 == 1 ? masked : plain;
        }

        // Specks are blended last, over scanline and mask, one pixel each; crtSpecks keeps x below
        // the width and y below the height.
        for (const auto& speck : crtSpecks (width, height, foreground))
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (speck.x, speck.y))->blend (speck.colour.getPixelARGB());
    }

    void drawCrtEdgeShading (juce::Graphics& g, int width, int height)
    {
        // Each band runs from this translucent edge colour to transparent across its depth.
        const juce::Colour edge (0x2e000000);
        const auto inner = juce::Colours::transparentBlack;
        const float w = (float) width, h = (float) height;

        auto shade = [&] (juce::Point<float> from, juce::Point<float> to, juce::Rectangle<int> area)
        {
            g.setGradientFill (juce::ColourGradient (edge, from, inner, to, false));
            g.fillRect (area);
        };

        shade ({ w / 2.0f, 0.0f }, { w / 2.0f, (float) crtEdgeHeight }, { 0, 0, width, crtEdgeHeight });
        shade ({ w / 2.0f, h }, { w / 2.0f, h - (float) crtEdgeHeight }, { 0, height - crtEdgeHeight, width, crtEdgeHeight });
        shade ({ 0.0f, h / 2.0f }, { (float) crtEdgeWidth, h / 2.0f }, { 0, 0, crtEdgeWidth, height });
        shade ({ w, h / 2.0f }, { w - (float) crtEdgeWidth, h / 2.0f }, { width - crtEdgeWidth, 0, crtEdgeWidth, height });
    }
}

//==============================================================================
int crtSpeckCount (int width, int height)
{
    if (! fitsCrtOverlay (width, height))
        return 0;

    // One speck per 700 pixels, rounded down, with the product taken in 64 bits: 700 x 400 gives
    // 280000 / 700 = 400 specks.
    return (int) (((std::int64_t) width * (std::int64_t) height) / 700);
}

std::vector<CrtSpeck> crtSpecks (int width, int height, juce::Colour foreground)
{
    std::vector<CrtSpeck> specks;
    const int count = crtSpeckCount (width, height);
    specks.reserve ((size_t) count);

    // A fresh generator at its default seed on each call, so equal sizes always draw the same
    // sequence.
    CrtSpeckGenerator generator;

    for (int i = 0; i < count; ++i)
    {
        // One step each, in this order, as separate statements: inside one
        // call's arguments the order would be the compiler's choice.
        const auto colour = (generator.next() & 0x40000000u) != 0 ? foreground : juce::Colours::black;
        // The second draw scaled into [0, 1) and capped just below 1, so alpha runs from 0.01 up
        // to just under 0.026.
        const float alpha = std::min ((float) generator.next() / 4294967296.0f, 0.9999999f) * 0.016f + 0.01f;
        // A 32-bit draw times the side, keeping the top 32 bits, lands in 0 to side - 1: a draw of
        // 0x80000000 on a height of 400 gives y 200.
        const int y = (int) (((std::uint64_t) generator.next() * (std::uint64_t) height) >> 32);
        const int x = (int) (((std::uint64_t) generator.next() * (std::uint64_t) width) >> 32);

        specks.push_back ({ x, y, colour.withAlpha (alpha) });
    }

    return specks;
}

juce::Image makeCrtOverlay (int width, int height, juce::Colour foreground)
{
    if (! fitsCrtOverlay (width, height))
        return {};

    // Every pixel is written by the first layers.
    juce::Image image (juce::Image::ARGB, width, height, false);
    drawCrtPixelLayers (image, foreground);

    juce::Graphics g (image);
    drawCrtEdgeShading (g, width, height);

    g.setColour (juce::Colour (0x38000000));
    // The 0.5 offset puts the one-pixel frame on pixel centres inside the image, with corners of
    // radius 12.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0), 12.0f, 1.0f);

    return image;
}

//==============================================================================
namespace
{
    struct SharedOverlays
    {
        std::mutex lock;
        // Keyed by width, height and foreground ARGB, so any difference in colour or alpha makes a
        // separate overlay.
        std::map<std::tuple<int, int, juce::uint32>, juce::Image> images;

        // Under the lock: an image only this list holds is no window's.
        void dropUnused()
        {
            for (auto it = images.begin(); it != images.end();)
            {
                const auto* data = it->second.getPixelData();
                // Copies of a juce::Image share one pixel data, so a reference count of 1 means
                // only the map holds it; an entry with no data goes too.
                it = (data == nullptr || data->getReferenceCount() <= 1) ? images.erase (it) : std::next (it);
            }
        }
    };

    SharedOverlays& sharedOverlays()
    {
        static SharedOverlays overlays;
        return overlays;
    }
}

juce::Image sharedCrtOverlay (int width, int height, juce::Colour foreground)
{
    if (! fitsCrtOverlay (width, height))
        return {};

    auto& shared = sharedOverlays();
    const std::lock_guard<std::mutex> sl (shared.lock);
    // Pruned before the lookup; operator[] inserts an empty image for a new key, filled at once,
    // and the copy returned keeps it past the next prune.
    shared.dropUnused();

    auto& image = shared.images[{ width, height, foreground.getARGB() }];

    if (! image.isValid())
        image = makeCrtOverlay (width, height, foreground);

    return image;
}

void releaseCrtOverlay (juce::Image& overlay)
{
    // The caller's reference is dropped before pruning, so its overlay goes now when no other
    // window holds it.
    overlay = {};

    auto& shared = sharedOverlays();
    const std::lock_guard<std::mutex> sl (shared.lock);
    shared.dropUnused();
}

int sharedCrtOverlayCount()
{
    auto& shared = sharedOverlays();
    const std::lock_guard<std::mutex> sl (shared.lock);
    // Pruned first, so only overlays some window still holds are counted.
    shared.dropUnused();
    return (int) shared.images.size();
}

//==============================================================================
juce::Rectangle<int> rollBarArea (float position, int width, int height)
{
    if (! std::isfinite (position) || width < 1 || height < 1)
        return {};

    // Far outside the window the strip is empty anyway; the limit keeps the
    // arithmetic in range.
    const int p = juce::roundToInt (juce::jlimit (-1.0e6f, 1.0e6f, position));
    // Example: position 100 in a 400-high window gives rows 40 to 162, a strip of 122; position
    // -100 gives a bottom of -38, so the strip is empty.
    const int top = std::max (0, p - crtRollBarReachAbove);
    const int bottom = std::min (height, p + crtRollBarReachBelow);

    if (bottom - top <= 0)
        return {};

    return { 0, top, width, bottom - top };
}

float crtRollBarPositionAt (double nowMs, int height)
{
    const double now = std::isfinite (nowMs) ? nowMs : 0.0;
    double phase = std::fmod (now, crtRollBarPeriodMs);

    // The counter never runs backwards, but a time before its start must not
    // put the bar above its path.
    if (phase < 0.0)
        phase += crtRollBarPeriodMs;

    // Example: a height of 400 gives a travel of 524; halfway through the period the centre is 0.5
    // x 524 - 62 = 200.
    const double travel = (double) std::max (height, 0) + 2.0 * crtRollBarTravelMargin;
    return (float) (phase / crtRollBarPeriodMs * travel - crtRollBarTravelMargin);
}

void drawCrtRollBar (juce::Graphics& g, float position, int width, juce::Colour foreground)
{
    if (! std::isfinite (position) || width < 1)
        return;

    // Clamped like rollBarArea's position; the bar spans 56 above and 56 below the centre.
    const float top = juce::jlimit (-1.0e6f, 1.0e6f, position) - (float) crtRollBarHeight / 2.0f;
    const float bottom = top + (float) crtRollBarHeight;

    juce::ColourGradient gradient (juce::Colours::transparentBlack, 0.0f, top,
                                   juce::Colours::transparentBlack, 0.0f, bottom, false);
    // Transparent at both ends, the foreground at alpha byte 3 in the middle.
    gradient.addColour (0.5, foreground.withAlpha ((juce::uint8) 3));

    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> (0.0f, top, (float) width, (float) crtRollBarHeight));
}

//==============================================================================
std::vector<juce::Rectangle<int>> CrtRollBar::step (double nowMs, int width, int height, bool crtOn, bool showing)
{
    std::vector<juce::Rectangle<int>> strips;

    // A time that is not a number would hold the bar still for ever after.
    if (! crtOn || ! showing || ! std::isfinite (nowMs))
        return strips;

    // At most one move per 70 ms; the first call moves, since the next-step time starts at 0.
    if (crtRollBarNextStep > nowMs)
        return strips;

    crtRollBarNextStep = nowMs + crtRollBarStepMs;

    // The old strip is repainted so the bar is erased where it was; the starting position -100
    // gives an empty strip in any window.
    if (const auto before = rollBarArea (crtRollBarPosition, width, height); ! before.isEmpty())
        strips.push_back (before);

    crtRollBarPosition = crtRollBarPositionAt (nowMs, height);

    if (const auto after = rollBarArea (crtRollBarPosition, width, height); ! after.isEmpty())
        strips.push_back (after);

    return strips;
}
}
