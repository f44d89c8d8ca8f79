#pragma once

#include "presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
class PresetBrowser;

// The three text fields that edit in place: a preset's NAME, TAGS or AUTHOR
// cell, a bank or category name, and the name of a new bank or category.
// The library does the writing (commitCellEdit, renamePresetFolder,
// commitNewFolder); this part opens and closes the browser's fields over the
// rows and keeps what each edit is on.
class PresetBrowserInlineEditors
{
public:
    explicit PresetBrowserInlineEditors (PresetBrowser& browser);

    // Puts the fields on the browser; their keys and focus go to the
    // browser's text-field routing.
    void setUp (juce::TextEditor::Listener& routing);

    void startCellEdit (int row, int column);
    void endCellEdit (bool commit);
    void startFolderRename (bool isBank, int row);
    void endFolderRename (bool commit);
    void startNewFolder (int kind);
    void endNewFolder (bool commit);

    // A press elsewhere keeps what was typed: commits the open cell edit and
    // new folder name. The rows may be rebuilt, so callers find theirs again.
    void commitOpenFieldEdits();

    // Before an action: the cell edit is kept, a new folder's name dropped.
    void endOpenEdits();

    juce::Rectangle<int> getSidebarRowTextBounds (bool isBank, int row) const;
    juce::Rectangle<int> getRenameEditorBounds (bool isBank, int row) const;

    // The same two for a row's rectangle in the panel: where its name is
    // painted, and the rename field whose text starts there.
    static juce::Rectangle<int> getSidebarTextBoundsInRow (juce::Rectangle<int> row, bool photoTile, int presetRowHeight) noexcept;
    juce::Rectangle<int> getRenameEditorBoundsFor (juce::Rectangle<int> textBounds, bool photoTile) const;
    void updateRenameEditorBounds();
    void styleRenameEditor();

    bool isCellEditOpen() const noexcept                    { return editColumn >= 0; }
    bool isRenameOpen() const noexcept;
    const FolderTarget& getRenameTarget() const noexcept    { return renameTarget; }
    bool isRenamingBank() const noexcept                    { return renameIsBank; }
    int getNewFolderKind() const noexcept                   { return newFolderKind; }

    // A focus loss of one of the three fields (it may arrive late, after the
    // field was opened again).
    void inlineEditorLostFocus (juce::TextEditor& editor);

    // The bank or category list reports its scroll position; a rename open
    // over it is committed only when the rows really moved.
    void sidebarListScrolled (bool isBank, int viewY);

private:
    PresetBrowser& browser;
    PresetLibrary& library;

    // The cell edit is held by its preset's path, so a rescan in between
    // cannot turn it onto another preset.
    int editColumn = -1;
    juce::String editPresetPath;
    FolderTarget renameTarget;
    bool renameIsBank = false;
    int newFolderKind = 0;

    // Where each sidebar list was last seen scrolled to: a scroll report
    // with an unchanged position (a scroll bar appearing) moved no row.
    int lastBankViewY = 0, lastCategoryViewY = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserInlineEditors)
};
}
