/*
 * Walks the preset locations on a background thread, puts what it found into scan order, and hands
 * preset entries, folders and a snapshot of keys, times and sizes to a shared outbox that the
 * message thread applies. The walk fills parallel lists of paths, stamps, keys and folder groups.
 * run reorders all of them together. A quick scan whose snapshot equals the previous one stops
 * there; any other scan builds entries, reusing metadata for unchanged files and one
 * classification per folder group. Every publish happens under the outbox lock and is dropped once
 * the outbox's generation has moved on, and scanners that miss their stop timeout are parked here
 * until their thread ends.
 */
#include "PresetScanner.h"

#include "PresetMetadata.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformListing.h"

#include <unordered_map>

namespace tavric
{
namespace
{
    // Scans that did not stop in time. Each is freed once its thread has
    // ended; one still running when the process ends is left to the system.
    class LeftBehindScanners
    {
    public:
        // At process end, a scanner whose thread still runs is released rather than deleted,
        // because its destructor calls stopThread (-1), which would wait without limit on a scan
        // stuck in a file-system call.
        ~LeftBehindScanners()
        {
            const juce::ScopedLock sl (lock);

            for (auto& scanner : scanners)
                if (scanner->isThreadRunning())
                    (void) scanner.release();
        }

        void add (std::unique_ptr<PresetScanner> scanner)
        {
            const juce::ScopedLock sl (lock);
            scanners.push_back (std::move (scanner));
        }

        // Finished scanners are moved out under the lock and destroyed when `finished` goes out of
        // scope, after the lock has been released, so their destructors never run while it is
        // held.
        void freeFinished()
        {
            std::vector<std::unique_ptr<PresetScanner>> finished;

            {
                const juce::ScopedLock sl (lock);

                for (auto i = scanners.begin(); i != scanners.end();)
                {
                    if ((*i)->isThreadRunning())
                    {
                        ++i;
                    }
                    else
                    {
                        finished.push_back (std::move (*i));
                        i = scanners.erase (i);
                    }
                }
            }
        }

    private:
        juce::CriticalSection lock;
        std::vector<std::unique_ptr<PresetScanner>> scanners;
    };

    // A function-local static, built on first use, so the list exists before any scanner is parked
    // in it.
    LeftBehindScanners& leftBehind()
    {
        static LeftBehindScanners scanners;
        return scanners;
    }

    const char* const workFolderPrefix = ".tavric-";

    // The slash keeps a prefix test on "/P/Bank" from also matching "/P/Banks".
    juce::String withTrailingSlash (const juce::String& path)
    {
        return path.endsWithChar ('/') ? path : path + "/";
    }
}

//==============================================================================
ScanSnapshotItem makeSnapshotItem (const juce::String& prefix, const juce::File& file, const PresetLocations& locations)
{
    const auto stamp = platform::getFileStamp (file);

    ScanSnapshotItem item;
    item.key = prefix + locations.getPresetKey (file.getFullPathName());
    item.modified = stamp.modified;
    // Only presets carry a size; folders record 0, so only a folder's time can make two snapshot
    // items differ.
    item.size = prefix == "preset:" ? stamp.size : 0;
    return item;
}

ScanSnapshot buildScanSnapshot (const juce::StringArray& files, const juce::StringArray& folders,
                                const PresetLocations& locations)
{
    // Files come first and folders after, each in the order given; snapshotsEqual compares item by
    // item, so both snapshots must be built in the same order.
    ScanSnapshot snapshot;
    snapshot.reserve ((size_t) (files.size() + folders.size()));

    for (const auto& path : files)
        snapshot.push_back (makeSnapshotItem ("preset:", juce::File (path), locations));

    for (const auto& path : folders)
        snapshot.push_back (makeSnapshotItem ("folder:", juce::File (path), locations));

    return snapshot;
}

bool snapshotsEqual (const ScanSnapshot& a, const ScanSnapshot& b)
{
    // The same items in another order count as different.
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].modified != b[i].modified || a[i].size != b[i].size)
            return false;

    return true;
}

