// The plug-in window's control panel: building every control below the
// header, binding it to its parameter, and the fixed layout.

#include "KelvanePluginWindow.h"
#include "WindowPainting.h"

#include "ButtonImages.h"
#include "KnobSetUp.h"
#include "PixelFont.h"

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace panelLayout
{
    // Window-pixel bounds (x, y, width, height) of the band keyboard; layoutControls applies them
    // on every layout, while MIDI mode alone decides whether the keyboard is shown.
    const juce::Rectangle<int> keyboardBounds { 49, 338, 862, 47 };

    // The captions under the bottom row, in the order of their controls.
    constexpr std::array<const char*, KelvanePluginWindow::captionCount> captionTexts {
        "INPUT", "OUTPUT", "MIX", "SHIFT", "SLOPE", "RESONANCE", "SPEED", "INTENSITY", "SHAPE", "TO PAN", "EVEN", "ODD"
    };
}

// Every button added here joins lockableButtons, which is how the lock messages,
// storeParameterLocks and restoreParameterLocks reach it; its on and off images are drawn in the
// current palette at buttonPixelScale.
void KelvanePluginWindow::addToggleButton (tavric::TavricButton& button, juce::RangedAudioParameter* parameter,
                                           const juce::String& offText, const juce::String& onText,
                                           int width, int height, bool small)
{
    const auto colours = currentPaletteColours();

    lockableButtons.add (&button);
    addAndMakeVisible (button);

    const auto onImage = makeButtonImage (onText, width, height, colours.foreground, colours.secondary, true, small,
                                          buttonPixelScale);
    const auto offImage = makeButtonImage (offText, width, height, colours.foreground, colours.secondary, false, small,
                                           buttonPixelScale);

    // The position is read before setup and put back with the given width and height, so the place
    // a button already had survives the setup call.
    const auto position = button.getPosition();
    button.setup (parameter, offImage, onImage, 0, 0);
    button.addActionListener (this);
    attachButton (button);
    button.setImageScale (buttonPixelScale);
    button.setBounds (position.x, position.y, width, height);
    // The padlock offset is worked out from both texts and the size, so it sits against this
    // button's own image.
    button.setLockIconOffset (toggleLockIconOffset (offText, onText, width, height, small));
    button.setSwapMouseButtons (view.viewSettings.swapMouseButtons);
}

void KelvanePluginWindow::addKnobControl (tavric::TavricKnob& knob, juce::RangedAudioParameter* parameter)
{
    const auto colours = currentPaletteColours();

    // Listing the knob makes it part of lock-all, unlock-all and the stored lock list.
    lockableKnobs.add (&knob);
    addAndMakeVisible (knob);
    knob.setParameter (parameter);
    knob.setStyle (makeKnobStyle (colours.foreground, colours.secondary), false);
    knob.setSizeFromFrame (knob.getValuePopupStyle() == tavric::ValuePopupStyle::caption ? 10.0f : 0.0f);
    setUpKnob (knob, nullptr, this, view.viewSettings.swapMouseButtons);
    attachKnob (knob);
}

void KelvanePluginWindow::addStyledLabel (juce::Label& label, const juce::String& text, juce::Colour colour)
{
    addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (pixelFont (14.0f));
}

