/*
 * A rotary slider tied to a RangedAudioParameter that works in the parameter's normalised 0 to 1
 * space. It draws either a vector knob from a KnobStyle (drawMode 1) or one frame of a filmstrip
 * image (drawMode 0). Values are shown through a caption label under the knob, a popup display, a
 * value bubble or the value text on the face, and edited through an edit bubble or an inline
 * editor that reuses the caption label. A context menu offers value editing, MIDI learn and
 * parameter locks. The value font is resolved through the current look-and-feel, falling back to
 * the embedded face. setup runs setParameter, then setStyle, then setSizeFromFrame, because each
 * step reads state the one before it set.
 */
#include "TavricKnob.h"

#include "TavricFonts.h"
#include "TavricKnobPopups.h"

#include <cmath>
#include <typeinfo>

namespace tavric
{
namespace
{
    // Height in logical pixels of the caption row. layoutFrame and setSizeFromFrame add it below
    // the frame, and getDrawArea takes it back off.
    constexpr int captionHeight = 16;
    // Fixed height of the edit bubble that editValue places under the knob.
    constexpr int editBubbleHeight = 28;
    // MultiTimer id of the caption timer, which is the only id that timerCallback acts on.
    constexpr int captionTimer = 0;

    // Compares pointers, so a face counts only when it is the very object the registry holds for
    // its own name and style. An installed face that merely shares the name does not count.
    bool isRegisteredEmbeddedFace (const juce::Typeface::Ptr& face)
    {
        return face != nullptr && TypefaceRegistry::find (face->getName(), face->getStyle()) == face;
    }
}

// The caption font asks for the family "TavricKnob". It means nothing by itself until
// refreshValueFont resolves it through the look-and-feel.
TavricKnob::TavricKnob()
    : captionFont ("TavricKnob", 14.0f, juce::Font::plain)
{
    // The menu follows the knob's look. lookAndFeelChanged repeats this whenever the look changes.
    contextMenu.setLookAndFeel (&getLookAndFeel());
    refreshValueFont();

    // Until a parameter comes, the knob runs from 0 to 1 and shows "na".
    setParameter (nullptr);
}

TavricKnob::~TavricKnob()
{
    // The popups may sit in other components; they go before anything they read.
    editValueBubble.reset();
    valueBubble.reset();
    popupDisplay.reset();

    captionLabel.removeListener (this);
    captionLabel.removeMouseListener (this);
}

//==============================================================================
void TavricKnob::setParameter (juce::RangedAudioParameter* parameterToShow)
{
    // The knob always runs in normalised units: range 0 to 1, step from getStepInterval, and value
    // from parameter->getValue(). getName (50) caps the name at 50 characters.
    parameter = parameterToShow;
    captionName = parameter != nullptr ? parameter->getName (50) : juce::String();

    // With nameWhenIdle the caption rests on the name; otherwise it shows the value text.
    if (nameWhenIdle)
        captionLabel.setText (captionName, juce::dontSendNotification);

    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    // Lock state and editability are reset on every call. They are turned back on below only for a
    // parameter shown with a popup style other than plain.
    parameterLock.clear();
    visibilityChanged();
    editable = false;

    if (parameter != nullptr)
    {
        setRange (0.0, 1.0, getStepInterval());
        rangeLength = 1.0;
        // dontSendNotification, so attaching a parameter writes nothing back to it or to slider
        // listeners.
        setValue (parameter->getValue(), juce::dontSendNotification);

        if (! nameWhenIdle)
            updateValueText();

        // Alt-click and double-click return to the parameter's normalised default.
        setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);

        if (valuePopupStyle != ValuePopupStyle::plain)
        {
            setLockable (true);
            editable = true;
            setRandomLockable (true);
        }

        setTitle (parameter->getName (50));
    }
    else
    {
        // Without a parameter the knob sits at 0.5 with a fine 0.001 step, and getTextFromValue
        // gives "na".
        setRange (0.0, 1.0, 0.001);
        setValue (0.5, juce::dontSendNotification);
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
        setTitle ({});
    }

    parameterLock.hideIcon();
}

// Swaps only the pointer and the caption name. Range, value, style and caption text stay as they
// are until something else refreshes them.
void TavricKnob::attachParameterName (juce::RangedAudioParameter* parameterToShow)
{
    parameter = parameterToShow;
    captionName = parameter != nullptr ? parameter->getName (50) : juce::String();
}

// Normalised step for a discrete parameter with n steps is 1/(n-1). With 3 steps this gives 0.5,
// so the positions are 0, 0.5 and 1. Continuous parameters, or those with fewer than two steps,
// give 0, which the slider treats as no snapping.
double TavricKnob::getStepInterval() const
{
    if (parameter != nullptr && parameter->isDiscrete())
        if (const int steps = parameter->getNumSteps(); steps > 1)
            return 1.0 / (double) (steps - 1);

    return 0.0;
}

void TavricKnob::syncFromParameter()
{
    if (parameter != nullptr)
        showParameterValue (parameter->getValue());
}

// Ignored while the user drags, so host updates never fight the mouse. A NaN is dropped, and the
// value is set only when it really differs, which avoids needless text updates.
void TavricKnob::showParameterValue (double value)
{
    if (dragging || std::isnan (value))
        return;

    if (! juce::approximatelyEqual (getValue(), value))
    {
        setValue (value, juce::dontSendNotification);

        if (! nameWhenIdle)
            updateValueText();
    }
}

