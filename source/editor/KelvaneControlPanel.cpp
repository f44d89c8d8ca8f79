// The control panel: building every control below the header, binding it to
// its parameter, the fixed layout, what the poll shows, the locks, and the
// one-shot actions over many parameters.
//
// The audio thread never waits for any of this: the poll reads only values
// the processor publishes as atomics (parameters and its display snapshot)
// and takes no lock.
//
// Locks: the controls hold the truth while the window exists; the processor
// keeps a copy for the host state. A build leaves the knobs unlocked until
// the restore a second later, so anything that reads or rewrites the locks
// before then (a lock message, the randomiser) runs the restore first:
// otherwise the stored list would be rebuilt from unlocked knobs and lost.

#include "KelvaneControlPanel.h"

#include "AnalysisGhost.h"
#include "ButtonImages.h"
#include "KelvaneBandField.h"
#include "KelvanePluginWindow.h"
#include "KnobSetUp.h"
#include "PixelFont.h"
#include "RetroLookAndFeel.h"
#include "WindowPainting.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace controlPanelParts
{
    // The keyboard's fixed place in window coordinates. layoutControls gives it these bounds and
    // shows it only in MIDI mode.
    const juce::Rectangle<int> keyboardBounds { 49, 338, 862, 47 };
    // How long the soft-clip ON!/OFF! label stays up after a click. expireTimedHighlights hides it
    // once this has passed.
    constexpr double flashMilliseconds = 1000.0;
    // Names are stored for the locks at this length and matched at this length. Storing and
    // matching both go through nameOf, so they stay the same.
    constexpr int parameterNameLength = 50;

    // Below this a change of Trip's pan is not worth a repaint.
    constexpr float tripPanStep = 0.001f;

    // The captions under the bottom row, in the order of their controls.
    constexpr std::array<const char*, KelvaneControlPanel::captionCount> captionTexts {
        "INPUT", "OUTPUT", "MIX", "SHIFT", "SLOPE", "RESONANCE", "SPEED", "INTENSITY", "SHAPE", "TO PAN", "EVEN", "ODD"
    };

    // The ghost's level arrays are indexed by band exactly like the bars, so the two band counts
    // must match.
    static_assert (AnalysisGhost::numBands == KelvaneControlPanel::numBands);

    // The bars' look reads these; made once, not looked up on every poll.
    static const juce::Identifier& ringModSelectedId()
    {
        static const juce::Identifier id { RetroLookAndFeel::ringModSelectedProperty };
        return id;
    }

    // A linear search by component pointer. It returns null when the control has no attachment in
    // this list.
    template <typename Attachment>
    Attachment* findAttachment (const std::vector<std::unique_ptr<Attachment>>& attachments,
                                const juce::Component& control) noexcept
    {
        for (auto& attachment : attachments)
            if (attachment->getComponent() == &control)
                return attachment.get();

        return nullptr;
    }

    // One attachment for the control while it has a parameter, the same one
    // as long as the parameter stays: a rebuild keeps it, and with it any
    // gesture a drag has open. A control without a parameter is heard directly.
    template <typename Attachment, typename Control, typename Listener, typename MakeAttachment>
    void keepAttached (std::vector<std::unique_ptr<Attachment>>& attachments, Control& control,
                       juce::RangedAudioParameter* parameter, Listener* listener, MakeAttachment makeAttachment)
    {
        // An attachment that already watches this exact parameter is kept, together with any
        // gesture it has open.
        if (auto* existing = findAttachment (attachments, control))
        {
            if (&existing->getParameter() == parameter)
                return;

            // find_if always succeeds here, because existing was found in this same vector.
            // Erasing it destroys the old attachment before a new one is made.
            attachments.erase (std::find_if (attachments.begin(), attachments.end(),
                                             [existing] (auto& a) { return a.get() == existing; }));
        }

        // With a parameter, the listener is handed to the new attachment instead, so the control's
        // direct registration is removed first.
        if (parameter != nullptr)
        {
            control.removeListener (listener);
            attachments.push_back (makeAttachment());
        }
        else
        {
            // With no parameter there is nothing to attach, and the panel hears the control
            // directly.
            control.addListener (listener);
        }
    }

    static juce::String nameOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.getName (parameterNameLength);
    }

    // Exact and case-sensitive, as the names were stored.
    static bool isListed (const juce::StringArray& names, const juce::RangedAudioParameter* parameter)
    {
        // A null parameter is never listed. The false argument makes contains() compare
        // case-sensitively.
        return parameter != nullptr && names.contains (nameOf (*parameter), false);
    }

    // The randomiser's draw: capped below 1, so a two-decimal value stops at 0.99.
    static float draw (juce::Random& random)
    {
        return std::min (random.nextFloat(), 0.9999999f);
    }

    static float twoDecimals (float r)
    {
        // Truncates to hundredths. For example, 0.678 becomes 67.8, then 67, then 0.67.
        return std::floor (r * 100.0f) / 100.0f;
    }

    static bool isOn (const juce::RangedAudioParameter* parameter)
    {
        // A null parameter counts as off. Exactly 0.5 counts as on.
        return parameter != nullptr && parameter->getValue() >= 0.5f;
    }

    // The knob takes its value at once, without a notification, and the
    // parameter is written here inside a gesture of its own. An asynchronous
    // notification would arrive after a poll had put the old value back on
    // the knob, and then write that old value.
    static void takeRandomValue (tavric::KnobAttachment* attachment, tavric::TavricKnob& knob, double value)
    {
        knob.setValue (value, juce::dontSendNotification);

        if (attachment != nullptr)
            attachment->setValueAsCompleteGesture ((float) knob.getValue()); // as the knob's steps allow

        // A knob under the pointer keeps the text its drag shows. Any other knob redraws its text
        // for the new value.
        if (! knob.dragging)
            knob.updateValueText();
    }

    static bool isRandomLocked (const tavric::TavricKnob& knob)
    {
        // A knob counts as random-locked only when it can be locked at all and is locked.
        return knob.isRandomLockable() && knob.isRandomLocked();
    }
}

