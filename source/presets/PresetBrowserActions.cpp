// What the browser's buttons and inline editors do, without their widgets:
// checks, questions, texts and the file operations behind them.

#include "PresetBrowserCore.h"

#include "PresetArchives.h"
#include "PresetPaths.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformReveal.h"

#include <unordered_set>

namespace tavric
{
namespace
{
    juce::String quoted (const juce::String& text)   { return "\"" + text + "\""; }

    // The text between the last backslash (or slash) and the last dot after it.
    juce::String presetDisplayName (const juce::String& path)
    {
        // The last separator of either kind is used, and a path without one starts at 0, since -1
        // + 1 = 0: for "Pads/Warm.v2.qzp" the name is "Warm.v2.qzp" and the result is "Warm.v2"; a
        // name without a dot comes back whole.
        const auto afterSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
        const auto name = path.substring (afterSeparator);
        const auto dot = name.lastIndexOfChar ('.');
        return dot >= 0 ? name.substring (0, dot) : name;
    }
}

void PresetBrowserCore::showError (const juce::String& text)
{
    // Each error goes both to the status line and to a message box.
    showStatusMessage (text);
    openMessageBox ("Preset Browser", text);
}

//==============================================================================
void PresetBrowserCore::removeSelectedBank()
{
    // Like every action here, any open inline edit is ended and the old status cleared before
    // anything is checked.
    endOpenEdits();
    clearStatusMessage();

    if (selection.bank.isNotEmpty() && isBankEditable (selection.bank))
        confirmDeleteFolder (resolveFolderTarget (selection.bank, {}), "Bank", selection.bank, false);
    else
        showError ("Select an editable bank first");
}

// Under an editable bank the category resolves inside that bank; under All Presets it resolves
// only when exactly one editable folder carries that category name, so a category found in two
// banks gives an empty target. Any other bank gives an empty target.
FolderTarget PresetBrowserCore::getSelectedCategoryTarget() const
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

void PresetBrowserCore::removeSelectedCategory()
{
    endOpenEdits();
    clearStatusMessage();

    const auto target = getSelectedCategoryTarget();

    if (target.bank.isNotEmpty() && target.folder.isNotEmpty())
        confirmDeleteFolder (target, "Category", selection.category, false);
    else
        showError ("Select an editable category first");
}

void PresetBrowserCore::confirmDeleteFolder (const FolderTarget& target, const juce::String& kind,
                                             const juce::String& name, bool confirmed)
{
    if (const auto error = validatePresetFolder (target); error.isNotEmpty())
    {
        showError (error);
        return;
    }

    // Any first child, hidden ones included, makes the folder non-empty; the iterator is not
    // recursive.
    const auto folder = fileAtFullPath (target.folder);
    // Any name, hidden ones too; only the folder's own children.
    const bool hasContents = juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories)
                             != juce::RangedDirectoryIterator();
    const auto lowerKind = kind.toLowerCase();
    // The boxes answer later, so each callback first checks that the browser still exists.
    juce::WeakReference<PresetBrowserCore> self (this);

    // A non-empty folder takes two answers: this box re-enters with confirmed set to true, which
    // then asks the final delete question; an empty folder is asked only once.
    if (hasContents && ! confirmed)
    {
        openOkCancelBox (kind + " Not Empty",
                         "This " + lowerKind + " contains presets or folders. Delete it and all contents?",
                         [self, target, kind, name]
                         {
                             if (self != nullptr)
                                 self->confirmDeleteFolder (target, kind, name, true);
                         });
        return;
    }

    openOkCancelBox ("Delete " + kind,
                     juce::String (hasContents ? "Delete " : "Delete empty ") + lowerKind + " " + quoted (name) + "?",
                     [self, target, kind]
                     {
                         if (self == nullptr)
                             return;

                         if (const auto error = self->deletePresetFolder (target); error.isNotEmpty())
                         {
                             self->showError (error);
                             return;
                         }

                         // A deleted bank clears the bank selection; the category selection is
                         // cleared in both cases.
                         if (kind == "Bank")
                             self->selection.bank = {};

                         self->selection.category = {};
                         self->updateListsAndStatus();
                     });
}

