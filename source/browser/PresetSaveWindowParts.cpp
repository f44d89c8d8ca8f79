/*
 * Paints and drives the save dialog's two small controls: a combo box drawn as a white rounded box
 * with its own chevron, focus outline and a list that opens below it, and a five-dot rating
 * control. The combo box repaints on every focus change of itself or its children, so its outline
 * follows the focus. The rating is always clamped to 0 to 5. setRating changes it quietly, while
 * mouse and key input go through changeTo, which calls onChange only when the value really
 * changes.
 */
#include "PresetSaveWindow.h"

#include "toolkit/TavricFonts.h"

using namespace tavric;

namespace
{
    constexpr int dotCount = 5;
    const juce::Colour boxFill { 0xffffffff };
    const juce::Colour boxOutline { 0xffa8aca8 };
    const juce::Colour boxFocusOutline { 0xff777d77 };

    // Inset by half a pixel so a one-pixel stroke falls on pixel centres; the size is clamped at
    // zero for boxes under one pixel.
    juce::Rectangle<float> boxEdge (const juce::Component& c)
    {
        return { 0.5f, 0.5f, juce::jmax ((float) c.getWidth() - 1.0f, 0.0f), juce::jmax ((float) c.getHeight() - 1.0f, 0.0f) };
    }
}

//==============================================================================
PresetSaveWindow::RoundedComboBox::RoundedComboBox()
{
    // Made transparent so the look-and-feel draws nothing under the box and outline that paint and
    // paintOverChildren draw.
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::arrowColourId, arrowColour);
    setJustificationType (juce::Justification::centredLeft);
}

void PresetSaveWindow::RoundedComboBox::paint (juce::Graphics& g)
{
    g.setColour (boxFill);
    g.fillRoundedRectangle (boxEdge (*this), 5.0f);

    const float w = (float) getWidth(), mid = (float) getHeight() / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (w - 17.0f, mid - 2.0f);
    chevron.lineTo (w - 12.0f, mid + 2.5f);
    chevron.lineTo (w - 7.0f, mid - 2.0f);
    g.setColour (arrowColour);
    g.strokePath (chevron, juce::PathStrokeType (1.4f));
}

void PresetSaveWindow::RoundedComboBox::paintOverChildren (juce::Graphics& g)
{
    // Passing true counts children, so the outline darkens while the box's text label holds the
    // focus too.
    g.setColour (hasKeyboardFocus (true) ? boxFocusOutline : boxOutline);
    g.drawRoundedRectangle (boxEdge (*this), 5.0f, 1.0f);
}

void PresetSaveWindow::RoundedComboBox::resized()
{
    // The base call sizes and fonts the label first; the font set below has to come after it to
    // stick.
    juce::ComboBox::resized();

    // The look-and-feel sizes the text to the box; the dialog's fields are 12.
    for (auto* child : getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child))
        {
            text->setFont (makeOpenSansFont (12.0f));
            text->setColour (juce::Label::textColourId, textColour);
        }
}

// As the framework opens the list, but under the box, as the header's preset
// drop-down opens: at the pointer, as the look places lists, it covered the
// box itself and could hang out of the dialog.
void PresetSaveWindow::RoundedComboBox::showPopup()
{
    // The look-and-feel builds popup options from the text label; with no label, the framework's
    // own popup is used instead.
    juce::Label* text = nullptr;

    for (auto* child : getChildren())
        if ((text = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    if (text == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    // A copy, so ticking items here leaves the box's own items untouched.
    auto menu = *getRootMenu();
    const int selectedId = getSelectedId();

    // An empty list still opens with one disabled item showing the no-choices text.
    if (menu.getNumItems() == 0)
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);

    // The true walks into submenus, so a selected item there is ticked too; items with ID 0 are
    // skipped.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (auto& item = items.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == selectedId;

    auto& look = getLookAndFeel();
    menu.setLookAndFeel (&look);

    const auto options = look.getOptionsForComboBoxPopupMenu (*this, *text)
                             .withTargetComponent (this)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);

    // The box may be deleted while the menu is open, so the callback reaches it only through a
    // safe pointer. A result of 0 means the list closed without a choice, and the selection stays.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<RoundedComboBox> (this)] (int result)
    {
        if (auto* box = safe.getComponent())
        {
            box->hidePopup();

            if (result != 0)
                box->setSelectedId (result);
        }
    });
}

