// The band field: a stroke draws band levels, a click with ring modulation on
// picks ring-mod bands, hovering shows the readout, the poll shows the levels.

#include "KelvaneBandField.h"
#include "BandReadout.h"
#include "RetroLookAndFeel.h"
#include "WindowPainting.h"

#include <cmath>

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace bandFieldTuning
{
    // A press that moves less than this stays a ring-mod click.
    constexpr int ringModClickSlop = 3;
    constexpr double panDimMilliseconds = 1000.0;

    // The bars' look reads this; made once, not looked up on every poll.
    static const juce::Identifier& panBandDimmedId()
    {
        static const juce::Identifier id { RetroLookAndFeel::panBandDimmedProperty };
        return id;
    }
}

KelvaneBandField::KelvaneBandField (const KelvaneEditorView& processorView, juce::Label& readout, WindowHooks hooksToUse)
    : view (processorView), readoutLabel (readout), hooks (std::move (hooksToUse))
{
}

void KelvaneBandField::setUpBar (int band, juce::Component& parent, juce::LookAndFeel& lookAndFeel,
                                 juce::Slider::Listener* listener)
{
    auto& bar = bandSliders[(size_t) band];
    auto* parameter = view.parameters.bandLevelParameters[(size_t) band];

    parent.addAndMakeVisible (bar);
    bar.setLookAndFeel (&lookAndFeel);
    bar.setSliderStyle (juce::Slider::LinearVertical);
    bar.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    bar.setRange (0.0, 1.0, 0.0001);
    bar.setValue (parameter != nullptr ? parameter->getValue() : 0.5, juce::dontSendNotification);

    // The parent's own mouse handlers draw the bands.
    bar.setInterceptsMouseClicks (false, false);

    // The bar's own changes (wheel, a drawn level) write the band, and the
    // listener then shows it. Kept across rebuilds while the band stays.
    auto& bandAttachment = attachments[(size_t) band];

    if (bandAttachment != nullptr && &bandAttachment->getParameter() == parameter)
        return;

    bandAttachment.reset();

    if (parameter != nullptr)
        bandAttachment = std::make_unique<tavric::SliderAttachment> (bar, *parameter, listener, barValueStep);
}

int KelvaneBandField::indexOfBar (const juce::Slider* slider) const noexcept
{
    for (size_t band = 0; band < bandSliders.size(); ++band)
        if (&bandSliders[band] == slider)
            return (int) band;

    return -1;
}

void KelvaneBandField::releaseAttachments()
{
    for (auto& bandAttachment : attachments)
        bandAttachment.reset();
}

int KelvaneBandField::countOpenGestures() const noexcept
{
    int count = 0;

    for (auto& bandAttachment : attachments)
        if (bandAttachment != nullptr)
            count += bandAttachment->getOpenGestures();

    return count;
}

//==============================================================================
juce::Rectangle<int> KelvaneBandField::bandArea() const
{
    return bandAreaOf (bandSliders.front().getBounds(), bandSliders.back().getBounds());
}

int KelvaneBandField::bandIndexAt (int x) const
{
    return bandIndexOf (x, bandSliders.front().getBounds(), bandSliders.back().getBounds());
}

void KelvaneBandField::setBandLevelAt (juce::Point<int> position)
{
    const int band = bandIndexAt (position.x);

    // The bar's attachment writes the band parameter for the host.
    bandSliders[(size_t) band].setValue (bandLevelOf (position.y, bandSliders.front().getBounds()), juce::sendNotificationSync);
    showBandInfo (band);
}

void KelvaneBandField::showBandInfo (int band)
{
    band = juce::jlimit (0, numBands - 1, band);
    readoutBand = band;

    const auto* parameter = view.parameters.bandLevelParameters[(size_t) band];

    // During an analysis the bars show the captured shape, not the bands.
    const double level = hooks.isAnalysing() || parameter == nullptr ? bandSliders[(size_t) band].getValue()
                                                                     : (double) parameter->getValue();

    readoutLabel.setText (bandReadoutText (band, bandFrequency (band), level), juce::dontSendNotification);
}

float KelvaneBandField::bandFrequency (int band) const
{
    return kelvane::bandFrequency (isMidiModeOn(), view.display.retunedFrequencies(), shiftIndex(), band);
}

bool KelvaneBandField::isMidiModeOn() const
{
    return view.parameters.midiModeParameter != nullptr && view.parameters.midiModeParameter->getValue() >= 0.5f;
}

