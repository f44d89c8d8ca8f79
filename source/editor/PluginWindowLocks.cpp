// The plug-in window's locks: lock messages from the controls, the processor's
// list of locked parameter names, and the restore after each build.
//
// The controls hold the truth while the window exists; the processor keeps a
// copy for the host state. A panel build leaves the knobs unlocked until the
// restore a second later, so anything that reads or rewrites the locks before
// then (a lock message, the randomiser) runs the restore first: otherwise the
// stored list would be rebuilt from unlocked knobs and lost for good.

#include "KelvanePluginWindow.h"

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace windowLocks
{
    constexpr int lockRestoreTimerId = 1;
    constexpr int parameterNameLength = 50;

    static juce::String nameOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.getName (parameterNameLength);
    }

    // Exact and case-sensitive, as the names were stored.
    static bool isListed (const juce::StringArray& names, const juce::RangedAudioParameter* parameter)
    {
        return parameter != nullptr && names.contains (nameOf (*parameter), false);
    }
}

void KelvanePluginWindow::actionListenerCallback (const juce::String& message)
{
    namespace messages = tavric::ActionMessage;

    const bool lockChanged = message == messages::lockParameterUpdate;
    const bool lockAll = message == messages::lockParameterAll;
    const bool unlockAll = message == messages::unlockParameterAll;

    // Random-lock and MIDI-learn messages: nothing of this product acts on them.
    if (! (lockChanged || lockAll || unlockAll))
        return;

    restoreLocksIfPending();

    if (lockAll || unlockAll)
    {
        const bool lock = lockAll;

        // The knob's own setLocked shows or hides its padlock, re-runs its
        // visibility handling and makes random-locked follow.
        for (auto* knob : lockableKnobs)
            knob->setLocked (lock);

        // A button that cannot be locked (Bypass) stays counted as locked.
        for (auto* button : lockableButtons)
            button->setLocked (lock);

        for (auto* box : lockableBoxes)
            box->setLocked (lock);

        shiftButton.setLocked (lock);
    }

    storeParameterLocks();
}

void KelvanePluginWindow::storeParameterLocks()
{
    using namespace windowLocks;

    juce::StringArray names;

    for (auto* knob : lockableKnobs)
        if (auto* parameter = knob->getParameter(); parameter != nullptr && knob->isLockable() && knob->isLocked())
            names.add (nameOf (*parameter));

    for (auto* button : lockableButtons)
        if (auto* parameter = button->getParameter(); parameter != nullptr && button->isLocked())
            names.add (nameOf (*parameter));

    for (auto* box : lockableBoxes)
        if (auto* parameter = box->getParameter(); parameter != nullptr && box->isLockable() && box->isLocked())
            names.add (nameOf (*parameter));

    if (auto* shift = shiftButton.getParameter(); shift != nullptr && shiftButton.isLocked())
        names.add (nameOf (*shift));

    view.viewSettings.lockedParameterList = names.joinIntoString ("|");
    view.viewSettings.lockedParameters = std::move (names);
}

void KelvanePluginWindow::restoreParameterLocks()
{
    using namespace windowLocks;

    // Only sets locks: controls whose names are absent keep their state, and
    // the processor's list stays as it was (names no control has included).
    const auto stored = view.viewSettings.lockedParameters;

    for (auto* knob : lockableKnobs)
        if (isListed (stored, knob->getParameter()))
            knob->setLocked (true);

    for (auto* button : lockableButtons)
        if (isListed (stored, button->getParameter()))
            button->setLocked (true);

    for (auto* box : lockableBoxes)
        if (isListed (stored, box->getParameter()))
            box->setLocked (true);

    if (isListed (stored, shiftButton.getParameter()))
        shiftButton.setLocked (true);

    stopTimer (lockRestoreTimerId);
}

void KelvanePluginWindow::restoreLocksIfPending()
{
    if (isTimerRunning (windowLocks::lockRestoreTimerId))
        restoreParameterLocks();
}
}