// Switches to vector drawing with a square frame of side style.size × scale, at least 1. For
// example, size 40 at scale 2 gives 80 pixels, and layoutFrame divides by the scale again to get
// 40 logical pixels.
void TavricKnob::setStyle (const KnobStyle& newStyle, bool relayout)
{
    style = newStyle;
    drawMode = 1;
    frameWidth = frameHeight = imageWidth = imageHeight = juce::jmax (style.size * scale, 1);

    if (valuePopupStyle == ValuePopupStyle::caption)
        showCaptionLabel();
    else
        captionLabel.setVisible (false);

    // setup passes false because setSizeFromFrame sizes the knob right after.
    if (relayout)
        layoutFrame();

    repaint();
}

void TavricKnob::setup (juce::RangedAudioParameter* parameterToShow, const KnobStyle& newStyle)
{
    // Must come first: it decides editable and the range that later steps read. setStyle then sets
    // the frame size that setSizeFromFrame uses.
    setParameter (parameterToShow);
    setStyle (newStyle, false);
    captionExtraHeight = valuePopupStyle == ValuePopupStyle::caption ? 10.0f : 0.0f;
    setSizeFromFrame (captionExtraHeight);
}

// The label font is touched only when it changes. The value font is always re-resolved from the
// new caption font and its cached height is dropped.
void TavricKnob::setCaptionTypeface (const juce::Font& font)
{
    captionFont = font;

    if (captionLabel.getFont() != font)
        captionLabel.setFont (font);

    refreshValueFont();
    repaint();
}

// While the knob is hovered or dragged, the caption keeps the value text. The caption timer shows
// the new name once the mouse leaves.
void TavricKnob::setCaptionName (const juce::String& name)
{
    captionName = name;

    if (nameWhenIdle && ! isMouseOverOrDragging() && ! dragging)
        captionLabel.setText (captionName, juce::dontSendNotification);
}

