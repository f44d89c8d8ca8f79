#pragma once

#include "BankPhotoCache.h"
#include "PresetFavourites.h"
#include "PresetLocations.h"
#include "PresetMetadata.h"
#include "PresetRecords.h"
#include "PresetRowIndex.h"
#include "PresetScanner.h"
#include "platform/PlatformFolders.h"
#include "settings/GlobalSettings.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <unordered_set>
#include <vector>

namespace tavric
{
class FavouritesWriter;

// The preset library as the browser sees it: the roots, the scans that fill
// it, the favourites, the rows the lists show for the selection, the current
// preset with the previous/next steps of the header's drop-down, and the
// file work (operations, archives, bank photos). A plain object: it knows
// no component, no pixel and no dialog; what shows it listens.
//
// A scan runs on its own "Preset Browser Scanner" thread and reaches the
// lists on the message thread. A snapshot of names, times and sizes lets a
// rescan with unchanged roots end at once when nothing on disk changed; the
// library's own changes keep that snapshot current. Message thread only,
// except where a worker is named.
class PresetLibrary
{
public:
    using TaskDone = std::function<void (const juce::String& error)>;

    PresetLibrary();
    ~PresetLibrary();

    //==========================================================================
    // What a view of the library hears of, on the message thread.
    struct Listener
    {
        virtual ~Listener() = default;

        // The rows were rebuilt or a row's marks changed.
        virtual void listsChanged() {}

        // The selected preset row changed (to be scrolled into view).
        virtual void selectedPresetRowChanged() {}

        virtual void statusChanged() {}
        virtual void scanStateChanged() {}
        virtual void busyChanged() {}

        // A message the user must see (an error, what an export left out);
        // it is in the status line already.
        virtual void messageForUser (const juce::String& title, const juce::String& text)  { juce::ignoreUnused (title, text); }
    };

    void addListener (Listener* listener)               { listeners.add (listener); }
    void removeListener (Listener* listener)            { listeners.remove (listener); }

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

    GlobalSettings& getSettings() noexcept                          { return settings; }

    //==========================================================================
    // Scan results, in scan order
    const std::vector<PresetEntry>& getEntries() const noexcept     { return entries; }
    const std::vector<PresetFolder>& getFolders() const noexcept    { return folders; }

    //==========================================================================
    // Scanning
    void rescanPresets();
    void stopScanner();
    void resetScanState();

    bool isScanInProgress() const noexcept      { return scanInProgress; }
    bool isScanComplete() const noexcept        { return scanComplete; }
    bool areResultsValid() const noexcept       { return resultsValid; }
    bool isQuickScan() const noexcept           { return quickScan; }

    // Applies what the running scan published and waits, up to the time
    // given, until the scan has ended and its last block is applied. For a
    // caller on the message thread that cannot run the event loop.
    bool waitForScanAndApply (int timeoutMilliseconds);

    // How long a stop waits before it leaves a stuck scan behind.
    static constexpr int scanStopTimeoutMilliseconds = 2000;

    void setScanHooks (ScanHooks hooks)         { scanHooks = std::move (hooks); }

    // Keep the snapshot current after the library's own changes.
    void updateSnapshotForPreset (const PresetEntry& entry);
    void renameInSnapshot (const juce::String& oldPath, const juce::String& newPath);
    void updateSnapshotForFolder (const juce::String& folder);

    //==========================================================================
    // The status line: the preset count, or a message. A message (an error,
    // a failed metadata write) stays over later list updates until the next
    // action clears it; statusChanged tells the listeners.
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isStatusMessage() const noexcept       { return statusHoldsMessage; }
    void setStatus (const juce::String& text);
    void showStatusMessage (const juce::String& text);
    void clearStatusMessage();