//==============================================================================
const PresetEntry* PresetBrowserCore::getSelectedPresetEntry() const
{
    // The selected row is mapped through presetRows to an index into entries, with both steps
    // bounds-checked; without a valid selection the current preset is looked up by path, and
    // nullptr means neither was found.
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

void PresetBrowserCore::confirmDeleteSelectedPreset()
{
    endOpenEdits();
    clearStatusMessage();

    const auto* entry = getSelectedPresetEntry();

    if (entry == nullptr)
    {
        showError ("Select a preset first");
        return;
    }

    if (! entry->editable)
    {
        showError ("Factory presets cannot be deleted");
        return;
    }

    juce::WeakReference<PresetBrowserCore> self (this);
    // The callback keeps a copy of the path, not the entry pointer, and deletion goes by that
    // path.
    const auto path = entry->path;

    openOkCancelBox ("Delete Preset", "Delete preset " + quoted (presetDisplayName (path)) + "?", [self, path]
    {
        if (self != nullptr)
            if (const auto error = self->deletePreset (path); error.isNotEmpty())
                self->showError (error);
    });
}

void PresetBrowserCore::showSelectedPresetInFolder()
{
    endOpenEdits();
    clearStatusMessage();

    const auto* entry = getSelectedPresetEntry();
    const auto file = entry != nullptr ? fileAtFullPath (entry->path) : juce::File();

    // An empty file and a file that is no longer on disk give the same error.
    if (file == juce::File() || ! file.existsAsFile())
    {
        showError ("Select a preset first");
        return;
    }

    platform::revealInFileManager (file);
}

//==============================================================================
void PresetBrowserCore::exportSelectedBank()
{
    endOpenEdits();
    clearStatusMessage();

    const auto bank = selection.bank;

    // All Presets cannot be exported; Favourites collects the favourite entries from every bank,
    // and any other bank collects its entries by bank name.
    if (bank.isEmpty() || bank == presetNames::allPresets)
    {
        showError ("Select a bank to export");
        return;
    }

    juce::StringArray paths;

    for (const auto& entry : entries)
        if (bank == presetNames::favorites ? entry.favourite : entry.bank == bank)
            paths.add (entry.path);

    if (paths.isEmpty())
    {
        showError ("No presets to export");
        return;
    }

    // The archive is written first under a name not yet taken in the temp folder; the user chooses
    // where it goes only after the export succeeds.
    const auto archive = settings.getTempFolder().getChildFile (getDefaultArchiveName()).getNonexistentSibling (false);
    juce::WeakReference<PresetBrowserCore> self (this);

    startExport (paths, archive, [self, archive] (const juce::String& error)
    {
        if (self == nullptr)
            return;

        if (error.isNotEmpty())
        {
            self->showError (error);
            return;
        }

        self->launchExportChooser (archive, [self, archive] (const juce::File& chosen)
        {
            // The copy runs on the file worker; without the browser, here.
            if (self == nullptr || self->task != nullptr)
            {
                const auto installError = PresetBrowserCore::installExportedArchive (archive, chosen);

                if (self != nullptr && installError.isNotEmpty())
                    self->showError (installError);

                return;
            }

            self->startTask ("Saving the archive", [self, archive, chosen] (FileTask&)
            {
                const auto installError = PresetBrowserCore::installExportedArchive (archive, chosen);

                return std::function<void()> ([self, installError]
                {
                    if (self != nullptr && installError.isNotEmpty())
                        self->showError (installError);
                });
            });
        });
    });
}

void PresetBrowserCore::chooseImportArchive()
{
    endOpenEdits();
    clearStatusMessage();
    ensurePresetLocation();

    juce::String root;

    // The first editable location that is not a bank serves as the import root.
    for (const auto& location : locations)
    {
        if (location.editable && ! location.isBank)
        {
            root = location.path;
            break;
        }
    }

    if (root.isEmpty())
    {
        showError ("No editable preset root");
        return;
    }

    juce::WeakReference<PresetBrowserCore> self (this);

    launchImportChooser ([self] (const juce::File& chosen)
    {
        if (self != nullptr)
            self->importChosenArchive (chosen);
    });
}

void PresetBrowserCore::importChosenArchive (const juce::File& archive)
{
    // An empty File, as from a cancelled chooser, does nothing.
    if (archive == juce::File())
        return;

    // The root is looked up again here, so it is the one that exists when the chosen file arrives.
    juce::String root;

    for (const auto& location : locations)
    {
        if (location.editable && ! location.isBank)
        {
            root = location.path;
            break;
        }
    }

    const auto plan = planPresetImport (archive, juce::File (root));

    if (! plan.isValid())
    {
        showError (plan.error);
        return;
    }

    bool listed = false;

    for (const auto& row : bankRows)
        listed = listed || row.name == plan.bankName;

    const bool exists = plan.targetFolder.isNotEmpty() && juce::File (plan.targetFolder).exists();
    juce::WeakReference<PresetBrowserCore> self (this);

    const auto reportError = [self] (const juce::String& error)
    {
        if (self != nullptr && error.isNotEmpty())
            self->showError (error);
    };

    // A listed bank of that name whose folder is not at the planned target is refused outright; an
    // existing target folder is replaced only after the user agrees, and the import then runs with
    // replace set to true.
    if (listed && ! exists)
    {
        showError ("Bank " + quoted (plan.bankName) + " already exists and cannot be overwritten");
        return;
    }

    if (exists)
    {
        openOkCancelBox ("Overwrite Bank",
                         "Bank " + quoted (plan.bankName) + " already exists. Replace it with the imported bank?",
                         [self, archive, plan, reportError]
                         {
                             if (self != nullptr)
                                 self->startImport (archive, plan, true, reportError);
                         });
        return;
    }

    // A name that is neither listed nor on disk is imported without a question.
    startImport (archive, plan, false, reportError);
}

//==============================================================================
juce::StringArray PresetBrowserCore::getBankCategories (const juce::String& bank) const
{
    juce::StringArray names;
    std::unordered_set<juce::String> seen;

    const auto add = [&] (const juce::String& name)
    {
        // Duplicates are dropped by exact text, and the first occurrence keeps its place before
        // sorting.
        if (name.isNotEmpty() && seen.insert (name).second)
            names.add (name);
    };

    for (const auto& folder : folders)
        if (folder.bank == bank && folder.hasCategory)
            add (folder.category);

    // Categories come both from folders and from entries, so a category used by presets is listed
    // too; an entry under the all-presets name adds none.
    for (const auto& entry : entries)
        if (entry.bank == bank && entry.category != presetNames::allPresets)
            add (entry.category);

    // The sort is stable, so names that compare as equal keep their first-seen order.
    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        return compareNatural (a, b) < 0;
    });

    return names;
}

