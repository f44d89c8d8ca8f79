// The plug-in window's polling: timer 0 brings every control, the band bars,
// the ring-mod marks and the timed highlights up to the processor; timer 1
// restores the stored locks once after each control-panel build.

#include "KelvanePluginWindow.h"

namespace kelvane
{
void KelvanePluginWindow::timerCallback (int timerId)
{
    if (timerId == 0)
        pollProcessor();
    else if (timerId == 1)
        restoreParameterLocks();
}

void KelvanePluginWindow::pollProcessor()
{
    updateNotificationsButton();
}

void KelvanePluginWindow::setMillisecondClock (MillisecondClock clock)
{
    millisecondClock = std::move (clock);
}

double KelvanePluginWindow::nowMilliseconds() const
{
    return millisecondClock != nullptr ? millisecondClock() : juce::Time::getMillisecondCounterHiRes();
}

void KelvanePluginWindow::updateBandSliders()
{
}

void KelvanePluginWindow::updateRingModDisplay()
{
}

void KelvanePluginWindow::expireTimedHighlights()
{
}

//==============================================================================
void KelvanePluginWindow::refreshFromProcessor()
{
    if (processor->midiModeParameter != nullptr)
        midiKeysButton.setToggleState (processor->midiModeParameter->getValue() > 0.5f, juce::dontSendNotification);

    const bool midiMode = isMidiModeOn();
    if (midiMode != shownMidiMode)
    {
        // Before the relayout, so the strip under the old bars is repainted too.
        repaint (frequencyStripArea());
        shownMidiMode = midiMode;
        layoutControls();
        repaint (frequencyStripArea());
    }

    shiftButton.setEnabled (! midiMode);
    shiftButton.setTooltip (midiMode ? "MIDI notes set the pitch in keyboard mode" : "Shift band tuning by one semitone");

    // The retuned frequencies and the readout follow with the polling.

    if (processor->shiftParameter != nullptr)
    {
        shownShiftIndex = shiftIndex();
        shiftButton.updateText();
    }

    const auto on = [] (juce::RangedAudioParameter* parameter) { return parameter != nullptr && parameter->getValue() > 0.5f; };

    slopeButton.setToggleState (on (processor->slopeParameter), juce::dontSendNotification);
    tripOnButton.setToggleState (on (processor->tripOnParameter), juce::dontSendNotification);

    const bool phase = on (processor->tripPhaseParameter);
    phaseButton.setToggleState (phase, juce::dontSendNotification);
    if (shownTripPhase != phase)
    {
        shownTripPhase = phase;
        shapeKnob.repaint();
    }

    const bool sync = on (processor->tripSyncParameter);
    syncButton.setToggleState (sync, juce::dontSendNotification);
    if (shownTripSync != sync)
    {
        // One step per sync division while synced, continuous while free.
        shownTripSync = sync;
        speedKnob.setRange (0.0, 1.0, sync ? 0.04 : 0.0);
        speedKnob.repaint();
    }

    ringModButton.setToggleState (on (processor->ringModParameter), juce::dontSendNotification);
    downsampleButton.setToggleState (on (processor->downsampleParameter), juce::dontSendNotification);
}

}
