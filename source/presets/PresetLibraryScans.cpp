/*
 * Drives preset scans and the status line. rescanPresets hands a job to a PresetScanner thread
 * that shares the outbox; handleAsyncUpdate, triggered through scanArrivals, takes each batch from
 * the outbox under its lock. It drops batches from an older scan generation, then appends to or
 * replaces entries and folders. lastSnapshot and lastSignature let a later rescan run quick when
 * the locations are unchanged, and the snapshot helpers keep that snapshot in step with the
 * library's own file writes. The status line shows either the preset count or a held message that
 * stays until the next action.
 */
#include "PresetLibrary.h"

#include "FavouritesWriter.h"
#include "PresetMetadata.h"
#include "PresetSortOrders.h"
#include "PresetText.h"

namespace tavric
{
PresetLibrary::PresetLibrary()
    : outbox (std::make_shared<ScanOutbox>())
{
    // The outbox keeps a raw pointer to scanArrivals; the destructor clears it under the lock.
    outbox->updater = &scanArrivals;
}

PresetLibrary::~PresetLibrary()
{
    taskWatch.stopTimer();

    // A running import is asked to stop (it then leaves everything as it
    // was); its result is not applied.
    if (task != nullptr)
    {
        task->cancel = true;
        task->thread.join();
        task.reset();
    }

    {
        const juce::ScopedLock sl (outbox->lock);
        // The outbox is shared and can outlive this object, so its updater is cleared before
        // scanArrivals is destroyed.
        outbox->updater = nullptr;
    }

    stopScanner();
}

//==============================================================================
void PresetLibrary::stopScanner()
{
    PresetScanner::stop (std::move (scanner), scanStopTimeoutMilliseconds);
    // Drops an update already posted, so the stopped scan's batch is not handled.
    scanArrivals.cancelPendingUpdate();
    scanInProgress = false;
}

void PresetLibrary::resetScanState()
{
    // With resultsValid false, the next rescanPresets cannot be quick and empties every list.
    resultsValid = false;
    scanComplete = false;
    lastSignature = {};
    lastSnapshot.clear();
}

void PresetLibrary::rescanPresets()
{
    stopScanner();
    rescanPending = false;

    loadFavourites();
    refreshFavouriteFlags();
    ensurePresetLocation();
    const auto signature = locations.getLocationsSignature();

    // Quick only when the last scan completed and the locations are unchanged. The current entries
    // then stay and are passed to the job; otherwise every list is emptied first.
    const bool quick = resultsValid && signature == lastSignature;

    if (! quick)
    {
        entries.clear();
        folders.clear();
        bankRows.clear();
        categoryRows.clear();
        presetRows.clear();
    }

    selectedPresetRow = -1;
    scanInProgress = true;
    scanComplete = false;
    quickScan = quick;

    PresetScanner::Job job;
    job.locations = locations;
    job.previousSnapshot = lastSnapshot;
    job.quick = quick;
    job.hooks = scanHooks;
    scanSignature = signature;

    if (quick)
        job.previousEntries = entries;

    for (const auto& key : favourites.getKeys())
        job.favourites.insert (key);

    // Skips 0 when the counter wraps, so a generation is never 0.
    if (++scanGeneration == 0)
        scanGeneration = 1;

    job.generation = scanGeneration;

    {
        // Leftovers from an earlier scan are cleared, and the outbox takes the new generation,
        // before the thread starts.
        const juce::ScopedLock sl (outbox->lock);
        outbox->entries.clear();
        outbox->folders.clear();
        outbox->snapshot.clear();
        outbox->reset = false;
        outbox->complete = false;
        outbox->generation = scanGeneration;
    }

    updateListsAndStatus();

    scanner = std::make_unique<PresetScanner> (std::move (job), outbox);
    scanner->startThread (juce::Thread::Priority::low);
    scanStateChanged();
}

void PresetLibrary::handleAsyncUpdate()
{
    std::vector<PresetEntry> newEntries;
    std::vector<PresetFolder> newFolders;
    ScanSnapshot newSnapshot;
    bool reset = false, complete = false;
    juce::uint32 generation = 0;

    {
        const juce::ScopedLock sl (outbox->lock);
        // Swapping empties the outbox while the lock is held only for the moves.
        std::swap (newEntries, outbox->entries);
        std::swap (newFolders, outbox->folders);
        std::swap (newSnapshot, outbox->snapshot);
        reset = std::exchange (outbox->reset, false);
        complete = std::exchange (outbox->complete, false);
        generation = outbox->generation;
    }

    // A batch from a superseded scan is discarded.
    if (generation != scanGeneration)
        return;

    // A reset batch replaces everything and carries the snapshot that the next quick scan compares
    // against; lastSignature is adopted only here.
    if (reset)
    {
        entries.clear();
        folders.clear();
        presetRows.clear();
        lastSignature = scanSignature;
        lastSnapshot = std::move (newSnapshot);
    }

    for (auto& folder : newFolders)
        folders.push_back (std::move (folder));

    for (auto& entry : newEntries)
        entries.push_back (std::move (entry));

    if (complete)
    {
        scanInProgress = false;
        scanComplete = true;
        refreshFavouriteFlags();
        resultsValid = true;

        // Photos may have changed with the files: the worker looks again.
        bankPhotos.markAllStale();

        // A change made during the scan starts a new one. rescanPresets updates the lists itself,
        // so this return skips the update below and leaves pending steps to the next completion.
        if (rescanPending)
        {
            rescanPresets();
            return;
        }

        // A file that is gone is no current preset any more. A name that is
        // no path at all (the processor's "(Init)" before any preset file
        // exists) never named a file and stays what the header shows.
        if (juce::File::isAbsolutePath (currentPresetPath) && ! juce::File (currentPresetPath).existsAsFile())
            setCurrentPresetPath ({});
    }

    updateListsAndStatus();

    if (complete)
    {
        scanStateChanged();
        // Steps asked for while scanning are applied only once a scan completes.
        applyPendingSteps();
    }
}

void PresetLibrary::updateListsAndStatus()
{
    rebuildBankRows();

    // What the photo worker has; a folder it has not seen yet is queued,
    // and its tile stays plain until the photo arrives.
    for (auto& row : bankRows)
    {
        // Pseudo banks have no folder and so no photo.
        if (isPseudoBank (row.name))
            continue;

        const auto found = bankPhotos.find (getBankFolder (row.name), false);
        row.hasPhoto = found.hasPhoto;
        row.photo = found.picture;
    }

    rebuildCategoryAndPresetRows();
    listsChanged();

    // A problem with the favourites file stays in place of the count until
    // the next action: a rebuild (a scan finishing) does not replace it.
    if (favouritesProblem.isNotEmpty())
    {
        showStatusMessage (favouritesProblem);
        favouritesProblem = {};
    }
    else
    {
        showCount();
    }
}

//==============================================================================
void PresetLibrary::listsChanged()
{
    listeners.call ([] (Listener& l) { l.listsChanged(); });
}

void PresetLibrary::favouriteMarksChanged()
{
    listsChanged();
    showCount();
}

void PresetLibrary::selectedPresetRowChanged()
{
    listeners.call ([] (Listener& l) { l.selectedPresetRowChanged(); });
}

void PresetLibrary::statusChanged()
{
    listeners.call ([] (Listener& l) { l.statusChanged(); });
}

void PresetLibrary::scanStateChanged()
{
    listeners.call ([] (Listener& l) { l.scanStateChanged(); });
}

void PresetLibrary::busyChanged()
{
    listeners.call ([] (Listener& l) { l.busyChanged(); });
}

void PresetLibrary::showError (const juce::String& text)
{
    showStatusMessage (text);
    listeners.call ([&text] (Listener& l) { l.messageForUser ("Preset Browser", text); });
}

//==============================================================================
void PresetLibrary::setStatus (const juce::String& text)
{
    statusHoldsMessage = false;

    if (text != statusText)
    {
        statusText = text;
        statusChanged();
    }
}

void PresetLibrary::showStatusMessage (const juce::String& text)
{
    setStatus (text);
    statusHoldsMessage = true;
}

void PresetLibrary::clearStatusMessage()
{
    statusHoldsMessage = false;
    showCount();
}

void PresetLibrary::showCount()
{
    // A message (an error, a failed write) stays until the next action.
    if (statusHoldsMessage || busy)
        return;

    // Reads like "12 found..." while scanning and "12 presets" afterwards.
    setStatus (juce::String ((int) entries.size()) + (scanComplete ? " presets" : " found..."));
}

// Pumps scan arrivals on the calling thread, sleeping 1 ms between polls. It returns true once no
// scan is running and false after the timeout. A rescan started by a completion keeps it waiting.
bool PresetLibrary::waitForScanAndApply (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    for (;;)
    {
        scanArrivals.handleUpdateNowIfNeeded();

        if (! scanInProgress)
            return true;

        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::Thread::sleep (1);
    }
}

//==============================================================================
void PresetLibrary::updateSnapshotForPreset (const PresetEntry& entry)
{
    // The running scan's reset batch will replace lastSnapshot, so a rescan after it is requested
    // instead of patching the snapshot now.
    if (scanInProgress)
    {
        rescanPending = true;
        return;
    }

    if (! resultsValid)
        return;

    // Rebuilds this file's snapshot item so it matches what was just written.
    const auto key = "preset:" + locations.getPresetKey (entry.path);

    for (auto& item : lastSnapshot)
        if (item.key == key)
            item = makeSnapshotItem ("preset:", juce::File (entry.path), locations);

    // The file was swapped in beside the others, which changed its folder too.
    updateSnapshotForFolder (juce::File (entry.path).getParentDirectory().getFullPathName());
}

void PresetLibrary::renameInSnapshot (const juce::String& oldPath, const juce::String& newPath)
{
    if (scanInProgress)
    {
        rescanPending = true;
        return;
    }

    if (! resultsValid)
        return;

    // The item under the old key is replaced by one built from the new path, in the same place.
    const auto oldKey = "preset:" + locations.getPresetKey (oldPath);

    for (auto& item : lastSnapshot)
        if (item.key == oldKey)
            item = makeSnapshotItem ("preset:", juce::File (newPath), locations);
}

void PresetLibrary::updateSnapshotForFolder (const juce::String& folder)
{
    // Only existing absolute directories are patched; otherwise the snapshot is left alone.
    if (! resultsValid || ! juce::File::isAbsolutePath (folder) || ! juce::File (folder).isDirectory())
        return;

    const auto key = "folder:" + locations.getPresetKey (folder);

    for (auto& item : lastSnapshot)
        if (item.key == key)
            item = makeSnapshotItem ("folder:", juce::File (folder), locations);
}

void PresetLibrary::updatePresetMetadata (int entryIndex, const PresetInfo& info)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return;