//==============================================================================
void KelvanePluginWindow::buildControlPanel()
{
    // Runs again on each display rebuild, so every step must cope with controls that are already
    // children and already listed.
    const auto colours = currentPaletteColours();
    const auto F = colours.foreground, S = colours.secondary;

    if (gripColourSetter != nullptr)
        gripColourSetter (F);

    // Every knob is added again below, so without this clear a rebuild would list each knob twice;
    // controlLabels owns its captions, so the old ones are deleted here before twelve new ones are
    // made.
    lockableKnobs.clear();
    controlLabels.clear();

    addStyledLabel (bandReadoutLabel, {}, F);
    bandReadoutLabel.setJustificationType (juce::Justification::centredLeft);
    // A fully transparent background lets the panel drawing show behind the readout.
    bandReadoutLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));

    addStyledLabel (flashLabel, {}, F);
    flashLabel.setColour (juce::Label::textColourId, S);
    flashLabel.setFont (pixelFont (11.0f));
    // Built hidden; flashLabel only appears when other code shows it.
    flashLabel.setVisible (false);

    addAndMakeVisible (flipButton);
    flipButton.setLookAndFeel (&retroLookAndFeel);
    flipButton.setTooltip ("Invert each band level: 90% becomes 10%");
    flipButton.onClick = [this] { flipBandLevels(); };

    addAndMakeVisible (analyseButton);
    analyseButton.setLookAndFeel (&retroLookAndFeel);
    analyseButton.setClickingTogglesState (true);
    analyseButton.setToggleState (analysing, juce::dontSendNotification);
    // A rebuild during analysis keeps the right text: not analysing gives ANALYZE, analysing with
    // a result gives APPLY, otherwise ANALYZING.
    analyseButton.setButtonText (! analysing ? "ANALYZE" : (analysisHasResult ? "APPLY" : "ANALYZING"));
    // Clicking has already flipped the toggle state, so setAnalysing receives the new state.
    analyseButton.onClick = [this] { setAnalysing (analyseButton.getToggleState(), true); };

    for (int band = 0; band < numBands; ++band)
        bandField.setUpBar (band, *this, retroLookAndFeel, this);

    addKnobControl (inputKnob, view.parameters.inputParameter);
    addKnobControl (outputKnob, view.parameters.outputParameter);
    addKnobControl (mixKnob, view.parameters.mixParameter);
    addKnobControl (resonanceKnob, view.parameters.resonanceParameter);
    addKnobControl (speedKnob, view.parameters.tripSpeedParameter);

    // The shape knob is set up by hand rather than through addKnobControl because it hides its
    // value text and needs the phase order and trip phase parameter, yet it is still listed so
    // locks cover it.
    lockableKnobs.add (&shapeKnob);
    addAndMakeVisible (shapeKnob);
    shapeKnob.setParameter (view.parameters.tripShapeParameter);
    auto shapeStyle = makeKnobStyle (F, S);
    shapeStyle.showValueText = false; // the waveform takes its place
    shapeKnob.setStyle (shapeStyle, false);
    shapeKnob.setSizeFromFrame (shapeKnob.getValuePopupStyle() == tavric::ValuePopupStyle::caption ? 10.0f : 0.0f);
    shapeKnob.setPhaseOrder (view.display.phaseOrder());
    shapeKnob.setTripPhaseParameter (view.parameters.tripPhaseParameter);
    shapeKnob.waveformColour = F;
    shapeKnob.repaint();
    setUpKnob (shapeKnob, nullptr, this, view.viewSettings.swapMouseButtons);
    attachKnob (shapeKnob);

    addKnobControl (intensityKnob, view.parameters.tripIntensityParameter);
    addKnobControl (toPanKnob, view.parameters.tripToPanParameter);
    addKnobControl (panOddKnob, view.parameters.panOddParameter);
    addKnobControl (panEvenKnob, view.parameters.panEvenParameter);

    for (auto* panKnob : { &panOddKnob, &panEvenKnob })
    {
        panKnob->arcColour = F;
        panKnob->repaint();
    }

    // Both states show the same icon text; only the image style marks on or off.
    addToggleButton (midiKeysButton, view.parameters.midiModeParameter, midiKeysIconText, midiKeysIconText, 46, 28, false);
    midiKeysButton.setTitle ("MIDI Keyboard Mode");
    midiKeysButton.setTooltip ("Retune the closest band to each MIDI note");

    // A new keyboard replaces the old one; the processor's keyboard state outlives both.
    bandKeyboard = std::make_unique<BandKeyboard> (view.actions.getKeyboardState());
    bandKeyboard->setPaletteColours (F, S);
    addChildComponent (*bandKeyboard);

    addToggleButton (ringModButton, view.parameters.ringModParameter, "RING MOD", "RING MOD", 104, 28, false);
    addToggleButton (downsampleButton, view.parameters.downsampleParameter, "DOWNSAMPLE", "DOWNSAMPLE", 104, 28, false);

    // The shift control is not added through addToggleButton, so it is absent from
    // lockableButtons; the lock code handles shiftButton separately for that reason.
    addAndMakeVisible (shiftButton);
    shiftButton.setParameter (view.parameters.shiftParameter);
    shiftButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    if (view.parameters.shiftParameter != nullptr)
        shiftButton.setTitle (view.parameters.shiftParameter->getName (50));

    // Each click moves one step forward, and onChange is then called by hand so the readout and
    // frequency strip follow the new shift.
    shiftButton.onClick = [this]
    {
        shiftButton.cycle (1);
        if (shiftButton.onChange != nullptr)
            shiftButton.onChange();
    };

    shiftButton.onChange = [this]
    {
        // The readout is redrawn for the band it already shows, not reset to band 0.
        showBandInfo (bandField.getReadoutBand());
        repaint (frequencyStripArea());
    };
    shiftButton.setLookAndFeel (&retroLookAndFeel);
    shiftButton.addActionListener (this);
    shiftButton.setSwapMouseButtons (view.viewSettings.swapMouseButtons);

    addToggleButton (slopeButton, view.parameters.slopeParameter, "12 dB/OCT", "24 dB/OCT", 74, 30, false);
    addToggleButton (softClipButton, view.parameters.softClipParameter, "SOFT CLIP", "SOFT CLIP", 58, 14, true);
    addToggleButton (tripOnButton, view.parameters.tripOnParameter, "OFF", "ON", 34, 14, true);
    addToggleButton (syncButton, view.parameters.tripSyncParameter, "SYNC", "SYNC", 36, 14, true);
    addToggleButton (phaseButton, view.parameters.tripPhaseParameter, "PHASE", "PHASE", 34, 14, true);

    addAndMakeVisible (tripPanDisplay);
    tripPanDisplay.fillColour = F;
    tripPanDisplay.lineColour = S;
    tripPanDisplay.setInterceptsMouseClicks (false, false);
    tripPanDisplay.repaint();

    addAndMakeVisible (ringModActionButton);
    ringModActionButton.setComponentID (RetroLookAndFeel::ringModActionId);
    ringModActionButton.setLookAndFeel (&retroLookAndFeel);
    ringModActionButton.onClick = [this] { randomiseRingModBands(); };

    // buttonClicked has written the parameter before these run.
    midiKeysButton.onClick = [this] { refreshFromProcessor(); };
    syncButton.onClick = [this] { refreshFromProcessor(); };
    ringModButton.onClick = [this] { updateRingModDisplay(); };

    // The captions are created in captionTexts order, and layoutControls pairs label i with
    // control i of its own captioned array, so both orders must stay in step.
    for (auto* text : panelLayout::captionTexts)
    {
        auto* label = controlLabels.add (std::make_unique<juce::Label>());
        addAndMakeVisible (*label);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, F);
        label->setFont (pixelFont (11.0f));
    }

    // Layout comes first so the band readout and the processor refresh act on controls that are
    // already placed.
    layoutControls();
    showBandInfo (0);
    refreshFromProcessor();
    updateRingModDisplay();

    // The stored locks show a second after each build.
    startTimer (1, 1000);
}

