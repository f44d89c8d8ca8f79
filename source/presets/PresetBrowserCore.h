#pragma once

#include "BankPhotoCache.h"
#include "PresetColumns.h"
#include "PresetLibrary.h"
#include "PresetScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

namespace tavric
{
// The preset browser: the library, the scans that fill it and the file
// operations on it. The panel that shows it is built on this later; for now
// its component paints nothing.
//
// A scan runs on its own "Preset Browser Scanner" thread and reaches the
// lists through handleAsyncUpdate on the message thread. A snapshot of
// names, times and sizes lets a rescan with unchanged roots end at once when
// nothing on disk changed; the browser's own changes keep that snapshot
// current.
class PresetBrowserCore : public juce::Component,
                      private juce::AsyncUpdater,
                      private juce::Timer,
                      public PresetLibrary
{
public:
    using TaskDone = std::function<void (const juce::String& error)>;

    PresetBrowserCore();
    ~PresetBrowserCore() override;

    //==========================================================================
    // Scanning
    void rescanPresets();
    void stopScanner();
    void resetScanState();

    bool isScanInProgress() const noexcept      { return scanInProgress; }
    bool isScanComplete() const noexcept        { return scanComplete; }
    bool areResultsValid() const noexcept       { return resultsValid; }
    bool isQuickScan() const noexcept           { return quickScan; }
    // The status line: the preset count, or a message. A message (an error,
    // a failed metadata write) stays over later list updates until the next
    // action clears it; statusChanged tells the owner.
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isStatusMessage() const noexcept       { return statusHoldsMessage; }
    void setStatus (const juce::String& text);
    void showStatusMessage (const juce::String& text);
    void clearStatusMessage();

    void updateListsAndStatus() override;
    void favouriteMarksChanged() override;
    void userActed() override  { statusHoldsMessage = false; }

    // Applies what the running scan published and waits, up to the time
    // given, until the scan has ended and its last block is applied. For a
    // caller on the message thread that cannot run the event loop.
    bool waitForScanAndApply (int timeoutMilliseconds);

    // How long a stop waits before it leaves a stuck scan behind.
    static constexpr int scanStopTimeoutMilliseconds = 2000;

    void setScanHooks (ScanHooks hooks)         { scanHooks = std::move (hooks); }

    // Keep the snapshot current after the browser's own changes.
    void updateSnapshotForPreset (const PresetEntry& entry);
    void renameInSnapshot (const juce::String& oldPath, const juce::String& newPath);
    void updateSnapshotForFolder (const juce::String& folder);

    // A list edit of a preset's rating, tags or author: written to the file,
    // kept in the list even when the write fails (whose text then shows in
    // the status).
    void updatePresetMetadata (int entryIndex, const PresetInfo& info);

    //==========================================================================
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
    // shows); not wanted, the browser holds no photo worker.
    void setPhotosWanted (bool wanted);
    juce::String setBankPhoto (const FolderTarget& target, const juce::File& photo);

    // The same on the file worker (the chosen picture is read and decoded there).
    bool startSetBankPhoto (const FolderTarget& target, const juce::File& photo, TaskDone done);

    // The Change bank photo button: enabled when no photo dialog is open, no
    // file task runs and the selected bank has an editable, existing folder.
    bool canChangeBankPhoto() const;
    void changeBankPhoto();
    FolderTarget getEditableBankFolder (const BrowserSelection& selection) const;

    static constexpr juce::int64 maximumPhotoBytes = BankPhotoCache::maximumPhotoBytes;
    static constexpr int maximumPhotoSide = BankPhotoCache::maximumPhotoSide;

    //==========================================================================
    // What clicks and keys on the lists do, without the lists. Rows beyond
    // the current ones are ignored everywhere (a stale click after a rebuild
    // does nothing).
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

    // A press on a preset row at x (relative to the list): the star toggles
    // the favourite, RATING sets the rating, TAGS and AUTHOR make the preset
    // current without loading it, anything else loads it.
    void presetRowClicked (int row, int x);

    // Makes the row's preset current and loads it (the load may destroy the browser).
    void activatePresetRow (int row);

    // A rating press, drag and release; the file is written once, at the release.
    void beginRatingEdit (int row, int x);
    void dragRating (int x);
    void endRatingEdit();

    // A click on a column caption: that column sorts, or a sorted one flips.
    void sortByColumn (int column);

    PresetColumns& getColumns() noexcept        { return columns; }

    //==========================================================================
    // The panel's actions without their widgets. Each first closes the open
    // edits (endOpenEdits), checks what is selected and asks through the
    // dialog hooks below; an answer that comes once the browser is gone
    // does nothing.
    void showError (const juce::String& text);
    void removeSelectedBank();
    void removeSelectedCategory();
    FolderTarget getSelectedCategoryTarget() const;
    void confirmDeleteFolder (const FolderTarget& target, const juce::String& kind, const juce::String& name, bool confirmed);
    void confirmDeleteSelectedPreset();
    void showSelectedPresetInFolder();
    void exportSelectedBank();
    void chooseImportArchive();
    void importChosenArchive (const juce::File& archive);

    // The preset the actions act on: the selected row's, else the current one.
    const PresetEntry* getSelectedPresetEntry() const;
    juce::StringArray getBankCategories (const juce::String& bank) const;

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
    // The header's drop-down: shows the browser's current preset and hands
    // its previous, next and refresh to the browser. DropDown is the
    // toolkit's drop-down component (setBrowserCallbacks, setCurrentPreset).
    template <typename DropDown>
    void bindPresetDisplay (DropDown* dropDown, PathProvider newProvider, LoadCallback load)
    {
        juce::Component::SafePointer<DropDown> safeDropDown (dropDown);
        setDisplayHook ([safeDropDown]
        {
            if (auto* shown = safeDropDown.getComponent())
                shown->setCurrentPreset ({}, false, false);
        });

        setPresetProvider (std::move (newProvider), std::move (load));
        lastProviderPath = provider != nullptr ? provider() : juce::String();
        setCurrentPresetPath (lastProviderPath);

        if (dropDown != nullptr)
        {
            juce::WeakReference<PresetBrowserCore> weak (this);
            dropDown->setBrowserCallbacks ([weak] { return weak != nullptr ? weak->getCurrentPresetPath() : juce::String(); },
                                           [weak] (int step) { if (weak != nullptr) weak->stepPreset (step); },
                                           [weak] { if (weak != nullptr) weak->refreshPresets(); });
        }

        startTimer (pollIntervalMilliseconds);
    }

    // The drop-down's previous/next and refresh.
    void stepPreset (int step);
    void refreshPresets();

    static constexpr int pollIntervalMilliseconds = 100;

protected:
    // What the owner (the panel) hears of: the status text changed, photos
    // arrived for the bank rows, a scan started or ended. listsChanged and
    // selectedPresetRowChanged come from the library.
    virtual void statusChanged() {}
    virtual void bankPhotosChanged()            { listsChanged(); }
    virtual void scanStateChanged() {}
    virtual void busyChanged() {}

    // The panel's dialogs. Without a panel nothing is shown and nothing is
    // answered (as a Cancel). onOk runs only for OK; the chooser hooks hand
    // the chosen file on, or an empty file when cancelled.
    virtual void endOpenEdits() {}
    virtual void openMessageBox (const juce::String& title, const juce::String& text)     { juce::ignoreUnused (title, text); }
    virtual void openOkCancelBox (const juce::String& title, const juce::String& text, std::function<void()> onOk)
    {
        juce::ignoreUnused (title, text, onOk);
    }

    using FileChosen = std::function<void (const juce::File&)>;
    virtual void launchImportChooser (FileChosen chosen)                                  { juce::ignoreUnused (chosen); }
    virtual void launchExportChooser (const juce::File& archive, FileChosen chosen)       { juce::ignoreUnused (archive, chosen); }
    virtual void launchPhotoChooser (FileChosen chosen)                                   { juce::ignoreUnused (chosen); }

private:
    void showCount();
    void handleAsyncUpdate() override;
    void timerCallback() override;
    bool isScanRunning() const override         { return scanInProgress; }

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
    // may run on the worker (it reads nothing of the browser).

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
        explicit TaskWatch (PresetBrowserCore& o) : owner (o) {}
        void timerCallback() override  { owner.watchTask(); }
        PresetBrowserCore& owner;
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

    bool scanInProgress = false;
    bool scanComplete = false;
    bool rescanPending = false;
    bool resultsValid = false;
    bool quickScan = false;
    juce::String lastSignature, scanSignature;
    ScanSnapshot lastSnapshot;
    juce::uint32 scanGeneration = 0;

    std::shared_ptr<ScanOutbox> outbox;
    std::unique_ptr<PresetScanner> scanner;
    ScanHooks scanHooks;

    juce::String statusText;
    bool statusHoldsMessage = false;
    bool busy = false;

    // Tells the message thread that the photo worker has news.
    struct PhotoArrivals : public juce::AsyncUpdater
    {
        explicit PhotoArrivals (PresetBrowserCore& o) : owner (o) {}
        void handleAsyncUpdate() override  { owner.applyArrivedPhotos(); }
        PresetBrowserCore& owner;
    };

    std::vector<FolderTarget> moveTargets;
    PresetColumns columns;

    // The last single click on a bank or category row, undone by a double click.
    struct SidebarClick
    {
        bool isBank = false;
        juce::String name, previousBank, previousCategory;
        int generation = -1;
    };

    SidebarClick lastSidebarClick;
    int clickGeneration = 0;
    bool photoDialogOpen = false;
    int ratingDragRow = -1;
    bool ratingChanged = false;
    void setRatingFromX (int row, int x, bool toggle);

    TaskWatch taskWatch { *this };
    std::unique_ptr<FileTask> task;

    PhotoArrivals photoArrivals { *this };
    BankPhotoCache bankPhotos { [this] { photoArrivals.triggerAsyncUpdate(); } };

    friend struct PresetBrowserProbe; // tests look inside

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowserCore)
    JUCE_DECLARE_NON_COPYABLE (PresetBrowserCore)
};
}
