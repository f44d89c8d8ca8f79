/*
 * Maps bank and category names to folders on disk, keeps the favourites list in step with a file
 * that several instances share, and builds the rows the preset browser shows. A change to the
 * favourites is made to the list in memory first. It is then handed to a FavouritesWriter as keys
 * added and removed, and the writer's finished result comes back on the message thread through
 * takeFavouritesWriteResult. A stamp of the file as last read or written lets loadFavourites skip
 * a read. Bank rows, then category and preset rows, are rebuilt from entries, folders and
 * locations, with rowIndex refreshed before each use, while the current preset path follows the
 * host's provider through polling, loading and stepping.
 */
#include "PresetLibrary.h"

#include "FavouritesWriter.h"
#include "PresetPaths.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformFileLock.h"
#include "platform/PlatformListing.h"
#include "settings/FileReplacement.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace tavric
{
namespace
{
    // An empty category and the All categories name both mean that no category filter applies.
    bool meansNoCategory (const juce::String& category)
    {
        return category.isEmpty() || category == presetNames::allCategories;
    }
}


//==============================================================================
void PresetLibrary::setDefaultPresetLocation (const juce::String& path)
{
    locations.setDefault (path);
}

void PresetLibrary::ensurePresetLocation()
{
    // A default location is set only when none is configured, so a chosen location is never
    // replaced.
    if (locations.isEmpty())
        setDefaultPresetLocation (settings.getPresetsFolder().getFullPathName());
}

// Returns -1 for a pseudo bank or a read-only bank location. Otherwise the location of the first
// editable folder naming the bank is used, then that of the first editable entry, and last the
// default location, which may itself be -1.
int PresetLibrary::findLocationForBank (const juce::String& bank) const
{
    if (isPseudoBank (bank))
        return -1;

    for (const auto& location : locations)
        if (location.isBank && location.name == bank && ! location.editable)
            return -1;

    for (const auto& folder : folders)
        if (folder.bank == bank && folder.editable)
            return locations.findLocationIndex (folder.path);

    for (const auto& entry : entries)
        if (entry.bank == bank && entry.editable)
            return locations.findLocationIndex (entry.path);

    return locations.getDefaultLocationIndex();
}

// The first match decides, looking at locations, then folders, then entries. An unknown bank
// counts as editable when a default location exists to create it in.
bool PresetLibrary::isBankEditable (const juce::String& bank) const
{
    if (isPseudoBank (bank))
        return false;

    for (const auto& location : locations)
        if (location.isBank && location.name == bank)
            return location.editable;

    for (const auto& folder : folders)
        if (folder.bank == bank)
            return folder.editable;

    for (const auto& entry : entries)
        if (entry.bank == bank)
            return entry.editable;

    return locations.getDefaultLocationIndex() != -1;
}

// An empty result means the bank has no folder that may be edited. A read-only match stops the
// search at once, rather than falling through to a derived path.
juce::String PresetLibrary::findBankFolder (const juce::String& bank) const
{
    for (const auto& location : locations)
        if (location.isBank && location.name == bank)
            return location.editable ? location.path : juce::String();

    for (const auto& folder : folders)
        if (folder.bank == bank && ! folder.hasCategory)
            return folder.editable ? folder.path : juce::String();

    const auto index = findLocationForBank (bank);

    if (index < 0)
        return {};

    const auto& location = locations[index];

    // A location that is itself a bank is the bank's folder. Otherwise the bank is a child of the
    // location, so bank "Pads" under location /Lib gives /Lib/Pads.
    if (location.isBank)
        return location.path;

    return safeChildFile (juce::File (location.path), bank).getFullPathName();
}

juce::String PresetLibrary::getFolderForSelection (const juce::String& bank, const juce::String& category) const
{
    if (bank.isEmpty() || isPseudoBank (bank))
        return {};

    const auto bankFolder = findBankFolder (bank);

    // With no category filter the bank folder is the target; an empty bank folder gives an empty
    // result.
    if (bankFolder.isEmpty() || meansNoCategory (category))
        return bankFolder;

    // A known category folder is used only when it is editable. An unknown category becomes a new
    // folder under the bank folder.
    for (const auto& folder : folders)
        if (folder.hasCategory && folder.bank == bank && folder.category == category)
            return folder.editable ? folder.path : juce::String();

    return safeNewFolder (juce::File (bankFolder), category).getFullPathName();
}

bool PresetLibrary::isKnownBank (const juce::String& bank) const
{
    for (const auto& location : locations)
        if (location.isBank && location.name == bank)
            return true;

    for (const auto& folder : folders)
        if (folder.bank == bank)
            return true;

    for (const auto& entry : entries)
        if (entry.bank == bank)
            return true;

    return false;
}

bool PresetLibrary::isKnownCategory (const juce::String& bank, const juce::String& category) const
{
    for (const auto& folder : folders)
        if (folder.hasCategory && folder.bank == bank && folder.category == category)
            return true;

    for (const auto& entry : entries)
        if (entry.bank == bank && entry.category == category)
            return true;

    return false;
}

FolderTarget PresetLibrary::resolveFolderTarget (const juce::String& bank, const juce::String& category) const
{
    // A known name is kept as it is: cleaning "Drums, Vol. 1" would give
    // "Drums Vol. 1", which may be another bank.
    FolderTarget target;
    target.bank = isKnownBank (bank) ? bank : cleanFolderName (bank);

    if (! meansNoCategory (category))
        target.category = isKnownCategory (target.bank, category) ? category : cleanFolderName (category);

    // The folder comes out empty when the bank or category cannot be placed in an editable folder.
    target.folder = getFolderForSelection (target.bank, target.category);
    return target;
}

bool PresetLibrary::hasCategoryFilter (const BrowserSelection& selection)
{
    return ! meansNoCategory (selection.category);
}

juce::StringArray PresetLibrary::findFavouriteKeysIn (const juce::String& folder) const
{
    juce::StringArray keys;

    // Only an absolute folder is listed. The keys come from files on disk, so a deleted folder
    // gives none.
    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return keys;

    for (const auto& item : platform::listFilesBelow (juce::File (folder)))
    {
        if (! hasPresetExtension (item.name))
            continue;

        const auto key = locations.getPresetKey (item.file.getFullPathName());

        if (favourites.contains (key))
            keys.add (key);
    }

    return keys;
}

bool PresetLibrary::isListedWithNameNotText (const juce::String& path) const
{
    // True only for a listed entry whose name on disk is not text, matched by its exact path.
    for (const auto& entry : entries)
        if (! entry.nameIsText && entry.path == path)
            return true;

    return false;
}

//==============================================================================
juce::File PresetLibrary::getFavouritesFile() const
{
    // One favourites file, named after the product, sits in the settings folder and is shared by
    // every instance.
    return settings.getSettingsFolder().getChildFile (settings.productName + ".fav");
}

void PresetLibrary::loadFavourites()
{
    // A write done but not yet taken tells what the file is without reading it.
    takeFavouritesWriteResult (false);

    // Changes on their way to the file are shown as they will be stored.
    if (isWritingFavouritesInBackground())
        return;

    const auto file = getFavouritesFile();
    const auto stamp = platform::getFileStamp (file);

    // A matching stamp means the file is unchanged since it was last read or written. After a
    // refused read, the file is always read again.
    if (! favouritesUnreadable && isSameFavouritesFile (stamp, favouritesStamp))
        return;

    favouritesUnreadable = ! favourites.load (file);
    // The stamp is cleared after a refused read, so the next call cannot take the unreadable file
    // as already known.
    favouritesStamp = favouritesUnreadable ? platform::FileStamp() : stamp;
}

// True when there is nothing to keep aside or it was moved aside. False stops the change, so the
// unread stars are never written over.
bool PresetLibrary::keepUnreadableFavouritesAside()
{
    const auto file = getFavouritesFile();

    // Stars the reader could not read (a file saved as UTF-16 by an editor,
    // say) are kept aside, never replaced by the few known now.
    if (! favouritesUnreadable || ! file.exists())
    {
        favouritesUnreadable = false;
        return true;
    }

    // The name is the favourites file's own name with ".unreadable" added, or a free variant of it
    // when that name is taken.
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);

    if (! file.moveFileTo (aside))
    {
        reportProblem ("Favourites were not saved: the favourites file could not be read or kept aside");
        return false;
    }

    favouritesUnreadable = false;
    favouritesStamp = {};
    reportProblem ("The favourites file could not be read; it was kept as " + aside.getFileName());
    return true;
}