    auto& entry = entries[(size_t) entryIndex];
    juce::String error;

    if (! entry.editable)
    {
        error = "Factory presets cannot be edited";
    }
    else
    {
        // The in-memory fields change even if the write then fails; only a successful write
        // updates the snapshot.
        entry.rating = juce::jlimit (0, 5, info.rating);
        entry.tags = info.tags;
        entry.author = info.author;
        error = writePresetMetadata (juce::File (entry.path), { entry.rating, entry.tags, entry.author });

        if (error.isEmpty())
            updateSnapshotForPreset (entry);
    }

    updateListsAndStatus();

    // After the lists, and kept over later list updates: a failed write is
    // seen, not replaced by the count at once.
    if (error.isNotEmpty())
        showStatusMessage (error);
}

//==============================================================================
void PresetLibrary::stepPreset (int step)
{
    if (step == 0)
        return;

    pollCurrentPreset();
    // Steps accumulate. They apply now if results are complete and valid; otherwise they wait for
    // the running scan or a fresh one started here.
    addPendingStep (step);

    if (scanInProgress)
        return;

    if (scanComplete && resultsValid)
        applyPendingSteps();
    else
        rescanPresets();
}

void PresetLibrary::refreshPresets()
{
    // A refresh during a scan is deferred until that scan completes.
    if (scanInProgress)
        rescanPending = true;
    else
        rescanPresets();
}

void PresetLibrary::bindPresetProvider (PathProvider newProvider, LoadCallback load)
{
    setPresetProvider (std::move (newProvider), std::move (load));
    // The provider's path at binding time becomes the current preset; with no provider it is
    // empty.
    lastProviderPath = provider != nullptr ? provider() : juce::String();
    setCurrentPresetPath (lastProviderPath);
}
}
