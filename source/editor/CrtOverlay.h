#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace kelvane
{
    // The cathode-ray look drawn over the whole window: scanlines, a faint
    // column mask, random specks, darkened edges and a thin rounded frame,
    // and the soft bright roll bar that runs down the window.

    // Overlays are made only up to this size on a side; no window comes near
    // it, and a bigger request would only eat memory.
    inline constexpr int crtOverlayMaxSide = 8192;

    // The overlay image for a window of that size over a transparent
    // background, in the palette's foreground; an empty image when a side is
    // below 1 (or above crtOverlayMaxSide).
    juce::Image makeCrtOverlay (int width, int height, juce::Colour foreground);

    // The same overlay, shared by every window that shows one of that size
    // and colour: made once, kept only while a window holds it (many editors
    // open at once hold one overlay, not one each). Never written into.
    juce::Image sharedCrtOverlay (int width, int height, juce::Colour foreground);

    // Lets go of a window's overlay; a shared one no other window holds goes.
    void releaseCrtOverlay (juce::Image& overlay);

    // How many shared overlays windows hold now.
    int sharedCrtOverlayCount();

    // One speck of the overlay: a 1 x 1 pixel in this colour (alpha included).
    struct CrtSpeck
    {
        int x = 0, y = 0;
        juce::Colour colour;

        bool operator== (const CrtSpeck& other) const { return x == other.x && y == other.y && colour == other.colour; }
    };

    // The specks in the order they are drawn. The same size always gives the
    // same specks: the generator is seeded with the bytes of "KELVANE".
    std::vector<CrtSpeck> crtSpecks (int width, int height, juce::Colour foreground);

    // How many specks a window of that size gets: one per 700 pixels.
    int crtSpeckCount (int width, int height);

    // The 48-bit linear congruential generator the specks are drawn from
    // (the framework's random-number class uses the same one).
    class CrtSpeckGenerator
    {
    public:
        static constexpr std::uint64_t productSeed = 0x4B454C56414E45;   // "KELVANE" in ASCII

        explicit CrtSpeckGenerator (std::uint64_t seed = productSeed) noexcept : state (seed & mask) {}

        // Bits 16..47 of the next state.
        std::uint32_t next() noexcept
        {
            state = (state * 0x5DEECE66Dull + 11) & mask;
            return (std::uint32_t) (state >> 16);
        }

    private:
        static constexpr std::uint64_t mask = (std::uint64_t (1) << 48) - 1;
        std::uint64_t state;
    };

    //==============================================================================
    // The roll bar is 112 pixels high; what it touches, with a little room,
    // is repainted when it moves.
    inline constexpr int crtRollBarHeight = 112;
    inline constexpr double crtRollBarPeriodMs = 2800.0;
    inline constexpr double crtRollBarStepMs = 70.0;

    // The strip around a roll-bar position (its vertical centre) that a move
    // repaints, clipped to the window; empty when nothing of it is inside.
    juce::Rectangle<int> rollBarArea (float position, int width, int height);

    // Where the bar's centre is at a time on the high-resolution millisecond
    // counter: from 62 pixels above the top to 62 below the bottom once every
    // 2800 ms. A time that is not a finite number counts as 0.
    float crtRollBarPositionAt (double nowMs, int height);

    // The bar itself: the window's width, 112 high, centred on the position,
    // fading from transparent at its edges to the foreground (alpha byte 3)
    // in its middle.
    void drawCrtRollBar (juce::Graphics& g, float position, int width, juce::Colour foreground);

    // The bar's state in the window, moved by the window's poll timer.
    class CrtRollBar
    {
    public:
        // Moves the bar for the time, unless the CRT look is off, the window
        // is not showing or the last move was less than 70 ms ago. Returns
        // the strips to repaint: where the bar was and where it is now (each
        // only when something of it lies inside the window).
        std::vector<juce::Rectangle<int>> step (double nowMs, int width, int height, bool crtOn, bool showing);

        float getPosition() const noexcept { return crtRollBarPosition; }
        double getNextStep() const noexcept { return crtRollBarNextStep; }

    private:
        float crtRollBarPosition = -100.0f;
        double crtRollBarNextStep = 0.0;
    };
}