void PresetLibrary::addFavouriteKey (const juce::String& key)
{
    favourites.add (key);
}

void PresetLibrary::refreshFavouriteFlags()
{
    for (auto& entry : entries)
        entry.favourite = favourites.contains (entry.key);
}

// The writer is made on first use with the current lock patience. Its completion callback may come
// from another thread, so the result is taken through callAsync on the message thread. The weak
// reference skips this when the library is already gone.
FavouritesWriter& PresetLibrary::getFavouritesWriter()
{
    if (favouritesWriter == nullptr)
    {
        juce::WeakReference<PresetLibrary> self (this);
        favouritesWriter = std::make_unique<FavouritesWriter> (getFavouritesFile(), [self]
        {
            juce::MessageManager::callAsync ([self]
            {
                if (auto* library = self.get())
                    library->takeFavouritesWriteResult();
            });
        });
        favouritesWriter->setLockPatience (favouritesLockPatience);
    }

    return *favouritesWriter;
}

void PresetLibrary::setFavouritesLockPatience (int milliseconds)
{
    favouritesLockPatience = milliseconds;

    if (favouritesWriter != nullptr)
        favouritesWriter->setLockPatience (milliseconds);
}

// Returns false only when keeping an unreadable file aside fails, or when a direct write finished
// and failed. A change that adds and removes nothing returns true without any write.
bool PresetLibrary::changeFavourites (const std::function<void (PresetFavourites&)>& change)
{
    if (! keepUnreadableFavouritesAside())
        return false;

    // Another instance may have changed the file: the change is made to the
    // list as it is stored.
    loadFavourites();

    // The change as keys removed and added, which the writer applies to the
    // file as it finds it.
    const auto before = favourites.getKeys();
    change (favourites);
    const auto& after = favourites.getKeys();
    std::vector<FavouritesWriter::Change> changes;

    for (const auto& key : before)
        if (! favourites.contains (key))
            changes.push_back ({ key, false });

    // A set of the old keys, so checking each new key is not a search through the whole list.
    const std::unordered_set<juce::String> had (before.begin(), before.end());

    for (const auto& key : after)
        if (had.count (key) == 0)
            changes.push_back ({ key, true });

    // The marks are set before any write, so the rows show the change even when the write is still
    // to come.
    refreshFavouriteFlags();

    if (changes.empty())
        return true;

    // Never waited for here: while another process holds the lock, the change
    // shows at once, is written once the writer gets the lock, and a failure
    // comes back to the status line. Otherwise the write takes a moment, and
    // its failure is the caller's to report.
    auto& writer = getFavouritesWriter();
    // The lock is tried with no wait, and only when the writer is idle. A busy writer is already
    // handling the lock itself.
    bool otherProcessHoldsLock = writer.isWaitingForLock();

    if (! otherProcessHoldsLock && ! writer.isBusy())
        otherProcessHoldsLock = platform::ScopedFileLock (getFavouritesFile(), 0).isHeldElsewhere();

    writer.add (std::move (changes), favouritesStamp);

    // True also when the flush does not finish within directWriteWaitMilliseconds. The result then
    // arrives later, through the callback.
    if (otherProcessHoldsLock || ! writer.flush (directWriteWaitMilliseconds))
        return true;

    // The caller reports the failure with its own words, and rebuilds the lists.
    return takeFavouritesWriteResult (false);
}

