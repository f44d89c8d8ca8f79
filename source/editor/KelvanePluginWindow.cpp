// The plug-in window: building its parts, the poll, the mouse outside the
// controls, the palette and the CRT look, and painting.

#include "KelvanePluginWindow.h"

#include "PixelFont.h"
#include "WindowPainting.h"

#include "processor/tavric/SharedData.h"

namespace kelvane
{
KelvanePluginWindow::KelvanePluginWindow (const KelvaneEditorView& processorView, juce::AudioProcessorEditor& editorComponent,
                                          GripColourSetter setGripColour)
    : tooltipWindow (this),
      view (processorView),
      editor (&editorComponent),
      gripColourSetter (std::move (setGripColour)),
      header (*this, view, settings, retroLookAndFeel),
      controlPanel (*this, view, bandField, retroLookAndFeel),
      bandField (view, controlPanel.getControls().bandReadoutLabel,
                 { [this] { return controlPanel.isAnalysing(); },
                   [this] { controlPanel.setAnalysing (false, false); },
                   [this] { return nowMilliseconds(); },
                   [this] { controlPanel.updateRingModDisplay(); } }),
      settingsMenu (*this, editorComponent, view, settings)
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

    openGLContext.setRenderer (&contextRenderer);
    openGLContext.setMultisamplingEnabled (true);
    settings.reloadGlobalSettings();

    // Attached to the editor, not to the window: the context paints the
    // editor's whole tree, and the window never outlives the editor.
    if (settings.getGlobalBool ("QZ-AccelerateGUI", false))
        openGLContext.attachTo (*editor);

    setBounds (getX(), getY(), designWidth, designHeight);
    setOpaque (true);

    buildParts();
    settingsMenu.buildSettingsMenu();

    // The poll at the processor's refresh interval; the lock restore
    // (timer 1) is started by each control-panel build.
    startTimer (pollTimerId, view.viewSettings.guiRefreshInterval);

    const auto addOverlay = [this] (juce::Component& overlay)
    {
        addChildComponent (overlay);
        overlay.setBounds (overlay.getX(), overlay.getY(), getWidth(), getHeight());
    };

    addOverlay (overlays.aboutWindow);
    addOverlay (overlays.presetBrowser);
    addOverlay (overlays.saveWindow);
    overlays.notificationWindow.setAlwaysOnTop (true);
    addOverlay (overlays.notificationWindow);
    overlays.loadingOverlay.setAlwaysOnTop (true);
    addOverlay (overlays.loadingOverlay);

    setLookAndFeel (&toolkitLookAndFeel());
}

KelvanePluginWindow::~KelvanePluginWindow()
{
    // First of all: the context's thread paints through this window and its
    // children, which start dying below.
    openGLContext.detach();

    stopTimer (pollTimerId);
    stopTimer (KelvaneControlPanel::lockRestoreTimerId);

    // A drag the editor's closing cut short: the host hears its end, once.
    bandField.releaseAttachments();
    controlPanel.closeDown();

    settingsMenu.closeDown();

    // The overlay other windows do not share goes with this one.
    releaseCrtOverlay (overlays.crtOverlayImage);

    // Its callback writes through this window's members: it goes with the closing.
    overlays.saveWindow.close();

    header.closeDown();
    setLookAndFeel (nullptr);
}

juce::LookAndFeel& KelvanePluginWindow::toolkitLookAndFeel() const
{
    return editor->getLookAndFeel();
}

void KelvanePluginWindow::buildParts()
{
    controlPanel.forgetLockables();
    header.buildHeader();
    controlPanel.adoptHeaderToggle (header.getControls().bypassButton);

    if (gripColourSetter != nullptr)
        gripColourSetter (currentPaletteColours().foreground);

    controlPanel.buildControlPanel();
}

int KelvanePluginWindow::countOpenGestures() const noexcept
{
    return controlPanel.countOpenGestures() + bandField.countOpenGestures();
}

//==============================================================================
void KelvanePluginWindow::timerCallback (int timerId)
{
    if (timerId == pollTimerId)
        pollProcessor();
    else if (timerId == KelvaneControlPanel::lockRestoreTimerId)
        controlPanel.restoreParameterLocks();
}

void KelvanePluginWindow::pollProcessor()
{
    controlPanel.poll();

    for (const auto& strip : overlays.crtRollBar.step (nowMilliseconds(), getWidth(), getHeight(), crtOn, isShowing()))
        repaint (strip);

    // The circuit view is never shown: its bubble hiding and colouring have
    // nothing to act on.

    header.poll();
}

void KelvanePluginWindow::setMillisecondClock (MillisecondClock clock)
{
    millisecondClock = std::move (clock);
}

double KelvanePluginWindow::nowMilliseconds() const
{
    return millisecondClock != nullptr ? millisecondClock() : juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
// The band field takes what falls on its bars; the rest stays the window's.
void KelvanePluginWindow::mouseMove (const juce::MouseEvent& event)
{
    bandField.mouseMove (event.getEventRelativeTo (this).getPosition());
}

void KelvanePluginWindow::mouseDown (const juce::MouseEvent& event)
{
    if (bandField.mouseDown (event.getEventRelativeTo (this).getPosition()))
        return;

    // A click anywhere else ends value editing.
    controlPanel.endValueEditing();
}

void KelvanePluginWindow::mouseDrag (const juce::MouseEvent& event)
{
    bandField.mouseDrag (event.getEventRelativeTo (this).getPosition());
}

void KelvanePluginWindow::mouseUp (const juce::MouseEvent&)
{
    bandField.mouseUp();
}

void KelvanePluginWindow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! bandField.mouseWheelMove (event, wheel, event.getEventRelativeTo (this).getPosition()))
        Component::mouseWheelMove (event, wheel);
}