void TavricKnob::updateValueText()
{
    captionLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void TavricKnob::setValueAndCaption (double newValue, juce::NotificationType notification)
{
    setValue (newValue, notification);

    if (! nameWhenIdle)
        updateValueText();
}

// Keeps rangeLength in step with the slider range; getFrameIndex reads it to detect an empty
// range.
void TavricKnob::setRange (double minimum, double maximum, double interval)
{
    juce::Slider::setRange (minimum, maximum, interval);
    rangeLength = maximum - minimum;
}

void TavricKnob::refreshValueFont()
{
    // The look-and-feel maps "TavricKnob" to the embedded face; JUCE alone
    // would look only at its default look and draw nothing on Linux.
    resolvedLookAndFeel = &getLookAndFeel();
    const auto embedded = TypefaceRegistry::find (captionFont.getTypefaceName(), captionFont.getTypefaceStyle());

    // JUCE's own look (a knob not yet in a window) opens and maps a font file
    // afresh on every ask, and the knob asks again as soon as it has a parent;
    // the font finds the same face through JUCE's typeface cache once drawn.
    if (typeid (*resolvedLookAndFeel) == typeid (juce::LookAndFeel_V4))
    {
        valueFont = embedded != nullptr ? withTypeface (captionFont, embedded) : captionFont;
        // A negative height makes drawValueText apply its own height on the next paint, since the
        // fresh font may have any height.
        valueFontHeight = -1.0f;
        return;
    }

    valueFont = resolveFont (*resolvedLookAndFeel, captionFont);

    // A look that does not know the embedded faces looks for their names
    // among the installed fonts and finds a face without glyphs: a caption on
    // an embedded face keeps it.
    if (embedded != nullptr && ! isRegisteredEmbeddedFace (valueFont.getTypefacePtr()))
        valueFont = withTypeface (captionFont, embedded);

    valueFontHeight = -1.0f;
}

//==============================================================================
void TavricKnob::updateFrameSize()
{
    // In filmstrip mode the frames are cut along the strip. A 640×64 image holding 10 side-by-side
    // frames gives 64×64 frames.
    if (drawMode == 1)
    {
        frameWidth = frameHeight = imageWidth = imageHeight = juce::jmax (style.size * scale, 1);
        return;
    }

    // An invalid image zeroes everything, including frameCount, so drawKnob then draws nothing and
    // returns false.
    if (! filmstrip.isValid())
    {
        frameWidth = frameHeight = imageWidth = imageHeight = frameCount = 0;
        return;
    }

    imageWidth = filmstrip.getWidth();
    imageHeight = filmstrip.getHeight();

    if (frameCount > 0)
    {
        frameWidth = horizontalStrip ? imageWidth / frameCount : imageWidth;
        frameHeight = horizontalStrip ? imageHeight : imageHeight / frameCount;
    }
}

// The caption sits 6 pixels below the frame in logical pixels. An 80-pixel frame at scale 2 puts
// it at (80 + 6) / 2 = 43.
void TavricKnob::layoutCaption()
{
    captionLabel.setBounds ((int) captionX, (frameHeight + 6) / juce::jmax (scale, 1), getWidth(), captionHeight);
}

void TavricKnob::layoutFrame()
{
    // A knob with no size and no parent has not been placed yet, so it is left alone.
    if (getWidth() == 0 && getHeight() == 0 && getParentComponent() == nullptr)
        return;

    const int s = juce::jmax (scale, 1);

    // Caption style grows the knob by the caption row. With margin 0, frame 80, extra height 10
    // and scale 2, the size is 40 wide and (80 + 10) / 2 + 16 = 61 tall.
    if (valuePopupStyle == ValuePopupStyle::caption)
    {
        setBounds (getX(), getY(), (juce::roundToInt (2.0f * margin) + frameWidth) / s,
                   (int) (((float) frameHeight + captionExtraHeight) / (float) s + (float) captionHeight));
        layoutCaption();
    }
    else
    {
        setSize (juce::roundToInt ((float) frameWidth / (float) s), juce::roundToInt ((float) frameHeight / (float) s));
    }
}

// Places the knob at its parent's origin. In caption style it also zeroes margin and captionX and
// stores the extra caption height that getDrawArea and layoutFrame read.
void TavricKnob::setSizeFromFrame (float extraCaptionHeight)
{
    const int s = juce::jmax (scale, 1);

    if (valuePopupStyle == ValuePopupStyle::caption)
    {
        margin = captionX = 0.0f;
        captionExtraHeight = extraCaptionHeight;
        setBounds (0, 0, frameWidth / s, (int) ((extraCaptionHeight + (float) frameHeight) / (float) s + (float) captionHeight));
        layoutCaption();
    }
    else
    {
        setBounds (0, 0, juce::roundToInt ((float) frameWidth / (float) s), juce::roundToInt ((float) frameHeight / (float) s));
    }
}

juce::Rectangle<float> TavricKnob::getDrawArea() const
{
    const float s = (float) juce::jmax (scale, 1);

    if (drawMode == 1)
    {
        // Only the extra caption height is divided by the scale, not captionHeight. A
        // 61-pixel-tall knob with extra 10 at scale 2 keeps 61 − (16 + 5) = 40 for the face.
        const float captionSpace = valuePopupStyle == ValuePopupStyle::caption ? (float) captionHeight + captionExtraHeight / s : 0.0f;
        return { margin, 0.0f, juce::jmax ((float) getWidth() - 2.0f * margin, 0.0f),
                 juce::jmax ((float) getHeight() - captionSpace, 0.0f) };
    }

    // A filmstrip frame is drawn at its logical size, its pixel size divided by the scale.
    return { margin, 0.0f, (float) frameWidth / s, (float) frameHeight / s };
}

// Treats frames as double-resolution pixels shown at half size. Size and layout are recomputed
// before the lock icon is placed on the new bounds.
void TavricKnob::useDoubleScale()
{
    scale = 2;
    updateFrameSize();
    layoutFrame();
    placeLockIcon();
    positionLockIcon();
}

void TavricKnob::useInlineValueEditing()
{
    // Inline edits appear on the knob itself, so no popup is moved to a parent any more.
    valuePopupStyle = ValuePopupStyle::inlineEdit;
    popupParent = nullptr;
    addPopupsToParent = false;
}

void TavricKnob::setEditBubbleWidth()
{
    editBubbleWidth = 70;
}

void TavricKnob::setFilmstrip (const juce::Image& image, int numFrames, bool framesSideBySide)
{
    filmstrip = image;
    // A negative frame count becomes 0 and lastFrameIndex never drops below 0. The knob switches
    // to filmstrip drawing.
    frameCount = juce::jmax (numFrames, 0);
    lastFrameIndex = juce::jmax (frameCount - 1, 0);
    horizontalStrip = framesSideBySide;
    drawMode = 0;
    updateFrameSize();
    repaint();
}

void TavricKnob::addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener)
{
    if (sliderListener != nullptr)
        addListener (sliderListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

//==============================================================================
void TavricKnob::setLockable (bool shouldBeLockable)
{
    // The visibility refresh lets the lock icon appear or vanish at once.
    parameterLock.setLockable (shouldBeLockable);
    visibilityChanged();
}

void TavricKnob::setLocked (bool shouldBeLocked)
{
    parameterLock.setLocked (shouldBeLocked);
}

void TavricKnob::setRandomLockable (bool shouldBeRandomLockable)
{
    parameterLock.setRandomLockable (shouldBeRandomLockable);
}

void TavricKnob::setRandomLocked (bool shouldBeRandomLocked)
{
    parameterLock.setRandomLocked (shouldBeRandomLocked);
}

void TavricKnob::placeLockIcon()
{
    parameterLock.placeIcon();
}

void TavricKnob::positionLockIcon()
{
    parameterLock.positionIcon();
}

// Also called by JUCE on visibility changes, so the lock icon follows the knob.
void TavricKnob::visibilityChanged()
{
    parameterLock.updateIconVisibility();
}

//==============================================================================
void TavricKnob::editValue()
{
    if (parameter == nullptr)
        return;

    // The inline editor is used only for vector knobs that draw their value text. Otherwise the
    // edit bubble opens.
    if (valuePopupStyle == ValuePopupStyle::inlineEdit && drawMode == 1 && style.showValueText)
    {
        startInlineEdit();
        return;
    }

    auto* bubble = getEditValueBubble();
    const int width = editBubbleWidth >= 1 ? editBubbleWidth : juce::jmax (getWidth(), 50);

    // The bubble is centred under the knob, 5 pixels below it, in the parent's coordinates. For a
    // knob 40 wide with width 50, it starts 5 pixels left of the knob.
    bubble->setBounds (getX() + (int) bubbleOffsetX - (width - getWidth()) / 2,
                       getY() + (int) bubbleOffsetY + getHeight() + 5, width, editBubbleHeight);

    auto& editor = bubble->getEditor();
    editor.setText (parameter->getText (parameter->getValue(), 12), false);

    // Fades in only a bubble that is fully transparent and meant to be visible.
    if (bubble->getAlpha() <= 0.0f && bubble->targetOpacity > bubble->getAlpha())
        bubble->fadeIn();

    // Selecting all lets typing replace the old value outright.
    editor.selectAll();
    editor.grabKeyboardFocus();
}

// Reuses the caption label as an editor laid over the knob face. Once the face has painted its
// value (valueFontHeight > 0), the editor matches that font; before that it uses the caption font.
void TavricKnob::startInlineEdit()
{
    if (parameter == nullptr)
        return;

    const auto colour = style.valueTextColour;

    addAndMakeVisible (captionLabel);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setEditable (false, true, false);
    captionLabel.setFont (valueFontHeight > 0.0f ? valueFont.withHeight (valueFontHeight) : captionFont);
    captionLabel.setColour (juce::Label::textColourId, colour);
    captionLabel.setColour (juce::Label::textWhenEditingColourId, colour);
    captionLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    captionLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    captionLabel.addListener (this);
    captionLabel.setBounds (getInlineEditorBounds());
    captionLabel.setText (parameter->getText (parameter->getValue(), 12), juce::dontSendNotification);

    // Must be set before showEditor: editorShown reads it to give the editor its transparent,
    // face-coloured look, and drawKnob reads it to stop drawing the value text underneath.
    inlineEditing = true;
    captionLabel.showEditor();

    if (auto* editor = captionLabel.getCurrentTextEditor())
    {
        editor->selectAll();
        editor->grabKeyboardFocus();
    }

    repaint();
}

// Uses the same inset as drawValueText, widened by 12 to at least 44, and made at least the font
// height plus 4 (or 18) tall. It is centred there and clipped to the knob. A 30×30 inset gives a
// 44×30 editor.
juce::Rectangle<int> TavricKnob::getInlineEditorBounds() const
{
    const auto area = getDrawArea();
    const auto inset = area.reduced (area.getWidth() * style.valueTextInset, area.getHeight() * style.valueTextInset);

    const int width = juce::jmax (juce::roundToInt (inset.getWidth()) + 12, 44);
    const int height = juce::jmax (juce::roundToInt (inset.getHeight()),
                                   valueFontHeight > 0.0f ? juce::roundToInt (valueFontHeight + 4.0f) : 18);

    const auto centre = inset.getCentre().roundToInt();
    return juce::Rectangle<int> (width, height).withCentre (centre).getIntersection (getLocalBounds());
}

// A bubble is hidden now or after the delay, where 0 becomes 1 ms. The inline editor closes only
// for now or a zero delay, keeping its text so labelTextChanged applies it. Any other delay leaves
// it open.
void TavricKnob::closeValueEditor (int delayMilliseconds, bool now)
{
    if (! inlineEditing)
    {
        if (editValueBubble != nullptr)
        {
            if (now)
                editValueBubble->hideBubble();
            else
                editValueBubble->startTimer (juce::jmax (delayMilliseconds, 1));
        }

        return;
    }

    if (now || delayMilliseconds == 0)
        captionLabel.hideEditor (false);
}

void TavricKnob::scheduleEditBubbleHide()
{
    if (! inlineEditing)
        hideEditBubbleSoon (100);
}

// Starts the bubble's own timer; does nothing while no edit bubble exists.
void TavricKnob::hideEditBubbleSoon (int milliseconds)
{
    if (editValueBubble != nullptr)
        editValueBubble->startTimer (milliseconds);
}

void TavricKnob::hideValueBubbleIfIdle()
{
    if (valueBubble != nullptr && ! isMouseOver (true))
        valueBubble->hideBubble (true);
}

// Moves a popup into popupParent only when one is set and allowed. Otherwise the popup keeps
// whatever parent it has, possibly none. The parent check avoids re-adding it.
void TavricKnob::addPopup (juce::Component& popup)
{
    if (popupParent != nullptr && addPopupsToParent && popup.getParentComponent() != popupParent)
        popupParent->addChildComponent (popup);
}

// Created on first use, then kept until the destructor.
TavricKnob::PopupDisplayComponent* TavricKnob::getPopupDisplay()
{
    if (popupDisplay == nullptr)
    {
        popupDisplay = std::make_unique<PopupDisplayComponent> (*this, popupTargetAlpha);
        addPopup (*popupDisplay);
    }

    return popupDisplay.get();
}

TavricKnob::TavricBubbleKnob* TavricKnob::getValueBubble()
{
    if (valueBubble == nullptr)
    {
        valueBubble = std::make_unique<TavricBubbleKnob> (*this, popupTargetAlpha);
        addPopup (*valueBubble);
    }

    return valueBubble.get();
}

TavricKnob::TavricBubbleEditValueKnob* TavricKnob::getEditValueBubble()
{
    if (editValueBubble == nullptr)
    {
        editValueBubble = std::make_unique<TavricBubbleEditValueKnob> (*this, popupTargetAlpha);

        // Unlike the other popups, the edit bubble goes to the knob's own parent when no
        // popupParent is set, ignoring addPopupsToParent.
        if (auto* target = popupParent != nullptr ? popupParent : getParentComponent())
            target->addChildComponent (*editValueBubble);
    }

    return editValueBubble.get();
}

void TavricKnob::showPopupDisplay()
{
    auto* display = getPopupDisplay();
    display->setAllowedPlacement (popupPlacement);
    addPopup (*display);
    display->setVisible (true);
    display->setText (getTextFromValue (getValue()));

    // Without a parent it never shows, so there is nothing to place.
    if (display->getParentComponent() != nullptr)
        display->setPosition (this, popupDistance, popupArrowLength);

    display->repaint();
}

void TavricKnob::showValueBubble (bool quick)
{
    auto* bubble = getValueBubble();
    addPopup (*bubble);
    bubble->setText (getTextFromValue (getValue()));

    if (bubble->targetOpacity > bubble->getAlpha())
        bubble->fadeIn (quick);
}

double TavricKnob::getValueForText (const juce::String& text)
{
    return parameter != nullptr ? (double) parameter->getValueForText (text) : 0.0;
}

//==============================================================================
void TavricKnob::buildContextMenu()
{
    // Rebuilt on each showing, with separators only between groups that are present.
    contextMenu.clear();

    if (editable)
    {
        contextMenu.addItem (editValueItemId, TRANS ("Edit Value"));

        if (midiLearnable || isLockable())
            contextMenu.addSeparator();
    }

    if (midiLearnable)
    {
        addMidiLearnMenu (contextMenu);
        contextMenu.addSeparator();
    }

    if (isLockable())
        addParameterLockMenu (contextMenu);
}

void TavricKnob::addMidiLearnMenu (juce::PopupMenu& menu) const
{
    menu.addSubMenu (TRANS ("MIDI Learn"), menuItems.createMidiLearnMenu (midiLearnState, learnedController));
}

void TavricKnob::addParameterLockMenu (juce::PopupMenu& menu) const
{
    parameterLock.addLockSubmenu (menu, menuItems);
}

void TavricKnob::showContextMenu()
{
    buildContextMenu();

    auto* target = static_cast<juce::Component*> (this);

    // A non-zero menuOnGrandparent shows the menu relative to the grandparent, when there is one.
    if (menuOnGrandparent != 0 && getParentComponent() != nullptr && getParentComponent()->getParentComponent() != nullptr)
        target = getParentComponent()->getParentComponent();

    showWidgetMenu (contextMenu, *this, target, [this] (int itemId) { handleMenuResult (itemId); });
}

void TavricKnob::handleMenuResult (int itemId)
{
    if (itemId == editValueItemId)
    {
        editValue();
        return;
    }

    // Other ids map to menu choices. An action message goes out only when applyOwnChoice reports
    // true.
    const auto choice = menuItems.choiceFor (itemId);

    if (ParameterMenu::applyOwnChoice (choice, [this] (bool lock) { setLocked (lock); }, midiLearnState, midiLearnRemoved))
        sendActionMessage (ParameterMenu::messageFor (choice));
}

//==============================================================================
bool TavricKnob::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    // Returns whether anything was drawn. Vector knobs lighten accent and pointer while hovered or
    // dragged, and leave the value text to the editor during an inline edit.
    if (drawMode == 1)
    {
        auto look = style;

        if (isMouseOverOrDragging() || dragging)
        {
            look.accentColour = lightenedTowardWhite (look.accentColour, 0.952381f);
            look.pointerColour = lightenedTowardWhite (look.pointerColour, 0.952381f);
        }

        drawVectorKnob (g, area, proportion, look, isEnabled());

        if (look.showValueText && ! inlineEditing)
            drawValueText (g, area, look);

        return true;
    }

    if (! filmstrip.isValid() || frameCount < 1 || frameWidth <= 0 || frameHeight <= 0)
        return false;

    const int index = getFrameIndex();
    // The source frame is offset along the strip. Frame 3 of a horizontal strip with 64-pixel
    // frames starts at x = 192.
    const int sourceX = horizontalStrip ? index * frameWidth : 0;
    const int sourceY = horizontalStrip ? 0 : index * frameHeight;
    const auto target = area.toNearestInt();

    if (g.clipRegionIntersects (target))
        g.drawImage (filmstrip, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                     sourceX, sourceY, frameWidth, frameHeight);

    return true;
}

void TavricKnob::drawValueText (juce::Graphics& g, juce::Rectangle<float> area, const KnobStyle& styleToUse)
{
    // Full-length parameter text; empty text and "na" are not drawn.
    const auto text = (parameter != nullptr ? parameter->getText ((float) getValue(), 0)
                                            : getTextFromValue (getValue())).trim();

    if (text.isEmpty() || text == "na")
        return;

    const auto textArea = area.reduced (area.getWidth() * styleToUse.valueTextInset, area.getHeight() * styleToUse.valueTextInset);

    if (textArea.getWidth() <= 6.0f || textArea.getHeight() <= 6.0f)
        return;

    // Height is style.valueTextHeight times the face height, else 14. It is capped by 14, the text
    // area height and 0.58 of its width, with a floor of 6. For a 40-pixel face with 0.3 and a
    // 30×30 text area: min(12, 14, 30, 17.4) = 12.
    float height = styleToUse.valueTextHeight > 0.0f ? styleToUse.valueTextHeight * area.getHeight() : 14.0f;
    height = juce::jmax (juce::jmin (height, 14.0f, textArea.getHeight(), 0.58f * textArea.getWidth()), 6.0f);

    // The font is rebuilt only when the height moves by more than 0.05, so a steady knob reuses it
    // from paint to paint.
    if (std::abs (height - valueFontHeight) > 0.05f)
    {
        valueFont = valueFont.withHeight (height);
        valueFontHeight = height;
    }

    const float opacity = isEnabled() ? 1.0f : 0.55f;
    // Small knobs get a shallower shadow.
    const float shadowOffset = area.getHeight() <= 40.0f ? 0.6f : 1.0f;

    // Snaps the text box to whole pixels; width and height stay as they are.
    auto rounded = [] (juce::Rectangle<float> r) { return r.withPosition (std::round (r.getX()), std::round (r.getY())); };

    g.setFont (valueFont.withHorizontalScale (valueTextSqueeze (text, area, styleToUse)));
    g.setColour (styleToUse.valueTextShadowColour.withMultipliedAlpha (opacity));
    g.drawText (text, rounded (textArea.translated (0.0f, shadowOffset)), juce::Justification::centred, false);
    g.setColour (styleToUse.valueTextColour.withMultipliedAlpha (opacity));
    g.drawText (text, rounded (textArea), juce::Justification::centred, false);
}

// room is the chord of the clear circle at ±halfHeight. With clearRadius 10 and halfHeight 6, room
// = 2·√(100 − 36) = 16, so text 20 wide gets scale 0.8. Text needing less than 0.5 is left at full
// width.
float TavricKnob::valueTextSqueeze (const juce::String& text, juce::Rectangle<float> area, const KnobStyle& styleToUse) const
{
    // A style whose pointer stays near the rim leaves the middle to the text:
    // a text too wide for the circle inside the pointer is narrowed so the
    // pointer never runs through it, at any angle. A style whose pointer
    // starts near the centre is drawn as it is.
    constexpr float gap = 1.0f, narrowest = 0.5f;

    const KnobGeometry geometry (area, styleToUse);
    const float clearRadius = styleToUse.pointerInnerRadius * geometry.s - geometry.pointerThickness * 0.5f - gap;
    const float halfHeight = valueFont.getHeight() * 0.5f;

    if (clearRadius <= halfHeight)
        return 1.0f;

    const float room = 2.0f * std::sqrt (clearRadius * clearRadius - halfHeight * halfHeight);
    const float width = valueFont.getStringWidthFloat (text);

    if (width <= room)
        return 1.0f;

    const float squeeze = room / width;
    return squeeze >= narrowest ? squeeze : 1.0f;
}

int TavricKnob::getFrameIndex() const
{
    // An empty range or a single frame always shows frame 0.
    if (rangeLength == 0.0 || lastFrameIndex <= 0)
        return 0;

    const double length = getMaximum() - getMinimum();
    const double p = length > 0.0 ? juce::jlimit (0.0, 1.0, (getValue() - getMinimum()) / length) : 0.0;
    // The tiny epsilon keeps a value that lands on a frame boundary from dropping a frame through
    // rounding. With 64 frames (last 63), value 1 gives frame 63 and 0.5 gives floor(31.5) = 31.
    return juce::jlimit (0, lastFrameIndex, (int) std::floor ((double) lastFrameIndex * p + 0.000001));
}

void TavricKnob::paint (juce::Graphics& g)
{
    // An empty range or a non-finite proportion draws the knob at its start; the rest is clamped
    // to 0..1.
    double proportion = 0.0;

    if (getMaximum() > getMinimum())
        proportion = valueToProportionOfLength (getValue());

    if (! std::isfinite (proportion))
        proportion = 0.0;

    drawKnob (g, getDrawArea(), (float) juce::jlimit (0.0, 1.0, proportion));
}

juce::String TavricKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    // The parameter's own text, whatever its length.
    const auto text = parameter->getText ((float) value, 0);
    // With nameInValueText the text becomes "Name: value".
    return nameInValueText ? parameter->getName (50) + ": " + text : text;
}

