// The plug-in window's polling: timer 0 brings every control, the band bars,
// the ring-mod marks and the timed highlights up to the processor; timer 1
// restores the stored locks once after each control-panel build.
//
// The audio thread never waits for any of this: the poll reads only values
// the processor publishes as atomics (parameters and its display snapshot:
// levels, Trip, analysis, retuned frequencies, ring-mod set) and takes no lock.

#include "KelvanePluginWindow.h"
#include "WindowPainting.h"

#include <cmath>
#include <utility>

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace windowPolling
{
    // Below these a change is not worth a repaint.
    constexpr float tripPanStep = 0.001f;

    // The bars' look reads these; made once, not looked up on every poll.
    static const juce::Identifier& ringModSelectedId()
    {
        static const juce::Identifier id { RetroLookAndFeel::ringModSelectedProperty };
        return id;
    }
}

void KelvanePluginWindow::timerCallback (int timerId)
{
    if (timerId == 0)
        pollProcessor();
    else if (timerId == 1)
        restoreParameterLocks();
}

void KelvanePluginWindow::pollProcessor()
{
    syncControlsFromParameters();
    updateAnalysisGhost();
    updateBandSliders();
    refreshFromProcessor();

    const float pan = view.display.tripPan();
    if (std::abs (pan - tripPanDisplay.getPanPosition()) > windowPolling::tripPanStep)
    {
        tripPanDisplay.setPanPosition (pan);
        tripPanDisplay.repaint();
    }

    updateRingModDisplay();
    expireTimedHighlights();

    for (const auto& strip : crtRollBar.step (nowMilliseconds(), getWidth(), getHeight(), crtOn, isShowing()))
        repaint (strip);

    // The circuit view is never shown: its bubble hiding and colouring have
    // nothing to act on.

    // A preset the host or the processor changed: the browser follows, and
    // the drop-down shows its name without rebuilding its menu. Told once
    // per path, so a browser not yet bound costs nothing per poll.
    const auto& presetPath = view.viewSettings.presetPath;
    if (presetBrowser.getCurrentPresetPath() != presetPath)
    {
        presetBrowser.pollCurrentPreset();

        if (presetPath != shownPresetPath)
        {
            shownPresetPath = presetPath;
            presetBox.setCurrentPreset (presetPath, false, false);

            // A preset the host loaded brings its own band levels.
            showBandInfo (bandField.getReadoutBand());
        }
    }

    updateNotificationsButton();
}

void KelvanePluginWindow::syncControlsFromParameters()
{
    // The poll is when a control learns its parameter's value: each
    // attachment hands it over (a knob being dragged keeps the user's value).
    for (auto& attachment : knobAttachments)
        attachment->pushParameterValue();

    for (auto& attachment : buttonAttachments)
        attachment->pushParameterValue();

    for (auto& attachment : boxAttachments)
        attachment->pushParameterValue();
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
    bandField.updateBars();
}

void KelvanePluginWindow::updateRingModDisplay()
{
    const bool ringModOn = view.parameters.ringModParameter != nullptr && view.parameters.ringModParameter->getValue() >= 0.5f;
    const auto mask = view.display.ringModSet() & KelvaneDisplaySnapshot::allBandsMask;

    const char* text = mask != 0 ? "CLEAR" : "RANDOM";
    if (ringModActionButton.getButtonText() != text)
        ringModActionButton.setButtonText (text);

    ringModActionButton.setVisible (ringModOn);

    const auto& selectedId = windowPolling::ringModSelectedId();

    for (int band = 0; band < numBands; ++band)
    {
        const bool selected = ringModOn && ((mask >> band) & 1) != 0;
        auto& bar = bandField.bar (band);

        if ((bool) bar.getProperties().getWithDefault (selectedId, false) != selected)
        {
            bar.getProperties().set (selectedId, selected);
            bar.repaint();
        }
    }
}

void KelvanePluginWindow::expireTimedHighlights()
{
    const double now = nowMilliseconds();

    if (flashLabel.isVisible() && now >= flashUntil)
        flashLabel.setVisible (false);

    bandField.expirePanDimming (now);
}

//==============================================================================
void KelvanePluginWindow::refreshFromProcessor()
{
    // The toggles named here take their parameters' values now, not only at the next poll.
    const auto pushToggle = [this] (const juce::Button& button)
    {
        if (auto* attachment = attachmentOf (button))
            attachment->pushParameterValue();
    };

    pushToggle (midiKeysButton);

    const bool midiMode = isMidiModeOn();
    const bool modeChanged = midiMode != shownMidiMode;
    if (modeChanged)
    {
        // The scale, the grid and the marks move with the bars: where they
        // were and where they go, so nothing of the old layout stays on screen.
        repaint (barDependentArea (bandField.bar (0).getHeight()));
        shownMidiMode = midiMode;
        layoutControls();
        repaint (barDependentArea (bandField.bar (0).getHeight()));
    }

    shiftButton.setEnabled (! midiMode);
    shiftButton.setTooltip (midiMode ? "MIDI notes set the pitch in keyboard mode" : "Shift band tuning by one semitone");

    // The notes' retuning shows in the readout and the painted frequencies.
    bool retuned = modeChanged;
    for (int band = 0; band < numBands; ++band)
    {
        const float frequency = midiMode ? view.display.retunedFrequency (band) : 0.0f;

        if (frequency != shownRetunedFrequencies[(size_t) band])
        {
            shownRetunedFrequencies[(size_t) band] = frequency;
            retuned = true;
        }
    }

    if (retuned)
    {
        showBandInfo (bandField.getReadoutBand());

        const int width = getWidth() < 920 ? getWidth() - 40 : 880;
        const int height = getHeight() <= 384 ? getHeight() - 102 : 283;
        repaint (40, 102, width, height);
    }

    if (view.parameters.shiftParameter != nullptr)
    {
        const int shift = shiftIndex();
        const int previous = std::exchange (shownShiftIndex, shift);
        shiftButton.updateText();

        if (shift != previous)
        {
            showBandInfo (bandField.getReadoutBand());
            repaint (frequencyStripArea());
        }
    }

    const auto on = [] (juce::RangedAudioParameter* parameter) { return parameter != nullptr && parameter->getValue() > 0.5f; };

    pushToggle (slopeButton);
    pushToggle (tripOnButton);

    const bool phase = on (view.parameters.tripPhaseParameter);
    pushToggle (phaseButton);
    if (shownTripPhase != phase)
    {
        shownTripPhase = phase;
        shapeKnob.repaint();
    }

    const bool sync = on (view.parameters.tripSyncParameter);
    pushToggle (syncButton);
    if (shownTripSync != sync)
    {
        // One step per sync division while synced, continuous while free.
        shownTripSync = sync;
        speedKnob.setRange (0.0, 1.0, sync ? 0.04 : 0.0);
        speedKnob.repaint();
    }

    pushToggle (ringModButton);
    pushToggle (downsampleButton);
}

}
