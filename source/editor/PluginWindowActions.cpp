// The plug-in window's one-shot actions over many parameters: the randomiser,
// FLIP, ANALYZE and the ring-mod band choice.

#include "KelvanePluginWindow.h"

#include "AnalysisGhost.h"

#include <algorithm>
#include <cmath>

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace windowActions
{
    static_assert (AnalysisGhost::numBands == KelvanePluginWindow::numBands);

    // The randomiser's draw: capped below 1, so a two-decimal value stops at 0.99.
    float draw (juce::Random& random)
    {
        return std::min (random.nextFloat(), 0.9999999f);
    }

    float twoDecimals (float r)
    {
        return std::floor (r * 100.0f) / 100.0f;
    }

    bool isOn (const juce::RangedAudioParameter* parameter)
    {
        return parameter != nullptr && parameter->getValue() >= 0.5f;
    }

    // The knob takes its value at once, without a notification, and the
    // parameter is written here inside a gesture of its own. An asynchronous
    // notification would arrive after a poll had put the old value back on
    // the knob, and then write that old value.
    void takeRandomValue (tavric::KnobAttachment* attachment, tavric::TavricKnob& knob, double value)
    {
        knob.setValue (value, juce::dontSendNotification);

        if (attachment != nullptr)
            attachment->setValueAsCompleteGesture ((float) knob.getValue()); // as the knob's steps allow

        if (! knob.dragging)
            knob.updateValueText();
    }

    bool isRandomLocked (const tavric::TavricKnob& knob)
    {
        return knob.isRandomLockable() && knob.isRandomLocked();
    }
}

void KelvanePluginWindow::randomiseAll()
{
    using namespace windowActions;

    // Locks still waiting for their restore would otherwise be ignored.
    restoreLocksIfPending();

    // SPEED, INTENSITY and TO PAN get narrower ranges at the end.
    const auto knobs = lockableKnobs;
    for (auto* knob : knobs)
    {
        if (knob == &speedKnob || knob == &intensityKnob || knob == &toPanKnob || isRandomLocked (*knob))
            continue;

        takeRandomValue (attachmentOf (*knob), *knob, twoDecimals (draw (random)));
    }

    // Bands have no locks: all of them change.
    for (int band = 0; band < numBands; ++band)
        if (auto* bar = bandField.attachment (band))
            bar->setValueAsCompleteGesture (twoDecimals (draw (random)));

    updateBandSliders();

    // The click writes the parameter (its attachment) and runs the button's
    // own callbacks. A toggle the poll has not caught up with yet takes its
    // parameter first, so the drawn state is what the parameter ends with.
    const auto buttons = lockableButtons;
    for (auto* button : buttons)
    {
        if (button->isLocked())
            continue;

        if (auto* attachment = attachmentOf (*button))
            attachment->pushParameterValue();

        button->setToggleState (random.nextBool(), juce::sendNotification);
    }

    refreshFromProcessor();

    if (! isRandomLocked (speedKnob))
    {
        // Synced: one of the divisions 4 BARS, 3 BARS, 2 BARS and 1 BAR.
        const double speed = isOn (view.parameters.tripSyncParameter) ? (random.nextInt (4) + 4) / 25.0
                                                                 : draw (random) * 0.18f + 0.12f;
        takeRandomValue (attachmentOf (speedKnob), speedKnob, speed);
    }

    if (! isRandomLocked (intensityKnob))
        takeRandomValue (attachmentOf (intensityKnob), intensityKnob, draw (random) * 0.2f + 0.05f);

    if (! isRandomLocked (toPanKnob))
        takeRandomValue (attachmentOf (toPanKnob), toPanKnob, draw (random) * 0.15f);
}

