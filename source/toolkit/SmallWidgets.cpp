/*
 * Gives a label and an invisible area an optional mouse-down function with a pointing-hand cursor,
 * and paints the rounded panel shared by the two box components.
 */
#include "SmallWidgets.h"

namespace tavric
{
TavricLabel::~TavricLabel()
{
    // The function may hold what it points at; let it go before the label does.
    onMouseDown = nullptr;
}

void TavricLabel::mouseEnter (const juce::MouseEvent&)
{
    // The hand cursor shows only while a function is set.
    if (onMouseDown)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TavricLabel::mouseDown (const juce::MouseEvent& event)
{
    // The label's own mouse-down handling is not called.
    if (onMouseDown)
        onMouseDown (event);
}

//==============================================================================
ClickArea::ClickArea()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ClickArea::~ClickArea()
{
    // Cleared for the same reason as the label's function.
    onMouseDown = nullptr;
}

void ClickArea::mouseEnter (const juce::MouseEvent&)
{
    if (onMouseDown)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ClickArea::mouseDown (const juce::MouseEvent& event)
{
    if (onMouseDown)
        onMouseDown (event);
}

void ClickArea::paint (juce::Graphics& g)
{
    // A faint translucent tint appears only while showArea is set; otherwise the area draws
    // nothing.
    if (showArea)
        g.fillAll (juce::Colour (0xff800080).withAlpha ((juce::uint8) 0x33));
}

//==============================================================================
void paintRoundedBox (juce::Graphics& g, int width, int height, int cornerRadius,
                      juce::Colour fill, juce::Colour edge, juce::Colour outline)
{
    const auto r = (float) cornerRadius;
    const auto w = (float) width, h = (float) height;

    g.setColour (fill);
    // The fill and the outline stop three pixels short of the height while the edge stops two
    // short, so the edge shows as a single line just below the outline. Example: at 30 pixels high
    // the outline's bottom lies on y 28 and the edge's on y 29.
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, r);

    g.setColour (edge);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, r, 1.0f);

    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, r, 1.0f);
}

RoundedBox::RoundedBox()
{
    // Clicks pass through to whatever lies behind the box.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void RoundedBox::paint (juce::Graphics& g)
{
    paintRoundedBox (g, getWidth(), getHeight(), cornerRadius, fillColour, edgeColour, outlineColour);
}

TavricTopBox::TavricTopBox()
{
    // Like RoundedBox it lets clicks through, but it paints directly on every repaint.
    setInterceptsMouseClicks (false, false);
}

void TavricTopBox::paint (juce::Graphics& g)
{
    paintRoundedBox (g, getWidth(), getHeight(), cornerRadius, fillColour, edgeColour, outlineColour);
}
}
