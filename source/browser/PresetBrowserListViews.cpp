// The browser's three lists: their models and row components and the keys
// on them. The browser paints the rows and the column header.

#include "PresetBrowserListParts.h"

#include "presets/PresetText.h"
#include "toolkit/TavricFonts.h"

#include <algorithm>
#include <iterator>

namespace tavric
{
using browserRows::isListed;

namespace
{


    // A single press on a bank or category row: right presses and the later
    // presses of a double click do nothing here. The open edits are committed
    // first (a new folder's name too: the user typed it), which may rebuild
    // the rows, so the press goes to the row of the name it landed on.
    void sidebarPress (PresetBrowser& browser, bool isBank, int row, const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown() || e.getNumberOfClicks() > 1)
            return;

        const auto& rows = isBank ? browser.getLibrary().getBankRows() : browser.getLibrary().getCategoryRows();

        if (! isListed (row, rows.size()))
            return;

        const auto name = rows[(size_t) row].name;
        browser.getInlineEditors().commitOpenFieldEdits();

        auto& library = browser.getLibrary();
        const auto now = isBank ? library.findBankRow (name) : library.findCategoryRow (name);

        if (now >= 0)
            browser.getInlineEditors().endOpenEdits();

        library.sidebarRowClicked (isBank, now);
    }

    // The preset list shows the selected preset row (scrolled into view when
    // asked), then the parts that depend on the selection follow.
    // A double click undoes its first click's change of selection, then opens
    // the rename over the row that names the same folder.
    void sidebarDoubleClick (PresetBrowser& browser, bool isBank, int row)
    {
        const auto& rows = isBank ? browser.getLibrary().getBankRows() : browser.getLibrary().getCategoryRows();

        if (! isListed (row, rows.size()))
            return;

        const auto name = rows[(size_t) row].name;

        // Taking the first click back may choose a row out of view; the
        // lists stay where they are, so the row under the pointer (and the
        // rename opened over it) does not scroll away.
        auto& bankView = browser.bankList.getViewport();
        auto* categoryView = browser.categoryList->getViewport();
        const auto bankY = bankView.getViewPositionY();
        const auto categoryY = categoryView != nullptr ? categoryView->getViewPositionY() : 0;

        const bool rename = browser.getLibrary().sidebarRowDoubleClicked (isBank, row);

        bankView.setViewPosition (bankView.getViewPositionX(), bankY);

        if (categoryView != nullptr)
            categoryView->setViewPosition (categoryView->getViewPositionX(), categoryY);

        if (! rename)
            return;

        const auto now = isBank ? browser.getLibrary().findBankRow (name) : browser.getLibrary().findCategoryRow (name);

        if (now >= 0)
            browser.getInlineEditors().startFolderRename (isBank, now);
    }
}

//==============================================================================
int PresetBrowser::BankModel::getNumRows()  { return (int) browser.getLibrary().getBankRows().size(); }

void PresetBrowser::BankModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& rows = browser.getLibrary().getBankRows();

    if (! isListed (row, rows.size()))
        return;

    const auto& item = rows[(size_t) row];

    if (item.hasPhoto)
        browser.paintPhotoBankRow (g, item, width, height, selected);
    else
        browser.paintSidebarRow (g, item, juce::String (item.count), width, height, selected, isPseudoBank (item.name), true);
}

juce::Component* PresetBrowser::BankModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* reused = dynamic_cast<SidebarRow*> (existing); reused != nullptr && reused->isBank)
    {
        reused->row = row;
        return reused;
    }

    return new SidebarRow (browser, true, row);
}

juce::String PresetBrowser::BankModel::getNameForRow (int row)
{
    const auto& rows = browser.getLibrary().getBankRows();
    return isListed (row, rows.size()) ? rows[(size_t) row].name : juce::String();
}

void PresetBrowser::BankModel::listBoxItemClicked (int row, const juce::MouseEvent& e)    { sidebarPress (browser, true, row, e); }
void PresetBrowser::BankModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { sidebarDoubleClick (browser, true, row); }

void PresetBrowser::BankModel::listWasScrolled()
{
    browser.getInlineEditors().sidebarListScrolled (true, browser.bankList.getViewport().getViewPositionY());
}

//==============================================================================
int PresetBrowser::CategoryModel::getNumRows()  { return (int) browser.getLibrary().getCategoryRows().size(); }

void PresetBrowser::CategoryModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& rows = browser.getLibrary().getCategoryRows();

    if (isListed (row, rows.size()))
        browser.paintSidebarRow (g, rows[(size_t) row], juce::String (rows[(size_t) row].count),
                                 width, height, selected, false, false);
}

juce::Component* PresetBrowser::CategoryModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* reused = dynamic_cast<SidebarRow*> (existing); reused != nullptr && ! reused->isBank)
    {
        reused->row = row;
        return reused;
    }

    delete existing;
    return new SidebarRow (browser, false, row);
}

juce::String PresetBrowser::CategoryModel::getNameForRow (int row)
{
    const auto& rows = browser.getLibrary().getCategoryRows();
    return isListed (row, rows.size()) ? rows[(size_t) row].name : juce::String();
}