bool PresetLibrary::isWritingFavouritesInBackground() const
{
    return favouritesWriter != nullptr && favouritesWriter->isBusy();
}

bool PresetLibrary::waitForFavouritesWritten (int timeoutMilliseconds)
{
    if (favouritesWriter == nullptr)
        return true;

    if (! favouritesWriter->flush (timeoutMilliseconds))
        return false;

    takeFavouritesWriteResult();
    return true;
}

// Returns true when no write has finished, or when one finished and was written; false only for a
// failed write. updateLists is false where the caller rebuilds the lists itself.
bool PresetLibrary::takeFavouritesWriteResult (bool updateLists)
{
    if (favouritesWriter == nullptr)
        return true;

    auto result = favouritesWriter->take();

    if (! result.done)
        return true;

    if (result.written)
    {
        // The list here is what was written; the file need not be read again.
        favouritesStamp = result.stamp;

        if (result.problem.isNotEmpty())
            reportProblem (result.problem);

        // With no stored list, the file held only this instance's changes, and the list here
        // already matches it.
        if (! result.stored.has_value())
        {
            if (updateLists && result.problem.isNotEmpty())
                updateListsAndStatus();

            return true;
        }

        // Another instance changed the file meanwhile: show what is stored.
        favourites = std::move (*result.stored);
        favouritesUnreadable = false;
        refreshFavouriteFlags();

        if (updateLists)
            updateListsAndStatus();

        return true;
    }

    // Stars show what is stored: read the file as it now is.
    favouritesStamp = {};
    loadFavourites();
    refreshFavouriteFlags();
    reportProblem (result.problem);

    if (updateLists)
        updateListsAndStatus();

    return false;
}

