// The plug-in window's palette and CRT switching: recolouring every control
// and remembering the choice in the product settings.

#include "KelvanePluginWindow.h"

#include "ButtonImages.h"
#include "KnobSetUp.h"

namespace kelvane
{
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

//==============================================================================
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

//==============================================================================
void KelvanePluginWindow::giveKnobStyles (const PaletteColours& colours)
{
    const auto F = colours.foreground, S = colours.secondary;
    const auto style = makeKnobStyle (F, S);

    for (auto* knob : std::initializer_list<tavric::TavricKnob*> { &inputKnob, &outputKnob, &mixKnob, &resonanceKnob,
                                                                   &speedKnob, &intensityKnob, &toPanKnob,
                                                                   &panOddKnob, &panEvenKnob })
    {
        knob->setStyle (style, true);
        knob->repaint();
    }

    for (auto* panKnob : { &panOddKnob, &panEvenKnob })
    {
        panKnob->arcColour = F;
        panKnob->repaint();
    }

    auto shapeStyle = style;
    shapeStyle.showValueText = false;
    shapeKnob.setStyle (shapeStyle, true);
    shapeKnob.waveformColour = F;
    shapeKnob.repaint();
}

void KelvanePluginWindow::rebuildButtonImages (const PaletteColours& colours)
{
    const auto buttons = allToggleButtons();

    const auto images = kelvane::rebuildButtonImages (colours.foreground, colours.secondary, buttonPixelScale);

    for (size_t i = 0; i < buttons.size() && i < images.size(); ++i)
        giveButtonImages (*buttons[i], images[i], buttonPixelScale);
}

void KelvanePluginWindow::setShownPixelScale (double shownPixelScale)
{
    const int scale = buttonImageScaleFor (shownPixelScale);

    if (scale == buttonPixelScale)
        return;

    buttonPixelScale = scale;
    rebuildButtonImages (currentPaletteColours());
    giveHeaderButtonImages();
    repaint();
}

void KelvanePluginWindow::applyPalette()
{
    const auto colours = currentPaletteColours();
    const auto F = colours.foreground, S = colours.secondary;

    if (gripColourSetter != nullptr)
        gripColourSetter (F);

    retroLookAndFeel.setPaletteColours (F, S);

    if (bandKeyboard != nullptr)
        bandKeyboard->setPaletteColours (F, S);

    paletteButton.setButtonText (paletteName (paletteIndex));
    paletteButton.repaint();
    madeWithButton.repaint();

    bandReadoutLabel.setColour (juce::Label::textColourId, F);
    flashLabel.setColour (juce::Label::textColourId, S);
    for (auto* label : controlLabels)
        label->setColour (juce::Label::textColourId, F);

    giveKnobStyles (colours);

    tripPanDisplay.fillColour = F;
    tripPanDisplay.lineColour = S;
    tripPanDisplay.repaint();

    for (int band = 0; band < numBands; ++band)
    {
        auto& bar = bandField.bar (band);

        if (easterEggActive)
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

    rebuildButtonImages (colours);

    flipButton.repaint();
    analyseButton.repaint();

    // The overlay is drawn again, in the new colours, at the next paint.
    releaseCrtOverlay (crtOverlayImage);

    repaint();
}

//==============================================================================
void KelvanePluginWindow::rebuildForDisplaySettings()
{
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (350);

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
    buildHeader();
    buildControlPanel();

    // The build gives new controls their colours; the look-and-feel, the
    // keyboard and the bars' own colours follow the new brightness too.
    applyPalette();

    releaseCrtOverlay (crtOverlayImage);

    // The rebuilt controls show their locks now, not a second later.
    restoreParameterLocks();

    if (--pendingDisplayRebuilds > 0)
        return;

    pendingDisplayRebuilds = 0;
    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}
}
