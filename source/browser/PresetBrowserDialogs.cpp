#include "PresetBrowserListParts.h"

namespace tavric
{
void PresetBrowser::installActionHandlers() {}
void PresetBrowser::showMoveMenu() {}
void PresetBrowser::updatePhotoButton() {}
void PresetBrowser::updateActionButtons() {}
void PresetBrowser::busyChanged()                                   { updateActionButtons(); }
void PresetBrowser::openMessageBox (const juce::String&, const juce::String&) {}
void PresetBrowser::openOkCancelBox (const juce::String&, const juce::String&, std::function<void()>) {}
void PresetBrowser::launchImportChooser (FileChosen) {}
void PresetBrowser::launchExportChooser (const juce::File&, FileChosen) {}
void PresetBrowser::launchPhotoChooser (FileChosen) {}
void PresetBrowser::launchChooser (const ChooserRequest&, FileChosen) {}
}