// The star flips at once. The file write is left to the background writer, and its result arrives
// later through takeFavouritesWriteResult.
void PresetLibrary::toggleFavourite (int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return;

    userActed();

    const auto key = entries[(size_t) entryIndex].key;
    const bool wasFavourite = entries[(size_t) entryIndex].favourite;

    // When an unreadable file cannot be kept aside, nothing changes, and the lists are rebuilt
    // below to show the problem.
    if (keepUnreadableFavouritesAside())
    {
        // Only the list and the marks change here; the whole file (thousands
        // of stars) is written by the writer.
        if (wasFavourite)
            favourites.remove (key);
        else
            favourites.add (key);

        // The writer gets this single key change along with the stamp of the file as last known.
        getFavouritesWriter().add ({ { key, ! wasFavourite } }, favouritesStamp);
        // Read back from the list rather than taken as the flip of wasFavourite, because add
        // refuses an empty key or one that XML cannot carry.
        const bool marked = favourites.contains (key);

        // Bytes compared directly: the framework's comparison decodes every
        // character, which made this loop most of a star's cost.
        const auto* wanted = key.toRawUTF8();

        // Every entry with this key is marked, so a preset listed more than once shows the same
        // star on each row.
        for (auto& entry : entries)
            if (std::strcmp (entry.key.toRawUTF8(), wanted) == 0)
                entry.favourite = marked;
    }

    // Only the marks changed: unless the list shows the favourites (or there
    // is a problem to show), the rows stay and only the Favorites row's count
    // is counted again, instead of rebuilding every list.
    if (shownBank == presetNames::favorites || favouritesProblem.isNotEmpty())
    {
        updateListsAndStatus();
        return;
    }

    int favouriteCount = 0;

    for (const auto& entry : entries)
        favouriteCount += entry.favourite ? 1 : 0;

    for (auto& row : bankRows)
        if (row.name == presetNames::favorites)
            row.count = favouriteCount;

    favouriteMarksChanged();
}

//==============================================================================
void PresetLibrary::setSortOrder (int column, bool ascending)
{
    // The column is clamped to the range 0 to 3, so 7 becomes 3 and -1 becomes 0.
    sortColumn = juce::jlimit (0, 3, column);
    sortAscending = ascending;
}

// Rows come in this order: All presets, Favorites, bank locations, folder banks, then banks named
// only by entries. Each name appears once; the first time it is added sets its place.
void PresetLibrary::rebuildBankRows()
{
    juce::StringArray names;
    std::unordered_set<juce::String> seen;

    const auto addName = [&] (const juce::String& name)
    {
        if (name.isNotEmpty() && seen.insert (name).second)
            names.add (name);
    };

    addName (presetNames::allPresets);
    addName (presetNames::favorites);

    for (const auto& location : locations)
        if (location.isBank)
            addName (location.name);

    for (const auto& folder : folders)
        addName (folder.bank);

    rowIndex.refresh (entries);
    std::vector<int> counts ((size_t) rowIndex.getBankCount(), 0);
    int favouriteCount = 0;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The banks the entries name, in the order they first come.
        if (counts[(size_t) rowIndex.getBankOf (i)]++ == 0)
            addName (rowIndex.getBankName (rowIndex.getBankOf (i)));

        favouriteCount += entries[i].favourite ? 1 : 0;
    }

    bankRows.clear();

    for (const auto& name : names)
    {
        const auto bank = rowIndex.findBank (name);
        // All presets counts every entry and Favorites counts the marked ones. A bank known only
        // from a location or a folder with no entries counts 0.
        const auto count = name == presetNames::allPresets ? (int) entries.size()
                         : name == presetNames::favorites  ? favouriteCount
                         : bank >= 0                       ? counts[(size_t) bank]
                                                           : 0;
        bankRows.push_back ({ name, count, {} });
    }

    shownBank = chooseShownBank (seen);

    // While a scan runs, only shownBank changes, and the selection keeps the bank asked for until
    // a rebuild with no scan running.
    if (! isScanRunning())
        selection.bank = shownBank;
}

