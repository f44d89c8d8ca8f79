// What choices on the three lists do to the selection, the current preset,
// favourites and ratings, by row.

#include "PresetLibrary.h"

#include "PresetMetadata.h"

namespace tavric
{
// Returns -1 when the name is absent, which selectBankRow treats as out of range and ignores.
int PresetLibrary::findBankRow (const juce::String& name) const
{
    for (size_t i = 0; i < bankRows.size(); ++i)
        if (bankRows[i].name == name)
            return (int) i;

    return -1;
}

int PresetLibrary::findCategoryRow (const juce::String& name) const
{
    for (size_t i = 0; i < categoryRows.size(); ++i)
        if (categoryRows[i].name == name)
            return (int) i;

    return -1;
}

void PresetLibrary::selectBankRow (int row)
{
    if (row < 0 || row >= (int) bankRows.size())
        return;

    selection.bank = bankRows[(size_t) row].name;
    // Choosing a bank always clears the category.
    selection.category = {};
    updateListsAndStatus();
}

void PresetLibrary::bankRowChosenByKey (int row)
{
    // Bumping clickGeneration makes the last recorded mouse click stale, so a double-click that
    // follows does not roll the selection back.
    ++clickGeneration;
    selectBankRow (row);
}

void PresetLibrary::sidebarRowClicked (bool isBank, int row)
{
    const auto& rows = isBank ? bankRows : categoryRows;

    if (row < 0 || row >= (int) rows.size())
        return;

    const auto name = rows[(size_t) row].name;

    ++clickGeneration;
    // Saves the selection from before this click, tagged with the new generation, for
    // sidebarRowDoubleClicked to restore.
    lastSidebarClick = { isBank, name, selection.bank, selection.category, clickGeneration };

    if (isBank)
    {
        selectBankRow (findBankRow (name));
        return;
    }

    // Clicking the selected category again deselects it.
    selection.category = name == selection.category ? juce::String() : name;
    updateListsAndStatus();
}

bool PresetLibrary::sidebarRowDoubleClicked (bool isBank, int row)
{
    const auto& rows = isBank ? bankRows : categoryRows;

    if (row < 0 || row >= (int) rows.size())
        return false;

    const auto& name = rows[(size_t) row].name;

    // Restores only when this double-click's first click was on the same row and no row was chosen
    // since. This undoes the toggle the first click made. Any valid row returns true, restored or
    // not.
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
void PresetLibrary::activatePresetRow (int row)
{
    if (row < 0 || row >= (int) presetRows.size())
        return;

    const auto index = (size_t) presetRows[(size_t) row];

    if (index >= entries.size())
        return;

    setCurrentPresetPath (entries[index].path);
    selectedPresetRow = row;
    selectedPresetRowChanged();
    // Only activation loads; selectPresetRow stops after notifying.
    loadCurrentPreset();
}

void PresetLibrary::selectPresetRow (int row)
{
    if (row < 0 || row >= (int) presetRows.size())
        return;

    setCurrentPresetPath (entries[(size_t) presetRows[(size_t) row]].path);
    selectedPresetRow = row;
    selectedPresetRowChanged();
}

// Starts a drag. setRowRating then changes the rating in memory only, and endRatingEdit writes
// once. For example, a drag from 3 to 4 to 5 writes a single update with 5.
bool PresetLibrary::beginRatingEdit (int row)
{
    if (row < 0 || row >= (int) presetRows.size())
        return false;

    if (! entries[(size_t) presetRows[(size_t) row]].editable)
    {
        showError ("Factory presets cannot be edited");
        return false;
    }

    ratingDragRow = row;
    ratingChanged = false;
    return true;
}

void PresetLibrary::setRowRating (int row, int newRating)
{
    if (row < 0 || row >= (int) presetRows.size())
        return;

    auto& entry = entries[(size_t) presetRows[(size_t) row]];
    setCurrentPresetPath (entry.path);
    selectedPresetRow = row;
    selectedPresetRowChanged();

    if (! entry.editable)
    {
        showError ("Factory presets cannot be edited");
        return;
    }

    // Clamped: 7 becomes 5 and -1 becomes 0.
    const auto rating = juce::jlimit (0, 5, newRating);

    if (rating != entry.rating)
    {
        entry.rating = rating;
        ratingChanged = true;
        listsChanged();
    }
}

void PresetLibrary::endRatingEdit()
{
    // exchange resets both drag fields before any early return, so the next drag starts clean.
    const auto row = std::exchange (ratingDragRow, -1);
    const auto changed = std::exchange (ratingChanged, false);

    if (row < 0 || ! changed || row >= (int) presetRows.size())
        return;

    const auto index = presetRows[(size_t) row];
    const auto& entry = entries[(size_t) index];
    clearStatusMessage();
    updatePresetMetadata (index, { entry.rating, entry.tags, entry.author });
}

void PresetLibrary::sortByColumn (int column)
{
    if (column < 0 || column >= sortColumnCount)
        return;

    // The same column flips direction; a new column starts ascending.
    if (column == sortColumn)
        setSortOrder (column, ! sortAscending);
    else
        setSortOrder (column, true);

    updateListsAndStatus();
}
}