//==============================================================================
bool TavricKnob::captionEditorOpen() const
{
    return captionLabel.isBeingEdited();
}

// Does nothing when no return value is set or when it lies outside the range.
void TavricKnob::returnToDefault()
{
    if (! isDoubleClickReturnEnabled())
        return;

    const double target = getDoubleClickReturnValue();

    if (target < getMinimum() || target > getMaximum())
        return;

    // One host gesture around the one write.
    const ScopedDragNotification gesture (*this);
    // Synchronous, so listeners and the parameter see the write before the gesture ends.
    setValue (target, juce::sendNotificationSync);
}

void TavricKnob::mouseDown (const juce::MouseEvent& event)
{
    // Set before any early return; mouseUp clears it again.
    dragging = true;

    const auto mods = mouseDownModifiers (event, swapMouseButtons);
    // The event is taken into the knob's coordinates and given the modifiers from
    // mouseDownModifiers, so Slider::mouseDown sees them.
    const auto e = withModifiers (event.eventComponent == this ? event : event.getEventRelativeTo (this), mods);

    // Priority: Alt returns to default, Shift opens the editor, and the popup-menu click opens the
    // menu. Only a plain press starts a drag.
    if (mods.isAltDown())
    {
        if (isEnabled())
            returnToDefault();

        return;
    }

    if (editable && mods.isShiftDown())
    {
        editValue();
        return;
    }

    if (mods.isPopupMenu() && (editable || isLockable() || isRandomLockable() || midiLearnable))
    {
        showContextMenu();
        return;
    }

    if (editable && editValueBubble != nullptr && ! inlineEditing)
        hideEditBubbleSoon (valuePopupStyle == ValuePopupStyle::valueBubble ? 250 : 150);

    if (valuePopupStyle == ValuePopupStyle::popupDisplay && popupDisplay == nullptr)
        showPopupDisplay();
    else if (valuePopupStyle == ValuePopupStyle::valueBubble)
        showValueBubble (false);

    juce::Slider::mouseDown (e);
}

