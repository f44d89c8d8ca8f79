#pragma once

#include "PresetFavourites.h"
#include "PresetLocations.h"
#include "PresetRecords.h"
#include "PresetRowIndex.h"
#include "platform/PlatformFolders.h"
#include "settings/GlobalSettings.h"

#include <functional>
#include <memory>
#include <utility>
#include <unordered_set>
#include <vector>

namespace tavric
{
class FavouritesWriter;

// The preset library as the browser sees it, without threads or components:
// the roots, the published scan results, the favourites, the rows the lists
// show for the selection, and the current preset with the previous/next
// steps of the header's drop-down. Message thread only.
class PresetLibrary
{
public:
    PresetLibrary();
    virtual ~PresetLibrary();

    //==========================================================================
    // Roots
    void setDefaultPresetLocation (const juce::String& path);
    void ensurePresetLocation();
    const PresetLocations& getLocations() const noexcept            { return locations; }

    // Bank and folder lookups. A bank or category the scan found is found
    // through its own folder record, exactly as it is named on disk; only a
    // name no record knows becomes a new path, through the safe join.
    int findLocationForBank (const juce::String& bank) const;
    bool isBankEditable (const juce::String& bank) const;
    juce::String getFolderForSelection (const juce::String& bank, const juce::String& category) const;
    FolderTarget resolveFolderTarget (const juce::String& bank, const juce::String& category) const;
    static bool hasCategoryFilter (const BrowserSelection& selection);

    // Keys of the favourite presets below the folder, at any depth.
    juce::StringArray findFavouriteKeysIn (const juce::String& folder) const;

    // A listed preset whose name on disk (or a folder's on its way) is not
    // text: its path is shown, but reaches no file, or another one.
    bool isListedWithNameNotText (const juce::String& path) const;

    //==========================================================================
    // Scan results, in scan order
    const std::vector<PresetEntry>& getEntries() const noexcept     { return entries; }
    const std::vector<PresetFolder>& getFolders() const noexcept    { return folders; }

    //==========================================================================
    // Favourites
    juce::File getFavouritesFile() const;
    const PresetFavourites& getFavourites() const noexcept          { return favourites; }
    void loadFavourites();

    // The last problem with the favourites file, for the status line.
    const juce::String& getFavouritesProblem() const noexcept       { return favouritesProblem; }
    void addFavouriteKey (const juce::String& key);
    void refreshFavouriteFlags();

    // Applies the change to the list as stored (another instance may have
    // changed the file) and has the writer store it. False when the file
    // could not be written (the problem is reported, and the list holds what
    // the file holds). While another process holds the Settings folder's
    // lock (or when the write takes longer than directWriteWaitMilliseconds)
    // the change is written once the writer gets to it: true then, and a
    // failure comes back to the status line.
    bool changeFavourites (const std::function<void (PresetFavourites&)>& change);

    // The preset list's star: flips the entry's mark and refreshes the lists.
    // Returns at once: the file is written on the writer's thread, and a
    // failure comes back to the status line.
    void toggleFavourite (int entryIndex);

    // While another process holds the Settings folder's lock, the writer
    // waits for it at most this long, then gives up and reports the failure.
    void setFavouritesLockPatience (int milliseconds);

    // Changes are queued or being written.
    bool isWritingFavouritesInBackground() const;

    // Waits, up to the time given, until every change is written (or given
    // up), and takes the result. For tools and tests; the plug-in never waits.
    bool waitForFavouritesWritten (int timeoutMilliseconds);

    //==========================================================================
    // Rows of the three lists
    // The selection the user wants, and the bank the lists show for it.
    // While a scan is on its way a wanted bank the results do not hold yet
    // is kept, and the lists show a fallback meanwhile; only a finished
    // scan turns the fallback into the wanted bank.
    BrowserSelection& getSelection() noexcept                       { return selection; }
    const juce::String& getShownBank() const noexcept               { return shownBank; }
    const juce::String& getShownCategory() const noexcept           { return shownCategory; }
    const std::vector<SidebarItem>& getBankRows() const noexcept    { return bankRows; }
    const std::vector<SidebarItem>& getCategoryRows() const noexcept { return categoryRows; }
    const std::vector<int>& getPresetRows() const noexcept          { return presetRows; }
    int getSelectedPresetRow() const noexcept                       { return selectedPresetRow; }

    void setSortOrder (int column, bool ascending);
    int getSortColumn() const noexcept                              { return sortColumn; }
    bool isSortAscending() const noexcept                           { return sortAscending; }

    // Rebuilds the rows from the results and the selection, then lets the
    // owner refresh what shows them.
    virtual void updateListsAndStatus();

