/*
 * Implements the two header buttons. ChoiceCycleButton writes a choice parameter through a
 * ControlAttachment, one complete gesture per step, and refreshes its text from the parameter;
 * mouseDown sorts each press into the lock menu, a step of its own or an ordinary button press,
 * and only the last reaches TextButton's drag and click handling. The lock menu is rebuilt on
 * every opening and its results go out as action messages, while the padlock child follows
 * setLocked and visibility. PaletteCycleButton remembers at press time whether the right button
 * was used, so its click can ask for a step back.
 */
#include "CycleButtons.h"

#include "toolkit/ParameterMenus.h"
#include "toolkit/ToolkitArtwork.h"

#include <cmath>
#include <utility>

namespace kelvane
{
namespace
{
    constexpr int lockIconInset = 2;
    constexpr int lockIconSize = 13;
    // Wheel deltas at or below this on both axes are ignored.
    constexpr float wheelThreshold = 0.01f;
}

ChoiceCycleButton::ChoiceCycleButton()
{
    lockIcon.setImage (tavric::getPadlockImage(), juce::RectanglePlacement::centred);
    // The padlock lets presses through to the button beneath it.
    lockIcon.setInterceptsMouseClicks (false, false);
    // Added hidden; visibilityChanged and updateLockIcon decide when it shows.
    addChildComponent (lockIcon);
    // The menu takes the button's look, and is re-pointed whenever that can change: a look change,
    // a new parent, each opening.
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

ChoiceCycleButton::~ChoiceCycleButton()
{
    lockMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void ChoiceCycleButton::setParameter (tavric::TavricParameterChoice* parameterToCycle)
{
    parameter = parameterToCycle;

    if (parameter == nullptr)
        attachment.reset();
    else if (attachment == nullptr || &attachment->getParameter() != parameter)
        attachment = std::make_unique<tavric::ControlAttachment> (*parameter);

    updateText();
}

void ChoiceCycleButton::updateText()
{
    if (parameter != nullptr)
        setButtonText (parameter->choices[parameter->getIndex()]);
}

void ChoiceCycleButton::cycle (int step)
{
    if (parameter == nullptr)
        return;

    const int count = parameter->choices.size();

    if (count < 1)
        return;

    // Wraps both ways, whatever the step.
    const int index = (((parameter->getIndex() + step) % count) + count) % count;

    // Example of the wrap: 3 choices at index 0 stepped by -4 give ((-4 % 3) + 3) % 3 = 2. The
    // index is snapped and normalised through the parameter's range; a single choice always writes
    // 0.
    const auto& range = parameter->getNormalisableRange();
    const float normalised = count > 1 ? range.convertTo0to1 (range.snapToLegalValue ((float) index)) : 0.0f;

    // Not null here, since setParameter makes an attachment whenever it sets a parameter.
    attachment->setValueAsCompleteGesture (normalised);

    updateText();
}

void ChoiceCycleButton::stepByItself()
{
    cycle (1);

    // onChange follows only steps the button makes itself, so the window hears of wheel steps and
    // swapped right presses.
    if (onChange)
        onChange();
}

//==============================================================================
void ChoiceCycleButton::mouseDown (const juce::MouseEvent& event)
{
    const auto mods = event.mods;
    bool menu = false, step = false;

    // Unswapped: the right button or Ctrl opens the menu. Swapped: the left button opens it, the
    // right one steps unless Ctrl is down, and any other button opens it only with Ctrl.
    if (! swapMouseButtons)
        menu = mods.isRightButtonDown() || mods.isCtrlDown();
    else if (mods.isLeftButtonDown())
        menu = true;
    else if (mods.isRightButtonDown())
        (mods.isCtrlDown() ? menu : step) = true;
    else
        menu = mods.isCtrlDown();

    // Only a press handed to TextButton counts as a button press, which mouseDrag checks.
    pressedAsButton = ! (menu || step);

    if (menu)
        showLockMenu();
    else if (step)
        stepByItself();
    else
        juce::TextButton::mouseDown (event);
}

void ChoiceCycleButton::mouseDrag (const juce::MouseEvent& event)
{
    // A drag would press the button, and its release click it: only for a
    // press the button took.
    if (pressedAsButton)
        juce::TextButton::mouseDrag (event);
}

void ChoiceCycleButton::mouseUp (const juce::MouseEvent& event)
{
    pressedAsButton = false;
    juce::TextButton::mouseUp (event);
}

void ChoiceCycleButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Not a number fails both tests, so it moves nothing.
    if (! (std::abs (wheel.deltaY) > wheelThreshold || std::abs (wheel.deltaX) > wheelThreshold))
        return;

    // Up or left steps forward, down or right steps back: deltaY 0.2 gives +1, deltaY -0.2 gives
    // -1.
    cycle (wheel.deltaY > 0.0f || wheel.deltaX < 0.0f ? 1 : -1);

    if (onChange)
        onChange();
}

void ChoiceCycleButton::resized()
{
    juce::TextButton::resized();
    // The padlock sits 2 px in from the top-left, 13 x 13, whatever the button's size.
    lockIcon.setBounds (lockIconInset, lockIconInset, lockIconSize, lockIconSize);
}

void ChoiceCycleButton::visibilityChanged()
{
    juce::TextButton::visibilityChanged();
    lockIcon.setVisible (isVisible() && locked);
}

void ChoiceCycleButton::lookAndFeelChanged()
{
    juce::TextButton::lookAndFeelChanged();
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

void ChoiceCycleButton::parentHierarchyChanged()
{
    juce::TextButton::parentHierarchyChanged();
    // A new parent can bring a different inherited look, so the menu follows it.
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

//==============================================================================
void ChoiceCycleButton::showLockMenu()
{
    // Cleared and refilled each time, so the items reflect the current lock state.
    lockMenu.clear();
    lockMenu.setLookAndFeel (&getLookAndFeel());

    // The same items, numbers and padlocks as the toolkit's widgets give;
    // the padlocks in the menu's own text colour, so they show on whatever
    // background the menu's look gives it.
    const auto iconColour = getLookAndFeel().findColour (juce::PopupMenu::textColourId);
    const tavric::ParameterMenu items (tavric::ParameterMenu::knobAndButtonIdBase);
    lockMenu.addSubMenu (TRANS ("Parameter Lock"), items.createLockMenu (locked, iconColour));

    openLockMenu();
}

void ChoiceCycleButton::openLockMenu()
{
    lockMenu.showMenuAsync (juce::PopupMenu::Options()
                                .withTargetComponent (this)
                                .withMousePosition()
                                .withStandardItemHeight (24),
                            makeLockMenuCallback());
}

std::function<void (int)> ChoiceCycleButton::makeLockMenuCallback()
{
    return [safe = juce::Component::SafePointer<ChoiceCycleButton> (this)] (int itemId)
    {
        if (safe != nullptr)
            safe->lockMenuResult (itemId);
    };
}

void ChoiceCycleButton::lockMenuResult (int itemId)
{
    switch (itemId)
    {
        case lockId:
        case unlockId:
            // Lock and unlock change the state here first, then tell listeners; the 0 a dismissed
            // menu returns falls to default.
            setLocked (itemId == lockId);
            sendActionMessage (tavric::ActionMessage::lockParameterUpdate);
            break;

        // The window locks or unlocks every control, this one too.
        case lockAllId:
            sendActionMessage (tavric::ActionMessage::lockParameterAll);
            break;

        case unlockAllId:
            sendActionMessage (tavric::ActionMessage::unlockParameterAll);
            break;

        default:
            break;
    }
}

void ChoiceCycleButton::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;
    updateLockIcon();
}

void ChoiceCycleButton::updateLockIcon()
{
    lockIcon.setVisible (isVisible() && locked);
    // Raised above the button's other children without taking focus.
    lockIcon.toFront (false);
}

//==============================================================================
void PaletteCycleButton::mouseDown (const juce::MouseEvent& event)
{
    // Recorded here for clicked, which TextButton calls from its mouseUp.
    pressedWithRightButton = event.mods.isRightButtonDown();
    juce::TextButton::mouseDown (event);
}

void PaletteCycleButton::mouseUp (const juce::MouseEvent& event)
{
    juce::TextButton::mouseUp (event);
    // Cleared only after the base mouseUp, which calls clicked, so clicked still sees it; this
    // also clears it when a release clicks nothing.
    pressedWithRightButton = false;
}

void PaletteCycleButton::clicked (const juce::ModifierKeys& mods)
{
    // A release may no longer carry the button that was pressed.
    const bool backwards = mods.isRightButtonDown() || std::exchange (pressedWithRightButton, false);

    // The exchange above also clears the flag, so a later click is not taken as backwards.
    if (onCycle)
        onCycle (backwards ? -1 : 1);
}
}