KelvaneControlPanel::KelvaneControlPanel (KelvanePluginWindow& windowToUse, const KelvaneEditorView& processorView,
                                          KelvaneBandField& bandFieldToUse, RetroLookAndFeel& lookAndFeel)
    : window (windowToUse), view (processorView), bandField (bandFieldToUse), retroLookAndFeel (lookAndFeel)
{
}

KelvaneControlPanel::~KelvaneControlPanel()
{
    // Ends any open gestures and unhooks the controls before the members they report to are
    // destroyed.
    closeDown();
}

void KelvaneControlPanel::closeDown()
{
    // A drag the editor's closing cut short: the host hears its end, once.
    releaseAttachments();
    // Each step does nothing the second time. The destructor may therefore run this again after an
    // explicit call.
    disconnectControls();

    // An analysis cut short by closing is dropped, not applied. The band parameters keep their
    // values.
    if (analysis.analysing)
    {
        analysis.analysing = false;
        controls.analyseButton.setToggleState (false, juce::dontSendNotification);
        controls.analyseButton.setButtonText ("ANALYZE");
    }
}

//==============================================================================
void KelvaneControlPanel::attachKnob (tavric::TavricKnob& knob)
{
    controlPanelParts::keepAttached (knobAttachments, knob, knob.getParameter(), this,
                                     [this, &knob] { return std::make_unique<tavric::KnobAttachment> (knob, this); });
}

void KelvaneControlPanel::attachButton (tavric::TavricButton& button)
{
    // The parameter is dereferenced only inside the lambda, and keepAttached calls the lambda only
    // when the parameter is not null.
    controlPanelParts::keepAttached (buttonAttachments, button, button.getParameter(), this, [this, &button]
                                     { return std::make_unique<tavric::ButtonAttachment> (button, *button.getParameter(), this); });
}

tavric::KnobAttachment* KelvaneControlPanel::attachmentOf (const tavric::TavricKnob& knob) const
{
    // Null when the knob has no parameter and is heard directly instead.
    return controlPanelParts::findAttachment (knobAttachments, knob);
}

tavric::ButtonAttachment* KelvaneControlPanel::attachmentOf (const juce::Button& button) const
{
    return controlPanelParts::findAttachment (buttonAttachments, button);
}

void KelvaneControlPanel::releaseAttachments()
{
    // Clears only this panel's three lists. The band bars' attachments belong to the band field
    // and are released there.
    knobAttachments.clear();
    buttonAttachments.clear();
    boxAttachments.clear();
}

int KelvaneControlPanel::countOpenGestures() const noexcept
{
    // Sums the open gestures over knobs, buttons and boxes. The band bars' gestures are counted by
    // the band field.
    int count = 0;

    for (auto& attachment : knobAttachments)
        count += attachment->getOpenGestures();

    for (auto& attachment : buttonAttachments)
        count += attachment->getOpenGestures();

    for (auto& attachment : boxAttachments)
        count += attachment->getOpenGestures();

    return count;
}

// After this, no listener or onClick lambda that captures this panel is left on any of its
// controls.
void KelvaneControlPanel::disconnectControls()
{
    // A control destroyed in the middle of a drag still reports the drag's
    // end, to listeners that by then are half torn down.
    for (auto* knob : allKnobs())
    {
        knob->removeListener (this);
        knob->removeActionListener (this);
    }

    for (auto* button : allToggleButtons())
    {
        button->removeListener (this);
        button->removeActionListener (this);
        button->onClick = nullptr;
    }

    // These three buttons report only through onClick lambdas, so clearing those is enough.
    for (auto* button : { &controls.flipButton, &controls.analyseButton, &controls.ringModActionButton })
        button->onClick = nullptr;

    controls.shiftButton.onClick = nullptr;
    controls.shiftButton.onChange = nullptr;
    controls.shiftButton.removeActionListener (this);
}

std::array<tavric::TavricKnob*, 10> KelvaneControlPanel::allKnobs() noexcept
{
    auto& c = controls;
    // Ten knobs, SHAPE among them. The order here is used by no layout or caption table.
    return { &c.inputKnob, &c.outputKnob, &c.mixKnob, &c.resonanceKnob, &c.speedKnob,
             &c.shapeKnob, &c.intensityKnob, &c.toPanKnob, &c.panOddKnob, &c.panEvenKnob };
}

std::array<tavric::TavricButton*, 8> KelvaneControlPanel::allToggleButtons() noexcept
{
    // In the order of the button picture table.
    auto& c = controls;
    return { &c.midiKeysButton, &c.ringModButton, &c.downsampleButton, &c.slopeButton,
             &c.softClipButton, &c.tripOnButton, &c.syncButton, &c.phaseButton };
}

//==============================================================================
// The controls' attachments have written the parameter before these run.
void KelvaneControlPanel::sliderDragStarted (juce::Slider* slider)
{
    // Only band bars react here. The readout moves to the band whose bar a drag starts on.
    if (const int band = bandField.indexOfBar (slider); band >= 0)
        bandField.showBandInfo (band);
}

void KelvaneControlPanel::sliderValueChanged (juce::Slider* slider)
{
    // Moving ODD or EVEN briefly dims the bands of the other parity.
    if (slider == &controls.panOddKnob)
        bandField.dimPanBands (1);
    else if (slider == &controls.panEvenKnob)
        bandField.dimPanBands (0);
    else if (const int band = bandField.indexOfBar (slider); band >= 0)
        bandField.showBandInfo (band);
}

void KelvaneControlPanel::sliderDragEnded (juce::Slider*)
{
    // The gesture ended in the attachment; nothing else follows a drag.
}