void PresetBrowser::CategoryModel::listBoxItemClicked (int row, const juce::MouseEvent& e)    { sidebarPress (browser, false, row, e); }
void PresetBrowser::CategoryModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { sidebarDoubleClick (browser, false, row); }

void PresetBrowser::CategoryModel::listWasScrolled()
{
    if (auto* list = browser.categoryList.get())
        if (auto* view = list->getViewport())
            browser.getInlineEditors().sidebarListScrolled (false, view->getViewPositionY());
}

//==============================================================================
int PresetBrowser::PresetModel::getNumRows()  { return (int) browser.getLibrary().getPresetRows().size(); }

void PresetBrowser::PresetModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    browser.paintPresetRow (g, row, width, height, selected);
}

juce::Component* PresetBrowser::PresetModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* reused = dynamic_cast<PresetRatingHitComponent*> (existing))
    {
        reused->row = row;
        return reused;
    }

    delete existing;
    return new PresetRatingHitComponent (browser, row);
}

juce::String PresetBrowser::PresetModel::getNameForRow (int row)
{
    const auto& rows = browser.getLibrary().getPresetRows();
    const auto& entries = browser.getLibrary().getEntries();

    if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], entries.size()))
        return {};

    return entries[(size_t) rows[(size_t) row]].name;
}

void PresetBrowser::PresetModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The second press of a double click would load the preset again (the
    // first one did); the double click itself opens the cell editor.
    if (e.getNumberOfClicks() > 1 && e.x >= PresetColumns::starWidth)
        return;

    // An open cell edit is written before the press acts (the field's focus
    // loss would come only afterwards); the write may rebuild the rows, so
    // the pressed preset is found again by its path.
    if (browser.getInlineEditors().isCellEditOpen())
    {
        const auto& rows = browser.getLibrary().getPresetRows();
        const auto& entries = browser.getLibrary().getEntries();

        if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], entries.size()))
            return;

        const auto path = entries[(size_t) rows[(size_t) row]].path;
        browser.getInlineEditors().endCellEdit (true);
        row = browser.findPresetRowOfPath (path);

        if (row < 0)
            return;
    }

    browser.presetRowClicked (row, e.x);
}

void PresetBrowser::PresetModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (! isListed (row, browser.getLibrary().getPresetRows().size()))
        return;

    const auto column = browser.getColumns().getColumnAt (e.x);

    if (column == PresetColumns::name || column == PresetColumns::tags || column == PresetColumns::author)
        browser.getInlineEditors().startCellEdit (row, column);
}

void PresetBrowser::PresetModel::returnKeyPressed (int row)
{
    browser.getLibrary().activatePresetRow (row);
}

//==============================================================================
void PresetBrowser::SidebarRow::mouseDown (const juce::MouseEvent& e)
{
    if (isBank)
        browser.bankList.grabKeyboardFocus();

    sidebarPress (browser, isBank, row, e);
}

void PresetBrowser::SidebarRow::mouseDoubleClick (const juce::MouseEvent&)
{
    sidebarDoubleClick (browser, isBank, row);
}

//==============================================================================
bool PresetBrowser::PresetListBox::keyPressed (const juce::KeyPress& key)
{
    const auto before = getSelectedRow();
    const juce::Component::SafePointer<PresetListBox> self (this);

    if (! juce::ListBox::keyPressed (key))
        return false;

    // Return loaded through the model, and a load may take the panel away.
    if (self == nullptr)
        return true;

    const auto after = getSelectedRow();

    // A move loads the preset it landed on.
    if (after >= 0 && after != before)
        browser.getLibrary().activatePresetRow (after);

    return true;
}

void PresetBrowserFocusMarkedList::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    if (hasKeyboardFocus (true))
        paintListFocusMark (g, getLocalBounds(), browser.getTheme().editorFocus);
}

//==============================================================================
bool PresetBrowser::PresetRatingHitComponent::hitTest (int x, int)
{
    return isListed (row, browser.getLibrary().getPresetRows().size())
        && browser.getColumns().getColumnAt (x) == PresetColumns::rating;
}

void PresetBrowser::PresetRatingHitComponent::mouseDown (const juce::MouseEvent& e)  { browser.ratingMouseDown (row, e.x); }
void PresetBrowser::PresetRatingHitComponent::mouseDrag (const juce::MouseEvent& e)  { browser.dragRating (e.x); }
void PresetBrowser::PresetRatingHitComponent::mouseUp (const juce::MouseEvent&)      { browser.endRatingEdit(); }

//==============================================================================
bool PresetBrowserCategoryList::keyPressed (const juce::KeyPress& key)
{
    const auto& rows = browser.getLibrary().getCategoryRows();
    const auto row = rowChosenByListKey (key, getSelectedRow(), (int) rows.size());

    if (row < 0)
        return false;

    selectRow (row);

    // As a bank chosen by key: a double click cannot undo it, and a chosen
    // category stays chosen (a click on it would clear the filter).
    browser.getLibrary().forgetSidebarClick();
    browser.getLibrary().getSelection().category = rows[(size_t) row].name;
    browser.getLibrary().updateListsAndStatus();
    return true;
}
}
