/*
 * Implements the knob's three value popups: an arrow bubble, a value box that fades in and out
 * under the knob, and a box for typing a value. Both boxes fade with their own ComponentAnimator,
 * close through fadeOutAndHide, and schedule delayed hides with their timers; fadeIn stops a
 * pending hide. The arrow bubble ends differently: when its timer fires it deletes itself through
 * the owner's unique_ptr. Each popup takes its colours from the owner knob, and the edit box
 * writes the parameter through a ControlAttachment as one complete host gesture.
 */
#include "TavricKnobPopups.h"

#include "ControlAttachment.h"
#include "TavricFonts.h"

#include <cmath>

namespace tavric
{
namespace
{
    // The colours come from the owner knob, not from the popup, so the popups follow the knob's
    // look and feel.
    juce::Colour bubbleFill (const juce::Component& owner)    { return owner.findColour (juce::BubbleComponent::backgroundColourId); }
    juce::Colour bubbleOutline (const juce::Component& owner) { return owner.findColour (juce::BubbleComponent::outlineColourId); }
    juce::Colour bubbleText (const juce::Component& owner)    { return owner.findColour (juce::TooltipWindow::textColourId); }

    // Fades the component out through a proxy image and hides it. One that is
    // not on screen has nothing to fade and becomes transparent at once, so a
    // later fade-in finds it transparent.
    void fadeOutAndHide (juce::ComponentAnimator& animator, juce::Component& component, int milliseconds)
    {
        // A component that is already transparent or hidden has nothing to fade, and only the
        // setVisible call below applies to it.
        if (component.getAlpha() > 0.0f && component.isVisible())
        {
            if (component.isShowing())
            {
                animator.fadeOut (&component, milliseconds);
            }
            else
            {
                // A fade-in still under way would bring the opacity back.
                animator.cancelAnimation (&component, false);
                component.setAlpha (0.0f);
            }
        }

        // This runs on every path, so the component ends hidden even when no fade took place.
        component.setVisible (false);
    }

    void paintBubbleBox (juce::Graphics& g, const juce::Component& bubble, const juce::Component& owner)
    {
        // The box is inset one pixel on each side so the one-pixel outline stroke stays inside the
        // component.
        const juce::Rectangle<float> box (1.0f, 1.0f, (float) bubble.getWidth() - 2.0f, (float) bubble.getHeight() - 2.0f);

        g.setColour (bubbleFill (owner));
        g.fillRoundedRectangle (box, 9.0f);
        g.setColour (bubbleOutline (owner));
        g.drawRoundedRectangle (box, 9.0f, 1.0f);
    }
}

//==============================================================================
TavricKnob::PopupDisplayComponent::PopupDisplayComponent (TavricKnob& ownerKnob, float opacityToUse)
    : owner (ownerKnob),
      font (ownerKnob.getLookAndFeel().getSliderPopupFont (ownerKnob)),
      opacity (opacityToUse)
{
    setAlwaysOnTop (true);
    // Where the arrow may point comes from the knob's look and feel.
    setAllowedPlacement (owner.getLookAndFeel().getSliderPopupPlacement (owner));
    setLookAndFeel (&owner.getLookAndFeel());
    setColour (juce::BubbleComponent::backgroundColourId, bubbleFill (owner));
    setColour (juce::BubbleComponent::outlineColourId, bubbleOutline (owner));
    // The opacity is fixed once, when the bubble is built.
    setAlpha (opacity);
}

void TavricKnob::PopupDisplayComponent::setText (const juce::String& newText)
{
    // The bubble repaints only when the text actually changes.
    if (text != newText)
    {
        text = newText;
        repaint();
    }
}

void TavricKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // The width is the text width plus 18 px of padding, and the height is 1.6 font heights,
    // truncated: a 14 px font gives 22.
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void TavricKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (bubbleText (owner));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

void TavricKnob::PopupDisplayComponent::timerCallback()
{
    // The timer is stopped before reset() deletes this object.
    stopTimer();

    // Made again on the next use; nothing of this object may be touched after this.
    owner.popupDisplay.reset();
}

//==============================================================================
TavricKnob::TavricBubbleKnob::TavricBubbleKnob (TavricKnob& ownerKnob, float opacity)
    : targetOpacity (opacity),
      owner (ownerKnob),
      font (ownerKnob.getLookAndFeel().getSliderPopupFont (ownerKnob))
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    // The box starts transparent and hidden, so the alpha test in the first fadeIn passes.
    setAlpha (0.0f);
    setVisible (false);
    // Clicks pass through to whatever lies underneath.
    setInterceptsMouseClicks (false, false);
}