void KelvaneControlPanel::buttonClicked (juce::Button* button)
{
    auto& c = controls;

    // Only SOFT CLIP flashes. expireTimedHighlights hides the label once flashUntil has passed.
    if (button == &c.softClipButton)
    {
        c.flashLabel.setText (c.softClipButton.getToggleState() ? "ON!" : "OFF!", juce::dontSendNotification);
        c.flashLabel.setVisible (true);
        flashUntil = window.nowMilliseconds() + controlPanelParts::flashMilliseconds;
    }
}

//==============================================================================
void KelvaneControlPanel::addToggleButton (tavric::TavricButton& button, juce::RangedAudioParameter* parameter,
                                           const juce::String& offText, const juce::String& onText,
                                           int width, int height, bool small)
{
    const auto colours = window.currentPaletteColours();
    // The images are drawn at the window's current button image scale, the same scale the button
    // is given below.
    const int pixelScale = window.getButtonImageScale();

    lockableButtons.add (&button);
    window.addAndMakeVisible (button);

    const auto onImage = makeButtonImage (onText, width, height, colours.foreground, colours.secondary, true, small,
                                          pixelScale);
    const auto offImage = makeButtonImage (offText, width, height, colours.foreground, colours.secondary, false, small,
                                           pixelScale);

    // Keeps the position from any earlier layout across setup, then gives it back with this
    // button's size.
    const auto position = button.getPosition();
    button.setup (parameter, offImage, onImage, 0, 0);
    button.addActionListener (this);
    // Must come after setup, because attachButton reads the parameter that setup gives the button.
    attachButton (button);
    button.setImageScale (pixelScale);
    button.setBounds (position.x, position.y, width, height);
    // The lock icon's place depends on the longer label text and the button's size.
    button.setLockIconOffset (toggleLockIconOffset (offText, onText, width, height, small));
    button.setSwapMouseButtons (view.viewSettings.swapMouseButtons);
}

void KelvaneControlPanel::addKnobControl (tavric::TavricKnob& knob, juce::RangedAudioParameter* parameter)
{
    const auto colours = window.currentPaletteColours();

    lockableKnobs.add (&knob);
    window.addAndMakeVisible (knob);
    // The knob takes its parameter before attachKnob, which reads it back from the knob.
    knob.setParameter (parameter);
    knob.setStyle (makeKnobStyle (colours.foreground, colours.secondary), false);
    // Knobs whose value popup is the caption style get 10 for setSizeFromFrame. All others get 0.
    knob.setSizeFromFrame (knob.getValuePopupStyle() == tavric::ValuePopupStyle::caption ? 10.0f : 0.0f);
    setUpKnob (knob, nullptr, this, view.viewSettings.swapMouseButtons);
    attachKnob (knob);
}

void KelvaneControlPanel::addStyledLabel (juce::Label& label, const juce::String& text, juce::Colour colour)
{
    window.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (pixelFont (14.0f));
}

//==============================================================================
void KelvaneControlPanel::forgetLockables()
{
    // Empties the three lock lists only. The controls, their listeners and their attachments stay
    // as they are.
    lockableKnobs.clear();
    lockableButtons.clear();
    lockableBoxes.clear();
}

void KelvaneControlPanel::adoptHeaderToggle (tavric::TavricButton& button)
{
    // A toggle placed by the header still joins the lock lists and gets an attachment from here,
    // so locks and the host cover it.
    lockableButtons.add (&button);
    attachButton (button);
}

