// What clicks and keys on the browser's three lists do to the selection,
// the current preset, favourites and ratings.

#include "PresetBrowserCore.h"

#include "PresetMetadata.h"

namespace tavric
{
// Searches in row order and returns the first row with that name, or -1 when no row has it.
int PresetBrowserCore::findBankRow (const juce::String& name) const
{
    for (size_t i = 0; i < bankRows.size(); ++i)
        if (bankRows[i].name == name)
            return (int) i;

    return -1;
}

int PresetBrowserCore::findCategoryRow (const juce::String& name) const
{
    for (size_t i = 0; i < categoryRows.size(); ++i)
        if (categoryRows[i].name == name)
            return (int) i;

    return -1;
}

// An out-of-range row changes nothing. The category filter is cleared because a category belongs
// to the bank that was selected before.
void PresetBrowserCore::selectBankRow (int row)
{
    if (row < 0 || row >= (int) bankRows.size())
        return;

    selection.bank = bankRows[(size_t) row].name;
    selection.category = {};
    updateListsAndStatus();
}

void PresetBrowserCore::bankRowChosenByKey (int row)
{
    // Bumping the generation keeps a later double click from undoing this keyboard move.
    ++clickGeneration;
    selectBankRow (row);
}

void PresetBrowserCore::sidebarRowClicked (bool isBank, int row)
{
    const auto& rows = isBank ? bankRows : categoryRows;

    if (row < 0 || row >= (int) rows.size())
        return;

    // The name is copied before endOpenEdits runs. The bank is then looked up again by that name
    // rather than by the row number.
    const auto name = rows[(size_t) row].name;
    endOpenEdits();

    ++clickGeneration;
    // The selection as it was before this click is recorded under the new generation, so a double
    // click can restore it.
    lastSidebarClick = { isBank, name, selection.bank, selection.category, clickGeneration };

    if (isBank)
    {
        selectBankRow (findBankRow (name));
        return;
    }

    // A click on the already selected category clears the filter; any other category becomes the
    // filter.
    selection.category = name == selection.category ? juce::String() : name;
    updateListsAndStatus();
}

bool PresetBrowserCore::sidebarRowDoubleClicked (bool isBank, int row)
{
    const auto& rows = isBank ? bankRows : categoryRows;

    if (row < 0 || row >= (int) rows.size())
        return false;

    const auto& name = rows[(size_t) row].name;

    // The undo happens only when the recorded click is still the latest one, on the same kind of
    // row and the same name. Example: bank A is selected and bank B is clicked (generation 5), so
    // B is selected. A double click on B while the generation is still 5 restores A and its
    // category.
    if (lastSidebarClick.generation == clickGeneration && lastSidebarClick.isBank == isBank
         && lastSidebarClick.name == name)
    {
        selection.bank = lastSidebarClick.previousBank;
        selection.category = lastSidebarClick.previousCategory;
        updateListsAndStatus();
    }

    return true;
}

//==============================================================================
void PresetBrowserCore::activatePresetRow (int row)
{
    if (row < 0 || row >= (int) presetRows.size())
        return;

    // presetRows maps visible rows to indices into entries, so both the row and the index are
    // range-checked.
    const auto index = (size_t) presetRows[(size_t) row];

    if (index >= entries.size())
        return;

    setCurrentPresetPath (entries[index].path);
    selectedPresetRow = row;
    selectedPresetRowChanged();
    // The load comes last because it may destroy the browser; nothing touches members after it.
    loadCurrentPreset();
}

void PresetBrowserCore::presetRowClicked (int row, int x)
{
    if (row < 0 || row >= (int) presetRows.size())
        return;

    const auto index = presetRows[(size_t) row];

    // The star area is tested before the columns, so a press there only toggles the favourite.
    if (x < PresetColumns::starWidth)
    {
        toggleFavourite (index);
        return;
    }

    const auto column = columns.getColumnAt (x);

    if (column == PresetColumns::rating)
    {
        // A plain press with no drag begins and ends the edit at once, so the file is written
        // once.
        beginRatingEdit (row, x);
        endRatingEdit();
        return;
    }

    if (column == PresetColumns::tags || column == PresetColumns::author)
    {
        setCurrentPresetPath (entries[(size_t) index].path);
        selectedPresetRow = row;
        selectedPresetRowChanged();
        return;
    }

    activatePresetRow (row);
}

void PresetBrowserCore::beginRatingEdit (int row, int x)
{
    if (row < 0 || row >= (int) presetRows.size() || columns.getColumnAt (x) != PresetColumns::rating)
        return;

    // A refused press leaves ratingDragRow at -1, so dragRating then does nothing.
    if (! entries[(size_t) presetRows[(size_t) row]].editable)
    {
        showError ("Factory presets cannot be edited");
        return;
    }

    ratingDragRow = row;
    ratingChanged = false;
    setRatingFromX (row, x, true);
}

void PresetBrowserCore::dragRating (int x)
{
    if (ratingDragRow >= 0 && ratingDragRow < (int) presetRows.size())
        setRatingFromX (ratingDragRow, x, false);
}

void PresetBrowserCore::setRatingFromX (int row, int x, bool toggle)
{
    if (row < 0 || row >= (int) presetRows.size())
        return;

    endOpenEdits();
    auto& entry = entries[(size_t) presetRows[(size_t) row]];
    setCurrentPresetPath (entry.path);
    selectedPresetRow = row;
    selectedPresetRowChanged();

    if (! entry.editable)
    {
        showError ("Factory presets cannot be edited");
        return;
    }

    // The press passes toggle as true and drags pass false. The result is kept within 0 to 5, and
    // only an actual change marks the edit for writing at release.
    const auto rating = juce::jlimit (0, 5, columns.ratingAt (x, entry.rating, toggle));

    if (rating != entry.rating)
    {
        entry.rating = rating;
        ratingChanged = true;
        listsChanged();
    }
}

void PresetBrowserCore::endRatingEdit()
{
    // Both fields are reset before the early return, so the next press starts clean.
    const auto row = std::exchange (ratingDragRow, -1);
    const auto changed = std::exchange (ratingChanged, false);

    if (row < 0 || ! changed || row >= (int) presetRows.size())
        return;

    const auto index = presetRows[(size_t) row];
    const auto& entry = entries[(size_t) index];
    // The old message is cleared first, so a failed write in updatePresetMetadata can show its own
    // text.
    clearStatusMessage();
    updatePresetMetadata (index, { entry.rating, entry.tags, entry.author });
}

void PresetBrowserCore::sortByColumn (int column)
{
    if (column < 0 || column >= PresetColumns::count)
        return;

    // Example: sorted by column 2 ascending, a click on 2 makes it descending. A click on 3 then
    // sorts by 3 ascending.
    if (column == sortColumn)
        setSortOrder (column, ! sortAscending);
    else
        setSortOrder (column, true);

    updateListsAndStatus();
}
}
