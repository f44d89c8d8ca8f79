#include "TavricBubble.h"

namespace tavric
{
namespace
{
    // As many lines as the area holds, and at least one for each line of the
    // text: a text too wide for one line wraps instead of losing its end
    // (drawText would also run the lines of a text into one).
    void drawBubbleText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font)
    {
        const int linesThatFit = (int) ((float) area.getHeight() / juce::jmax (1.0f, font.getHeight()));
        const int lines = juce::jmax (1, linesThatFit, juce::StringArray::fromLines (text).size());
        g.drawFittedText (text, area, juce::Justification::centred, lines, 1.0f);
    }
}

TavricBubble::TavricBubble (float opacityWhenShown)
    : targetOpacity (opacityWhenShown)
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
    resized();
}

void TavricBubble::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void TavricBubble::resized()
{
    // The arrow's geometry depends on the height, which is 0 until the owner lays the bubble out.
    if (arrowKind == 1)
    {
        bodyRect = { 0.5f, (float) arrowLength + 0.5f, (float) bodyWidth, (float) bodyHeight };
        tipX = arrowTipX;
        tipY = 0.0f;
    }
    else if (arrowKind == 2)
    {
        bodyRect = { 0.5f, 0.5f, (float) bodyWidth, (float) bodyHeight };
        tipX = arrowTipX;
        tipY = (float) (getHeight() - arrowLength);
    }
}

void TavricBubble::paint (juce::Graphics& g)
{
    const auto fill = findColour (juce::BubbleComponent::backgroundColourId);
    const auto outline = findColour (juce::BubbleComponent::outlineColourId);
    const auto ink = findColour (juce::TooltipWindow::textColourId);

    if (! hasArrow)
    {
        const juce::Rectangle<float> box (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);

        g.setColour (ink);
        g.setFont (font);
        drawBubbleText (g, text, getLocalBounds(), font);
        return;
    }

    juce::Path bubble;
    bubble.addBubble (bodyRect, getLocalBounds().toFloat(), { tipX, tipY }, 4.0f, 5.0f);

    g.setColour (fill);
    g.fillPath (bubble);
    g.setColour (outline);
    g.strokePath (bubble, juce::PathStrokeType (1.2f));

    g.setColour (ink);
    g.setFont (font);
    drawBubbleText (g, text, bodyRect.toNearestInt(), font);
}

void TavricBubble::hide()
{
    if (getAlpha() <= 0.0f)
        return;

    if (isVisible())
    {
        if (isShowing())
        {
            animator.fadeOut (this, 300);
        }
        else
        {
            animator.cancelAnimation (this, false);
            setAlpha (0.0f);
        }
    }

    setVisible (false);
    sendChangeMessage();
}

void TavricBubble::mouseDown (const juce::MouseEvent&)
{
    hide();
}
}
