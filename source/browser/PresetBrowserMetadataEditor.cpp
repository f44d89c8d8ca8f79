/*
 * Draws a text field with its own rounded fill, a one-pixel outline that switches colour while the
 * field or a child of it has the focus, and a placeholder painted over the empty field.
 * setPlaceholder turns the framework's empty-text hint off so the two never overlap, and the three
 * focus overrides repaint so the placeholder and outline follow each focus change.
 */
#include "PresetBrowserMetadataEditor.h"

using namespace tavric;

PresetBrowserMetadataEditor::PresetBrowserMetadataEditor() : juce::TextEditor ({}, 0)
{
}

void PresetBrowserMetadataEditor::setPlaceholder (const juce::String& text, juce::Colour colour)
{
    placeholder = text;
    placeholderColour = colour;
    // Ours replaces the framework's hint, which would draw over it.
    setTextToShowWhenEmpty ({}, juce::Colours::transparentBlack);
    repaint();
}

bool PresetBrowserMetadataEditor::isPlaceholderShown() const
{
    // With placeholderOnlyWhenUnfocused set, focus on the field or any child of it hides the
    // placeholder even when the field is empty.
    return isEmpty() && placeholder.isNotEmpty() && ! (placeholderOnlyWhenUnfocused && hasKeyboardFocus (true));
}

void PresetBrowserMetadataEditor::paint (juce::Graphics& g)
{
    // The fill goes down before the base editor paints, so the typed text lands on top of it.
    g.setColour (fillColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    juce::TextEditor::paint (g);

    if (isPlaceholderShown())
    {
        g.setColour (placeholderColour);
        g.setFont (getFont());
        // Inset 5 pixels on each side; jmax keeps the width at zero for a field narrower than 10
        // pixels.
        g.drawText (placeholder, juce::Rectangle<int> (5, 0, juce::jmax (getWidth() - 10, 0), getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

void PresetBrowserMetadataEditor::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);

    // The half-pixel inset puts the one-pixel stroke on whole pixels inside the bounds; jmax keeps
    // the size from going negative.
    const juce::Rectangle<float> edge (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                       juce::jmax ((float) getHeight() - 1.0f, 0.0f));
    g.setColour (hasKeyboardFocus (true) ? focusOutlineColour : outlineColour);
    g.drawRoundedRectangle (edge, 5.0f, 1.0f);
}

// The placeholder and the outline both follow the focus.
void PresetBrowserMetadataEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    repaint();
}

void PresetBrowserMetadataEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    repaint();
}

void PresetBrowserMetadataEditor::focusOfChildComponentChanged (FocusChangeType)
{
    // A child's focus change alters hasKeyboardFocus (true), which both the outline and the
    // placeholder read.
    repaint();
}