void TavricKnob::mouseDrag (const juce::MouseEvent& event)
{
    dragging = true;
    // Drags starting on the caption label arrive through its mouse listener and are taken into the
    // knob's coordinates first.
    const auto e = event.eventComponent == this ? event : event.getEventRelativeTo (this);

    if (isEnabled())
        juce::Slider::mouseDrag (e);

    switch (valuePopupStyle)
    {
        case ValuePopupStyle::caption:
            updateValueText();
            break;

        case ValuePopupStyle::popupDisplay:
            if (popupDisplay != nullptr)
                popupDisplay->setText (getTextFromValue (getValue()));
            break;

        case ValuePopupStyle::valueBubble:
            if (! e.mods.isShiftDown())
            {
                if (editable && editValueBubble != nullptr && ! inlineEditing)
                    hideEditBubbleSoon (250);

                showValueBubble (false);
            }
            break;

        default:
            break;
    }

    // Any drag closes an open editor. The inline one keeps its text and applies it.
    if (editable)
    {
        if (inlineEditing)
            captionLabel.hideEditor (false);
        else if (editValueBubble != nullptr)
            editValueBubble->hideBubble();
    }
}

void TavricKnob::mouseUp (const juce::MouseEvent& event)
{
    dragging = false;

    // Popups stay 500 ms after release before their own timers act.
    if (valuePopupStyle == ValuePopupStyle::popupDisplay && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (valuePopupStyle == ValuePopupStyle::valueBubble && valueBubble != nullptr)
        valueBubble->startTimer (500);

    juce::Slider::mouseUp (event.eventComponent == this ? event : event.getEventRelativeTo (this));
}

void TavricKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Double-clicks on the caption label are ignored here because the label opens its editor on
    // them.
    if (event.eventComponent != this || ! isEnabled())
        return;

    returnToDefault();

    if (valuePopupStyle == ValuePopupStyle::valueBubble && valueBubble != nullptr)
    {
        valueBubble->setText (getTextFromValue (getValue()));

        if (valueBubble->targetOpacity > valueBubble->getAlpha())
            valueBubble->fadeIn (false);

        valueBubble->startTimer (600);
    }
}