int KelvaneBandField::shiftIndex() const
{
    if (auto* shift = view.parameters.shiftParameter)
        return shift->getIndex();

    return -1;
}

void KelvaneBandField::updateBandSliders()
{
    // The user's stroke and the analysed shape own the bars meanwhile.
    if (drawingBands || hooks.isAnalysing())
        return;

    const auto& display = view.display;
    const float depth = display.tripDepth();
    const bool midiMode = isMidiModeOn();

    for (int band = 0; band < numBands; ++band)
    {
        auto* bar = attachments[(size_t) band].get();
        if (bar == nullptr)
            continue;

        const float level = display.shownBandLevel (band, bar->readValue().value_or (0.0f), midiMode, depth);

        bar->showValue (level);
    }
}

void KelvaneBandField::dimPanBands (int parity)
{
    panDimParity = parity;
    panDimUntil = hooks.now() + bandFieldTuning::panDimMilliseconds;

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

void KelvaneBandField::expirePanDimming (double now)
{
    if (panDimParity < 0 || now < panDimUntil)
        return;

    panDimParity = -1;
    const auto& dimmedId = bandFieldTuning::panBandDimmedId();

    for (auto& bar : bandSliders)
    {
        if ((bool) bar.getProperties().getWithDefault (dimmedId, false))
        {
            bar.getProperties().set (dimmedId, false);
            bar.repaint();
        }
    }
}

//==============================================================================
bool KelvaneBandField::mouseMove (juce::Point<int> position)
{
    if (! bandArea().contains (position))
        return false;

    showBandInfo (bandIndexAt (position.x));
    return true;
}

void KelvaneBandField::beginStroke()
{
    if (hooks.isAnalysing())
        hooks.stopAnalysing();

    drawingBands = true;

    // Through the bars' attachments, so a closing editor ends them.
    for (auto& bar : attachments)
        if (bar != nullptr)
            bar->beginGesture();
}

bool KelvaneBandField::mouseDown (juce::Point<int> position)
{
    if (! bandArea().contains (position))
        return false;

    // A second button pressed during a stroke or a pending click adds nothing.
    if (drawingBands || pendingRingModBand >= 0)
        return true;

    const auto* ringMod = view.parameters.ringModParameter;

    if (ringMod != nullptr && ringMod->getValue() >= 0.5f)
    {
        // A click or the start of a stroke: the first movement tells.
        pendingRingModBand = bandIndexAt (position.x);
        ringModClickPosition = position;
        showBandInfo (pendingRingModBand);
        return true;
    }

    beginStroke();
    setBandLevelAt (position);
    return true;
}

void KelvaneBandField::mouseDrag (juce::Point<int> position)
{
    if (pendingRingModBand >= 0)
    {
        const auto distance = (int) std::hypot ((double) position.x - ringModClickPosition.x,
                                                (double) position.y - ringModClickPosition.y);
        if (distance < bandFieldTuning::ringModClickSlop)
            return;

        // It moved: a stroke after all, and no band is toggled.
        pendingRingModBand = -1;
        beginStroke();
    }
    else if (! drawingBands)
    {
        return;
    }

    // Only the band under the pointer: bands jumped over keep their levels.
    setBandLevelAt (position);
}

void KelvaneBandField::mouseUp()
{
    if (const int band = pendingRingModBand; band >= 0)
    {
        pendingRingModBand = -1;

        if (band < numBands)
            view.actions.setRingModBands ((view.display.ringModSet() ^ (uint64_t (1) << band)) & KelvaneDisplaySnapshot::allBandsMask);

        hooks.showRingModSet();
        showBandInfo (band);
    }

    if (drawingBands)
    {
        drawingBands = false;

        for (auto& bar : attachments)
            if (bar != nullptr)
                bar->endGesture();
    }
}

bool KelvaneBandField::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel,
                                       juce::Point<int> position)
{
    if (! bandArea().contains (position))
        return false;

    auto& bar = bandSliders[(size_t) bandIndexAt (position.x)];

    // A bar that would not take the wheel hands it back to its parent:
    // pass it on from there instead of going round.
    if (! (bar.isEnabled() && bar.isScrollWheelEnabled()))
        return false;

    // The bar's own wheel step brackets its change with drag start and
    // end, which open and close the band's gesture.
    bar.mouseWheelMove (event.getEventRelativeTo (&bar), wheel);
    return true;
}
}
