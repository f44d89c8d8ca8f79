// The plug-in window: construction, destruction, the listener callbacks every
// knob and toggle shares, the host gestures the window keeps, and painting.

#include "KelvanePluginWindow.h"

#include "PixelFont.h"
#include "WindowPainting.h"

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace windowTimers
{
    constexpr int pollTimerId = 0;
    constexpr int lockRestoreTimerId = 1;
    constexpr double flashMilliseconds = 1000.0;
}

KelvanePluginWindow::KelvanePluginWindow (const KelvaneEditorView& processorView, juce::AudioProcessorEditor& editorComponent,
                                          GripColourSetter setGripColour)
    : tooltipWindow (this),
      view (processorView),
      editor (&editorComponent),
      gripColourSetter (std::move (setGripColour))
{
    // Every text of the toolkit's widgets and menus in the pixel face; never
    // JUCE's shared default look, which every other component uses.
    if (&toolkitLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel())
        toolkitLookAndFeel().setDefaultSansSerifTypeface (pixelTypeface());

    settings.reloadProductSettings();
    paletteIndex = clampPaletteIndex (settings.getProductInt ("QZ-KelvanePalette"));
    crtOn = settings.getProductBool ("QZ-KelvaneCRT");

    const auto colours = currentPaletteColours();
    retroLookAndFeel.setPaletteColours (colours.foreground, colours.secondary);

    openGLContext.setRenderer (this);
    openGLContext.setMultisamplingEnabled (true);
    settings.reloadGlobalSettings();

    // Attached to the editor, not to the window: the context paints the
    // editor's whole tree, and the window never outlives the editor.
    if (settings.getGlobalBool ("QZ-AccelerateGUI", false))
        openGLContext.attachTo (*editor);

    setBounds (getX(), getY(), designWidth, designHeight);
    setOpaque (true);

    buildHeader();
    buildControlPanel();
    buildSettingsMenu();

    // The poll and the processor's refresh interval; the lock restore
    // (timer 1) is started by each control-panel build.
    startTimer (windowTimers::pollTimerId, view.viewSettings.guiRefreshInterval);

    const auto addOverlay = [this] (juce::Component& overlay)
    {
        addChildComponent (overlay);
        overlay.setBounds (overlay.getX(), overlay.getY(), getWidth(), getHeight());
    };

    addOverlay (aboutWindow);
    addOverlay (presetBrowser);
    addOverlay (saveWindow);
    notificationWindow.setAlwaysOnTop (true);
    addOverlay (notificationWindow);
    loadingOverlay.setAlwaysOnTop (true);
    addOverlay (loadingOverlay);

    setLookAndFeel (&toolkitLookAndFeel());
}

