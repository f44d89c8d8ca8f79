#include "KelvanePluginWindow.h"

#include "KelvaneEditor.h"
#include "Palettes.h"
#include "processor/Kelvane.h"

namespace kelvane
{
KelvanePluginWindow::KelvanePluginWindow (Kelvane& processor, KelvaneEditor& editor)
{
    tavric::GlobalSettings settings;
    auto* stored = settings.reloadProductSettings();
    const int paletteIndex = juce::jlimit (0, paletteCount - 1, stored->getIntAttribute ("QZ-KelvanePalette", 0));
    const bool crtOn = stored->getBoolAttribute ("QZ-KelvaneCRT", true);

    const auto colours = paletteColours (paletteIndex, crtOn, processor.displayBrightness, processor.displayContrast);
    background = colours.background;
    editor.setGripColour (colours.foreground);

    setBounds (getX(), getY(), KelvaneEditor::designWidth, KelvaneEditor::designHeight);
    setOpaque (true);
}

void KelvanePluginWindow::paint (juce::Graphics& g)
{
    g.fillAll (background);
}
}