void KelvaneControlPanel::buildControlPanel()
{
    // Can run again to rebuild the panel. Existing controls are re-added and re-styled, and
    // keepAttached keeps every attachment whose parameter is unchanged.
    auto& c = controls;
    const auto colours = window.currentPaletteColours();
    const auto F = colours.foreground, S = colours.secondary;

    // addKnobControl adds each knob again, so the list starts empty. The captions are made anew
    // further down.
    lockableKnobs.clear();
    c.controlLabels.clear();

    addStyledLabel (c.bandReadoutLabel, {}, F);
    c.bandReadoutLabel.setJustificationType (juce::Justification::centredLeft);
    c.bandReadoutLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));

    addStyledLabel (c.flashLabel, {}, F);
    c.flashLabel.setColour (juce::Label::textColourId, S);
    c.flashLabel.setFont (pixelFont (11.0f));
    c.flashLabel.setVisible (false);

    window.addAndMakeVisible (c.flipButton);
    c.flipButton.setLookAndFeel (&retroLookAndFeel);
    c.flipButton.setTooltip ("Invert each band level: 90% becomes 10%");
    c.flipButton.onClick = [this] { flipBandLevels(); };

    window.addAndMakeVisible (c.analyseButton);
    c.analyseButton.setLookAndFeel (&retroLookAndFeel);
    c.analyseButton.setClickingTogglesState (true);
    c.analyseButton.setToggleState (analysis.analysing, juce::dontSendNotification);
    // An analysis survives a rebuild. Not analysing shows ANALYZE, analysing with a result shows
    // APPLY, and analysing without one shows ANALYZING.
    c.analyseButton.setButtonText (! analysis.analysing ? "ANALYZE" : (analysis.analysisHasResult ? "APPLY" : "ANALYZING"));
    // The click has already flipped the toggle. Turning it off with apply set writes the captured
    // shape into the bands if there is one.
    c.analyseButton.onClick = [this] { setAnalysing (controls.analyseButton.getToggleState(), true); };

    // Each bar reports its changes to this panel, which moves the readout and dims the pan bands.
    for (int band = 0; band < numBands; ++band)
        bandField.setUpBar (band, window, retroLookAndFeel, this);

    const auto& p = view.parameters;
    addKnobControl (c.inputKnob, p.inputParameter);
    addKnobControl (c.outputKnob, p.outputParameter);
    addKnobControl (c.mixKnob, p.mixParameter);
    addKnobControl (c.resonanceKnob, p.resonanceParameter);
    addKnobControl (c.speedKnob, p.tripSpeedParameter);

    // SHAPE is set up by hand rather than through addKnobControl. It hides its value text and also
    // needs the phase order and the phase parameter for its waveform.
    lockableKnobs.add (&c.shapeKnob);
    window.addAndMakeVisible (c.shapeKnob);
    c.shapeKnob.setParameter (p.tripShapeParameter);
    auto shapeStyle = makeKnobStyle (F, S);
    shapeStyle.showValueText = false; // the waveform takes its place
    c.shapeKnob.setStyle (shapeStyle, false);
    c.shapeKnob.setSizeFromFrame (c.shapeKnob.getValuePopupStyle() == tavric::ValuePopupStyle::caption ? 10.0f : 0.0f);
    c.shapeKnob.setPhaseOrder (view.display.phaseOrder());
    c.shapeKnob.setTripPhaseParameter (p.tripPhaseParameter);
    c.shapeKnob.waveformColour = F;
    c.shapeKnob.repaint();
    setUpKnob (c.shapeKnob, nullptr, this, view.viewSettings.swapMouseButtons);
    attachKnob (c.shapeKnob);

    addKnobControl (c.intensityKnob, p.tripIntensityParameter);
    addKnobControl (c.toPanKnob, p.tripToPanParameter);
    addKnobControl (c.panOddKnob, p.panOddParameter);
    addKnobControl (c.panEvenKnob, p.panEvenParameter);

    for (auto* panKnob : { &c.panOddKnob, &c.panEvenKnob })
    {
        panKnob->arcColour = F;
        panKnob->repaint();
    }

    addToggleButton (c.midiKeysButton, p.midiModeParameter, midiKeysIconText, midiKeysIconText, 46, 28, false);
    c.midiKeysButton.setTitle ("MIDI Keyboard Mode");
    c.midiKeysButton.setTooltip ("Retune the closest band to each MIDI note");

    // A new keyboard replaces the old one; the processor's keyboard state outlives both.
    c.bandKeyboard = std::make_unique<BandKeyboard> (view.actions.getKeyboardState());
    c.bandKeyboard->setPaletteColours (F, S);
    // Added hidden. layoutControls shows it only in MIDI mode.
    window.addChildComponent (*c.bandKeyboard);

    addToggleButton (c.ringModButton, p.ringModParameter, "RING MOD", "RING MOD", 104, 28, false);
    addToggleButton (c.downsampleButton, p.downsampleParameter, "DOWNSAMPLE", "DOWNSAMPLE", 104, 28, false);

    auto& shift = c.shiftButton;
    window.addAndMakeVisible (shift);
    shift.setParameter (p.shiftParameter);
    shift.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    if (p.shiftParameter != nullptr)
        shift.setTitle (p.shiftParameter->getName (50));

    shift.onClick = [this]
    {
        // The click moves one step and then runs onChange itself, so a click and a direct change
        // update the readout the same way.
        controls.shiftButton.cycle (1);
        if (controls.shiftButton.onChange != nullptr)
            controls.shiftButton.onChange();
    };

    shift.onChange = [this]
    {
        // Band frequencies follow the shift, so the readout and the frequency strip under the bars
        // must be redrawn.
        bandField.showBandInfo (bandField.getReadoutBand());
        window.repaint (frequencyStripArea());
    };
    shift.setLookAndFeel (&retroLookAndFeel);
    shift.addActionListener (this);
    shift.setSwapMouseButtons (view.viewSettings.swapMouseButtons);

    addToggleButton (c.slopeButton, p.slopeParameter, "12 dB/OCT", "24 dB/OCT", 74, 30, false);
    addToggleButton (c.softClipButton, p.softClipParameter, "SOFT CLIP", "SOFT CLIP", 58, 14, true);
    addToggleButton (c.tripOnButton, p.tripOnParameter, "OFF", "ON", 34, 14, true);
    addToggleButton (c.syncButton, p.tripSyncParameter, "SYNC", "SYNC", 36, 14, true);
    addToggleButton (c.phaseButton, p.tripPhaseParameter, "PHASE", "PHASE", 34, 14, true);

    window.addAndMakeVisible (c.tripPanDisplay);
    c.tripPanDisplay.fillColour = F;
    c.tripPanDisplay.lineColour = S;
    // Display only: clicks over it go to whatever lies beneath.
    c.tripPanDisplay.setInterceptsMouseClicks (false, false);
    c.tripPanDisplay.repaint();

    window.addAndMakeVisible (c.ringModActionButton);
    c.ringModActionButton.setComponentID (RetroLookAndFeel::ringModActionId);
    c.ringModActionButton.setLookAndFeel (&retroLookAndFeel);
    c.ringModActionButton.onClick = [this] { randomiseRingModBands(); };

    // buttonClicked has written the parameter before these run.
    c.midiKeysButton.onClick = [this] { refreshFromProcessor(); };
    c.syncButton.onClick = [this] { refreshFromProcessor(); };
    c.ringModButton.onClick = [this] { updateRingModDisplay(); };

    // One caption per entry of captionTexts. layoutControls places them by index against its own
    // list of controls in the same order.
    for (auto* text : controlPanelParts::captionTexts)
    {
        auto* label = c.controlLabels.add (std::make_unique<juce::Label>());
        window.addAndMakeVisible (*label);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, F);
        label->setFont (pixelFont (11.0f));
    }

    // Layout comes first, so that the band readout and the refreshed toggles work on bars that
    // already have their bounds.
    layoutControls();
    bandField.showBandInfo (0);
    refreshFromProcessor();
    updateRingModDisplay();

    // The stored locks show a second after each build.
    window.startTimer (lockRestoreTimerId, 1000);
}