// The order of preference is the selected bank, then the bank of the current preset (worked out
// from its path), then Factory, then All presets. Only a bank that is listed is chosen.
juce::String PresetLibrary::chooseShownBank (const std::unordered_set<juce::String>& listed) const
{
    if (selection.bank.isNotEmpty() && listed.count (selection.bank) != 0)
        return selection.bank;

    if (currentPresetPath.isNotEmpty())
    {
        PresetEntry current;
        current.path = currentPresetPath;
        locations.classifyPreset (current);

        if (listed.count (current.bank) != 0)
            return current.bank;
    }

    return listed.count (presetNames::factory) != 0 ? juce::String (presetNames::factory)
                                                    : juce::String (presetNames::allPresets);
}

PresetLibrary::ShownBankFilter PresetLibrary::getShownBankFilter() const
{
    // For All presets the filter is a default one, which isInShownBank's all or default branch
    // lets every entry through.
    if (shownBank == presetNames::allPresets)
        return {};

    if (shownBank == presetNames::favorites)
        return { ShownBankFilter::Kind::favourites, -1 };

    // A bank that rowIndex does not know gives -1, which matches no entry.
    return { ShownBankFilter::Kind::bank, rowIndex.findBank (shownBank) };
}

bool PresetLibrary::isInShownBank (const ShownBankFilter& filter, size_t entryIndex) const
{
    switch (filter.kind)
    {
        case ShownBankFilter::Kind::favourites:  return entries[entryIndex].favourite;
        case ShownBankFilter::Kind::bank:        return rowIndex.getBankOf (entryIndex) == filter.bank;
        case ShownBankFilter::Kind::all:
        default:                                 return true;
    }
}

void PresetLibrary::rebuildCategoryAndPresetRows()
{
    juce::StringArray names;
    std::unordered_map<juce::String, int> counts;

    // A name seen twice adds up its counts. A folder's category enters with 0, so an empty
    // category folder still gets a row.
    const auto addCategory = [&] (const juce::String& name, int count)
    {
        auto found = counts.find (name);

        if (found == counts.end())
        {
            names.add (name);
            counts[name] = count;
        }
        else
        {
            found->second += count;
        }
    };

    // No folder belongs to "Favorites".
    if (shownBank != presetNames::favorites)
        for (const auto& folder : folders)
            if (folder.hasCategory && (shownBank == presetNames::allPresets || folder.bank == shownBank))
                addCategory (folder.category, 0);

    rowIndex.refresh (entries);
    const auto filter = getShownBankFilter();
    // Entries whose category is the All presets name add no category row. If no category has that
    // name, nothing is skipped.
    const auto allPresetsCategory = rowIndex.findCategory (presetNames::allPresets);
    std::vector<int> entryCounts ((size_t) rowIndex.getCategoryCount(), 0);
    std::vector<int> firstComing;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto category = rowIndex.getCategoryOf (i);

        if (category == allPresetsCategory || ! isInShownBank (filter, i))
            continue;

        // Counted per category number. The first entry of each category records its place, so
        // names are added in the order their entries come.
        if (entryCounts[(size_t) category]++ == 0)
            firstComing.push_back (category);
    }

    // The categories the entries name, in the order they first come.
    for (const auto category : firstComing)
        addCategory (rowIndex.getCategoryName (category), entryCounts[(size_t) category]);

    // stable_sort keeps the first-come order among names that compareNatural ranks equal.
    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        return compareNatural (a, b) < 0;
    });

    // A wanted category stands only under the wanted bank.
    const bool categoryListed = selection.category.isNotEmpty() && shownBank == selection.bank
                             && counts.find (selection.category) != counts.end();
    shownCategory = categoryListed ? selection.category : juce::String();

    if (! isScanRunning())
        selection.category = shownCategory;

    categoryRows.clear();

    for (const auto& name : names)
        categoryRows.push_back ({ name, counts[name], {} });

    const auto search = PresetRowIndex::foldForSearch (selection.search.trim());
    const auto shownCategoryNumber = shownCategory.isEmpty() ? -1 : rowIndex.findCategory (shownCategory);
    presetRows.clear();

    for (const auto i : rowIndex.getSortedRows (sortColumn, sortAscending))
    {
        const auto index = (size_t) i;
        // A search sets aside the shown bank and category and is matched against every entry. Rows
        // keep the sorted order either way.
        const bool listed = ! search.empty() ? rowIndex.matchesSearch (index, search)
                          : isInShownBank (filter, index)
                              && (shownCategory.isEmpty() || rowIndex.getCategoryOf (index) == shownCategoryNumber);

        if (listed)
            presetRows.push_back (i);
    }

    findCurrentPresetRow();
}

