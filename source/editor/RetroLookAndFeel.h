#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelvane
{
    // The window's own look: text buttons, the 48 band bars and popup menus in
    // the two palette colours and the pixel font. The colours live in the
    // colour table only; the window passes its look decisions in through
    // component properties and IDs (the constants below).
    class RetroLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        // Band-bar properties.
        static constexpr const char* ringModSelectedProperty = "ringModSelected";
        static constexpr const char* panBandDimmedProperty = "panBandDimmed";
        static constexpr const char* analysisGhostValueProperty = "analysisGhostValue";
        static constexpr const char* analysisGhostPeakValueProperty = "analysisGhostPeakValue";

        // Button property and component IDs.
        static constexpr const char* quennickEasterEggActiveProperty = "quennickEasterEggActive";
        static constexpr const char* quennickId = "quennick";
        static constexpr const char* paletteId = "palette";
        static constexpr const char* ringModActionId = "ringModAction";

        static constexpr float smallButtonFontHeight = 10.0f;
        static constexpr float buttonFontHeight = 13.0f;

        RetroLookAndFeel();

        // F is the bright tone (text, bars, outlines), S the dark one.
        void setPaletteColours (juce::Colour foreground, juce::Colour secondary);

        //==============================================================================
        // The band bar's rules, free of any component.
        static constexpr int segmentWidth = 12;
        static constexpr int slotCount = 25;
        static constexpr int maxHalfSegments = 2 * slotCount;

        // Half segments a level 0..1 lights: level x 50 to the nearest integer,
        // a tie to the even one, within 0..50. NaN lights nothing.
        static int halfSegmentsForLevel (double level);

        // Left edge of the segments in a bar at x, width wide.
        static int segmentLeft (int x, int width);

        // The full segment of slot n (0 at the top, 24 at the bottom), and the
        // half one resting on the same bottom line. Empty when the bar is too
        // short for a segment.
        static juce::Rectangle<float> fullSegment (juce::Rectangle<int> bar, int slot);
        static juce::Rectangle<float> halfSegment (juce::Rectangle<int> bar, int slot);

        // Every segment a level draws, bottom first.
        static std::vector<juce::Rectangle<float>> levelSegments (juce::Rectangle<int> bar, double level);

        // The line of a held peak; empty when there is none to draw (a peak of
        // 1 / height or less, or NaN).
        static juce::Rectangle<float> peakLine (juce::Rectangle<int> bar, double peak);

        // The bar's own level from the slider's position, within 0..1.
        static double barLevel (juce::Rectangle<int> bar, float sliderPosition);

        // The colour with its alpha byte set to round (alpha x 255), within 0..255.
        static juce::Colour withAlphaOf (juce::Colour colour, double alpha);

        //==============================================================================
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

        juce::Font getPopupMenuFont() override;
        // In the items' face and colour.
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroLookAndFeel)
    };
}