//==============================================================================
void KelvaneControlPanel::layoutControls()
{
    auto& c = controls;
    // Every place below is a fixed pixel rectangle in window coordinates. Only the bars depend on
    // MIDI mode, through bandBarBounds.
    const bool midiMode = isMidiModeOn();

    c.bandReadoutLabel.setBounds (51, 64, 359, 28);
    c.ringModActionButton.setBounds (418, 68, 48, 20);
    c.ringModButton.setBounds (474, 64, 104, 28);
    c.downsampleButton.setBounds (586, 64, 104, 28);
    c.midiKeysButton.setBounds (698, 64, 46, 28);
    c.flipButton.setBounds (752, 64, 46, 28);
    c.analyseButton.setBounds (806, 64, 104, 28);

    const auto bars = bandBarBounds (midiMode);

    for (int band = 0; band < numBands; ++band)
        bandField.bar (band).setBounds (bars[(size_t) band]);

    if (c.bandKeyboard != nullptr)
    {
        c.bandKeyboard->setVisible (midiMode);
        c.bandKeyboard->setBounds (controlPanelParts::keyboardBounds);
    }

    c.softClipButton.setBounds (25, 397, 58, 14);
    c.flashLabel.setBounds (190, 397, 39, 14);
    c.tripOnButton.setBounds (497, 397, 34, 14);
    c.syncButton.setBounds (535, 397, 36, 14);
    c.tripPanDisplay.setBounds (739, 397, 34, 14);
    // The phase button sits 38 px left of the pan display: 739 - 38 = 701.
    c.phaseButton.setBounds (c.tripPanDisplay.getX() - 38, 397, 34, 14);

    c.inputKnob.setBounds (20, 415, 70, 70);
    c.outputKnob.setBounds (92, 415, 70, 70);
    c.mixKnob.setBounds (164, 415, 70, 70);
    c.shiftButton.setBounds (254, 435, 58, 30);
    c.slopeButton.setBounds (320, 435, 74, 30);
    c.resonanceKnob.setBounds (402, 415, 70, 70);
    c.speedKnob.setBounds (492, 415, 70, 70);
    c.intensityKnob.setBounds (564, 415, 70, 70);
    c.shapeKnob.setBounds (636, 415, 70, 70);
    c.toPanKnob.setBounds (708, 415, 70, 70);
    c.panEvenKnob.setBounds (798, 415, 70, 70);
    c.panOddKnob.setBounds (870, 415, 70, 70);

    // Lock icons are placed from their control's bounds, so they move only after the bounds above
    // are set.
    for (auto* knob : lockableKnobs)
        knob->positionLockIcon();

    for (auto* button : allToggleButtons())
        button->positionLockIcon();

    const std::array<juce::Component*, captionCount> captioned {
        &c.inputKnob, &c.outputKnob, &c.mixKnob, &c.shiftButton, &c.slopeButton, &c.resonanceKnob,
        &c.speedKnob, &c.intensityKnob, &c.shapeKnob, &c.toPanKnob, &c.panEvenKnob, &c.panOddKnob
    };

    // The jmin keeps this safe if fewer caption labels exist than captioned controls.
    for (int i = 0; i < juce::jmin (c.controlLabels.size(), captionCount); ++i)
    {
        const auto control = captioned[(size_t) i]->getBounds();
        // Captions are 70 px wide, or 92 px under the slope button, and centred on their control.
        // For example, INPUT's control spans 20..90, so its centre is 55 and its caption spans
        // 20..90.
        const int halfWidth = captioned[(size_t) i] == &c.slopeButton ? 46 : 35;
        c.controlLabels[i]->setBounds (control.getX() + control.getWidth() / 2 - halfWidth, 486, 2 * halfWidth, 18);
    }
}

juce::Rectangle<int> KelvaneControlPanel::frequencyStripArea() const
{
    const auto& bar = bandField.bar (0);
    const int top = bar.getBottom() + 2;
    // The strip starts 2 px under the bars and is 15 px high, clipped to the window. It is 880
    // wide, or the window width minus 40 below 920; a 900 px window gives 860.
    const int width = window.getWidth() < 920 ? window.getWidth() - 40 : 880;
    return { 40, top, width, juce::jmin (window.getHeight(), top + 15) - top };
}

bool KelvaneControlPanel::isMidiModeOn() const
{
    return controlPanelParts::isOn (view.parameters.midiModeParameter);
}

int KelvaneControlPanel::shiftIndex() const
{
    if (auto* shift = view.parameters.shiftParameter)
        return shift->getIndex();

    // -1 when there is no shift parameter.
    return -1;
}

void KelvaneControlPanel::endValueEditing()
{
    // Hides the value bubble of any knob that has one open but is not typing into it. A knob being
    // edited inline is left alone.
    for (auto* knob : lockableKnobs)
        if (! knob->isInlineEditing() && knob->findEditValueBubble() != nullptr)
            knob->scheduleEditBubbleHide();
}

void KelvaneControlPanel::setSwapMouseButtons (bool swap)
{
    for (auto* knob : lockableKnobs)
        knob->setSwapMouseButtons (swap);
    for (auto* button : lockableButtons)
        button->setSwapMouseButtons (swap);
    // The shift button is in no lock list, so it is set on its own.
    controls.shiftButton.setSwapMouseButtons (swap);
}

//==============================================================================
void KelvaneControlPanel::poll()
{
    // The controls take their parameters first. Then the ghost steps, and while analysing it takes
    // the bars before updateBandSliders, which skips bars during an analysis.
    syncControlsFromParameters();
    updateAnalysisGhost();
    bandField.updateBandSliders();
    refreshFromProcessor();

    auto& pan = controls.tripPanDisplay;
    const float position = view.display.tripPan();
    // The display is redrawn only when Trip's pan has moved by more than tripPanStep.
    if (std::abs (position - pan.getPanPosition()) > controlPanelParts::tripPanStep)
    {
        pan.setPanPosition (position);
        pan.repaint();
    }

    updateRingModDisplay();
    expireTimedHighlights();
}

void KelvaneControlPanel::syncControlsFromParameters()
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

