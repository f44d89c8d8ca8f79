/*
 * Implements the toolkit button. Pictures set through setButtonImages or setup size it at the
 * chosen scale, and paintButton draws the on or off picture fitted into its bounds. A plain press
 * goes to ImageButton as a click, while a right or Ctrl press opens the lock and MIDI-learn menu
 * instead; the menu's result is applied here and then broadcast as an action message.
 * pressedAsButton carries the kind of press from mouseDown to mouseUp. A button that does not
 * toggle shows its on picture until a timer clears it after release, and a momentary one writes 1
 * on press and 0 after release.
 */
#include "TavricButton.h"

#include "ControlAttachment.h"

namespace tavric
{
namespace
{
    // Scales outside 1 to 3 fall back to 1, so sizeFromImage never divides by zero. For example, 0
    // or 4 become 1, and 2 stays 2.
    int normalisedScale (int scale)
    {
        return scale >= 1 && scale <= 3 ? scale : 1;
    }
}

TavricButton::TavricButton()
{
    // The menu takes the button's look-and-feel now. lookAndFeelChanged and parentHierarchyChanged
    // set it again, because the inherited look-and-feel can change once the button has a parent.
    contextMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TavricButton::~TavricButton()
{
    // Stops a pending flash so no timer callback reaches a destroyed button.
    stopTimer();
}

//==============================================================================
void TavricButton::setButtonImages (const juce::Image& offImage, const juce::Image& onImage, float opacity, bool resize)
{
    imageOpacity = opacity;
    // Normal and down pictures share the opacity and have no overlay colour; the hover slot stays
    // empty.
    setImages (false, true, true,
               offImage, opacity, juce::Colours::transparentBlack,
               {}, opacity, juce::Colours::transparentBlack,
               onImage, opacity, juce::Colours::transparentBlack);

    // The off picture's size, at least 1 even for a null image; sizeFromImage divides it by
    // imageScale.
    imageWidth = juce::jmax (offImage.getWidth(), 1);
    imageHeight = juce::jmax (offImage.getHeight(), 1);

    if (resize)
    {
        // Normalised again because imageScale is a public field that may have been set directly.
        imageScale = normalisedScale (imageScale);
        sizeFromImage();
    }
}

void TavricButton::setImageScale (int newScale)
{
    imageScale = normalisedScale (newScale);
    sizeFromImage();
}

void TavricButton::sizeFromImage()
{
    // Integer division: a 101 × 60 picture at scale 2 gives a 50 × 30 button.
    setSize (imageWidth / imageScale, imageHeight / imageScale);
}

void TavricButton::setup (juce::RangedAudioParameter* parameterToUse, const juce::Image& offImage, const juce::Image& onImage,
                          int x, int y)
{
    // A placeholder size; sizeFromImage at the end replaces it and keeps x and y.
    setBounds (x, y, 50, 50);
    // No resize here, since sizing happens once at the end of setup.
    setButtonImages (offImage, onImage, 1.0f, false);
    setClickingTogglesState (true);

    if (parameterToUse != nullptr)
    {
        setLockable (true);
        parameter = parameterToUse;
        // Starts from the parameter's normalised value, on above 0.5, without notification so no
        // listener reacts to setup itself.
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (50));
    }
    else
    {
        parameter = nullptr;
    }

    imageScale = normalisedScale (imageScale);
    sizeFromImage();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void TavricButton::setupWithListener (const juce::Image& offImage, const juce::Image& onImage, int x, int y,
                                      juce::Button::Listener* listener)
{
    // Unlike setup, nothing calls sizeFromImage here, so the button keeps these 50 × 50 bounds
    // until setImageScale is called.
    setBounds (x, y, 50, 50);
    setButtonImages (offImage, onImage, 1.0f, false);

    // Toggleable for accessibility only: an action button flashes its on
    // picture and never stays on. A window that wants one to latch says so.
    setClickingTogglesState (false);
    setToggleable (true);

    if (listener != nullptr)
        addListener (listener);

    imageWidth = juce::jmax (offImage.getWidth(), 1);
    imageHeight = juce::jmax (offImage.getHeight(), 1);
}

void TavricButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void TavricButton::syncFromParameter()
{
    // Silent, so listeners and the attachment do not echo the parameter's own change back to it.
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

//==============================================================================
void TavricButton::setLockable (bool shouldBeLockable)
{
    parameterLock.setLockable (shouldBeLockable);
}

void TavricButton::setLocked (bool shouldBeLocked)
{
    parameterLock.setLocked (shouldBeLocked);
}

void TavricButton::positionLockIcon()
{
    parameterLock.positionIcon();
    parameterLock.raiseIcon();
}

void TavricButton::visibilityChanged()
{
    // The padlock shows and hides with the button.
    parameterLock.updateIconVisibility();
}

//==============================================================================
void TavricButton::buildContextMenu()
{
    // Rebuilt on every show so it reflects the current lock and MIDI-learn state.
    contextMenu.clear();
    contextMenu.setLookAndFeel (&getLookAndFeel());

    // With MIDI learn, the lock goes into a submenu followed by the MIDI Learn submenu. Without
    // it, the lock items sit at the top level.
    if (midiLearnable)
    {
        if (isLockable())
        {
            parameterLock.addLockSubmenu (contextMenu, menuItems);
            contextMenu.addSeparator();
        }

        contextMenu.addSubMenu (TRANS ("MIDI Learn"), menuItems.createMidiLearnMenu (midiLearnState, learnedController));
        contextMenu.addSeparator();
    }
    else if (isLockable())
    {
        parameterLock.addLockItems (contextMenu, menuItems);
    }
}

void TavricButton::showContextMenu()
{
    buildContextMenu();

    auto* target = static_cast<juce::Component*> (this);

    // A nonzero menuOnGrandparent anchors the menu to the grandparent when both ancestors exist;
    // otherwise the button itself is used.
    if (menuOnGrandparent != 0 && getParentComponent() != nullptr && getParentComponent()->getParentComponent() != nullptr)
        target = getParentComponent()->getParentComponent();

    showWidgetMenu (contextMenu, *this, target, [this] (int itemId) { handleMenuResult (itemId); });
}

void TavricButton::handleMenuResult (int itemId)
{
    const auto choice = menuItems.choiceFor (itemId);

    // applyOwnChoice applies a lock or learn choice to this button, and listeners get the choice's
    // message only when it returns true.
    if (ParameterMenu::applyOwnChoice (choice, [this] (bool lock) { setLocked (lock); }, midiLearnState, midiLearnRemoved))
        sendActionMessage (ParameterMenu::messageFor (choice));
}

//==============================================================================
void TavricButton::writeParameter (float value)
{
    // An unbound button writes nothing.
    if (parameter == nullptr)
        return;

    // Sent as one complete gesture, so the host sees the momentary press or release as a single
    // edit.
    ControlAttachment (*parameter).setValueAsCompleteGesture (value);
}

void TavricButton::mouseDown (const juce::MouseEvent& event)
{
    const auto mods = mouseDownModifiers (event, swapMouseButtons);
    // Modifiers as adjusted by swapMouseButtons. A right-button or Ctrl press is the menu press.
    pressedAsButton = ! (mods.isRightButtonDown() || mods.isCtrlDown());

    if (! pressedAsButton)
    {
        // The menu press never reaches ImageButton, so it neither clicks nor toggles; the menu
        // opens only if it would have items.
        if (isLockable() || midiLearnable)
            showContextMenu();

        return;
    }

    // A button that does not toggle shows its on picture while pressed.
    if (! getClickingTogglesState())
        setToggleState (true, juce::dontSendNotification);

    if (momentary)
    {
        // The button is on and the parameter is at 1 before the base class handles the press.
        setToggleState (true, juce::dontSendNotification);
        writeParameter (1.0f);
    }

    juce::ImageButton::mouseDown (event);
}

void TavricButton::mouseUp (const juce::MouseEvent& event)
{
    // The release follows the press: with swapped buttons a right press is the button's press.
    if (std::exchange (pressedAsButton, false))
    {
        // The on picture stays for flashMilliseconds (80 ms) after release, then timerCallback
        // turns it off.
        if (! getClickingTogglesState())
            startTimer (flashMilliseconds);

        if (momentary)
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TavricButton> (this)]
                                             {
                                                 if (safe != nullptr)
                                                     safe->resetMomentary();
                                             });
    }

    // Always: a press the button took must be released, or it stays down.
    juce::ImageButton::mouseUp (event);
}

void TavricButton::resetMomentary()
{
    // Unlike the press, the release notifies listeners.
    setToggleState (false, juce::sendNotification);
    writeParameter (0.0f);
}

void TavricButton::timerCallback()
{
    // Silent, and stopped so the flash fires once.
    setToggleState (false, juce::dontSendNotification);
    stopTimer();
}

void TavricButton::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Only a button bound to a parameter: the wheel must never fire an action
    // (randomise, save, delete...), nor latch a button the window toggles.
    if (parameter == nullptr)
    {
        // The base Component passes the wheel on to the parent.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    // Up or left turns the button on, and down or right turns it off; movement within ±0.01 is
    // ignored. For example, deltaY 0.2 turns it on and deltaX 0.05 turns it off. Listeners are
    // notified so the change reaches the parameter through the attachment.
    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        setToggleState (false, juce::sendNotification);
}

bool TavricButton::keyPressed (const juce::KeyPress&)
{
    // Returning false leaves every key to the parent.
    return false;
}

void TavricButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void TavricButton::parentHierarchyChanged()
{
    juce::ImageButton::parentHierarchyChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

//==============================================================================
juce::Image TavricButton::getCurrentImage() const
{
    return getToggleState() ? getDownImage() : getNormalImage();
}

void TavricButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto image = getCurrentImage();

    // A missing picture draws nothing.
    if (! image.isValid())
        return;

    // Scaled to fit, keeping its proportions, centred.
    const auto area = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .appliedTo (image.getBounds().toFloat(), getLocalBounds().toFloat())
                          .toNearestInt();

    // const_cast because drawImageButton takes a non-const pointer. With a transparent overlay,
    // only imageOpacity affects the drawing. For example, a 100 × 50 picture in a 50 × 50 button
    // is drawn at 50 × 25, at y 12.5 rounded to whole pixels.
    getLookAndFeel().drawImageButton (g, const_cast<juce::Image*> (&image), area.getX(), area.getY(),
                                      area.getWidth(), area.getHeight(), juce::Colours::transparentBlack,
                                      imageOpacity, *this);
}
}