    // An error: kept in the status line, and handed to the listeners for a
    // message of its own.
    void showError (const juce::String& text);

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
    const BrowserSelection& getSelection() const noexcept           { return selection; }
    const juce::String& getShownBank() const noexcept               { return shownBank; }
    const juce::String& getShownCategory() const noexcept           { return shownCategory; }
    const std::vector<SidebarItem>& getBankRows() const noexcept    { return bankRows; }
    const std::vector<SidebarItem>& getCategoryRows() const noexcept { return categoryRows; }
    const std::vector<int>& getPresetRows() const noexcept          { return presetRows; }
    int getSelectedPresetRow() const noexcept                       { return selectedPresetRow; }

    // The preset list's columns, in order: name, rating, tags, author.
    static constexpr int sortColumnCount = 4;
    void setSortOrder (int column, bool ascending);
    int getSortColumn() const noexcept                              { return sortColumn; }
    bool isSortAscending() const noexcept                           { return sortAscending; }

    // Rebuilds the rows from the results and the selection, tells the
    // listeners and puts the count (or a favourites problem) in the status.
    void updateListsAndStatus();

    //==========================================================================
    // What choices on the lists do, by row. Rows beyond the current ones are
    // ignored everywhere (a stale click after a rebuild does nothing).
    int findBankRow (const juce::String& name) const;
    int findCategoryRow (const juce::String& name) const;
    void selectBankRow (int row);

    // A single click on a bank or category row (the panel leaves out right
    // clicks and the later clicks of a double click). A second click on the
    // selected category removes the category filter.
    void sidebarRowClicked (bool isBank, int row);

    // A double click: the first click's change of selection is undone. True
    // when the row exists (the panel then starts a rename of it).
    bool sidebarRowDoubleClicked (bool isBank, int row);

    // The bank list moved by keyboard; a rename start or closing the panel.
    void bankRowChosenByKey (int row);
    void forgetSidebarClick() noexcept          { ++clickGeneration; }

    // Makes the row's preset current without loading it.
    void selectPresetRow (int row);

    // Makes the row's preset current and loads it (the load may destroy the library).
    void activatePresetRow (int row);

    // A rating edit of a preset row: begun (false, with the error shown, for
    // a preset that cannot be edited), set as often as wanted (each rating
    // shows at once and makes the row current), and ended, which writes the
    // file once when the rating changed.
    bool beginRatingEdit (int row);
    void setRowRating (int row, int rating);
    void endRatingEdit();
    int getRatingEditRow() const noexcept       { return ratingDragRow; }

    // A column chosen for sorting: that column sorts, or a sorted one flips.
    void sortByColumn (int column);

    //==========================================================================
    // A list edit of a preset's rating, tags or author: written to the file,
    // kept in the list even when the write fails (whose text then shows in
    // the status).
    void updatePresetMetadata (int entryIndex, const PresetInfo& info);

    // File operations; each returns an error text, empty on success. None
    // touches anything that is not strictly inside an editable preset root.
    juce::String movePreset (const juce::String& presetPath, const FolderTarget& destination);
    juce::String deletePreset (const juce::String& presetPath);
    juce::String renamePreset (int entryIndex, const juce::String& newName);
    juce::String createPresetLocation (const FolderTarget& target, bool failIfExists, bool rescan);
    juce::String validatePresetFolder (const FolderTarget& target) const;
    juce::String deletePresetFolder (const FolderTarget& target);
    juce::String renamePresetFolder (const FolderTarget& target, const juce::String& newName);

    // The folder a bank or category row stands for; empty for pseudo and
    // read-only banks, for a root itself and for a folder that is not there.
    FolderTarget getFolderTargetForRow (bool isBank, const juce::String& name) const;

    //==========================================================================
    // Archives: a bank, or the favourites, exported as one zip file; a zip
    // file imported as one bank folder below the presets root.
    juce::String getDefaultArchiveName() const;
    juce::String getArchiveEntryName (const juce::String& presetPath) const;
    juce::String getBankFolder (const juce::String& bank) const;
    static juce::String getPathBelowFolder (const juce::String& path, const juce::String& folder);
    juce::String getFavouriteEntryPath (const juce::String& presetPath) const;