void PresetLibrary::findCurrentPresetRow()
{
    selectedPresetRow = -1;
    rowIndex.refresh (entries);
    // The current path may match several entries. The first preset row that holds any of them is
    // selected, and -1 means none is shown.
    const auto& current = rowIndex.findPath (currentPresetPath);

    if (current.empty())
        return;

    for (int row = 0; row < (int) presetRows.size(); ++row)
    {
        if (std::find (current.begin(), current.end(), presetRows[(size_t) row]) != current.end())
        {
            selectedPresetRow = row;
            return;
        }
    }
}

//==============================================================================
void PresetLibrary::setPresetProvider (PathProvider newProvider, LoadCallback load)
{
    provider = std::move (newProvider);
    loadCallback = std::move (load);
}

void PresetLibrary::setLoadCallback (LoadCallback load)
{
    loadCallback = std::move (load);
}

void PresetLibrary::setDisplayHook (std::function<void()> showCurrentPreset)
{
    displayHook = std::move (showCurrentPreset);
}

void PresetLibrary::setPresetPathChangedCallback (PathChangedCallback callback)
{
    pathChangedCallback = std::move (callback);
}

// The provider path is read again afterwards, so the next poll does not take this move for a
// change from outside.
void PresetLibrary::currentPresetMovedTo (const juce::String& newPath)
{
    setCurrentPresetPath (newPath);

    if (pathChangedCallback != nullptr)
        pathChangedCallback (newPath);

    if (provider != nullptr)
        lastProviderPath = provider();
}

void PresetLibrary::setCurrentPresetPath (const juce::String& path)
{
    currentPresetPath = path;
    currentPresetName = path.isEmpty() ? juce::String() : displayNameOf (path);

    findCurrentPresetRow();
    selectedPresetRowChanged();

    if (displayHook != nullptr)
        displayHook();
}

void PresetLibrary::pollCurrentPreset()
{
    // Polling is skipped during this library's own load. The path it then reads is recorded by
    // loadCurrentPreset instead.
    if (provider == nullptr || isLoadingPreset)
        return;

    const auto path = provider();

    if (path != lastProviderPath)
    {
        lastProviderPath = path;
        setCurrentPresetPath (path);
    }
}

void PresetLibrary::loadCurrentPreset()
{
    juce::WeakReference<PresetLibrary> self (this);
    isLoadingPreset = true;

    if (const auto load = loadCallback)
        load();

    // The load callback may destroy the library; when it did, no member is touched any more.
    if (self == nullptr)
        return;

    isLoadingPreset = false;

    // So the next poll does not take our own load for an outside change.
    if (provider != nullptr)
        lastProviderPath = provider();
}

void PresetLibrary::addPendingStep (int step)
{
    // Steps are kept only as directions, so a step of 3 queues a single move forward, the same as
    // 1.
    if (step != 0)
        pendingSteps.push_back (step < 0 ? -1 : 1);
}

void PresetLibrary::applyPendingSteps()
{
    // Steps queued during a load below go to the next call. Clearing the moved-from vector leaves
    // it empty for them.
    const auto steps = std::move (pendingSteps);
    pendingSteps.clear();

    juce::WeakReference<PresetLibrary> self (this);

    for (const auto step : steps)
    {
        const auto count = (int) presetRows.size();

        if (count == 0)
            return;

        const auto pathOfRow = [this] (int row)
        {
            const auto index = (size_t) presetRows[(size_t) row];
            return index < entries.size() ? entries[index].path : juce::String();
        };

        // When the current path appears in several rows, the last of them counts as current.
        int current = -1;

        for (int row = 0; row < count; ++row)
            if (pathOfRow (row) == currentPresetPath)
                current = row;

        // With no current row, stepping back starts from row 0 and forward from the last row. With
        // 5 rows, the first row tried is then 4 going back and 0 going forward.
        int start = current != -1 ? current : (step < 0 ? 0 : count - 1);
        int chosen = -1;

        for (int tries = 0; tries < count; ++tries)
        {
            // The walk wraps around: with 5 rows, current row 4 and step +1 gives (4 + 5 + 1) % 5
            // = 0. A row whose file is missing is passed over, and after every row has been tried
            // without a match, the step is dropped.
            const auto row = (start + count + step) % count;
            const auto path = pathOfRow (row);

            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            {
                chosen = row;
                break;
            }

            start = row;
        }

        if (chosen < 0)
            continue;

        setCurrentPresetPath (pathOfRow (chosen));
        loadCurrentPreset();

        // The load may have destroyed the library, so the remaining steps are dropped.
        if (self == nullptr)
            return;
    }
}
}