void KelvaneControlPanel::updateRingModDisplay()
{
    const bool ringModOn = controlPanelParts::isOn (view.parameters.ringModParameter);
    // Bits above the band count are masked off, so only real bands are read.
    const auto mask = view.display.ringModSet() & KelvaneDisplaySnapshot::allBandsMask;

    auto& action = controls.ringModActionButton;
    // The text tells what randomiseRingModBands will do: CLEAR when any band is chosen, RANDOM
    // when none is.
    const char* text = mask != 0 ? "CLEAR" : "RANDOM";
    if (action.getButtonText() != text)
        action.setButtonText (text);

    action.setVisible (ringModOn);

    const auto& selectedId = controlPanelParts::ringModSelectedId();

    for (int band = 0; band < numBands; ++band)
    {
        // With ring mod off no bar is marked, but the chosen set is kept. For example, mask 0b101
        // marks bands 0 and 2 once ring mod is on.
        const bool selected = ringModOn && ((mask >> band) & 1) != 0;
        auto& bar = bandField.bar (band);

        // The property is written, and the bar repainted, only when the mark actually changes.
        if ((bool) bar.getProperties().getWithDefault (selectedId, false) != selected)
        {
            bar.getProperties().set (selectedId, selected);
            bar.repaint();
        }
    }
}

void KelvaneControlPanel::expireTimedHighlights()
{
    const double now = window.nowMilliseconds();

    if (controls.flashLabel.isVisible() && now >= flashUntil)
        controls.flashLabel.setVisible (false);

    // The band field clears the pan dimming itself once its own deadline has passed.
    bandField.expirePanDimming (now);
}

void KelvaneControlPanel::refreshFromProcessor()
{
    auto& c = controls;

    // The toggles named here take their parameters' values now, not only at the next poll.
    const auto pushToggle = [this] (const juce::Button& button)
    {
        if (auto* attachment = attachmentOf (button))
            attachment->pushParameterValue();
    };

    pushToggle (c.midiKeysButton);

    const bool midiMode = isMidiModeOn();
    // shownMidiMode remembers the mode last laid out, so the layout is redone only on a real
    // change.
    const bool modeChanged = midiMode != shownMidiMode;
    if (modeChanged)
    {
        // The scale, the grid and the marks move with the bars: where they
        // were and where they go, so nothing of the old layout stays on screen.
        window.repaint (barDependentArea (bandField.bar (0).getHeight()));
        shownMidiMode = midiMode;
        layoutControls();
        window.repaint (barDependentArea (bandField.bar (0).getHeight()));
    }

    c.shiftButton.setEnabled (! midiMode);
    c.shiftButton.setTooltip (midiMode ? "MIDI notes set the pitch in keyboard mode" : "Shift band tuning by one semitone");

    // The notes' retuning shows in the readout and the painted frequencies.
    bool retuned = modeChanged;
    for (int band = 0; band < numBands; ++band)
    {
        // Outside MIDI mode every entry is 0. Leaving MIDI mode therefore counts as a change for
        // any band that was retuned.
        const float frequency = midiMode ? view.display.retunedFrequency (band) : 0.0f;

        if (frequency != shownRetunedFrequencies[(size_t) band])
        {
            shownRetunedFrequencies[(size_t) band] = frequency;
            retuned = true;
        }
    }

    if (retuned)
    {
        bandField.showBandInfo (bandField.getReadoutBand());

        // Repaints from 40,102 across the band area: 880 x 283, shrunk to the window when it is
        // smaller than 920 wide or at most 384 high.
        const int width = window.getWidth() < 920 ? window.getWidth() - 40 : 880;
        const int height = window.getHeight() <= 384 ? window.getHeight() - 102 : 283;
        window.repaint (40, 102, width, height);
    }

    if (view.parameters.shiftParameter != nullptr)
    {
        const int shift = shiftIndex();
        // Remembers the new shift and keeps the old one, so the strip is redrawn only on an actual
        // change.
        const int previous = std::exchange (shownShiftIndex, shift);
        c.shiftButton.updateText();

        if (shift != previous)
        {
            bandField.showBandInfo (bandField.getReadoutBand());
            window.repaint (frequencyStripArea());
        }
    }

    // Unlike isOn, this counts exactly 0.5 as off.
    const auto on = [] (juce::RangedAudioParameter* parameter) { return parameter != nullptr && parameter->getValue() > 0.5f; };

    pushToggle (c.slopeButton);
    pushToggle (c.tripOnButton);

    // The phase change repaints SHAPE, whose waveform reads the phase parameter.
    const bool phase = on (view.parameters.tripPhaseParameter);
    pushToggle (c.phaseButton);
    if (shownTripPhase != phase)
    {
        shownTripPhase = phase;
        c.shapeKnob.repaint();
    }

    const bool sync = on (view.parameters.tripSyncParameter);
    pushToggle (c.syncButton);
    if (shownTripSync != sync)
    {
        // One step per sync division while synced, continuous while free.
        shownTripSync = sync;
        // Synced, the step is 0.04, which gives 26 positions from 0 to 1. randomiseAll's synced
        // draws, (4..7) / 25, land on them: 0.16, 0.20, 0.24 and 0.28.
        c.speedKnob.setRange (0.0, 1.0, sync ? 0.04 : 0.0);
        c.speedKnob.repaint();
    }

    pushToggle (c.ringModButton);
    pushToggle (c.downsampleButton);
}