PresetBrowserCore::MoveMenu PresetBrowserCore::buildMoveMenu()
{
    endOpenEdits();
    clearStatusMessage();
    // Targets are rebuilt on every menu, and the menu's item IDs index into this list.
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

    const auto addTarget = [this] (std::vector<MenuItem>& items, const FolderTarget& target, const juce::String& text)
    {
        // Targets that do not resolve to a bank and a folder are left out of the menu.
        if (target.bank.isEmpty() || target.folder.isEmpty())
            return;

        moveTargets.push_back (target);
        // The size is read after the push, so the first target gets ID 2000, the second 2001, and
        // so on; applyMoveChoice subtracts 2000 to get the index back.
        items.push_back ({ text, 1999 + (int) moveTargets.size(), {} });
    };

    for (const auto& row : bankRows)
    {
        if (isPseudoBank (row.name) || ! isBankEditable (row.name))
            continue;

        const auto categories = getBankCategories (row.name);

        // A bank without categories is a single item; otherwise it becomes a submenu with ID 0
        // holding "No Category", a separator (the empty item) and then each category.
        if (categories.isEmpty())
        {
            addTarget (menu.items, resolveFolderTarget (row.name, {}), row.name);
            continue;
        }

        MenuItem submenu { row.name, 0, {} };
        addTarget (submenu.subItems, resolveFolderTarget (row.name, {}), "No Category");
        submenu.subItems.push_back ({});

        for (const auto& category : categories)
            addTarget (submenu.subItems, resolveFolderTarget (row.name, category), category);

        menu.items.push_back (std::move (submenu));
    }

    // When no target could be added, an empty menu is returned along with the error.
    if (moveTargets.empty())
    {
        menu = {};
        showError ("No editable preset locations");
    }

    return menu;
}

void PresetBrowserCore::applyMoveChoice (int result, const juce::String& presetPath)
{
    // A result below 2000, such as 0, wraps to a very large unsigned value, e.g. 0 - 2000 gives
    // 4294965296, so the single bound check refuses it as well.
    const auto index = (unsigned int) (result - 2000);

    if (index >= moveTargets.size())
        return;

    if (const auto error = movePreset (presetPath, moveTargets[index]); error.isNotEmpty())
        showError (error);
}

//==============================================================================
void PresetBrowserCore::commitCellEdit (const juce::String& presetPath, int column, const juce::String& text)
{
    clearStatusMessage();
    int index = -1;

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

    // Column 0 renames the preset, column 2 holds the tags and column 3 the author; every other
    // column is ignored here, and ratings arrive through commitRating.
    if (column == 0)
    {
        if (const auto error = renamePreset (index, text); error.isNotEmpty())
            showError (error);

        return;
    }

    if (column != 2 && column != 3)
        return;

    // Only the edited field takes the trimmed text; the other two are kept as the entry has them.
    PresetInfo info { entry.rating, entry.tags, entry.author };
    (column == 2 ? info.tags : info.author) = text.trim();
    updatePresetMetadata (index, info);
}

void PresetBrowserCore::commitRating (const juce::String& presetPath, int rating)
{
    clearStatusMessage();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // An empty path matches nothing, and only the first entry with that path is updated.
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

void PresetBrowserCore::commitNewFolder (int kind, const juce::String& typed)
{
    const auto text = typed.trim();

    // Kind 1 makes a bank and kind 2 a category in the selected bank; blank text or any other kind
    // returns without touching the status.
    if (text.isEmpty() || (kind != 1 && kind != 2))
        return;

    clearStatusMessage();

    if (kind == 1)
    {
        // With failIfExists set, a bank name already on disk is reported as an error and nothing
        // is selected; on success the new bank is selected without a category.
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

    // A category needs an editable bank selected, because it is created inside that bank's folder.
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
