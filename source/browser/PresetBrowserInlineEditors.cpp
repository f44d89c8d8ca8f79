// The three text fields that edit in place: a preset's NAME, TAGS or AUTHOR
// cell, a bank or category name, and the name of a new bank or category.
// The library does the writing (commitCellEdit, renamePresetFolder,
// commitNewFolder); these open and close the fields over the rows.

#include "PresetBrowserInlineEditors.h"

#include "PresetBrowserListParts.h"

#include "toolkit/TavricFonts.h"

namespace tavric
{
// Named, not anonymous: the layer builds several files as one.
namespace inlineEditorParts
{
    static void showAndFocus (juce::TextEditor& field)
    {
        field.setVisible (true);
        field.toFront (false);

        // Only a field on screen can take the focus (a panel built but not
        // yet shown opens its fields all the same).
        if (field.isShowing())
            field.grabKeyboardFocus();

        field.selectAll();
    }

    static bool isRenameTarget (const FolderTarget& target)
    {
        return target.bank.isNotEmpty() && target.folder.isNotEmpty();
    }
}

using namespace inlineEditorParts;

PresetBrowserInlineEditors::PresetBrowserInlineEditors (PresetBrowser& browserToUse)
    : browser (browserToUse), library (browserToUse.getLibrary())
{
}

//==============================================================================
void PresetBrowserInlineEditors::setUp (juce::TextEditor::Listener& routing)
{
    auto& b = browser;

    for (auto* field : { &b.newFolderEditor, &b.cellEditor })
    {
        b.addChildComponent (*field);
        field->setFont (makeOpenSansFont (12.0f));
        field->setSelectAllWhenFocused (true);
        field->addListener (&routing);
    }

    // Its text must start where the row paints the name it replaces.
    auto& rename = b.renameEditor;
    b.addChildComponent (rename);
    rename.setBorder (b.cellEditor.getBorder());
    rename.setIndents (b.cellEditor.getLeftIndent(), 0);
    rename.setJustification (juce::Justification::centredLeft);
    rename.setSelectAllWhenFocused (true);
    rename.addListener (&routing);
}

bool PresetBrowserInlineEditors::isRenameOpen() const noexcept
{
    return isRenameTarget (renameTarget);
}

void PresetBrowserInlineEditors::commitOpenFieldEdits()
{
    endCellEdit (true);
    endNewFolder (true);
}

void PresetBrowserInlineEditors::endOpenEdits()
{
    endCellEdit (true);
    endNewFolder (false);
}

//==============================================================================
void PresetBrowserInlineEditors::startCellEdit (int row, int column)
{
    if (column != PresetColumns::name && column != PresetColumns::tags && column != PresetColumns::author)
        return;

    if (! juce::isPositiveAndBelow (row, (int) library.getPresetRows().size()) || browser.presetList == nullptr)
        return;

    // Closing the open edits may rebuild the rows (and rename this very
    // preset): it is found again by its entry, and held by its path from here.
    const auto entryIndex = library.getPresetRows()[(size_t) row];
    commitOpenFieldEdits();

    row = browser.findPresetRowOfEntry (entryIndex);

    if (row < 0 || ! juce::isPositiveAndBelow (entryIndex, (int) library.getEntries().size()))
        return;

    const auto& entry = library.getEntries()[(size_t) entryIndex];
    const auto path = entry.path;

    if (! entry.editable)
    {
        browser.showError ("Factory presets cannot be edited");
        return;
    }

    editColumn = column;
    editPresetPath = path;

    const auto rowHeight = browser.presetList->getRowHeight();
    browser.cellEditor.setBounds (browser.presetList->getX() + browser.getColumns().getColumnX (column) + 3,
                          browser.presetList->getY() + browser.presetList->getRowPosition (row, true).getY() + 4,
                          juce::jmax (browser.getColumns().columnWidths[(size_t) column] - 6, 0),
                          juce::jmax (rowHeight - 8, 0));

    // A text the embedded face cannot draw (Japanese, say) is edited in an
    // installed face that can, as the row paints it.
    const bool bold = column == PresetColumns::name && row == library.getSelectedPresetRow();
    const auto text = column == PresetColumns::name ? entry.name : column == PresetColumns::tags ? entry.tags : entry.author;
    browser.cellEditor.applyFontToAllText (fontForText (column == PresetColumns::name ? makeOpenSansFont (13.0f, bold) : makeOpenSansFont (12.0f),
                                                text));
    browser.cellEditor.setText (text, false);
    showAndFocus (browser.cellEditor);
}

void PresetBrowserInlineEditors::endCellEdit (bool commit)
{
    if (editColumn < 0)
        return;

    const auto text = browser.cellEditor.getText();
    const auto path = editPresetPath;
    const auto column = editColumn;
    editColumn = -1;
    editPresetPath = {};
    browser.cellEditor.setVisible (false);

    // To the preset it was opened on, wherever a rescan put it; nowhere when it is gone.
    if (commit)
        library.commitCellEdit (path, column, text);
}

//==============================================================================
juce::Rectangle<int> PresetBrowserInlineEditors::getSidebarTextBoundsInRow (juce::Rectangle<int> row, bool photoTile, int presetRowHeight) noexcept
{
    const int p = photoTile ? 1 : 0;
    const int f = photoTile ? juce::jmax (row.getHeight() - 30, 0) : row.getHeight();
    const int h = juce::jmax (juce::jmin (presetRowHeight - 8, f), 0);

    return { row.getX() + 9, row.getY() + (f - h) / 2 + 30 * p, juce::jmax (row.getWidth() + 26 * p - 44, 1), h };
}

juce::Rectangle<int> PresetBrowserInlineEditors::getRenameEditorBoundsFor (juce::Rectangle<int> text, bool photoTile) const
{
    const int li = browser.renameEditor.getLeftIndent();
    const auto border = browser.renameEditor.getBorder();
    const int bl = border.getLeft(), br = border.getRight();

    return { text.getX() - (li + bl), text.getY() + (photoTile ? 1 : 0),
             juce::jmax (li + juce::jmax (li + bl + text.getWidth(), 0) + br, 0), text.getHeight() };
}

juce::Rectangle<int> PresetBrowserInlineEditors::getSidebarRowTextBounds (bool isBank, int row) const
{
    const int presetRowHeight = browser.presetList != nullptr ? browser.presetList->getRowHeight() : 30;

    if (isBank)
    {
        if (! juce::isPositiveAndBelow (row, (int) library.getBankRows().size()))
            return {};

        const auto* rowComponent = browser.bankList.getRowComponent (row);

        if (rowComponent == nullptr)
            return {};

        // Through the scrolled content into the panel.
        return getSidebarTextBoundsInRow (browser.getLocalArea (rowComponent, rowComponent->getLocalBounds()),
                                          library.getBankRows()[(size_t) row].hasPhoto, presetRowHeight);
    }

    if (browser.categoryList == nullptr || ! juce::isPositiveAndBelow (row, (int) library.getCategoryRows().size()))
        return {};

    return getSidebarTextBoundsInRow (browser.getLocalArea (browser.categoryList.get(), browser.categoryList->getRowPosition (row, true)),
                                      false, presetRowHeight);
}

juce::Rectangle<int> PresetBrowserInlineEditors::getRenameEditorBounds (bool isBank, int row) const
{
    const auto text = getSidebarRowTextBounds (isBank, row);

    if (text.isEmpty())
        return {};

    return getRenameEditorBoundsFor (text, isBank && library.getBankRows()[(size_t) row].hasPhoto);
}

void PresetBrowserInlineEditors::updateRenameEditorBounds()
{
    if (! isRenameOpen())
        return;

    const int row = renameIsBank ? library.findBankRow (renameTarget.bank) : library.findCategoryRow (renameTarget.category);

    if (row < 0)
        endFolderRename (false);
    else
        browser.renameEditor.setBounds (getRenameEditorBounds (renameIsBank, row));
}

void PresetBrowserInlineEditors::styleRenameEditor()
{
    browser.styleMetadataEditor (browser.renameEditor);
    browser.renameEditor.setColour (juce::CaretComponent::caretColourId, browser.getTheme().text);

    if (isRenameOpen() && renameIsBank)
    {
        const int row = library.findBankRow (renameTarget.bank);

        // Over a photo tile the field is the photo with white text.
        if (row >= 0 && library.getBankRows()[(size_t) row].hasPhoto)
        {
            browser.renameEditor.fillColour = juce::Colours::transparentBlack;
            browser.renameEditor.outlineColour = juce::Colours::transparentBlack;
            browser.renameEditor.focusOutlineColour = juce::Colours::white.withAlpha ((juce::uint8) 153);
            browser.renameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
            browser.renameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        }
    }

    // Text already typed takes the colour too (a theme change during a rename).
    browser.renameEditor.applyColourToAllText (browser.renameEditor.findColour (juce::TextEditor::textColourId));
    browser.renameEditor.repaint();
}

//==============================================================================
void PresetBrowserInlineEditors::startFolderRename (bool isBank, int row)
{
    library.forgetSidebarClick();

    const auto& rows = isBank ? library.getBankRows() : library.getCategoryRows();

    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    // Pseudo, read-only and root banks, and ambiguous categories, have no folder to rename.
    const auto name = rows[(size_t) row].name;

    if (! isRenameTarget (library.getFolderTargetForRow (isBank, name)))
        return;

    commitOpenFieldEdits();

    // Those commits may have rebuilt the rows (or renamed this very folder).
    row = isBank ? library.findBankRow (name) : library.findCategoryRow (name);
    const auto target = library.getFolderTargetForRow (isBank, name);

    if (row < 0 || ! isRenameTarget (target))
        return;

    renameTarget = target;
    renameIsBank = isBank;
    styleRenameEditor();

    const bool selected = name == (isBank ? library.getShownBank() : library.getShownCategory());
    browser.renameEditor.applyFontToAllText (fontForText (makeOpenSansFont (13.0f, selected), name));
    browser.renameEditor.setBounds (getRenameEditorBounds (isBank, row));
    browser.renameEditor.setText (name, false);

    // Only a scroll away from here moves the row from under the field.
    auto* view = isBank ? &browser.bankList.getViewport() : (browser.categoryList != nullptr ? browser.categoryList->getViewport() : nullptr);
    (isBank ? lastBankViewY : lastCategoryViewY) = view != nullptr ? view->getViewPositionY() : 0;

    showAndFocus (browser.renameEditor);
    browser.repaint();
}

void PresetBrowserInlineEditors::endFolderRename (bool commit)
{
    if (! isRenameOpen())
        return;

    const auto target = renameTarget;
    const auto text = browser.renameEditor.getText();
    renameTarget = {};
    browser.renameEditor.setVisible (false);
    browser.repaint();

    if (commit)
        if (const auto error = library.renamePresetFolder (target, text); error.isNotEmpty())
            browser.showError (error);
}

//==============================================================================
void PresetBrowserInlineEditors::startNewFolder (int kind)
{
    if (kind != 1 && kind != 2)
        return;

    endCellEdit (true);
    endNewFolder (false);

    if (kind == 2)
    {
        const auto& bank = library.getSelection().bank;

        if (bank.isEmpty() || ! library.isBankEditable (bank))
        {
            browser.showError ("Select an editable bank first");
            return;
        }
    }

    newFolderKind = kind;
    browser.newFolderEditor.setText ({}, false);
    browser.newFolderEditor.setPlaceholder (kind == 1 ? "New Bank" : "New Category", browser.getTheme().placeholder());

    // Over the column's label, up to 4 px left of its add button.
    const auto& label = kind == 1 ? browser.banksLabel : browser.categoriesLabel;
    const auto& add = kind == 1 ? browser.addBankButton : browser.addCategoryButton;
    browser.newFolderEditor.setBounds (juce::jmin (add.getX() - 4, label.getX()), label.getY() + 1,
                               juce::jmax (add.getX() - label.getX() - 4, 0), juce::jmax (label.getHeight() - 2, 0));
    showAndFocus (browser.newFolderEditor);
}

void PresetBrowserInlineEditors::endNewFolder (bool commit)
{
    endFolderRename (commit);

    if (newFolderKind == 0)
        return;

    const auto text = browser.newFolderEditor.getText();
    const auto kind = newFolderKind;
    newFolderKind = 0;
    browser.newFolderEditor.setVisible (false);

    // The library trims the name and passes over a blank one without a word.
    if (commit)
        library.commitNewFolder (kind, text);
}

//==============================================================================
void PresetBrowserInlineEditors::inlineEditorLostFocus (juce::TextEditor& field)
{
    // The framework posts a focus loss: by the time it arrives the field may
    // have been opened again and hold the focus (or a part of it may).
    if (field.hasKeyboardFocus (true))
        return;

    // A field whose edit is already closed has nothing to end (a late loss of
    // the new-folder field must not end a rename opened since).
    if (&field == &browser.cellEditor && isCellEditOpen())
        endCellEdit (true);
    else if (&field == &browser.newFolderEditor && newFolderKind != 0)
        endNewFolder (true);
    else if (&field == &browser.renameEditor && isRenameOpen())
        endFolderRename (true);
}

void PresetBrowserInlineEditors::sidebarListScrolled (bool isBank, int viewY)
{
    // A list reports a scroll when its scroll bar comes or goes too; only
    // rows that moved leave the field over the wrong place.
    auto& last = isBank ? lastBankViewY : lastCategoryViewY;
    const bool moved = viewY != last;
    last = viewY;

    if (moved && isRenameOpen() && renameIsBank == isBank)
        endFolderRename (true);
}
}