//==============================================================================
void KelvanePluginWindow::flipBandLevels()
{
    // During an analysis with a result, the analysed shape is what flips.
    std::array<float, numBands> source {};
    const bool fromGhost = analysing && analysisHasResult;

    for (int band = 0; band < numBands; ++band)
    {
        auto* parameter = view.parameters.bandLevelParameters[(size_t) band];
        source[(size_t) band] = fromGhost ? analysisGhost[(size_t) band]
                                          : (parameter != nullptr ? parameter->getValue() : 0.0f);
    }

    if (analysing)
    {
        analysing = false;
        analyseButton.setToggleState (false, juce::dontSendNotification);
        analyseButton.setButtonText ("ANALYZE");
        updateBandSliders();
    }

    for (int band = 0; band < numBands; ++band)
        if (auto* bar = bandField.attachment (band))
            bar->setValueAsCompleteGesture (std::clamp (1.0f - source[(size_t) band], 0.0f, 1.0f));

    updateBandSliders();
    showBandInfo (bandField.getReadoutBand());
}

//==============================================================================
void KelvanePluginWindow::setAnalysing (bool on, bool apply)
{
    if (on == analysing)
    {
        // A click flips the toggle before it arrives here.
        analyseButton.setToggleState (analysing, juce::dontSendNotification);
        return;
    }

    if (on || ! apply || ! analysisHasResult)
    {
        analysing = on;

        if (on)
        {
            analysisHasResult = false;
            analysisDecayingMax = 0.0f;
            analysisGhost.fill (0.0f);
            analysisPeak.fill (0.0f);
            analysisPeakHoldUntil.fill (0.0);
        }
    }
    else
    {
        // APPLY: the captured shape becomes the band levels.
        for (int band = 0; band < numBands; ++band)
            if (auto* bar = bandField.attachment (band))
                bar->setValueAsCompleteGesture (std::clamp (analysisGhost[(size_t) band], 0.0f, 1.0f));

        analysing = false;
    }

    analyseButton.setToggleState (analysing, juce::dontSendNotification);
    analyseButton.setButtonText (analysing ? "ANALYZING" : "ANALYZE");

    if (! analysing)
        updateBandSliders();
}

void KelvanePluginWindow::updateAnalysisGhost()
{
    AnalysisGhost::Levels energies;
    for (int band = 0; band < numBands; ++band)
        energies[(size_t) band] = view.display.analysis (band);

    const bool signal = AnalysisGhost::step ({ analysisGhost, analysisPeak, analysisPeakHoldUntil, analysisDecayingMax },
                                             energies, nowMilliseconds());

    if (analysing && signal && ! analysisHasResult)
    {
        analysisHasResult = true;
        analyseButton.setButtonText ("APPLY");
    }

    static const juce::Identifier ghostProperty { RetroLookAndFeel::analysisGhostValueProperty };
    static const juce::Identifier peakProperty { RetroLookAndFeel::analysisGhostPeakValueProperty };

    for (int band = 0; band < numBands; ++band)
    {
        auto& bar = bandField.bar (band);
        auto& marks = bar.getProperties();

        // The bars themselves show the shape while analysing; the marks only
        // when not.
        const double ghost = analysing ? -1.0 : (double) analysisGhost[(size_t) band];
        const double peak = analysing ? -1.0 : (double) analysisPeak[(size_t) band];
        bool written = false;

        if (AnalysisGhost::shouldShow ((double) marks.getWithDefault (ghostProperty, -1.0), ghost))
        {
            marks.set (ghostProperty, ghost);
            written = true;
        }

        if (AnalysisGhost::shouldShow ((double) marks.getWithDefault (peakProperty, -1.0), peak))
        {
            marks.set (peakProperty, peak);
            written = true;
        }

        if (written)
            bar.repaint();

        if (analysing && ! bandField.isDrawing())
            bar.setValue (analysisGhost[(size_t) band], juce::dontSendNotification);
    }
}

//==============================================================================
void KelvanePluginWindow::randomiseRingModBands()
{
    // RANDOM when no band is chosen, CLEAR otherwise.
    uint64_t mask = 0;

    if (view.display.ringModSet() == 0)
    {
        auto& systemRandom = juce::Random::getSystemRandom();
        const int wanted = systemRandom.nextInt (6) + 2;

        for (int chosen = 0; chosen < wanted;)
        {
            const auto bit = uint64_t (1) << systemRandom.nextInt (numBands);
            if ((mask & bit) == 0)
            {
                mask |= bit;
                ++chosen;
            }
        }
    }

    view.actions.setRingModBands (mask);
    updateRingModDisplay();
}
}
