#include "PresetBrowserListParts.h"

namespace tavric
{
void PresetBrowser::setUpInlineEditors() {}
void PresetBrowser::startCellEdit (int, int) {}
void PresetBrowser::endCellEdit (bool) {}
void PresetBrowser::startFolderRename (bool, int) {}
void PresetBrowser::endFolderRename (bool) {}
void PresetBrowser::startNewFolder (int) {}
void PresetBrowser::endNewFolder (bool) {}
juce::Rectangle<int> PresetBrowser::getSidebarRowTextBounds (bool, int) const   { return {}; }
juce::Rectangle<int> PresetBrowser::getRenameEditorBounds (bool, int) const     { return {}; }
void PresetBrowser::updateRenameEditorBounds() {}
void PresetBrowser::styleRenameEditor() {}
void PresetBrowser::inlineEditorLostFocus (juce::TextEditor&) {}
void PresetBrowser::sidebarListScrolled (bool, int) {}
bool PresetBrowser::isRenameOpen() const noexcept
{
    return renameTarget.bank.isNotEmpty() && renameTarget.folder.isNotEmpty();
}
void PresetBrowser::endOpenEdits()
{
    endCellEdit (true);
    endNewFolder (false);
}
}
