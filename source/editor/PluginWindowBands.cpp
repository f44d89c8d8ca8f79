// The plug-in window's band field: a stroke draws band levels, a click with
// ring modulation on picks ring-mod bands, hovering shows the readout.

#include "KelvanePluginWindow.h"
#include "BandReadout.h"
#include "WindowPainting.h"

#include <cmath>

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace bandField
{
    // A press that moves less than this stays a ring-mod click.
    constexpr int ringModClickSlop = 3;
    constexpr double panDimMilliseconds = 1000.0;
}

//==============================================================================
void KelvanePluginWindow::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (bandArea().contains (position))
        showBandInfo (bandIndexAt (position.x));
}

void KelvanePluginWindow::mouseEnter (const juce::MouseEvent&)
{
    // Only the circuit view's value bubbles would hide here, and that view
    // is never shown.
}

void KelvanePluginWindow::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (! bandArea().contains (position))
    {
        // A click anywhere else ends value editing.
        for (auto* knob : lockableKnobs)
            if (! knob->isInlineEditing() && knob->findEditValueBubble() != nullptr)
                knob->scheduleEditBubbleHide();

        return;
    }

    // A second button pressed during a stroke or a pending click adds nothing.
    if (drawingBands || pendingRingModBand >= 0)
        return;

    const auto* ringMod = view.parameters.ringModParameter;

    if (ringMod != nullptr && ringMod->getValue() >= 0.5f)
    {
        // A click or the start of a stroke: the first movement tells.
        pendingRingModBand = bandIndexAt (position.x);
        ringModClickPosition = position;
        showBandInfo (pendingRingModBand);
        return;
    }

    if (analysing)
        setAnalysing (false, false);

    drawingBands = true;

    // Through the bars' attachments, so a closing editor ends them.
    for (auto& bar : bandAttachments)
        if (bar != nullptr)
            bar->beginGesture();

    setBandLevelAt (position);
}

void KelvanePluginWindow::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (pendingRingModBand >= 0)
    {
        const auto distance = (int) std::hypot ((double) position.x - ringModClickPosition.x,
                                                (double) position.y - ringModClickPosition.y);
        if (distance < bandField::ringModClickSlop)
            return;

        // It moved: a stroke after all, and no band is toggled.
        pendingRingModBand = -1;

        if (analysing)
            setAnalysing (false, false);

        drawingBands = true;

        for (auto& bar : bandAttachments)
            if (bar != nullptr)
                bar->beginGesture();
    }
    else if (! drawingBands)
    {
        return;
    }

    // Only the band under the pointer: bands jumped over keep their levels.
    setBandLevelAt (position);
}

void KelvanePluginWindow::mouseUp (const juce::MouseEvent&)
{
    if (const int band = pendingRingModBand; band >= 0)
    {
        pendingRingModBand = -1;

        if (band < numBands)
            view.actions.setRingModBands ((view.display.ringModSet() ^ (uint64_t (1) << band)) & KelvaneDisplaySnapshot::allBandsMask);

        updateRingModDisplay();
        showBandInfo (band);
    }

    if (drawingBands)
    {
        drawingBands = false;

        for (auto& bar : bandAttachments)
            if (bar != nullptr)
                bar->endGesture();
    }
}

void KelvanePluginWindow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (bandArea().contains (position))
    {
        auto& bar = bandSliders[(size_t) bandIndexAt (position.x)];

        // A bar that would not take the wheel hands it back to its parent,
        // this window: pass it on from here instead of going round.
        if (bar.isEnabled() && bar.isScrollWheelEnabled())
        {
            // The bar's own wheel step brackets its change with drag start and
            // end, which open and close the band's gesture.
            bar.mouseWheelMove (event.getEventRelativeTo (&bar), wheel);
            return;
        }
    }

    Component::mouseWheelMove (event, wheel);
}

//==============================================================================
juce::Rectangle<int> KelvanePluginWindow::bandArea() const
{
    return bandAreaOf (bandSliders.front().getBounds(), bandSliders.back().getBounds());
}

int KelvanePluginWindow::bandIndexAt (int x) const
{
    return bandIndexOf (x, bandSliders.front().getBounds(), bandSliders.back().getBounds());
}

void KelvanePluginWindow::setBandLevelAt (juce::Point<int> position)
{
    const int band = bandIndexAt (position.x);

    // The bar's attachment writes the band parameter for the host.
    bandSliders[(size_t) band].setValue (bandLevelOf (position.y, bandSliders.front().getBounds()),
                                         juce::sendNotificationSync);
    showBandInfo (band);
}

void KelvanePluginWindow::showBandInfo (int band)
{
    band = juce::jlimit (0, numBands - 1, band);
    readoutBand = band;

    const auto* parameter = view.parameters.bandLevelParameters[(size_t) band];

    // During an analysis the bars show the captured shape, not the bands.
    const double level = analysing || parameter == nullptr ? bandSliders[(size_t) band].getValue()
                                                           : (double) parameter->getValue();

    bandReadoutLabel.setText (bandReadoutText (band, bandFrequency (band), level), juce::dontSendNotification);
}

float KelvanePluginWindow::bandFrequency (int band) const
{
    return kelvane::bandFrequency (isMidiModeOn(), view.display.retunedFrequencies(), shiftIndex(), band);
}

void KelvanePluginWindow::dimPanBands (int parity)
{
    panDimParity = parity;
    panDimUntil = nowMilliseconds() + bandField::panDimMilliseconds;

    for (int band = 0; band < numBands; ++band)
    {
        auto& bar = bandSliders[(size_t) band];
        const bool dimmed = isDimmedByPan (band, parity);

        if ((bool) bar.getProperties().getWithDefault (RetroLookAndFeel::panBandDimmedProperty, false) != dimmed)
        {
            bar.getProperties().set (RetroLookAndFeel::panBandDimmedProperty, dimmed);
            bar.repaint();
        }
    }
}
}
