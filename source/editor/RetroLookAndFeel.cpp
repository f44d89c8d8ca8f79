/*
 * Draws the window's buttons, band bars and popup menus in two palette colours and the pixel font.
 * The bar geometry sits in static functions that work from a rectangle and a level alone, and
 * drawLinearSlider composes them. That method reads per-bar flags and values that the window
 * stores as component properties; a missing property reads as false or -1, which means nothing
 * extra is drawn. Buttons choose their on state, and the small font, from their toggle state,
 * their text and their component ID.
 */
#include "RetroLookAndFeel.h"

#include "PixelFont.h"
#include "toolkit/TavricFonts.h"

#include <cmath>

namespace kelvane
{
namespace
{
    // An absent key reads as false.
    bool propertyFlag (const juce::Component& component, const char* key)
    {
        return (bool) component.getProperties().getWithDefault (key, false);
    }

    // An absent key reads as -1, which the ghost check and peakLine both treat as nothing to draw.
    double propertyValue (const juce::Component& component, const char* key)
    {
        return (double) component.getProperties().getWithDefault (key, -1.0);
    }

    // Toggled wins; the "MADE WITH" button shows its easter egg in place of
    // being pressed; every other button shows its pressed state.
    bool drawsAsOn (const juce::Button& button, bool isDown)
    {
        // A toggled button draws as on even while the mouse is up.
        if (button.getToggleState())
            return true;

        if (button.getComponentID() == RetroLookAndFeel::quennickId)
            return propertyFlag (button, RetroLookAndFeel::quennickEasterEggActiveProperty);

        return isDown;
    }