//==============================================================================
PresetScanner::PresetScanner (Job jobToRun, std::shared_ptr<ScanOutbox> outboxToFill)
    : juce::Thread ("Preset Browser Scanner"),
      job (std::move (jobToRun)),
      outbox (std::move (outboxToFill))
{
    // Hooks a test left empty get the real clock and the real metadata reader.
    if (job.hooks.clock == nullptr)
        job.hooks.clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    if (job.hooks.readMetadata == nullptr)
        job.hooks.readMetadata = [] (const juce::File& file) { return readPresetMetadata (file); };
}

PresetScanner::~PresetScanner()
{
    // This waits without limit for run to return; stop keeps a scanner that missed its timeout out
    // of here by parking it instead.
    stopThread (-1);
}

void PresetScanner::stop (std::unique_ptr<PresetScanner> scanner, int timeoutMilliseconds)
{
    // Each stop also frees scanners parked earlier whose threads have ended since.
    leftBehind().freeFinished();

    if (scanner == nullptr)
        return;

    // The exit flag makes the threadShouldExit checks in the walk and the entry loop return early;
    // on timeout the pointer is moved into the parked list, so the destructor's unlimited wait
    // does not run here.
    scanner->signalThreadShouldExit();

    if (! scanner->waitForThreadToExit (timeoutMilliseconds))
        leftBehind().add (std::move (scanner));
}

void PresetScanner::publish (const std::function<void (ScanOutbox&)>& change)
{
    // Changes are made under the lock the message thread reads with, so it sees each change whole
    // or not at all.
    const juce::ScopedLock sl (outbox->lock);

    // A scan stopped too late must not mix into the one that replaced it.
    if (outbox->generation != job.generation)
        return;

    change (*outbox);

    // A null updater, left when the browser has gone, leaves the change in the outbox with nobody
    // asked to apply it.
    if (outbox->updater != nullptr)
        outbox->updater->triggerAsyncUpdate();
}

bool PresetScanner::scanDirectory (const juce::File& folder, juce::StringArray& files, juce::StringArray& folders)
{
    // Our own listing: JUCE's writes past its buffer for names that are not UTF-8.
    return scanChildren (folder.getFullPathName(), platform::listFolder (folder), files, folders);
}

bool PresetScanner::holdsRootBelow (const juce::String& folderPath) const
{
    // True when a location's path, compared with forward slashes and case ignored, starts with
    // this folder's path plus a slash, such as root "/P/Factory" under folder "/P".
    const auto prefix = withTrailingSlash (withForwardSlashes (folderPath));

    for (const auto& root : rootsWithSlashes)
        if (startsWithIgnoringCase (root, prefix))
            return true;

    return false;
}