KelvanePluginWindow::~KelvanePluginWindow()
{
    // First of all: the context's thread paints through this window and its
    // children, which start dying below.
    openGLContext.detach();

    stopTimer (windowTimers::pollTimerId);
    stopTimer (windowTimers::lockRestoreTimerId);

    // A drag the editor's closing cut short: the host hears its end, once.
    endOpenGestures();
    disconnectControls();

    if (analysing)
    {
        analysing = false;
        analyseButton.setToggleState (false, juce::dontSendNotification);
        analyseButton.setButtonText ("ANALYZE");
    }

    settingsPanel.reset();

    // The overlay other windows do not share goes with this one.
    releaseCrtOverlay (crtOverlayImage);

    // Its callback writes through this window's members: it goes with the closing.
    saveWindow.close();

    logoMenu.setLookAndFeel (nullptr);
    settingsMenu.setLookAndFeel (nullptr);
    madeWithButton.setLookAndFeel (nullptr);
    paletteButton.setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

juce::LookAndFeel& KelvanePluginWindow::toolkitLookAndFeel() const
{
    return editor->getLookAndFeel();
}

//==============================================================================
void KelvanePluginWindow::beginGesture (juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return;

    ++openGestures[parameter];
    parameter->beginChangeGesture();
}

void KelvanePluginWindow::endGesture (juce::AudioProcessorParameter* parameter)
{
    // Only what this window began: an end without its begin would reach the
    // host unpaired.
    const auto open = openGestures.find (parameter);
    if (open == openGestures.end())
        return;

    if (--open->second <= 0)
        openGestures.erase (open);

    parameter->endChangeGesture();
}

void KelvanePluginWindow::endOpenGestures()
{
    auto stillOpen = std::move (openGestures);
    openGestures.clear();

    for (auto& [parameter, count] : stillOpen)
        for (int i = 0; i < count; ++i)
            parameter->endChangeGesture();
}

void KelvanePluginWindow::disconnectControls()
{
    // A control destroyed in the middle of a drag still reports the drag's
    // end, to listeners that by then are half torn down.
    for (auto& bar : bandSliders)
    {
        bar.onDragStart = nullptr;
        bar.onValueChange = nullptr;
        bar.onDragEnd = nullptr;
    }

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

    for (auto* button : { &flipButton, &analyseButton, &ringModActionButton })
        button->onClick = nullptr;

    shiftButton.onClick = nullptr;
    shiftButton.onChange = nullptr;
    shiftButton.removeActionListener (this);
}

std::array<tavric::TavricKnob*, 10> KelvanePluginWindow::allKnobs() noexcept
{
    return { &inputKnob, &outputKnob, &mixKnob, &resonanceKnob, &speedKnob,
             &shapeKnob, &intensityKnob, &toPanKnob, &panOddKnob, &panEvenKnob };
}

std::array<tavric::TavricButton*, 8> KelvanePluginWindow::allToggleButtons() noexcept
{
    // In the order of the button picture table.
    return { &midiKeysButton, &ringModButton, &downsampleButton, &slopeButton,
             &softClipButton, &tripOnButton, &syncButton, &phaseButton };
}

int KelvanePluginWindow::countOpenGestures() const noexcept
{
    int count = 0;
    for (auto& entry : openGestures)
        count += entry.second;
    return count;
}

//==============================================================================
void KelvanePluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tavric::TavricKnob*> (slider))
        beginGesture (knob->getParameter());
}

void KelvanePluginWindow::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tavric::TavricKnob*> (slider))
        if (auto* parameter = knob->getParameter())
            parameter->setValueNotifyingHost ((float) slider->getValue());

    // Moving ODD or EVEN briefly dims the bands of the other parity.
    if (slider == &panOddKnob)
        dimPanBands (1);
    else if (slider == &panEvenKnob)
        dimPanBands (0);
}

void KelvanePluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tavric::TavricKnob*> (slider))
        endGesture (knob->getParameter());
}

void KelvanePluginWindow::buttonClicked (juce::Button* button)
{
    if (auto* toggle = dynamic_cast<tavric::TavricButton*> (button))
    {
        if (auto* parameter = toggle->getParameter())
        {
            beginGesture (parameter);
            parameter->setValueNotifyingHost (toggle->getToggleState() ? 1.0f : 0.0f);
            endGesture (parameter);
        }
    }

    if (button == &softClipButton)
    {
        flashLabel.setText (softClipButton.getToggleState() ? "ON!" : "OFF!", juce::dontSendNotification);
        flashLabel.setVisible (true);
        flashUntil = nowMilliseconds() + windowTimers::flashMilliseconds;
    }
}

//==============================================================================
bool KelvanePluginWindow::isMidiModeOn() const
{
    return view.parameters.midiModeParameter != nullptr && view.parameters.midiModeParameter->getValue() >= 0.5f;
}

int KelvanePluginWindow::shiftIndex() const
{
    if (auto* shift = view.parameters.shiftParameter)
        return shift->getIndex();

    return -1;
}

void KelvanePluginWindow::paint (juce::Graphics& g)
{
    WindowPaintInputs inputs;
    inputs.colours = currentPaletteColours();
    inputs.width = getWidth();
    inputs.height = getHeight();
    inputs.midiMode = isMidiModeOn();
    inputs.keyboardShown = bandKeyboard != nullptr;

    const auto shift = shiftIndex();

    for (int band = 0; band < numBands; ++band)
        inputs.bars[(size_t) band] = bandSliders[(size_t) band].getBounds();

    inputs.retunedFrequencies = view.display.retunedFrequencies();

    for (int band = 0; band < numBands; ++band)
        inputs.bandFrequencies[(size_t) band] = kelvane::bandFrequency (inputs.midiMode, inputs.retunedFrequencies, shift, band);

    paintWindow (g, inputs);
}

void KelvanePluginWindow::paintOverChildren (juce::Graphics& g)
{
    paintWindowOverChildren (g, crtOverlayImage, crtOn, crtRollBar.getPosition(), currentPaletteColours().foreground,
                             getWidth(), getHeight());
}
}