//==============================================================================
void KelvanePluginWindow::layoutControls()
{
    // MIDI mode changes both the band bar bounds and whether the keyboard is visible, so it is
    // read once for both.
    const bool midiMode = isMidiModeOn();

    bandReadoutLabel.setBounds (51, 64, 359, 28);
    ringModActionButton.setBounds (418, 68, 48, 20);
    ringModButton.setBounds (474, 64, 104, 28);
    downsampleButton.setBounds (586, 64, 104, 28);
    midiKeysButton.setBounds (698, 64, 46, 28);
    flipButton.setBounds (752, 64, 46, 28);
    analyseButton.setBounds (806, 64, 104, 28);

    namespace layout = panelLayout;
    const auto bars = bandBarBounds (midiMode);

    for (int band = 0; band < numBands; ++band)
        bandField.bar (band).setBounds (bars[(size_t) band]);

    if (bandKeyboard != nullptr)
    {
        bandKeyboard->setVisible (midiMode);
        bandKeyboard->setBounds (panelLayout::keyboardBounds);
    }

    softClipButton.setBounds (25, 397, 58, 14);
    flashLabel.setBounds (190, 397, 39, 14);
    tripOnButton.setBounds (497, 397, 34, 14);
    syncButton.setBounds (535, 397, 36, 14);
    tripPanDisplay.setBounds (739, 397, 34, 14);
    // The phase button is placed from the display's x: 739 - 38 = 701, and at 34 wide it ends at
    // 735, leaving a 4-pixel gap; it must therefore come after the display's setBounds.
    phaseButton.setBounds (tripPanDisplay.getX() - 38, 397, 34, 14);

    inputKnob.setBounds (20, 415, 70, 70);
    outputKnob.setBounds (92, 415, 70, 70);
    mixKnob.setBounds (164, 415, 70, 70);
    shiftButton.setBounds (254, 435, 58, 30);
    slopeButton.setBounds (320, 435, 74, 30);
    resonanceKnob.setBounds (402, 415, 70, 70);
    speedKnob.setBounds (492, 415, 70, 70);
    intensityKnob.setBounds (564, 415, 70, 70);
    shapeKnob.setBounds (636, 415, 70, 70);
    toPanKnob.setBounds (708, 415, 70, 70);
    panEvenKnob.setBounds (798, 415, 70, 70);
    panOddKnob.setBounds (870, 415, 70, 70);

    // Padlocks are placed only after every control has its final bounds, since their position
    // depends on them.
    for (auto* knob : lockableKnobs)
        knob->positionLockIcon();

    for (auto* button : allToggleButtons())
        button->positionLockIcon();

    // This order must match captionTexts entry for entry; EVEN comes before ODD in both, so
    // panEvenKnob precedes panOddKnob here.
    const std::array<juce::Component*, captionCount> captioned {
        &inputKnob, &outputKnob, &mixKnob, &shiftButton, &slopeButton, &resonanceKnob,
        &speedKnob, &intensityKnob, &shapeKnob, &toPanKnob, &panEvenKnob, &panOddKnob
    };

    // jmin stops the loop at the shorter list if fewer labels exist than captions.
    for (int i = 0; i < juce::jmin (controlLabels.size(), captionCount); ++i)
    {
        const auto control = captioned[(size_t) i]->getBounds();
        // Each caption is centred under its control: input at x 20, width 70 gives centre 55 and a
        // label from 20 to 90; the wider slope button at x 320, width 74 gives centre 357 and a
        // 92-wide label from 311 to 403.
        const int halfWidth = captioned[(size_t) i] == &slopeButton ? 46 : 35;
        controlLabels[i]->setBounds (control.getX() + control.getWidth() / 2 - halfWidth, 486, 2 * halfWidth, 18);
    }
}

// The strip starts 2 pixels below the first band bar and is at most 15 pixels tall, cut short by
// the window's bottom edge; the shift control's onChange repaints only this area.
juce::Rectangle<int> KelvanePluginWindow::frequencyStripArea() const
{
    const auto& bar = bandField.bar (0);
    const int top = bar.getBottom() + 2;
    // A window 920 or more wide gives 880, spanning x 40 to 920; a narrower one, say 900, gives
    // 860, so the strip keeps a 40-pixel left margin.
    const int width = getWidth() < 920 ? getWidth() - 40 : 880;
    return { 40, top, width, juce::jmin (getHeight(), top + 15) - top };
}
}