void TavricKnob::TavricBubbleKnob::setText (const juce::String& newText)
{
    animator.cancelAnimation (this, true);
    text = newText;

    // The box is centred under the knob with the knob's bounds in its parent, so it lands right
    // only in the knob's parent. Example: knob at x 100, width 60, text 30 px wide, no offset: x =
    // 100 + (60 - 50) / 2 = 105, width 51, top 5 px below the knob.
    const int w = juce::roundToInt (font.getStringWidthFloat (text));
    setBounds (owner.getX() + (int) owner.bubbleOffsetX + (owner.getWidth() - w - 20) / 2,
               owner.getY() + (int) owner.bubbleOffsetY + owner.getHeight() + 5,
               w + 21, 3 + (int) (font.getHeight() * 1.6f));
    repaint();
}

void TavricKnob::TavricBubbleKnob::fadeIn (bool quick)
{
    // Stopping the timer cancels a pending delayed hide.
    stopTimer();

    // Only a fully transparent box starts a fade. A box that is visible or still fading in is left
    // as it is, so repeated calls do not restart the fade.
    if (getAlpha() <= 0.0f)
    {
        setVisible (true);
        // The box fades in over 10 ms when quick, else 300 ms. Its bounds are unchanged, so only
        // the opacity animates.
        animator.animateComponent (this, getBounds(), targetOpacity, quick ? 10 : 300, false, 1.0, 1.0);
    }
}

void TavricKnob::TavricBubbleKnob::hideBubble (bool quick)
{
    stopTimer();
    fadeOutAndHide (animator, *this, quick ? 20 : 300);
}

void TavricKnob::TavricBubbleKnob::paint (juce::Graphics& g)
{
    // While the owner sets this flag, the box keeps its place but draws nothing.
    if (owner.hideBubblePainting)
        return;

    paintBubbleBox (g, *this, owner);

    g.setFont (font);
    g.setColour (bubbleText (owner));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void TavricKnob::TavricBubbleKnob::timerCallback()
{
    hideBubble (false);
    stopTimer();
}

//==============================================================================
TavricKnob::TavricBubbleEditValueKnob::TavricBubbleEditValueKnob (TavricKnob& ownerKnob, float opacity)
    : targetOpacity (opacity), owner (ownerKnob)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    // The box takes keyboard focus so its editor can receive keys and report focus loss.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (editor);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (resolveFont (owner, juce::Font (14.0f)));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff202020));
    // The editor shows "0" until its owner fills in the value.
    editor.setText ("0", false);
    editor.addListener (this);
}

TavricKnob::TavricBubbleEditValueKnob::~TavricBubbleEditValueKnob()
{
    editor.removeListener (this);
}

void TavricKnob::TavricBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintBubbleBox (g, *this, owner);
}

void TavricKnob::TavricBubbleEditValueKnob::resized()
{
    editor.setBounds (0, -2, getWidth(), getHeight());
}

void TavricKnob::TavricBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    auto* shownParameter = owner.getParameter();

    if (shownParameter == nullptr)
        return;

    const float value = shownParameter->getValueForText (editor.getText());

    // A text that reads as no number is not sent to the host.
    if (std::isfinite (value))
        ControlAttachment (*shownParameter).setValueAsCompleteGesture (value);

    // Whether or not the value was written, the editor goes back to the parameter's current text,
    // at most 12 characters. The text is then selected and focused so the next value can be typed
    // straight away.
    editor.setText (shownParameter->getText (shownParameter->getValue(), 12), false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void TavricKnob::TavricBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape hides the box 250 ms later through timerCallback. A fadeIn in that time stops the
    // timer and keeps the box open.
    startTimer (250);
}

void TavricKnob::TavricBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    // The same happens on losing focus, with a 500 ms delay.
    startTimer (500);
}

void TavricKnob::TavricBubbleEditValueKnob::fadeIn()
{
    stopTimer();
    setVisible (true);
    // Unlike the value box, this one fades in even when it is already partly visible.
    animator.animateComponent (this, getBounds(), targetOpacity, 300, false, 1.0, 1.0);
}

void TavricKnob::TavricBubbleEditValueKnob::hideBubble()
{
    stopTimer();
    fadeOutAndHide (animator, *this, 300);
}

void TavricKnob::TavricBubbleEditValueKnob::timerCallback()
{
    hideBubble();
    stopTimer();
}
}