//==============================================================================
void KelvaneControlPanel::applyPalette (const PaletteColours& colours)
{
    auto& c = controls;
    const auto F = colours.foreground, S = colours.secondary;

    if (c.bandKeyboard != nullptr)
        c.bandKeyboard->setPaletteColours (F, S);

    c.bandReadoutLabel.setColour (juce::Label::textColourId, F);
    c.flashLabel.setColour (juce::Label::textColourId, S);
    for (auto* label : c.controlLabels)
        label->setColour (juce::Label::textColourId, F);

    const auto style = makeKnobStyle (F, S);

    // SHAPE is left out here. It gets the same style below, with its value text off, because its
    // waveform takes that place.
    for (auto* knob : std::initializer_list<tavric::TavricKnob*> { &c.inputKnob, &c.outputKnob, &c.mixKnob, &c.resonanceKnob,
                                                                   &c.speedKnob, &c.intensityKnob, &c.toPanKnob,
                                                                   &c.panOddKnob, &c.panEvenKnob })
    {
        knob->setStyle (style, true);
        knob->repaint();
    }

    for (auto* panKnob : { &c.panOddKnob, &c.panEvenKnob })
    {
        panKnob->arcColour = F;
        panKnob->repaint();
    }

    auto shapeStyle = style;
    shapeStyle.showValueText = false;
    c.shapeKnob.setStyle (shapeStyle, true);
    c.shapeKnob.waveformColour = F;
    c.shapeKnob.repaint();

    c.tripPanDisplay.fillColour = F;
    c.tripPanDisplay.lineColour = S;
    c.tripPanDisplay.repaint();
}

void KelvaneControlPanel::rebuildButtonImages (const PaletteColours& colours, int pixelScale)
{
    const auto buttons = allToggleButtons();
    const auto images = kelvane::rebuildButtonImages (colours.foreground, colours.secondary, pixelScale);

    // Pairs buttons and images by index, so allToggleButtons must keep the table's order. The
    // shorter of the two lists decides the count.
    for (size_t i = 0; i < buttons.size() && i < images.size(); ++i)
        giveButtonImages (*buttons[i], images[i], pixelScale);

    // FLIP and ANALYZE have no images. They are repainted so that they pick up the new look.
    controls.flipButton.repaint();
    controls.analyseButton.repaint();
}

//==============================================================================
void KelvaneControlPanel::actionListenerCallback (const juce::String& message)
{
    namespace messages = tavric::ActionMessage;

    const bool lockChanged = message == messages::lockParameterUpdate;
    const bool lockAll = message == messages::lockParameterAll;
    const bool unlockAll = message == messages::unlockParameterAll;

    // Random-lock and MIDI-learn messages: nothing of this product acts on them.
    if (! (lockChanged || lockAll || unlockAll))
        return;

    // Must come before the locks are changed or stored. Without it, storeParameterLocks below
    // would save the list from knobs that are still unlocked.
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

        // The shift button is in no lock list, so it follows lock-all and unlock-all on its own.
        controls.shiftButton.setLocked (lock);
    }

    // Runs after every lock message, including a single change. The control has already changed
    // its own lock, so this only records it.
    storeParameterLocks();
}

void KelvaneControlPanel::storeParameterLocks()
{
    using namespace controlPanelParts;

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

    if (auto* shift = controls.shiftButton.getParameter(); shift != nullptr && controls.shiftButton.isLocked())
        names.add (nameOf (*shift));

    // Kept both as a list and as one string joined with '|': two names A and B become "A|B".
    view.viewSettings.lockedParameterList = names.joinIntoString ("|");
    view.viewSettings.lockedParameters = std::move (names);
}

void KelvaneControlPanel::restoreParameterLocks()
{
    using namespace controlPanelParts;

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

    if (isListed (stored, controls.shiftButton.getParameter()))
        controls.shiftButton.setLocked (true);

    // Stopping the timer marks the restore as done. restoreLocksIfPending does nothing from then
    // on.
    window.stopTimer (lockRestoreTimerId);
}

void KelvaneControlPanel::restoreLocksIfPending()
{
    // The running restore timer is the only sign that a build's locks have not been restored yet.
    if (window.isTimerRunning (lockRestoreTimerId))
        restoreParameterLocks();
}

//==============================================================================
void KelvaneControlPanel::randomiseAll()
{
    using namespace controlPanelParts;
    auto& c = controls;

    // Locks still waiting for their restore would otherwise be ignored.
    restoreLocksIfPending();

    // SPEED, INTENSITY and TO PAN get narrower ranges at the end.
    const auto knobs = lockableKnobs;
    for (auto* knob : knobs)
    {
        if (knob == &c.speedKnob || knob == &c.intensityKnob || knob == &c.toPanKnob || isRandomLocked (*knob))
            continue;

        // Each free knob gets a two-decimal value in 0 to 0.99, written at once as its own
        // complete gesture.
        takeRandomValue (attachmentOf (*knob), *knob, twoDecimals (draw (random)));
    }

    // Bands have no locks: all of them change.
    for (int band = 0; band < numBands; ++band)
        if (auto* bar = bandField.attachment (band))
            bar->setValueAsCompleteGesture (twoDecimals (draw (random)));

    // Shows the new band values on the bars now. It does nothing while a stroke or an analysis
    // holds them.
    bandField.updateBandSliders();

    // The click writes the parameter (its attachment) and runs the button's
    // own callbacks. A toggle the poll has not caught up with yet takes its
    // parameter first, so the drawn state is what the parameter ends with.
    const auto buttons = lockableButtons;
    for (auto* button : buttons)
    {
        // A locked button keeps its state. Unlike the knobs, buttons have no separate random lock
        // here.
        if (button->isLocked())
            continue;

        if (auto* attachment = attachmentOf (*button))
            attachment->pushParameterValue();

        button->setToggleState (random.nextBool(), juce::sendNotification);
    }

    // Refreshes after the toggles, so the sync state read below is the one the buttons set. The
    // speed range also follows that state.
    refreshFromProcessor();

    if (! isRandomLocked (c.speedKnob))
    {
        // Synced: one of the divisions 4 BARS, 3 BARS, 2 BARS and 1 BAR.
        const double speed = isOn (view.parameters.tripSyncParameter) ? (random.nextInt (4) + 4) / 25.0
                                                                      : draw (random) * 0.18f + 0.12f;
        takeRandomValue (attachmentOf (c.speedKnob), c.speedKnob, speed);
    }

    if (! isRandomLocked (c.intensityKnob))
        takeRandomValue (attachmentOf (c.intensityKnob), c.intensityKnob, draw (random) * 0.2f + 0.05f);

    if (! isRandomLocked (c.toPanKnob))
        takeRandomValue (attachmentOf (c.toPanKnob), c.toPanKnob, draw (random) * 0.15f);
}

