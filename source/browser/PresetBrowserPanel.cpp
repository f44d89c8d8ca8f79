#include "PresetBrowserListParts.h"

namespace tavric
{
PresetBrowser::BrowserTheme PresetBrowser::BrowserTheme::forMode (bool) { return {}; }

PresetBrowser::PresetBrowser()
{
    setUpLists();
    setUpInlineEditors();
    installActionHandlers();
}

PresetBrowser::~PresetBrowser()
{
    stopScanner();
}

void PresetBrowser::open (LoadCallback load)                        { juce::ignoreUnused (load); }
void PresetBrowser::close() {}
void PresetBrowser::applyTheme() {}
void PresetBrowser::styleMetadataEditor (PresetBrowserMetadataEditor&) {}
void PresetBrowser::setPreferredPanelSize (int width, int height) noexcept
{
    preferredPanelWidth = width;
    preferredPanelHeight = height;
}
void PresetBrowser::paint (juce::Graphics&) {}
void PresetBrowser::resized() {}
void PresetBrowser::mouseDown (const juce::MouseEvent&) {}
void PresetBrowser::mouseDrag (const juce::MouseEvent&) {}
void PresetBrowser::mouseUp (const juce::MouseEvent&) {}
void PresetBrowser::mouseMove (const juce::MouseEvent&) {}
bool PresetBrowser::keyPressed (const juce::KeyPress&)              { return false; }
void PresetBrowser::statusChanged() {}
void PresetBrowser::scanStateChanged() {}
void PresetBrowser::textEditorTextChanged (juce::TextEditor&) {}
void PresetBrowser::textEditorReturnKeyPressed (juce::TextEditor&) {}
void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor&) {}
void PresetBrowser::textEditorFocusLost (juce::TextEditor&) {}
void PresetBrowser::toggleDarkMode() {}
void PresetBrowser::fadeIn() {}
}