void PresetSaveWindow::RoundedComboBox::focusGained (FocusChangeType cause)
{
    juce::ComboBox::focusGained (cause);
    repaint();
}

void PresetSaveWindow::RoundedComboBox::focusLost (FocusChangeType cause)
{
    juce::ComboBox::focusLost (cause);
    repaint();
}

void PresetSaveWindow::RoundedComboBox::focusOfChildComponentChanged (FocusChangeType)
{
    repaint();
}

//==============================================================================
PresetSaveWindow::RatingSelector::RatingSelector()
{
    // Lets Tab reach the dots so the arrow keys in keyPressed work.
    setWantsKeyboardFocus (true);
}

void PresetSaveWindow::RatingSelector::setRating (int newRating)
{
    newRating = juce::jlimit (0, dotCount, newRating);
    if (newRating != rating)
    {
        rating = newRating;
        repaint();
    }
}

void PresetSaveWindow::RatingSelector::changeTo (int newRating)
{
    // For example, the right arrow at 5 asks for 6, which is clamped back to 5; nothing changes
    // and onChange is not called.
    newRating = juce::jlimit (0, dotCount, newRating);
    if (newRating == rating)
        return;

    rating = newRating;
    repaint();
    if (onChange)
        onChange (rating);
}

int PresetSaveWindow::RatingSelector::ratingAt (float x)
{
    // Left of the first dot gives 0. The comparison is negated so that a NaN fails it too.
    if (! (x >= 3.0f))   // NaN too
        return 0;

    // Dot i spans 3 + 10i to 8 + 10i, and each boundary sits halfway into the gap. For example, x
    // = 15 gives 2 because 15 < 20.5, and x = 60 falls through to 5.
    for (int i = 0; i < dotCount; ++i)
        if (x < 10.0f * (float) i + 10.5f)
            return i + 1;

    return dotCount;
}

void PresetSaveWindow::RatingSelector::paint (juce::Graphics& g)
{
    const float y = (float) getHeight() / 2.0f - 2.5f;

    for (int i = 0; i < dotCount; ++i)
    {
        const juce::Rectangle<float> dot (3.0f + 10.0f * (float) i, y, 5.0f, 5.0f);
        if (i < rating)
        {
            g.setColour (filledColour);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (emptyColour.withAlpha ((juce::uint8) 0x73));
            g.drawEllipse (dot, 1.0f);
        }
    }

    // Reached with Tab, so it shows where the keys go.
    if (hasKeyboardFocus (false))
    {
        g.setColour (boxFocusOutline);
        // 51 wide, so it covers all five dots, from x = 3 to 48, with a margin.
        g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, y - 3.5f, 10.0f * dotCount + 1.0f, 12.0f), 4.0f, 1.0f);
    }
}

void PresetSaveWindow::RatingSelector::mouseDown (const juce::MouseEvent& e)
{
    const int r = ratingAt (e.position.x);
    // For example, with a rating of 3, a press at x = 25 gives 3 again, so the rating is cleared
    // to 0.
    changeTo (r == rating ? 0 : r);
}

void PresetSaveWindow::RatingSelector::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging never clears, so moving over the dot already set keeps the rating.
    changeTo (ratingAt (e.position.x));
}

bool PresetSaveWindow::RatingSelector::keyPressed (const juce::KeyPress& key)
{
    // Arrow keys with a modifier are left for the parent to handle.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        changeTo (rating + 1);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        changeTo (rating - 1);
        return true;
    }

    return false;
}

void PresetSaveWindow::RatingSelector::focusGained (FocusChangeType)
{
    repaint();
}

void PresetSaveWindow::RatingSelector::focusLost (FocusChangeType)
{
    repaint();
}