void TavricKnob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! nameWhenIdle)
        updateValueText();

    const double interval = getInterval();

    // A parameter with a step gets this stepping; otherwise the slider's own wheel handling runs.
    // A disabled knob hands the wheel to the base Component, which passes it to the parent.
    if (parameter != nullptr && interval > 0.0)
    {
        if (wheel.isInertial)
            return;

        // Horizontal scrolling counts when it dominates, with its sign flipped.
        const float delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

        // No movement, or none that can be counted, moves nothing.
        if (delta == 0.0f || ! std::isfinite (delta))
            return;

        const double direction = wheel.isReversed ? -1.0 : 1.0;
        const double minimum = getMinimum(), maximum = getMaximum();
        const double value = getValue();
        double newValue;

        if (wheel.isSmooth)
        {
            // Smooth wheels add up fractions of a step. With interval 0.25 and delta 0.1, each
            // event adds 0.24, so the fifth event passes 1.0, moves one step and keeps 0.2.
            wheelAccumulator += (double) delta * 0.6 / interval * direction;
            double steps = std::trunc (wheelAccumulator);
            wheelAccumulator -= steps;

            if (steps == 0.0)
                return;

            // Whole turns through every position change nothing.
            const double positions = juce::jmax (std::round ((maximum - minimum) / interval) + 1.0, 1.0);
            steps = std::fmod (steps, positions);

            // The value wraps around the ends. Interval 0.25 gives 5 positions and a span of 1.25,
            // so 1.0 plus one step is 1.25, which wraps to 0.
            const double span = positions * interval;
            newValue = value + steps * interval;

            while (newValue > maximum)
                newValue -= span;

            while (newValue < minimum)
                newValue += span;

            newValue = juce::jmin (newValue, maximum);
        }
        else
        {
            // A notched wheel moves one step, snapped to the grid. Passing the maximum lands on
            // the minimum and the reverse; 1.0 plus 0.25 becomes 0.
            newValue = std::round ((value + direction * (delta > 0.0f ? interval : -interval)) / interval) * interval;

            if (newValue > maximum)
                newValue = minimum;
            else if (newValue < minimum)
                newValue = maximum;
        }

        {
            const ScopedDragNotification gesture (*this);
            setValue (newValue, juce::sendNotificationSync);
        }

        if (! nameWhenIdle)
            updateValueText();
    }
    else if (isEnabled())
    {
        juce::Slider::mouseWheelMove (event, wheel);
    }
    else
    {
        juce::Component::mouseWheelMove (event, wheel);
    }

    if (valuePopupStyle == ValuePopupStyle::popupDisplay)
    {
        showPopupDisplay();
        popupDisplay->startTimer (500);
    }
    else if (valuePopupStyle == ValuePopupStyle::valueBubble)
    {
        if (editable && editValueBubble != nullptr && ! inlineEditing)
            hideEditBubbleSoon (150);

        showValueBubble (false);
        valueBubble->startTimer (600);
    }
}