    juce::String exportPresetArchive (const juce::StringArray& presetPaths, const juce::File& archive);

    // The archive entry names an import refuses, each with its reason.
    static juce::StringArray findNamesImportRefuses (const juce::StringArray& entryNames);
    static juce::String installExportedArchive (const juce::File& temporaryArchive, const juce::File& chosen);
    static juce::String copyArchiveInto (const juce::File& source, const juce::File& destination);

    // Installs all of the archive or nothing: extracted into a hidden work
    // folder first, an existing bank moved aside only then, and moved back
    // when the new one cannot take its place.
    // progress, when given, hears (presets done, presets in all) as the
    // extraction goes; returning false stops the import, which then leaves
    // everything as it was and returns "Import cancelled".
    juce::String importPresetArchive (const juce::File& archive, const PresetImportPlan& plan, bool replace,
                                      const std::function<bool (int done, int total)>& progress = nullptr);

    // The same two on the file worker: the message thread goes on while the
    // files are read and written; the status shows the progress, isBusy is
    // true until the result is applied (the panel disables its actions), and
    // done hears the error text, empty on success. False when another task
    // is running or nothing was started (done then is not called).
    bool startExport (const juce::StringArray& presetPaths, const juce::File& archive, TaskDone done);
    bool startImport (const juce::File& archive, const PresetImportPlan& plan, bool replace, TaskDone done);

    // An exported archive copied to where the user chose, on the file worker;
    // while another task runs, here and now. done hears the error text.
    void startSavingArchive (const juce::File& temporaryArchive, const juce::File& chosen, TaskDone done);

    bool isBusy() const noexcept                { return busy; }

    // Asks a running task to stop (an import then leaves everything as it was).
    void cancelTask();

    // For callers without an event loop: waits for the task and applies it.
    bool waitForTask (int timeoutMilliseconds);

    //==========================================================================
    // Bank photos: the picture a bank's tile shows, found among the bank
    // folder's own PNG and JPEG files and decoded on the photo worker, once
    // per file version. The bank rows take what the worker has and never wait
    // for it (a tile stays plain until its photo comes); getBankPhoto has the
    // worker look at the folder now and waits for it.
    juce::Image getBankPhoto (const juce::String& bank);

    // For a tile about to be drawn: its photo, or empty while the worker
    // decodes it again (it was pushed out of the bounded cache).
    juce::Image requestBankPhoto (const juce::String& bank);

    // Takes the photos the worker decoded into the bank rows; called on the
    // message thread when the worker has news.
    void applyArrivedPhotos();

    // Waits for the photo worker to finish what it was asked, then applies it.
    bool waitForPhotosAndApply (int timeoutMilliseconds);

    BankPhotoCache& getBankPhotoCache() noexcept    { return bankPhotos; }

    // Photos are looked for only while wanted (the panel wants them while it
    // shows); not wanted, the library holds no photo worker.
    void setPhotosWanted (bool wanted);
    juce::String setBankPhoto (const FolderTarget& target, const juce::File& photo);

    // The same on the file worker (the chosen picture is read and decoded there).
    bool startSetBankPhoto (const FolderTarget& target, const juce::File& photo, TaskDone done);

    // A photo may be set: no file task runs and the selected bank has an
    // editable, existing folder.
    bool canChangeBankPhoto() const;
    FolderTarget getEditableBankFolder (const BrowserSelection& selection) const;

    static constexpr juce::int64 maximumPhotoBytes = BankPhotoCache::maximumPhotoBytes;
    static constexpr int maximumPhotoSide = BankPhotoCache::maximumPhotoSide;

    //==========================================================================
    // The checks and file work behind the panel's actions.
    FolderTarget getSelectedCategoryTarget() const;

