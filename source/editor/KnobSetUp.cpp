/*
 * Builds the product's knob look and applies the standard setup to each knob. makeKnobStyle fills
 * a KnobStyle from two colours: the body, outline, pointer and value text use the foreground, and
 * the cap and arc track use the secondary. setUpKnob sets the caption font, inline value editing,
 * listeners, bubble width, double scale and mouse-button swap on one knob.
 */
#include "KnobSetUp.h"

#include "PixelFont.h"

namespace kelvane
{
tavric::KnobStyle makeKnobStyle (juce::Colour foreground, juce::Colour secondary)
{
    // Short aliases so the long run of assignments below stays readable.
    const auto F = foreground, S = secondary;
    const auto none = juce::Colours::transparentBlack;

    tavric::KnobStyle style;

    // The two angles span 1.48 pi, about 266 degrees, with the gap centred at the bottom.
    style.startAngle = 2.3876104f;      // 0.76 pi
    style.endAngle = 7.0371675f;        // 2.24 pi
    style.showTicks = false;

    style.showEndDots = false;
    style.endDotRadius = 0.02f;
    style.endDotDistance = 0.515f;
    style.endDotColour = F;
    style.endDotShadowColour = none;

    // With bodyDiameter 0.8 and capInset 0.032, the cap covers almost all of the body, so the
    // foreground body shows as a thin rim around the secondary cap.
    style.bodyDiameter = 0.8f;
    style.bodyRingInset = 0.0f;
    style.bodyRingThickness = 0.0f;
    style.bodyShadowColour = none;
    // All three body shades are the same colour, so the body is drawn flat, with no gradient.
    style.bodyLightColour = style.bodyMidColour = style.bodyDarkColour = F;
    style.bodyRingColour = none;
    style.bodyRingHighlightColour = none;
    style.bodyOutlineColour = F;
    style.bodyGlossColour = none;

    // The arc's sizes and colours are still set, but they only show if showArc is turned on.
    style.showArc = false;
    style.arcInset = 0.08f;
    style.arcThickness = 0.04f;
    style.arcTrackColour = S;
    style.accentColour = F;
    style.accentShadowColour = none;
    style.accentGlowColour = none;

    style.capInset = 0.032f;
    style.capLightColour = style.capMidColour = style.capDarkColour = S;
    style.capShadowColour = style.capRingColour = style.capOutlineColour = style.capGlossColour = none;

    style.showValueText = true;
    style.valueTextInset = 0.1f;
    style.valueTextHeight = 0.15f;
    style.valueTextColour = F;
    style.valueTextShadowColour = none;

    style.pointerInnerRadius = 0.3f;
    style.pointerLength = 0.07f;
    style.pointerThickness = 0.056f;
    style.pointerTickGap = 0.31f;
    style.pointerColour = F;
    style.pointerShadowColour = none;
    style.pointerCoreColour = F;

    style.showCentreDot = false;
    style.centreDotRadius = 0.0f;
    style.centreDotColour = style.centreDotLightColour = style.centreDotDarkColour = none;
    style.centreDotShadowColour = style.centreDotOutlineColour = none;

    return style;
}

void setUpKnob (tavric::TavricKnob& knob, juce::Slider::Listener* sliderListener,
                juce::ActionListener* actionListener, bool swapMouseButtons)
{
    // Each call builds the font with the pixel typeface at a height of 14.
    knob.setCaptionTypeface (pixelFont (14.0f));
    knob.useInlineValueEditing();

    // Both listener lists ignore a listener they already hold.
    knob.addListeners (sliderListener, actionListener);

    knob.setEditBubbleWidth();
    knob.useDoubleScale();
    // Takes the swap flag as given; the settings menu later calls setSwapMouseButtons on the
    // control panel when the flag changes.
    knob.setSwapMouseButtons (swapMouseButtons);
}
}
