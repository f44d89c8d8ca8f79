// The plug-in window: construction, destruction, the listener callbacks every
// knob and toggle shares, the controls' attachments, and painting.

#include "KelvanePluginWindow.h"

#include "PixelFont.h"
#include "WindowPainting.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace windowTimers
{
    constexpr int pollTimerId = 0;
    constexpr int lockRestoreTimerId = 1;
    constexpr double flashMilliseconds = 1000.0;
}

namespace windowAttachments
{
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
    // as long as the parameter stays.
    template <typename Attachment, typename Control, typename Listener, typename MakeAttachment>
    void keepAttached (std::vector<std::unique_ptr<Attachment>>& attachments, Control& control,
                       juce::RangedAudioParameter* parameter, Listener* window, MakeAttachment makeAttachment)
    {
        if (auto* existing = findAttachment (attachments, control))
        {
            if (&existing->getParameter() == parameter)
                return;

            attachments.erase (std::find_if (attachments.begin(), attachments.end(),
                                             [existing] (auto& a) { return a.get() == existing; }));
        }

        if (parameter != nullptr)
        {
            control.removeListener (window);
            attachments.push_back (makeAttachment());
        }
        else
        {
            control.addListener (window);
        }
    }
}

KelvanePluginWindow::KelvanePluginWindow (const KelvaneEditorView& processorView, juce::AudioProcessorEditor& editorComponent,
                                          GripColourSetter setGripColour)
    : tooltipWindow (this),
      view (processorView),
      editor (&editorComponent),
      gripColourSetter (std::move (setGripColour)),
      bandField (view, bandReadoutLabel,
                 { [this] { return analysing; },
                   [this] { setAnalysing (false, false); },
                   [this] { return nowMilliseconds(); },
                   [this] { updateRingModDisplay(); } })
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
    releaseAttachments();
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
// Attachments live as long as their control keeps its parameter: a rebuild
// of the panel keeps them, and with them any gesture a drag has open. The
// window hears a control's changes after its parameter has them; a control
// without a parameter it hears directly.
void KelvanePluginWindow::attachKnob (tavric::TavricKnob& knob)
{
    windowAttachments::keepAttached (knobAttachments, knob, knob.getParameter(), this,
                                [this, &knob] { return std::make_unique<tavric::KnobAttachment> (knob, this); });
}

void KelvanePluginWindow::attachButton (tavric::TavricButton& button)
{
    windowAttachments::keepAttached (buttonAttachments, button, button.getParameter(), this, [this, &button]
                                { return std::make_unique<tavric::ButtonAttachment> (button, *button.getParameter(), this); });
}

tavric::KnobAttachment* KelvanePluginWindow::attachmentOf (const tavric::TavricKnob& knob) const
{
    return windowAttachments::findAttachment (knobAttachments, knob);
}

tavric::ButtonAttachment* KelvanePluginWindow::attachmentOf (const juce::Button& button) const
{
    return windowAttachments::findAttachment (buttonAttachments, button);
}

void KelvanePluginWindow::releaseAttachments()
{
    // Each ends what its control left open: the host hears every end once.
    knobAttachments.clear();
    buttonAttachments.clear();
    boxAttachments.clear();

    bandField.releaseAttachments();
}

void KelvanePluginWindow::disconnectControls()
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

    for (auto& attachment : knobAttachments)
        count += attachment->getOpenGestures();

    for (auto& attachment : buttonAttachments)
        count += attachment->getOpenGestures();

    for (auto& attachment : boxAttachments)
        count += attachment->getOpenGestures();

    return count + bandField.countOpenGestures();
}

//==============================================================================
// The controls' attachments have written the parameter before these run.
void KelvanePluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (const int band = bandField.indexOfBar (slider); band >= 0)
        showBandInfo (band);
}

void KelvanePluginWindow::sliderValueChanged (juce::Slider* slider)
{
    // Moving ODD or EVEN briefly dims the bands of the other parity.
    if (slider == &panOddKnob)
        dimPanBands (1);
    else if (slider == &panEvenKnob)
        dimPanBands (0);
    else if (const int band = bandField.indexOfBar (slider); band >= 0)
        showBandInfo (band);
}

void KelvanePluginWindow::sliderDragEnded (juce::Slider*)
{
    // The gesture ended in the attachment; nothing else follows a drag.
}

void KelvanePluginWindow::buttonClicked (juce::Button* button)
{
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
        inputs.bars[(size_t) band] = bandField.bar (band).getBounds();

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