    // Draws the segments bottom first, all in one colour.
    void fillLevel (juce::Graphics& g, juce::Rectangle<int> bar, double level, juce::Colour colour)
    {
        g.setColour (colour);

        for (auto& segment : RetroLookAndFeel::levelSegments (bar, level))
            g.fillRect (segment);
    }
}

RetroLookAndFeel::RetroLookAndFeel()
{
    // Every default font drawn through this look is the pixel face.
    setDefaultSansSerifTypeface (pixelTypeface());
    // The default palette is white for text, bars and outlines, on black.
    setPaletteColours (juce::Colours::white, juce::Colours::black);
}

// The two colours swap roles between states: an off button fills with the secondary colour and
// writes in the foreground one, while an on button fills with the foreground colour and writes in
// the secondary one. Menus highlight the same way.
void RetroLookAndFeel::setPaletteColours (juce::Colour foreground, juce::Colour secondary)
{
    setColour (juce::Slider::thumbColourId, foreground);
    setColour (juce::Slider::trackColourId, secondary);
    setColour (juce::TextButton::buttonColourId, secondary);
    setColour (juce::TextButton::buttonOnColourId, foreground);
    setColour (juce::TextButton::textColourOffId, foreground);
    setColour (juce::TextButton::textColourOnId, secondary);
    setColour (juce::PopupMenu::backgroundColourId, secondary);
    setColour (juce::PopupMenu::textColourId, foreground);
    setColour (juce::PopupMenu::headerTextColourId, foreground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, foreground);
    setColour (juce::PopupMenu::highlightedTextColourId, secondary);
}

//==============================================================================
int RetroLookAndFeel::halfSegmentsForLevel (double level)
{
    // Example: a level of 0.25 gives 12.5, which rounds to 12 halves, or six full segments. A
    // level of 0.26 gives 13 halves.
    if (std::isnan (level))
        return 0;

    // Clamped before rounding: roundToInt has no answer for huge values. It
    // rounds on the FPU, a tie to the even integer (0.5 -> 0, 2.5 -> 2).
    return juce::roundToInt (juce::jlimit (0.0, (double) maxHalfSegments, level * maxHalfSegments));
}

// Centres the 12-pixel segment: a bar 20 wide at x 0 gives 4. With an odd leftover, as in width
// 21, the extra pixel goes to the right.
int RetroLookAndFeel::segmentLeft (int x, int width)
{
    return x + (width - segmentWidth) / 2;
}

juce::Rectangle<float> RetroLookAndFeel::fullSegment (juce::Rectangle<int> bar, int slot)
{
    // A bar 250 high gives slots of 10 and segments of 7, leaving 1.5 pixels of gap above and
    // below each one. A bar 75 high leaves 0, so no segment is drawn.
    const auto slotHeight = (float) bar.getHeight() / (float) slotCount;
    const auto segmentHeight = slotHeight - 3.0f;

    if (! (segmentHeight > 0.0f))
        return {};

    const auto bottom = (float) bar.getY() + (float) (slot + 1) * slotHeight - 1.5f;
    return { (float) segmentLeft (bar.getX(), bar.getWidth()), bottom - segmentHeight, (float) segmentWidth, segmentHeight };
}

juce::Rectangle<float> RetroLookAndFeel::halfSegment (juce::Rectangle<int> bar, int slot)
{
    const auto full = fullSegment (bar, slot);
    // The half segment keeps the lower half of the full one.
    return full.withTop (full.getBottom() - full.getHeight() * 0.5f);
}

std::vector<juce::Rectangle<float>> RetroLookAndFeel::levelSegments (juce::Rectangle<int> bar, double level)
{
    std::vector<juce::Rectangle<float>> segments;

    // Since every slot shares one height, checking one slot tells whether any segment fits.
    if (fullSegment (bar, slotCount - 1).isEmpty())
        return segments;

    auto halves = halfSegmentsForLevel (level);

    // The loop climbs from the bottom slot while halves remain. Each pass spends two halves, so an
    // odd count ends with a half segment on top: 13 halves give six full segments in slots 24..19
    // and a half segment in slot 18.
    for (int slot = slotCount - 1; slot >= 0 && halves > 0; --slot)
    {
        segments.push_back (halves >= 2 ? fullSegment (bar, slot) : halfSegment (bar, slot));
        halves -= 2;
    }

    return segments;
}

juce::Rectangle<float> RetroLookAndFeel::peakLine (juce::Rectangle<int> bar, double peak)
{
    // The negated comparison also rejects NaN and the -1 given for a missing property.
    if (bar.getHeight() < 2 || ! (peak > 1.0 / (double) bar.getHeight()))
        return {};

    const auto height = (double) bar.getHeight();
    // This places a 2-pixel line at the peak's height and keeps it inside the bar: at y 0 and
    // height 250, a peak of 0.5 gives 124, and a peak of 1 would give -1 but clamps to 0.
    const auto top = juce::jlimit ((double) bar.getY(), (double) bar.getBottom() - 2.0,
                                   (1.0 - peak) * height + (double) bar.getY() - 1.0);

    return { (float) segmentLeft (bar.getX(), bar.getWidth()), (float) top, (float) segmentWidth, 2.0f };
}

double RetroLookAndFeel::barLevel (juce::Rectangle<int> bar, float sliderPosition)
{
    if (bar.getHeight() <= 0 || std::isnan (sliderPosition))
        return 0.0;

    // The level is the distance up from the bar's bottom as a fraction of its height: at y 0 and
    // height 250, position 50 gives 0.8.
    return juce::jlimit (0.0, 1.0, ((double) bar.getBottom() - (double) sliderPosition) / (double) bar.getHeight());
}

juce::Colour RetroLookAndFeel::withAlphaOf (juce::Colour colour, double alpha)
{
    // Example: 0.12 gives 30.6, which rounds to 31. NaN gives 0.
    const auto scaled = std::isnan (alpha) ? 0.0 : juce::jlimit (0.0, 255.0, alpha * 255.0);
    return colour.withAlpha ((juce::uint8) juce::roundToInt (scaled));
}

//==============================================================================
juce::Typeface::Ptr RetroLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The pixel face found again by its name: JUCE on Linux would not find it.
    if (auto embedded = tavric::TypefaceRegistry::find (font.getTypefaceName(), font.getTypefaceStyle()))
        return embedded;

    // Any face not in the registry falls back to the base look's lookup.
    return LookAndFeel_V4::getTypefaceForFont (font);
}

void RetroLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool, bool shouldDrawButtonAsDown)
{
    // The shape is inset by a pixel on each side, and its size never goes below zero, even for a
    // tiny button.
    const auto area = juce::Rectangle<float> (1.0f, 1.0f,
                                              (float) juce::jmax (button.getWidth() - 2, 0),
                                              (float) juce::jmax (button.getHeight() - 2, 0));

    const bool on = drawsAsOn (button, shouldDrawButtonAsDown);
    g.setColour (button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (area, 1.0f);

    // The outline uses the off text colour in both states.
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.drawRoundedRectangle (area, 1.0f, 1.0f);
}

juce::Font RetroLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    const auto text = button.getButtonText();
    const auto id = button.getComponentID();

    // The mode and step labels, and the buttons picked out by ID, take the small height; every
    // other button takes the normal one.
    const bool small = text == "SHIFT" || text == "ON" || text == "OFF" || text == "PHASE" || text == "SYNC"
                    || text == "-1 ST" || text == "+1 ST" || text.contains ("dB/OCT")
                    || id == paletteId || id == quennickId || id == ringModActionId;

    return pixelFont (small ? smallButtonFontHeight : buttonFontHeight);
}

void RetroLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    auto colour = button.findColour (drawsAsOn (button, shouldDrawButtonAsDown) ? juce::TextButton::textColourOnId
                                                                                 : juce::TextButton::textColourOffId);

    // isEnabled is false too when a parent is disabled.
    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * 0.5f)));

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Text that does not fit may wrap onto a second line.
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 2);
}

//==============================================================================
void RetroLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // A bar with no height has no slots to draw.
    if (height <= 0)
        return;

    const juce::Rectangle<int> bar (x, y, width, height);

    // The slider's own thumb colour when it has one (the easter egg's bars).
    const auto colour = slider.findColour (juce::Slider::thumbColourId);

    // The window writes these; the poll sets the ring-mod flag on each bar.
    const bool ringModSelected = propertyFlag (slider, ringModSelectedProperty);
    const double dim = propertyFlag (slider, panBandDimmedProperty) ? 0.6 : 1.0;
    const double ghost = propertyValue (slider, analysisGhostValueProperty);
    const double ghostPeak = propertyValue (slider, analysisGhostPeakValueProperty);

    // Over 2 pixels each way, the rectangle still has area after the 1-pixel inset. It gets a
    // faint fill and a strong outline.
    if (ringModSelected && width > 2 && height > 2)
    {
        const auto box = bar.toFloat().reduced (1.0f);
        g.setColour (withAlphaOf (colour, 0.12 * dim));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (withAlphaOf (colour, 0.9 * dim));
        g.drawRoundedRectangle (box, 2.0f, 1.5f);
    }

    // The layers are drawn in order: ghost level, then held peak, then the bar's own level, so
    // each later layer covers the earlier ones.
    if (ghost >= 0.0)
        fillLevel (g, bar, ghost, withAlphaOf (colour, 0.18 * dim));

    const auto peak = peakLine (bar, ghostPeak);

    if (! peak.isEmpty())
    {
        g.setColour (withAlphaOf (colour, 0.55 * dim));
        g.fillRect (peak);
    }

    // A ring-mod-selected bar draws its level at 0.42 alpha so the box shows through; a pan-dimmed
    // bar multiplies by 0.6, and with both the alpha is 0.252.
    fillLevel (g, bar, barLevel (bar, sliderPos), withAlphaOf (colour, (ringModSelected ? 0.42 : 1.0) * dim));
}

int RetroLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // The bars draw no thumb, so none is reserved.
    return 0;
}

// This keeps the base look's default height and sets the pixel face directly.
juce::Font RetroLookAndFeel::getPopupMenuFont()
{
    // The base's default font, on the pixel face itself rather than by name.
    return pixelFont (LookAndFeel_V4::getPopupMenuFont().getHeight());
}

// The framework's header makes the menu font bold, which drops the pixel face
// (it has no bold) and leaves the text to whatever face JUCE finds by name:
// none at all where no font is installed.
void RetroLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    // The header is drawn with the items' font and the header colour, with no bold face applied.
    g.setFont (tavric::fontForText (getPopupMenuFont(), sectionName));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text is set 12 pixels in from the left, on one line, bottom-aligned within the top 80%
    // of the area.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}
}
