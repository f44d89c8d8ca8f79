// The checks, texts and file work behind the browser's buttons and inline
// editors: what the panel asks the library, and what it hands back.

#include "PresetLibrary.h"

#include "PresetArchives.h"
#include "PresetPaths.h"
#include "PresetSortOrders.h"
#include "PresetText.h"

#include <unordered_set>

namespace tavric
{
// Returns the folder a new item would go into for the selected category, or an empty target. An
// editable bank resolves directly. Under the all-presets view, the category name must belong to
// exactly one editable folder, so a category found in two banks gives an empty target rather than
// a guess.
FolderTarget PresetLibrary::getSelectedCategoryTarget() const
{
    if (selection.category.isEmpty())
        return {};

    if (selection.bank.isNotEmpty() && isBankEditable (selection.bank))
        return resolveFolderTarget (selection.bank, selection.category);

    if (selection.bank != presetNames::allPresets)
        return {};

    const PresetFolder* only = nullptr;
    int matches = 0;

    for (const auto& folder : folders)
    {
        if (folder.hasCategory && folder.category == selection.category && folder.editable)
        {
            only = &folder;
            ++matches;
        }
    }

    return matches == 1 ? resolveFolderTarget (only->bank, only->category) : FolderTarget();
}

// Prefers the highlighted row, mapped through presetRows into entries. With no valid row, it falls
// back to the entry whose path is the current preset. The result points into entries, so clearing
// or appending to entries can invalidate it.
const PresetEntry* PresetLibrary::getSelectedPresetEntry() const
{
    if (selectedPresetRow >= 0 && selectedPresetRow < (int) presetRows.size())
    {
        const auto index = (size_t) presetRows[(size_t) selectedPresetRow];

        if (index < entries.size())
            return &entries[index];
    }

    if (currentPresetPath.isNotEmpty())
        for (const auto& entry : entries)
            if (entry.path == currentPresetPath)
                return &entry;

    return nullptr;
}

//==============================================================================
bool PresetLibrary::folderHasContents (const juce::String& folder)
{
    // Any name, hidden ones too; only the folder's own children.
    return juce::RangedDirectoryIterator (fileAtFullPath (folder), false, "*", juce::File::findFilesAndDirectories)
           != juce::RangedDirectoryIterator();
}

void PresetLibrary::deleteFolderAndDeselect (const FolderTarget& target, bool isBank)
{
    // On failure the selection is left as it was. On success the category is always cleared, and
    // the bank only when the deleted folder was a bank.
    if (const auto error = deletePresetFolder (target); error.isNotEmpty())
    {
        showError (error);
        return;
    }

    if (isBank)
        selection.bank = {};

    selection.category = {};
    updateListsAndStatus();
}

// Returns the first editable location that is not a bank, in the order of locations; empty when
// there is none.
juce::String PresetLibrary::getImportRoot() const
{
    for (const auto& location : locations)
        if (location.editable && ! location.isBank)
            return location.path;

    return {};
}

juce::StringArray PresetLibrary::getPresetsToExport (const juce::String& bank) const
{
    juce::StringArray paths;

    for (const auto& entry : entries)
        if (bank == presetNames::favorites ? entry.favourite : entry.bank == bank)
            paths.add (entry.path);

    return paths;
}

juce::File PresetLibrary::getTemporaryArchiveFile() const
{
    // getNonexistentSibling adds a number when the default archive name is already taken in the
    // temp folder.
    return settings.getTempFolder().getChildFile (getDefaultArchiveName()).getNonexistentSibling (false);
}

void PresetLibrary::startSavingArchive (const juce::File& archive, const juce::File& chosen, TaskDone done)
{
    // The copy runs on the file worker; while another task has it, here.
    if (task != nullptr)
    {
        // With the worker busy, the copy runs synchronously here and done is called before
        // returning.
        const auto error = installExportedArchive (archive, chosen);

        if (done != nullptr)
            done (error);

        return;
    }

    // Both lambdas capture archive, chosen and done by value. The work returns the closure that
    // passes the error on to done.
    startTask ("Saving the archive", [archive, chosen, done] (FileTask&)
    {
        const auto error = installExportedArchive (archive, chosen);

        return std::function<void()> ([error, done]
        {
            if (done != nullptr)
                done (error);
        });
    });
}

// Takes names from folders first, then from entries, skipping empty names and the all-presets
// name. The seen set keeps only the first copy of a name, and the stable sort by compareNatural
// sets the final order.
juce::StringArray PresetLibrary::getBankCategories (const juce::String& bank) const
{
    juce::StringArray names;
    std::unordered_set<juce::String> seen;

    const auto add = [&] (const juce::String& name)
    {
        if (name.isNotEmpty() && seen.insert (name).second)
            names.add (name);
    };

    for (const auto& folder : folders)
        if (folder.bank == bank && folder.hasCategory)
            add (folder.category);

    for (const auto& entry : entries)
        if (entry.bank == bank && entry.category != presetNames::allPresets)
            add (entry.category);

    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        return compareNatural (a, b) < 0;
    });

    return names;
}