void TavricKnob::mouseEnter (const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter (event);

    // After 200 ms the caption timer starts showing the value text for as long as the mouse stays.
    if (valuePopupStyle == ValuePopupStyle::caption)
        startTimer (captionTimer, 200);

    if (bubbleOnHover)
    {
        if (editable && editValueBubble != nullptr && ! inlineEditing)
            hideEditBubbleSoon (250);

        showValueBubble (true);
    }
}

void TavricKnob::mouseExit (const juce::MouseEvent& event)
{
    juce::Slider::mouseExit (event);

    switch (valuePopupStyle)
    {
        case ValuePopupStyle::caption:
            // After 450 ms the name comes back, unless the caption is being edited.
            if (! captionEditorOpen())
                startTimer (captionTimer, 450);
            break;

        case ValuePopupStyle::popupDisplay:
            if (popupDisplay != nullptr)
                popupDisplay->startTimer (500);
            break;

        case ValuePopupStyle::valueBubble:
            if (valueBubble != nullptr)
            {
                if (bubbleOnHover)
                    valueBubble->hideBubble (true);
                else
                    valueBubble->startTimer (500);
            }
            break;

        default:
            break;
    }
}

void TavricKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
    refreshValueFont();
}

void TavricKnob::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();

    // A new parent may bring another look without telling the knob; the
    // menu and the value font must follow it.
    if (&getLookAndFeel() != resolvedLookAndFeel)
        lookAndFeelChanged();
}