    // The preset the actions act on: the selected row's, else the current one.
    const PresetEntry* getSelectedPresetEntry() const;
    juce::StringArray getBankCategories (const juce::String& bank) const;

    // A folder with anything in it (hidden names too) asks before it goes.
    static bool folderHasContents (const juce::String& folder);

    // Deletes the folder and leaves the selection without it.
    void deleteFolderAndDeselect (const FolderTarget& target, bool isBank);

    // The editable, non-bank root an import goes below; empty for none.
    juce::String getImportRoot() const;

    // The presets an export of the selected bank holds, and where its
    // temporary archive goes.
    juce::StringArray getPresetsToExport (const juce::String& bank) const;
    juce::File getTemporaryArchiveFile() const;

    // The Move To menu as data: items with ids from 2000 in moveTargets
    // order, a submenu for a bank with categories. The panel shows it and
    // hands the chosen id (0 when dismissed) to applyMoveChoice.
    struct MenuItem
    {
        juce::String text;
        int id = 0;                             // 0: a separator (in a submenu) or a submenu
        std::vector<MenuItem> subItems;
    };

    struct MoveMenu
    {
        juce::String header;                    // "Move To..."
        std::vector<MenuItem> items;
        juce::String presetPath;
    };

    // Empty items (and the error shown) when nothing can be moved.
    MoveMenu buildMoveMenu();
    void applyMoveChoice (int result, const juce::String& presetPath);
    const std::vector<FolderTarget>& getMoveTargets() const noexcept   { return moveTargets; }

    // The inline editors' commits. A cell edit is held by the preset's path,
    // so an edit open across a rescan commits to its own preset, or to none
    // when it is gone. column: 0 name, 2 tags, 3 author.
    void commitCellEdit (const juce::String& presetPath, int column, const juce::String& text);
    void commitRating (const juce::String& presetPath, int rating);

    // kind 1 a new bank, 2 a new category of the selected bank.
    void commitNewFolder (int kind, const juce::String& text);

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

    // The provider set, and its preset made the current one.
    void bindPresetProvider (PathProvider provider, LoadCallback load);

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

    // The drop-down's previous/next and refresh.
    void stepPreset (int step);
    void refreshPresets();

private:
    // What the listeners hear; the names say when.
    void listsChanged();
    void favouriteMarksChanged();
    void selectedPresetRowChanged();
    void statusChanged();
    void scanStateChanged();
    void busyChanged();
    void bankPhotosChanged()                    { listsChanged(); }
    void reportProblem (const juce::String& text)  { favouritesProblem = text; }

    // The user acts (a star clicked): a message kept in the status line has been seen.
    void userActed()                            { statusHoldsMessage = false; }

    // The problem reported, for a message of its own: the status then does not show it again.
    juce::String takeFavouritesProblem()  { return std::exchange (favouritesProblem, {}); }

    // True while a scan is on its way: the wanted selection then keeps its
    // place even though no row shows it yet.
    bool isScanRunning() const                  { return scanInProgress; }

    // The current preset's file was moved to this path by the library.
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

    void showCount();
    void handleAsyncUpdate();

    struct ExportWork
    {
        struct Preset { juce::String path, entryName; bool nameIsText = true; };
        std::vector<Preset> presets;
        juce::File archive;
    };

    struct ImportWork
    {
        juce::File archive, target;
        PresetImportPlan plan;
        bool replace = false;
        PresetLocations locations;
    };

    struct ImportOutcome
    {
        juce::String error, leftOver;
        bool installed = false, existed = false;
        int count = 0;
        juce::StringArray oldKeys;      // the presets the replaced bank held
        juce::StringArray newKeys;      // and those the new bank holds
    };

    // The status line after an export, and what the user must see in a box
    // (presets left out, names an import of the archive refuses).
    struct ExportOutcome
    {
        juce::String status;
        juce::StringArray notes;
    };