bool PresetScanner::scanChildren (const juce::String& folderPath, const std::vector<platform::FolderItem>& children,
                                  juce::StringArray& files, juce::StringArray& folders)
{
    // The files of one folder are held by one location, so their keys share
    // everything before the name: the full rule runs once per folder, and
    // for every file where a root lies below the folder or a name holds a
    // backslash (which the keys read as a separator).
    const bool keysShareStart = ! holdsRootBelow (folderPath);
    // Each call takes a new number, so folderGroups ends as the count of folders walked, which
    // sizes the classes table in run.
    const auto group = folderGroups++;
    bool keyStartKnown = false;
    juce::String keyStart;

    // The first file whose full key ends with its name fixes keyStart; later files without a
    // backslash get keyStart + name and skip getPresetKey. For example, a key of
    // "preset:Factory/Bass/Lead1" for the name "Lead1" gives a keyStart of "preset:Factory/Bass/",
    // so "Lead2" becomes "preset:Factory/Bass/Lead2".
    const auto keyOf = [&] (const platform::FolderItem& child)
    {
        const auto& name = child.pathName;

        if (keyStartKnown && ! name.containsChar ('\\'))
            return keyStart + name;

        auto key = "preset:" + job.locations.getPresetKey (child.file.getFullPathName());

        if (keysShareStart && ! name.containsChar ('\\') && key.endsWith (name))
        {
            keyStart = key.dropLastCharacters (name.length());
            keyStartKnown = true;
        }

        return key;
    };

    for (const auto& child : children)
    {
        // Checked once per child, so a stop request ends even a large folder early; the false
        // return unwinds every level of the recursion.
        if (threadShouldExit())
            return false;

        // A dangling link leads nowhere.
        if (! child.exists)
            continue;

        if (child.isFolder)
        {
            // Links are neither listed nor entered; hidden work folders of
            // imports and renames are not presets.
            if (child.isLink || child.name.startsWith (workFolderPrefix))
                continue;

            folders.add (child.file.getFullPathName());
            // folderStamps grows with folders so that index i of one matches index i of the other;
            // run reads both through the same sorted index.
            folderStamps.push_back ({ child.modified, 0 });

            if (! scanChildren (child.file.getFullPathName(), platform::listFolder (child), files, folders))
                return false;
        }
        else if (hasPresetExtension (child.name))
        {
            files.add (child.file.getFullPathName());
            // files, fileStamps, fileKeys and fileGroups each grow by one here, keeping the four
            // lists aligned by index.
            fileStamps.push_back ({ child.modified, child.size });
            fileKeys.push_back (keyOf (child));

            // Bank, category and editable follow the location and the folder
            // parts, which the same conditions keep alike for the folder's files.
            fileGroups.push_back (keysShareStart && ! child.pathName.containsChar ('\\') ? group : -1);

            // Paths recorded here become entries with nameIsText false.
            if (! platform::pathIsText (child))
                filesNotText.insert (child.file.getFullPathName());
        }
    }

    // A stop requested after the last child still reports false.
    return ! threadShouldExit();
}

