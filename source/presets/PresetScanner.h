#pragma once

#include "PresetLocations.h"
#include "PresetRecords.h"
#include "platform/PlatformListing.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <unordered_set>

namespace tavric
{
// Where a scan leaves its results for the message thread: the pending block,
// guarded by its lock, and the updater that applies it. The browser clears
// the updater when it goes, so a scan it had to leave behind publishes into
// nothing.
struct ScanOutbox
{
    juce::CriticalSection lock;
    std::vector<PresetEntry> entries;
    std::vector<PresetFolder> folders;
    ScanSnapshot snapshot;
    bool reset = false;
    bool complete = false;
    juce::uint32 generation = 0;
    juce::AsyncUpdater* updater = nullptr;
};

// Test seams: the clock the batches are timed by, and the metadata reader.
struct ScanHooks
{
    std::function<double()> clock;
    std::function<PresetInfo (const juce::File&)> readMetadata;
};

// One scan of the preset roots on its own thread, "Preset Browser Scanner".
// It reads nothing of the browser: every input is a copy made before it
// starts, and every result goes to the outbox.
class PresetScanner : public juce::Thread
{
public:
    struct Job
    {
        PresetLocations locations;
        std::unordered_set<juce::String> favourites;
        ScanSnapshot previousSnapshot;
        std::vector<PresetEntry> previousEntries;
        bool quick = false;
        juce::uint32 generation = 0;
        ScanHooks hooks;
    };

    PresetScanner (Job job, std::shared_ptr<ScanOutbox> outbox);
    ~PresetScanner() override;

    void run() override;

    // The recursive walk: folders and preset files below the folder, the
    // folder itself not included; false when asked to stop.
    bool scanDirectory (const juce::File& folder, juce::StringArray& files, juce::StringArray& folders);

    // Asks the thread to stop and waits at most this long. A scan stuck in a
    // file-system call (a hung network share) is then left to finish on its
    // own, unseen, and freed later; whoever stops it never waits on it.
    static void stop (std::unique_ptr<PresetScanner> scanner, int timeoutMilliseconds);

    static constexpr int batchSize = 32;
    static constexpr double batchIntervalMilliseconds = 100.0;

private:
    bool scanChildren (const juce::String& folderPath, const std::vector<platform::FolderItem>& children,
                       juce::StringArray& files, juce::StringArray& folders);
    bool holdsRootBelow (const juce::String& folderPath) const;
    void publish (const std::function<void (ScanOutbox&)>& change);

    // Time and size of each path the walk found, in the order of the lists
    // it fills: the listing has them already, asking again would double the
    // file-system calls of a rescan.
    struct Stamp { juce::int64 modified = 0, size = 0; };

    Job job;
    std::shared_ptr<ScanOutbox> outbox;
    std::unordered_set<juce::String> filesNotText;   // listed paths whose text does not reach the file
    std::vector<Stamp> fileStamps, folderStamps;
    std::vector<juce::String> fileKeys;              // the snapshot key of each file, in the same order
    std::vector<int> fileGroups;                     // per file: its folder's number where all its files
                                                     // class alike, or -1
    int folderGroups = 0;
    std::vector<juce::String> rootsWithSlashes;      // the locations' paths as the keys compare them

    JUCE_DECLARE_NON_COPYABLE (PresetScanner)
};

ScanSnapshot buildScanSnapshot (const juce::StringArray& files, const juce::StringArray& folders,
                                const PresetLocations& locations);
bool snapshotsEqual (const ScanSnapshot& a, const ScanSnapshot& b);
ScanSnapshotItem makeSnapshotItem (const juce::String& prefix, const juce::File& file, const PresetLocations& locations);
}