    // The message thread's part before and after a task, and the part that
    // may run on the worker (it reads nothing of the library).
    ExportWork prepareExport (const juce::StringArray& presetPaths, const juce::File& archive) const;
    static juce::String runExport (const ExportWork& work, ExportOutcome& outcome, const std::function<bool (int, int)>& progress);
    void showExportOutcome (const ExportOutcome& outcome);
    juce::String prepareImport (ImportWork& work) const;
    static ImportOutcome runImport (const ImportWork& work, const std::function<bool (int, int)>& progress);
    juce::String finishImport (const ImportWork& work, const ImportOutcome& outcome);

    // The one file task that may run, and the timer that shows its progress
    // and applies its result on the message thread.
    struct FileTask
    {
        std::thread thread;
        std::atomic<bool> cancel { false }, finished { false };
        std::atomic<int> done { 0 }, total { 0 };
        juce::String verb;                      // "Importing presets", ...
        std::function<void()> apply;            // message thread, after the thread ended
    };

    struct TaskWatch : public juce::Timer
    {
        explicit TaskWatch (PresetLibrary& o) : owner (o) {}
        void timerCallback() override  { owner.watchTask(); }
        PresetLibrary& owner;
    };

    bool startTask (const juce::String& verb, std::function<std::function<void()> (FileTask&)> work);
    void watchTask();
    void endTask();

    juce::String checkPhotoTarget (const FolderTarget& target, juce::File& folder) const;
    static juce::String writeBankPhoto (const juce::File& folder, const juce::File& photo);

    bool isStrictlyInsideEditableRoot (const juce::File& file) const;
    bool isDirectChildOfEditableRoot (const juce::File& folder) const;
    bool refersToRowFolder (const FolderTarget& target) const;
    void renameEntriesBelow (const juce::File& oldFolder, const juce::File& newFolder);

    //==========================================================================
    juce::ListenerList<Listener> listeners;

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

    // Scanning
    bool scanInProgress = false;
    bool scanComplete = false;
    bool rescanPending = false;
    bool resultsValid = false;
    bool quickScan = false;
    juce::String lastSignature, scanSignature;
    ScanSnapshot lastSnapshot;
    juce::uint32 scanGeneration = 0;

    // Tells the message thread that the scanner published a block.
    struct ScanArrivals : public juce::AsyncUpdater
    {
        explicit ScanArrivals (PresetLibrary& o) : owner (o) {}
        void handleAsyncUpdate() override  { owner.handleAsyncUpdate(); }
        PresetLibrary& owner;
    };

    ScanArrivals scanArrivals { *this };
    std::shared_ptr<ScanOutbox> outbox;
    std::unique_ptr<PresetScanner> scanner;
    ScanHooks scanHooks;

    juce::String statusText;
    bool statusHoldsMessage = false;
    bool busy = false;

    // Tells the message thread that the photo worker has news.
    struct PhotoArrivals : public juce::AsyncUpdater
    {
        explicit PhotoArrivals (PresetLibrary& o) : owner (o) {}
        void handleAsyncUpdate() override  { owner.applyArrivedPhotos(); }
        PresetLibrary& owner;
    };

    std::vector<FolderTarget> moveTargets;

    // The last single click on a bank or category row, undone by a double click.
    struct SidebarClick
    {
        bool isBank = false;
        juce::String name, previousBank, previousCategory;
        int generation = -1;
    };

    SidebarClick lastSidebarClick;
    int clickGeneration = 0;
    int ratingDragRow = -1;
    bool ratingChanged = false;

    TaskWatch taskWatch { *this };
    std::unique_ptr<FileTask> task;

    PhotoArrivals photoArrivals { *this };
    BankPhotoCache bankPhotos { [this] { photoArrivals.triggerAsyncUpdate(); } };

    friend struct PresetLibraryProbe; // tests look inside
    friend struct PresetBrowserProbe;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLibrary)
    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
}