void PresetScanner::run()
{
    juce::StringArray files, folders;

    // All roots are gathered before any walk, so holdsRootBelow also sees roots of locations not
    // yet walked.
    for (const auto& location : job.locations)
        rootsWithSlashes.push_back (withForwardSlashes (location.path));

    for (const auto& location : job.locations)
    {
        const juce::File root (location.path);

        // Relative paths and paths that are not existing folders are skipped; a walk that stops
        // partway ends run without publishing anything.
        if (juce::File::isAbsolutePath (location.path) && root.isDirectory() && ! scanDirectory (root, files, folders))
            return;
    }

    // Sorted with their stamps; the snapshot takes the stamps the walk read.
    ScanSnapshot snapshot;
    std::vector<int> groups;

    {
        // sortedScanOrder also drops second spellings of one file, so an order can be shorter than
        // its list; each index picks a path's stamp, key and group from the unsorted parallel
        // lists.
        const auto fileOrder = sortedScanOrder (files);
        const auto folderOrder = sortedScanOrder (folders);

        if (threadShouldExit())
            return;

        snapshot.reserve (fileOrder.size() + folderOrder.size());
        juce::StringArray sortedFiles, sortedFolders;
        sortedFiles.ensureStorageAllocated ((int) fileOrder.size());
        sortedFolders.ensureStorageAllocated ((int) folderOrder.size());

        for (const auto index : fileOrder)
        {
            const auto& path = files.getReference (index);
            const auto& stamp = fileStamps[(size_t) index];
            snapshot.push_back ({ fileKeys[(size_t) index], stamp.modified, stamp.size });
            groups.push_back (fileGroups[(size_t) index]);
            sortedFiles.add (path);
        }

        for (const auto index : folderOrder)
        {
            const auto& path = folders.getReference (index);
            snapshot.push_back ({ "folder:" + job.locations.getPresetKey (path), folderStamps[(size_t) index].modified, 0 });
            sortedFolders.add (path);
        }

        // After the swaps, file j's snapshot item is snapshot[j], which the entry loop relies on.
        files.swapWith (sortedFiles);
        folders.swapWith (sortedFolders);
    }

    // An unchanged quick scan only marks the outbox complete, leaving the entries the browser
    // already holds.
    if (job.quick && snapshotsEqual (snapshot, job.previousSnapshot))
    {
        publish ([] (ScanOutbox& out) { out.complete = true; });
        return;
    }

    auto folderList = job.locations.buildFolderList (folders);

    // Banks and categories reach the lists before any preset.
    if (! job.quick)
        publish ([&] (ScanOutbox& out)
        {
            // A quick scan holds these back to its final publish, together with all its entries,
            // so its lists change in one step.
            out.reset = true;
            out.snapshot = snapshot;
            out.folders = folderList;
        });

    // With duplicate paths or keys, emplace keeps the first one found.
    std::unordered_map<juce::String, const PresetEntry*> previousByPath;
    std::unordered_map<juce::String, const ScanSnapshotItem*> previousByKey;

    for (const auto& entry : job.previousEntries)
        previousByPath.emplace (entry.path, &entry);

    for (const auto& item : job.previousSnapshot)
        previousByKey.emplace (item.key, &item);

    struct FolderClass
    {
        bool known = false;
        juce::String bank, category;
        bool editable = true;
    };

    // One slot per folder group; a slot becomes known once the group's first file has been
    // classified.
    std::vector<FolderClass> classes ((size_t) folderGroups);
    std::vector<PresetEntry> batch;
    bool publishedBatch = false;
    double lastBatchTime = 0.0;

    for (int j = 0; j < files.size(); ++j)
    {
        if (threadShouldExit())
            return;

        PresetEntry entry;
        entry.path = files[j];
        entry.name = displayNameOf (entry.path);
        // Stripping "preset:" gives the same key the favourites set is checked against.
        entry.key = snapshot[(size_t) j].key.substring (juce::String ("preset:").length());
        entry.favourite = job.favourites.count (entry.key) != 0;
        entry.nameIsText = filesNotText.count (entry.path) == 0;

        // An unchanged file keeps the metadata read last time.
        const auto& item = snapshot[(size_t) j];
        const auto previousEntry = previousByPath.find (entry.path);
        const auto previousItem = previousByKey.find (item.key);

        // Metadata is reused only when both the same path and the same key were seen last time
        // with an equal time and size; any other case reads the file again.
        if (previousEntry != previousByPath.end() && previousItem != previousByKey.end()
             && previousItem->second->modified == item.modified && previousItem->second->size == item.size)
        {
            entry.rating = previousEntry->second->rating;
            entry.tags = previousEntry->second->tags;
            entry.author = previousEntry->second->author;
        }
        else
        {
            const auto info = job.hooks.readMetadata (juce::File (entry.path));
            entry.rating = info.rating;
            entry.tags = info.tags;
            entry.author = info.author;
        }

        // Files of group -1 are always classified; in any other group only the first file is, and
        // the rest copy its bank, category and editable flag.
        if (const auto g = groups[(size_t) j]; g >= 0 && classes[(size_t) g].known)
        {
            const auto& known = classes[(size_t) g];
            entry.bank = known.bank;
            entry.category = known.category;
            entry.editable = known.editable;
        }
        else
        {
            job.locations.classifyPreset (entry);

            if (g >= 0)
                classes[(size_t) g] = { true, entry.bank, entry.category, entry.editable };
        }
        batch.push_back (std::move (entry));

        // A full scan publishes once at least 32 entries wait and either none has been published
        // yet or 100 ms have passed since the last publish. For example, the first 32 go out at
        // once, while 32 more ready after 40 ms keep collecting until the clock has advanced 100
        // ms.
        if (! job.quick && (int) batch.size() >= batchSize)
        {
            const auto now = job.hooks.clock();

            if (! publishedBatch || now - lastBatchTime >= batchIntervalMilliseconds)
            {
                publish ([&] (ScanOutbox& out)
                {
                    for (auto& e : batch)
                        out.entries.push_back (std::move (e));
                });

                batch.clear();
                publishedBatch = true;
                lastBatchTime = now;
            }
        }
    }

    // The last publish sends what is left of the batch and, for a quick scan, the reset, snapshot
    // and folders held back; the snapshot can be moved because nothing reads it after this.
    publish ([&] (ScanOutbox& out)
    {
        if (job.quick)
        {
            out.reset = true;
            out.snapshot = std::move (snapshot);
            out.folders = std::move (folderList);
        }

        for (auto& e : batch)
            out.entries.push_back (std::move (e));

        out.complete = true;
    });
}
}
