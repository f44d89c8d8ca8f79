#pragma once

#include "PresetLibrary.h"
#include "PresetScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
class PresetBrowser : public juce::Component,
                      private juce::AsyncUpdater,
                      private juce::Timer,
                      public PresetLibrary
{
public:
    PresetBrowser();
    ~PresetBrowser() override;

    //==========================================================================
    // Scanning
    void rescanPresets();
    void stopScanner();
    void resetScanState();

    bool isScanInProgress() const noexcept      { return scanInProgress; }
    bool isScanComplete() const noexcept        { return scanComplete; }
    bool areResultsValid() const noexcept       { return resultsValid; }
    bool isQuickScan() const noexcept           { return quickScan; }
    const juce::String& getStatusText() const noexcept { return statusText; }

    void updateListsAndStatus() override;
    void favouriteMarksChanged() override;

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
    juce::String installExportedArchive (const juce::File& temporaryArchive, const juce::File& chosen);
    static juce::String copyArchiveInto (const juce::File& source, const juce::File& destination);

    // Installs all of the archive or nothing: extracted into a hidden work
    // folder first, an existing bank moved aside only then, and moved back
    // when the new one cannot take its place.
    // progress, when given, hears (presets done, presets in all) as the
    // extraction goes; returning false stops the import, which then leaves
    // everything as it was and returns "Import cancelled".
    juce::String importPresetArchive (const juce::File& archive, const PresetImportPlan& plan, bool replace,
                                      const std::function<bool (int done, int total)>& progress = nullptr);

    //==========================================================================
    // Bank photos: the picture a bank's tile shows, found among the bank
    // folder's own PNG and JPEG files, decoded once per file version.
    juce::Image getBankPhoto (const juce::String& bank);
    juce::String setBankPhoto (const FolderTarget& target, const juce::File& photo);
    FolderTarget getEditableBankFolder (const BrowserSelection& selection) const;

    static constexpr juce::int64 maximumPhotoBytes = 20971520;
    static constexpr int maximumPhotoSide = 768;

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
            juce::WeakReference<PresetBrowser> weak (this);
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

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    bool isWaitingForResults() const override;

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

    struct BankPhotoCacheItem
    {
        juce::String path;
        juce::int64 modified = 0;
        juce::int64 size = 0;
        juce::Image image;      // empty when the file did not decode
    };

    std::vector<BankPhotoCacheItem> bankPhotoCache;

    // The picture files of each bank folder, listed again only when the
    // folder's time shows that names in it changed: listing a folder of
    // thousands of presets on every list update was most of its cost.
    struct PhotoCandidates
    {
        juce::String folder;
        juce::int64 modified = 0;
        juce::StringArray paths;
    };

    std::vector<PhotoCandidates> photoCandidates;

    friend struct PresetBrowserProbe; // tests look inside

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowser)
    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};
}