void KelvaneControlPanel::flipBandLevels()
{
    // During an analysis with a result, the analysed shape is what flips.
    std::array<float, numBands> source {};
    const bool fromGhost = analysis.analysing && analysis.analysisHasResult;

    for (int band = 0; band < numBands; ++band)
    {
        auto* parameter = view.parameters.bandLevelParameters[(size_t) band];
        // Reads the parameters, not the bars, so a bar a poll has not yet updated cannot hide a
        // newer value.
        source[(size_t) band] = fromGhost ? analysis.analysisGhost[(size_t) band]
                                          : (parameter != nullptr ? parameter->getValue() : 0.0f);
    }

    // Flipping ends any analysis without APPLY. The flipped values written below then replace the
    // band levels.
    if (analysis.analysing)
    {
        analysis.analysing = false;
        controls.analyseButton.setToggleState (false, juce::dontSendNotification);
        controls.analyseButton.setButtonText ("ANALYZE");
        bandField.updateBandSliders();
    }

    for (int band = 0; band < numBands; ++band)
        if (auto* bar = bandField.attachment (band))
            bar->setValueAsCompleteGesture (std::clamp (1.0f - source[(size_t) band], 0.0f, 1.0f));

    bandField.updateBandSliders();
    bandField.showBandInfo (bandField.getReadoutBand());
}

void KelvaneControlPanel::setAnalysing (bool on, bool apply)
{
    auto& button = controls.analyseButton;

    // Asking for the current state changes nothing. The button is set back because its click has
    // already flipped it.
    if (on == analysis.analysing)
    {
        // A click flips the toggle before it arrives here.
        button.setToggleState (analysis.analysing, juce::dontSendNotification);
        return;
    }

    // Starting, stopping without apply, or stopping with nothing captured only changes the state.
    // The bands are untouched in each case.
    if (on || ! apply || ! analysis.analysisHasResult)
    {
        analysis.analysing = on;

        if (on)
        {
            // A new analysis starts from an empty shape, with no peaks, holds or running maximum.
            analysis.analysisHasResult = false;
            analysis.analysisDecayingMax = 0.0f;
            analysis.analysisGhost.fill (0.0f);
            analysis.analysisPeak.fill (0.0f);
            analysis.analysisPeakHoldUntil.fill (0.0);
        }
    }
    else
    {
        // APPLY: the captured shape becomes the band levels.
        for (int band = 0; band < numBands; ++band)
            if (auto* bar = bandField.attachment (band))
                bar->setValueAsCompleteGesture (std::clamp (analysis.analysisGhost[(size_t) band], 0.0f, 1.0f));

        // APPLY ends the analysis after the shape has been written to every band that has an
        // attachment.
        analysis.analysing = false;
    }

    button.setToggleState (analysis.analysing, juce::dontSendNotification);
    button.setButtonText (analysis.analysing ? "ANALYZING" : "ANALYZE");

    // The bars showed the shape during the analysis. This hands them back to the band levels.
    if (! analysis.analysing)
        bandField.updateBandSliders();
}

void KelvaneControlPanel::updateAnalysisGhost()
{
    AnalysisGhost::Levels energies;
    for (int band = 0; band < numBands; ++band)
        energies[(size_t) band] = view.display.analysis (band);

    // The ghost steps on every poll, analysing or not. step() returns whether a signal was found,
    // and that decides when APPLY appears.
    const bool signal = AnalysisGhost::step ({ analysis.analysisGhost, analysis.analysisPeak, analysis.analysisPeakHoldUntil, analysis.analysisDecayingMax },
                                             energies, window.nowMilliseconds());

    // The first signal during an analysis turns ANALYZING into APPLY, once. It stays APPLY until
    // the analysis ends.
    if (analysis.analysing && signal && ! analysis.analysisHasResult)
    {
        analysis.analysisHasResult = true;
        controls.analyseButton.setButtonText ("APPLY");
    }

    static const juce::Identifier ghostProperty { RetroLookAndFeel::analysisGhostValueProperty };
    static const juce::Identifier peakProperty { RetroLookAndFeel::analysisGhostPeakValueProperty };

    for (int band = 0; band < numBands; ++band)
    {
        auto& bar = bandField.bar (band);
        auto& marks = bar.getProperties();

        // The bars themselves show the shape while analysing; the marks only
        // when not.
        const double ghost = analysis.analysing ? -1.0 : (double) analysis.analysisGhost[(size_t) band];
        const double peak = analysis.analysing ? -1.0 : (double) analysis.analysisPeak[(size_t) band];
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

        // A bar is repainted only when one of its two marks was actually written.
        if (written)
            bar.repaint();

        if (analysis.analysing && ! bandField.isDrawing())
            bar.setValue (analysis.analysisGhost[(size_t) band], juce::dontSendNotification);
    }
}

void KelvaneControlPanel::randomiseRingModBands()
{
    // RANDOM when no band is chosen, CLEAR otherwise.
    uint64_t mask = 0;

    // With no band chosen, 2 to 7 distinct bands are picked. Otherwise the mask stays 0 and the
    // set is cleared.
    if (view.display.ringModSet() == 0)
    {
        auto& systemRandom = juce::Random::getSystemRandom();
        const int wanted = systemRandom.nextInt (6) + 2;

        for (int chosen = 0; chosen < wanted;)
        {
            const auto bit = uint64_t (1) << systemRandom.nextInt (numBands);
            // A band already picked is drawn again without counting, so the loop ends with exactly
            // the wanted number of bands.
            if ((mask & bit) == 0)
            {
                mask |= bit;
                ++chosen;
            }
        }
    }

    view.actions.setRingModBands (mask);
    // Shows the new set now, rather than waiting for the next poll.
    updateRingModDisplay();
}
}