PresetLibrary::MoveMenu PresetLibrary::buildMoveMenu()
{
    clearStatusMessage();
    // Rebuilt on every call, so the ids in the returned menu index only this call's targets;
    // applyMoveChoice needs a result from the latest menu.
    moveTargets.clear();

    MoveMenu menu;
    const auto* entry = getSelectedPresetEntry();

    if (entry == nullptr)
    {
        showError ("Select a preset first");
        return menu;
    }

    if (! entry->editable)
    {
        showError ("Factory presets cannot be moved");
        return menu;
    }

    menu.header = "Move To...";
    menu.presetPath = entry->path;

    const auto addMoveTarget = [this] (std::vector<MenuItem>& items, const FolderTarget& target, const juce::String& text)
    {
        // Targets without a bank or folder are skipped. Ids start at 2000: after the first push
        // the size is 1, and 1999 + 1 = 2000, which applyMoveChoice maps back to index 0.
        if (target.bank.isEmpty() || target.folder.isEmpty())
            return;

        moveTargets.push_back (target);
        items.push_back ({ text, 1999 + (int) moveTargets.size(), {} });
    };

    for (const auto& row : bankRows)
    {
        if (isPseudoBank (row.name) || ! isBankEditable (row.name))
            continue;

        const auto categories = getBankCategories (row.name);

        // A bank with no categories is a single item. Otherwise a submenu holds the bank root as
        // No Category, then a separator (the empty item), then each category. The submenu itself
        // has id 0.
        if (categories.isEmpty())
        {
            addMoveTarget (menu.items, resolveFolderTarget (row.name, {}), row.name);
            continue;
        }

        MenuItem submenu { row.name, 0, {} };
        addMoveTarget (submenu.subItems, resolveFolderTarget (row.name, {}), "No Category");
        submenu.subItems.push_back ({});

        for (const auto& category : categories)
            addMoveTarget (submenu.subItems, resolveFolderTarget (row.name, category), category);

        menu.items.push_back (std::move (submenu));
    }

    if (moveTargets.empty())
    {
        // Dropping the header and partial items gives the caller an empty menu alongside the
        // error.
        menu = {};
        showError ("No editable preset locations");
    }

    return menu;
}

void PresetLibrary::applyMoveChoice (int result, const juce::String& presetPath)
{
    // The unsigned cast makes any result below 2000, such as 0, wrap to a huge value that fails
    // the bound check. For example, 2003 gives index 3.
    const auto index = (unsigned int) (result - 2000);

    if (index >= moveTargets.size())
        return;

    if (const auto error = movePreset (presetPath, moveTargets[index]); error.isNotEmpty())
        showError (error);
}

//==============================================================================
void PresetLibrary::commitCellEdit (const juce::String& presetPath, int column, const juce::String& text)
{
    clearStatusMessage();
    int index = -1;

    // Matches by path, so the edit still reaches its entry if the rows were rebuilt while the
    // editor was open.
    for (size_t i = 0; i < entries.size() && index < 0; ++i)
        if (entries[i].path == presetPath)
            index = (int) i;

    // The preset went with a rescan: the edit is dropped.
    if (index < 0 || presetPath.isEmpty())
        return;

    const auto& entry = entries[(size_t) index];

    if (! entry.editable)
    {
        showError ("Factory presets cannot be edited");
        return;
    }

    // Column 0 renames the file. Columns 2 and 3 replace the trimmed tags or author and keep the
    // other fields. Any other column is ignored.
    if (column == 0)
    {
        if (const auto error = renamePreset (index, text); error.isNotEmpty())
            showError (error);

        return;
    }

    if (column != 2 && column != 3)
        return;

    PresetInfo info { entry.rating, entry.tags, entry.author };
    (column == 2 ? info.tags : info.author) = text.trim();
    updatePresetMetadata (index, info);
}

// Only the first entry with this path is changed. updatePresetMetadata clamps the rating to 0..5.
// An empty or unknown path does nothing.
void PresetLibrary::commitRating (const juce::String& presetPath, int rating)
{
    clearStatusMessage();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].path != presetPath || presetPath.isEmpty())
            continue;

        if (! entries[i].editable)
        {
            showError ("Factory presets cannot be edited");
            return;
        }

        updatePresetMetadata ((int) i, { rating, entries[i].tags, entries[i].author });
        return;
    }
}

void PresetLibrary::commitNewFolder (int kind, const juce::String& typed)
{
    const auto text = typed.trim();

    // Kind 1 creates a bank named by the text, and kind 2 creates a category in the selected bank.
    // Blank text or any other kind returns before the status is touched.
    if (text.isEmpty() || (kind != 1 && kind != 2))
        return;

    clearStatusMessage();

    if (kind == 1)
    {
        const auto target = resolveFolderTarget (text, {});

        if (const auto error = createPresetLocation (target, true, true); error.isNotEmpty())
        {
            showError (error);
            return;
        }

        selection.bank = target.bank;
        selection.category = {};
        return;
    }

    const auto bank = selection.bank;

    if (bank.isEmpty() || ! isBankEditable (bank))
    {
        showError ("Select an editable bank first");
        return;
    }

    const auto target = resolveFolderTarget (bank, text);

    if (const auto error = createPresetLocation (target, true, true); error.isNotEmpty())
        showError (error);
    else
        selection.category = target.category;
}
}