//==============================================================================
void TavricKnob::showCaptionLabel()
{
    // The nested mouse listener lets presses and drags on the caption turn the knob too.
    // Double-click opens its editor.
    addAndMakeVisible (captionLabel);
    captionLabel.setFont (captionFont);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setText (nameWhenIdle ? captionName : getTextFromValue (getValue()), juce::dontSendNotification);
    captionLabel.setEditable (false, true, false);
    captionLabel.addListener (this);
    captionLabel.addMouseListener (this, true);
}

void TavricKnob::labelTextChanged (juce::Label* label)
{
    if (label != &captionLabel)
        return;

    // The parameter parses the text into a normalised value; without a parameter this gives 0.
    const double value = getValueForText (captionLabel.getText());

    // Text that reads as no number leaves the value where it was.
    if (std::isfinite (value))
    {
        const ScopedDragNotification gesture (*this);
        setValue (value, juce::sendNotificationSync);
    }

    // Rewrites the caption in the parameter's own format after the edit.
    if (! nameWhenIdle)
        updateValueText();
}

void TavricKnob::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label != &captionLabel)
        return;

    // The inline editor is made transparent, with text, caret and selection in the value colour;
    // the selection uses 0x47 alpha.
    if (inlineEditing)
    {
        const auto colour = style.valueTextColour;
        captionLabel.setBounds (getInlineEditorBounds());

        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::textColourId, colour);
        editor.setColour (juce::TextEditor::highlightedTextColourId, colour);
        editor.setColour (juce::CaretComponent::caretColourId, colour);
        editor.setColour (juce::TextEditor::highlightColourId, colour.withAlpha ((juce::uint8) 0x47));
        editor.applyColourToAllText (colour);
        editor.setJustification (juce::Justification::centred);
        editor.selectAll();
        return;
    }

    const int s = juce::jmax (scale, 1);
    // The caption editor is re-centred on the knob using editorBaseWidth.
    captionLabel.setBounds ((int) captionX + getWidth() / 2 - editorBaseWidth / 2, (frameHeight + 6) / s, getWidth(), captionHeight);
}

void TavricKnob::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != &captionLabel)
        return;

    // Ends the inline edit. The label stays visible only when it is also the caption.
    if (inlineEditing)
    {
        inlineEditing = false;
        const bool captionStyle = valuePopupStyle == ValuePopupStyle::caption;
        captionLabel.setVisible (captionStyle);

        if (captionStyle)
            layoutCaption();

        repaint();
        return;
    }

    layoutCaption();
    // Soon after a caption edit, the caption timer decides between the value text and the name.
    startTimer (captionTimer, 50);
}

void TavricKnob::timerCallback (int timerId)
{
    // Keeps ticking while the knob or caption is hovered or dragged, refreshing the value text on
    // each tick. It stops once an editor is open or the name has been put back.
    if (timerId != captionTimer)
        return;

    if (captionEditorOpen())
    {
        stopTimer (captionTimer);
        return;
    }

    if (isMouseOverOrDragging() || dragging || captionLabel.isMouseOver (true))
    {
        updateValueText();
        return;
    }

    if (nameWhenIdle)
        captionLabel.setText (captionName, juce::dontSendNotification);

    stopTimer (captionTimer);
}
}