//==============================================================================
int KelvanePluginWindow::clampPaletteIndex (int index) noexcept
{
    return juce::jlimit (0, paletteCount - 1, index);
}

PaletteColours KelvanePluginWindow::paletteColoursOf (int index) const
{
    return paletteColours (index, crtOn, view.viewSettings.displayBrightness, view.viewSettings.displayContrast);
}

PaletteColours KelvanePluginWindow::currentPaletteColours() const
{
    return paletteColoursOf (paletteIndex);
}

void KelvanePluginWindow::cyclePalette (int step)
{
    setPalette ((paletteIndex + step + paletteCount) % paletteCount);
}

void KelvanePluginWindow::setPalette (int index)
{
    paletteIndex = clampPaletteIndex (index);

    // Reloaded first: other instances share the file, and the last writer wins.
    settings.reloadProductSettings();
    settings.setProductInt ("QZ-KelvanePalette", paletteIndex);
    settings.saveProductSettings();

    applyPalette();
}

void KelvanePluginWindow::toggleCrt()
{
    crtOn = ! crtOn;

    settings.reloadProductSettings();
    settings.setProductInt ("QZ-KelvaneCRT", crtOn ? 1 : 0);
    settings.saveProductSettings();

    applyPalette();
}

void KelvanePluginWindow::setShownPixelScale (double shownPixelScale)
{
    const int scale = buttonImageScaleFor (shownPixelScale);

    if (scale == buttonPixelScale)
        return;

    buttonPixelScale = scale;
    controlPanel.rebuildButtonImages (currentPaletteColours(), buttonPixelScale);
    header.giveHeaderButtonImages (buttonPixelScale);
    repaint();
}

void KelvanePluginWindow::applyPalette()
{
    const auto colours = currentPaletteColours();

    if (gripColourSetter != nullptr)
        gripColourSetter (colours.foreground);

    retroLookAndFeel.setPaletteColours (colours.foreground, colours.secondary);
    header.applyPalette (paletteIndex);
    controlPanel.applyPalette (colours);

    const bool easterEgg = header.isEasterEggActive();

    for (int band = 0; band < numBands; ++band)
    {
        auto& bar = bandField.bar (band);

        if (easterEgg)
        {
            bar.setColour (juce::Slider::thumbColourId, paletteColoursOf (easterEggPaletteOfBar (band)).foreground);
        }
        else if (bar.isColourSpecified (juce::Slider::thumbColourId))
        {
            bar.removeColour (juce::Slider::thumbColourId);
            bar.colourChanged();
        }

        bar.repaint();
    }

    controlPanel.rebuildButtonImages (colours, buttonPixelScale);

    // The overlay is drawn again, in the new colours, at the next paint.
    releaseCrtOverlay (overlays.crtOverlayImage);

    repaint();
}

void KelvanePluginWindow::rebuildForDisplaySettings()
{
    auto& loading = overlays.loadingOverlay;
    loading.setVisible (true);
    loading.startTimer (350);

    // The job holds only a safe pointer: the editor may close before it runs.
    // It reads the pointer with the message thread stopped, so the window
    // cannot go while the job uses it.
    juce::Component::SafePointer<KelvanePluginWindow> safeWindow (this);

    // The worker runs quick choices in order; only the last hides the overlay.
    ++pendingDisplayRebuilds;

    view.actions.getDisplayWorker().startUpdate (view.viewSettings.displayBrightness, view.viewSettings.displayContrast, [safeWindow]
    {
        const auto lock = tavric::SharedData::lockMessageThread();

        if (lock == nullptr)
            return;

        if (auto* window = safeWindow.getComponent())
            window->rebuildDisplay();
    });
}

void KelvanePluginWindow::rebuildDisplay()
{
    buildParts();

    // The build gives new controls their colours; the look-and-feel, the
    // keyboard and the bars' own colours follow the new brightness too.
    applyPalette();

    releaseCrtOverlay (overlays.crtOverlayImage);

    // The rebuilt controls show their locks now, not a second later.
    controlPanel.restoreParameterLocks();

    if (--pendingDisplayRebuilds > 0)
        return;

    pendingDisplayRebuilds = 0;
    overlays.loadingOverlay.stopTimer();
    overlays.loadingOverlay.setVisible (false);
}

//==============================================================================
void KelvanePluginWindow::paint (juce::Graphics& g)
{
    WindowPaintInputs inputs;
    inputs.colours = currentPaletteColours();
    inputs.width = getWidth();
    inputs.height = getHeight();
    inputs.midiMode = view.parameters.midiModeParameter != nullptr && view.parameters.midiModeParameter->getValue() >= 0.5f;
    inputs.keyboardShown = controlPanel.getControls().bandKeyboard != nullptr;

    const int shift = view.parameters.shiftParameter != nullptr ? view.parameters.shiftParameter->getIndex() : -1;

    for (int band = 0; band < numBands; ++band)
        inputs.bars[(size_t) band] = bandField.bar (band).getBounds();

    inputs.retunedFrequencies = view.display.retunedFrequencies();

    for (int band = 0; band < numBands; ++band)
        inputs.bandFrequencies[(size_t) band] = kelvane::bandFrequency (inputs.midiMode, inputs.retunedFrequencies, shift, band);

    paintWindow (g, inputs);
}

void KelvanePluginWindow::paintOverChildren (juce::Graphics& g)
{
    paintWindowOverChildren (g, overlays.crtOverlayImage, crtOn, overlays.crtRollBar.getPosition(), currentPaletteColours().foreground,
                             getWidth(), getHeight());
}
}