    //==========================================================================
    // Current preset
    using PathProvider = std::function<juce::String()>;
    using LoadCallback = std::function<void()>;

    // The processor's side: where its preset lies, and how it loads the
    // library's current preset. The display hook shows the current preset
    // in the header's drop-down.
    void setPresetProvider (PathProvider provider, LoadCallback load);
    void setLoadCallback (LoadCallback load);
    void setDisplayHook (std::function<void()> showCurrentPreset);

    // Tells the processor that its preset's file now lies elsewhere (a new
    // name, another folder). The processor only takes the new path: loading
    // the file again would throw away its unsaved changes.
    using PathChangedCallback = std::function<void (const juce::String&)>;
    void setPresetPathChangedCallback (PathChangedCallback callback);

    const juce::String& getCurrentPresetPath() const noexcept       { return currentPresetPath; }
    const juce::String& getCurrentPresetName() const noexcept       { return currentPresetName; }

    void setCurrentPresetPath (const juce::String& path);
    void pollCurrentPreset();

    // Loads the current preset through the callback, which may destroy the library.
    void loadCurrentPreset();

    // Steps of -1 or +1 through the preset rows, applied in order; each
    // skips rows whose file is gone and wraps around.
    void addPendingStep (int step);
    void applyPendingSteps();

protected:
    // What the owner shows: the lists after a rebuild, and the selected
    // preset row after it changed (scrolled into view).
    virtual void listsChanged() {}
    virtual void favouriteMarksChanged()  { listsChanged(); }
    virtual void reportProblem (const juce::String& text)  { favouritesProblem = text; }

    // The user acts (a star clicked): a message kept in the status line has been seen.
    virtual void userActed() {}

    // The problem reported, for a message of its own: the status then does not show it again.
    juce::String takeFavouritesProblem()  { return std::exchange (favouritesProblem, {}); }

    // True while a scan is on its way: the wanted selection then keeps its
    // place even though no row shows it yet.
    virtual bool isScanRunning() const { return false; }
    virtual void selectedPresetRowChanged() {}

    // The current preset's file was moved to this path by the browser.
    void currentPresetMovedTo (const juce::String& newPath);

    void rebuildBankRows();
    juce::String chooseShownBank (const std::unordered_set<juce::String>& listed) const;
    void rebuildCategoryAndPresetRows();
    void findCurrentPresetRow();

    // Which entries the shown bank holds, worked out once per rebuild.
    struct ShownBankFilter
    {
        enum class Kind { all, favourites, bank } kind = Kind::all;
        int bank = -1;
    };
    ShownBankFilter getShownBankFilter() const;
    bool isInShownBank (const ShownBankFilter& filter, size_t entryIndex) const;

    juce::String findBankFolder (const juce::String& bank) const;
    bool isKnownBank (const juce::String& bank) const;
    bool isKnownCategory (const juce::String& bank, const juce::String& category) const;

    GlobalSettings settings;
    PresetLocations locations;
    std::vector<PresetEntry> entries;
    std::vector<PresetFolder> folders;
    PresetFavourites favourites;
    bool favouritesUnreadable = false;

    // The file as last read or written here: unchanged since, it need not be
    // read again (a star with thousands stored would parse them all).
    platform::FileStamp favouritesStamp;
    juce::String favouritesProblem;

    std::unique_ptr<FavouritesWriter> favouritesWriter;
    int favouritesLockPatience = 30000;

    // How long a change made by a file operation waits for its write, so a
    // failure can be told with the operation.
    static constexpr int directWriteWaitMilliseconds = 2000;

    FavouritesWriter& getFavouritesWriter();
    bool keepUnreadableFavouritesAside();

    // Takes the writer's result: false when it failed (reported, and the
    // lists rebuilt to show it unless the caller does that itself).
    bool takeFavouritesWriteResult (bool updateLists = true);

    BrowserSelection selection;
    juce::String shownBank, shownCategory;
    std::vector<SidebarItem> bankRows, categoryRows;
    std::vector<int> presetRows;
    int selectedPresetRow = -1;
    int sortColumn = 0;
    bool sortAscending = true;

    // The entries' banks, categories, search texts and sort orders in a
    // form a rebuild reads quickly; refreshed at the start of each rebuild.
    PresetRowIndex rowIndex;

    juce::String currentPresetPath, currentPresetName, lastProviderPath;
    std::vector<int> pendingSteps;
    bool isLoadingPreset = false;
    PathProvider provider;
    LoadCallback loadCallback;
    std::function<void()> displayHook;
    PathChangedCallback pathChangedCallback;

private:
    friend struct PresetLibraryProbe; // tests look inside

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLibrary)
    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
}
