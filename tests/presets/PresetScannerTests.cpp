#include "PresetFixture.h"
#include "platform/PlatformListing.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unistd.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    class PresetScannerTest : public PresetBrowserTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserTest::SetUp();
            countReads();
        }

        // Counts the metadata reads of every scan from now on.
        void countReads()
        {
            reads = std::make_shared<std::atomic<int>> (0);
            auto counter = reads;
            browser->setScanHooks ({ {}, [counter] (const juce::File& file)
            {
                ++*counter;
                return readPresetMetadata (file);
            } });
        }

        std::shared_ptr<std::atomic<int>> reads;
    };

    // A flag the scanner thread waits on and the test sets.
    struct Gate
    {
        void open()   { { std::lock_guard<std::mutex> l (mutex); isOpen = true; } condition.notify_all(); }
        void wait()   { std::unique_lock<std::mutex> l (mutex); condition.wait (l, [this] { return isOpen; }); }

        std::mutex mutex;
        std::condition_variable condition;
        bool isOpen = false;
    };
}

TEST_F (PresetScannerTest, ScansASmallTree)
{
    writePreset ("Root.qzp");
    writePreset ("Keys/Soft/Deep/a.qzp", "<PresetMetadata rating=\"4\" tags=\"t\" author=\"Ann\"/>");
    writePreset ("Keys/b 10.qzp");
    writePreset ("Keys/b 9.qzp");
    presetsRoot().getChildFile ("Empty").createDirectory();
    writeBytes (presetsRoot().getChildFile ("Keys/readme.txt"), "not a preset");
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites><Preset path=\"Keys/b 9.qzp\"/></OvaltrixPresetFavorites>");

    scan();

    EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/b 9.qzp Keys/All Presets 0 *", "Keys/b 10.qzp Keys/All Presets 0",
                                                     "Keys/Soft/Deep/a.qzp Keys/Soft 4",
                                                     path ("Root.qzp") + " Factory/All Presets 0"));
    EXPECT_EQ (browser->getEntries()[2].author, "Ann");

    juce::StringArray folderTexts;
    for (const auto& folder : browser->getFolders())
        folderTexts.add (folder.bank + "/" + folder.category);

    EXPECT_EQ (folderTexts, juce::StringArray ("Empty/", "Keys/", "Keys/Soft"));
    EXPECT_EQ (browser->getStatusText(), "4 presets");
    EXPECT_TRUE (browser->isScanComplete());
    EXPECT_TRUE (browser->areResultsValid());
    EXPECT_EQ (reads->load(), 4);
}

TEST_F (PresetScannerTest, WhatIsAndIsNotListed)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/A.QZP");                    // a case twin of the path above
    writePreset ("Keys/UPPER.QZP");
    writePreset ("Keys/.hidden.qzp");
    writePreset ("Keys/not.qzp.bak");
    writePreset ("Keys/no-extension");
    writePreset (".tavric-import/x.qzp");
    writePreset ("Keys/.tavric-rename-1/y.qzp");
    writePreset (".TAVRIC-other/z.qzp");
    writePreset ("Outside/o.qzp");
    writePreset ("Keys/.../dots.qzp");

    // A link to a folder is neither listed nor entered.
    const auto outside = makerFolder().getChildFile ("Elsewhere");
    writeBytes (outside.getChildFile ("linked.qzp"), presetText());
    ASSERT_TRUE (outside.createSymbolicLink (presetsRoot().getChildFile ("Linked"), true));

    scan();

    juce::StringArray keys;
    for (const auto& entry : browser->getEntries())
        keys.add (entry.key);

    // Both twins are files of their own here, and both are listed.
    // Only "." and ".." are special: a folder named "..." is a folder.
    juce::StringArray expected ({ ".TAVRIC-other/z.qzp", "Keys/.hidden.qzp", "Keys/a.qzp", "Keys/A.QZP",
                                  "Keys/UPPER.QZP", "Outside/o.qzp", "Keys/.../dots.qzp" });
    keys.sort (false);
    expected.sort (false);
    EXPECT_EQ (keys, expected);

    for (const auto& folder : browser->getFolders())
        EXPECT_FALSE (folder.path.contains ("Linked") || folder.path.contains (".tavric-")) << folder.path;

    // JUCE's own listing, which the fixture clears with, does not see it either.
    EXPECT_TRUE (platform::deleteTree (presetsRoot().getChildFile ("Keys/...")));
}

TEST_F (PresetScannerTest, ANonexistentRootGivesAnEmptyLibrary)
{
    presetsRoot().deleteRecursively();
    browser->setDefaultPresetLocation (presetsRoot().getFullPathName());
    scan();
    EXPECT_TRUE (browser->getEntries().empty());
    EXPECT_EQ (browser->getStatusText(), "0 presets");
}

TEST_F (PresetScannerTest, AFileThatNeverParsesIsListedWithoutMetadata)
{
    writeBytes (presetsRoot().getChildFile ("Keys/broken.qzp"), "<Kelvane_SETTINGS><PresetMetadata rating=\"5\"");
    writeBytes (presetsRoot().getChildFile ("Keys/doctype.qzp"), "<!DOCTYPE x><Kelvane_SETTINGS><PresetMetadata rating=\"5\"/></Kelvane_SETTINGS>");
    writeBytes (presetsRoot().getChildFile ("Keys/empty.qzp"), "");
    scan();

    ASSERT_EQ (browser->getEntries().size(), 3u);

    for (const auto& entry : browser->getEntries())
        EXPECT_EQ (entry.rating, 0) << entry.path;

    // A rating set in the list stays in the list; the file is left alone.
    const auto before = readBytes (presetsRoot().getChildFile ("Keys/broken.qzp"));
    browser->updatePresetMetadata (indexOf ("Keys/broken.qzp"), { 3, "x", "y" });
    EXPECT_EQ (browser->getStatusText(), "Preset is not valid XML");
    EXPECT_EQ (browser->getEntries()[(size_t) indexOf ("Keys/broken.qzp")].rating, 3);
    EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Keys/broken.qzp")), before);
}

TEST_F (PresetScannerTest, AnUnchangedLibraryEndsTheQuickCheckWithoutRebuilding)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/Soft/b.qzp");
    scan();
    ASSERT_EQ (reads->load(), 2);

    // A mark only a rebuild of the entries would remove.
    PresetLibraryProbe::entries (*browser)[0].bank = "sentinel";

    browser->rescanPresets();
    EXPECT_TRUE (browser->isQuickScan());
    EXPECT_EQ (browser->getEntries().size(), 2u);
    EXPECT_EQ (browser->getStatusText(), "2 found...");

    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getStatusText(), "2 presets");
    EXPECT_EQ (browser->getEntries()[0].bank, "sentinel");
    EXPECT_EQ (reads->load(), 2);
}

TEST_F (PresetScannerTest, TheQuickCheckSeesEachKindOfOutsideChangeAndNothingElse)
{
    for (auto* name : { "Keys/a.qzp", "Keys/b.qzp", "Keys/c.qzp", "Pads/d.qzp" })
        writePreset (name, "<PresetMetadata rating=\"1\" tags=\"\" author=\"\"/>");

    scan();
    ASSERT_EQ (reads->load(), 4);

    const struct { const char* what; std::function<void()> change; int reads; } cases[] = {
        { "added",   [] { writePreset ("Pads/e.qzp", "<PresetMetadata rating=\"2\" tags=\"\" author=\"\"/>"); }, 1 },
        { "removed", [] { presetsRoot().getChildFile ("Keys/b.qzp").deleteFile(); }, 0 },
        { "renamed", [] { presetsRoot().getChildFile ("Keys/c.qzp").moveFileTo (presetsRoot().getChildFile ("Keys/c2.qzp")); }, 1 },
        { "edited",  [] { writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"5\" tags=\"longer now\" author=\"\"/>"); }, 1 },
    };

    for (const auto& c : cases)
    {
        c.change();
        *reads = 0;
        scan();
        EXPECT_TRUE (browser->isQuickScan()) << c.what;
        EXPECT_EQ (reads->load(), c.reads) << c.what;

        // The same lists as a full scan of another browser.
        PresetLibrary fresh;
        fresh.rescanPresets();
        ASSERT_TRUE (fresh.waitForScanAndApply (20000));
        EXPECT_FALSE (fresh.isQuickScan());
        EXPECT_EQ (describeEntries (*browser), describeEntries (fresh)) << c.what;
    }

    EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/a.qzp Keys/All Presets 5", "Keys/c2.qzp Keys/All Presets 1",
                                                     "Pads/d.qzp Pads/All Presets 1", "Pads/e.qzp Pads/All Presets 2"));
}

TEST_F (PresetScannerTest, OwnMetadataWritesKeepTheSnapshotCurrent)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    scan();

    // Let the folder's time move on, so the write changes it visibly.
    juce::Thread::sleep (20);
    browser->updatePresetMetadata (indexOf ("Keys/a.qzp"), { 4, "warm", "Ann" });
    EXPECT_EQ (browser->getStatusText(), "2 presets");
    EXPECT_EQ (readPresetMetadata (presetsRoot().getChildFile ("Keys/a.qzp")).rating, 4);

    PresetLibraryProbe::entries (*browser)[0].bank = "sentinel";
    *reads = 0;
    scan();
    EXPECT_EQ (browser->getEntries()[0].bank, "sentinel");
    EXPECT_EQ (reads->load(), 0);
    EXPECT_EQ (browser->getEntries()[0].rating, 4);
}

TEST_F (PresetScannerTest, AWriteDuringAScanAsksForAnotherScan)
{
    writePreset ("Keys/a.qzp");
    scan();

    browser->rescanPresets();
    browser->updatePresetMetadata (0, { 2, "", "" });
    EXPECT_TRUE (PresetBrowserProbe::rescanPending (*browser));

    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_FALSE (PresetBrowserProbe::rescanPending (*browser));
    EXPECT_EQ (browser->getEntries()[0].rating, 2);
}

TEST_F (PresetScannerTest, BatchesOfAFullScan)
{
    for (int i = 0; i < 100; ++i)
        writePreset ("Keys/p" + juce::String (i).paddedLeft ('0', 3) + ".qzp");

    // A full scan whose clock advances with every metadata read; before each
    // read the hook notes how many entries the scan has published so far.
    const auto publishedBeforeEachRead = [this] (double millisecondsPerRead)
    {
        auto now = std::make_shared<std::atomic<double>> (0.0);
        auto published = std::make_shared<std::vector<int>>();
        auto* outbox = &PresetBrowserProbe::outbox (*browser);

        browser->setScanHooks ({ [now] { return now->load(); },
                                 [now, published, outbox, millisecondsPerRead] (const juce::File& file)
                                 {
                                     {
                                         const juce::ScopedLock sl (outbox->lock);
                                         published->push_back ((int) outbox->entries.size());
                                     }

                                     *now = *now + millisecondsPerRead;
                                     return readPresetMetadata (file);
                                 } });

        browser->resetScanState();
        browser->rescanPresets();
        EXPECT_TRUE (PresetBrowserProbe::waitForScanThread (*browser, 20000));
        EXPECT_TRUE (browser->waitForScanAndApply (20000));
        EXPECT_EQ (browser->getEntries().size(), 100u);
        return *published;
    };

    // 10 ms a read: a batch of 32 whenever 100 ms have passed; the rest at the end.
    const auto slow = publishedBeforeEachRead (10.0);
    ASSERT_EQ (slow.size(), 100u);
    EXPECT_EQ (slow[31], 0);
    EXPECT_EQ (slow[32], 32);
    EXPECT_EQ (slow[63], 32);
    EXPECT_EQ (slow[64], 64);
    EXPECT_EQ (slow[96], 96);
    EXPECT_EQ (slow[99], 96);

    // 1 ms a read: the first 32 at once, and nothing more before the end.
    const auto fast = publishedBeforeEachRead (1.0);
    ASSERT_EQ (fast.size(), 100u);
    EXPECT_EQ (fast[31], 0);
    EXPECT_EQ (fast[32], 32);
    EXPECT_EQ (fast[99], 32);
}

TEST_F (PresetScannerTest, StoppingDuringAScanOfALargeTree)
{
    for (int bank = 0; bank < 10; ++bank)
        for (int i = 0; i < 30; ++i)
            writePreset ("Bank " + juce::String (bank) + "/Cat/p" + juce::String (i) + ".qzp");

    auto started = std::make_shared<juce::WaitableEvent>();
    auto count = std::make_shared<std::atomic<int>> (0);
    browser->setScanHooks ({ {}, [started, count] (const juce::File& file)
    {
        if (++*count == 50)
            started->signal();

        return readPresetMetadata (file);
    } });

    browser->rescanPresets();
    ASSERT_TRUE (started->wait (20000));
    browser->stopScanner();

    EXPECT_FALSE (browser->isScanInProgress());
    EXPECT_FALSE (browser->isScanComplete());
    const auto appliedAtStop = browser->getEntries().size();

    // Nothing of the stopped scan arrives later.
    juce::Thread::sleep (50);
    PresetBrowserProbe::applyPendingBlock (*browser);
    EXPECT_EQ (browser->getEntries().size(), appliedAtStop);

    scan();
    EXPECT_EQ (browser->getEntries().size(), 300u);
}

TEST_F (PresetScannerTest, ClosingNeverWaitsOnAScanThatCannotEnd)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");

    auto gate = std::make_shared<Gate>();
    auto entered = std::make_shared<juce::WaitableEvent>();
    browser->setScanHooks ({ {}, [gate, entered] (const juce::File& file)
    {
        entered->signal();
        gate->wait();
        return readPresetMetadata (file);
    } });

    browser->rescanPresets();
    ASSERT_TRUE (entered->wait (20000));

    // The stop gives up after its time limit; the stuck scan is left behind.
    browser.reset();

    gate->open();

    // The scan left behind publishes into nothing; a new browser works as ever.
    browser = std::make_unique<PresetLibrary>();
    scan();
    EXPECT_EQ (browser->getEntries().size(), 2u);
}

TEST_F (PresetScannerTest, AScanLeftBehindNeverMixesIntoTheNextOne)
{
    writePreset ("Keys/a.qzp");

    // The first read of each scan waits on that scan's gate.
    auto gates = std::make_shared<std::array<Gate, 2>>();
    auto entered = std::make_shared<std::array<juce::WaitableEvent, 2>>();
    auto oldReadDone = std::make_shared<juce::WaitableEvent>();
    auto calls = std::make_shared<std::atomic<int>> (0);

    browser->setScanHooks ({ {}, [gates, entered, oldReadDone, calls] (const juce::File& file)
    {
        const int call = calls->fetch_add (1);

        if (call < 2)
        {
            (*entered)[(size_t) call].signal();
            (*gates)[(size_t) call].wait();
        }

        auto info = readPresetMetadata (file);

        if (call == 0)
            oldReadDone->signal();

        return info;
    } });

    browser->rescanPresets();
    ASSERT_TRUE ((*entered)[0].wait (20000));

    // Seen only by the new scan; the old one is stuck on its last file.
    writePreset ("Keys/b.qzp");
    browser->rescanPresets();
    ASSERT_TRUE ((*entered)[1].wait (20000));

    // The old scan finishes its last file and would publish it, marked complete.
    (*gates)[0].open();
    ASSERT_TRUE (oldReadDone->wait (20000));
    juce::Thread::sleep (200);

    {
        auto& outbox = PresetBrowserProbe::outbox (*browser);
        const juce::ScopedLock sl (outbox.lock);
        EXPECT_TRUE (outbox.entries.empty());
        EXPECT_FALSE (outbox.complete);
    }

    EXPECT_TRUE (browser->isScanInProgress());
    (*gates)[1].open();
    ASSERT_TRUE (browser->waitForScanAndApply (20000));

    EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/a.qzp Keys/All Presets 0", "Keys/b.qzp Keys/All Presets 0"));
    EXPECT_TRUE (browser->isScanComplete());
}

TEST_F (PresetScannerTest, DropDownStepsDuringAScanWaitForItsEnd)
{
    for (auto* name : { "Keys/a.qzp", "Keys/b.qzp", "Keys/c.qzp" })
        writePreset (name);

    juce::StringArray loads;
    browser->setPresetProvider ({}, [&] { loads.add (displayNameOf (browser->getCurrentPresetPath())); });

    // No results yet: the first step starts a scan, the others wait for it.
    browser->stepPreset (+1);
    EXPECT_TRUE (browser->isScanInProgress());
    browser->stepPreset (+1);
    browser->stepPreset (+1);
    EXPECT_TRUE (loads.isEmpty());

    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (loads, juce::StringArray ("a", "b", "c"));

    browser->stepPreset (-1);
    EXPECT_EQ (loads, juce::StringArray ("a", "b", "c", "b"));
    browser->stepPreset (0);
    EXPECT_EQ (loads.size(), 4);
}

TEST_F (PresetScannerTest, ARefreshDuringAScanRunsOneMoreScan)
{
    writePreset ("Keys/a.qzp");
    browser->rescanPresets();
    browser->refreshPresets();
    EXPECT_TRUE (PresetBrowserProbe::rescanPending (*browser));

    // The second scan is quick and sees the file added meanwhile.
    writePreset ("Keys/b.qzp");
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getEntries().size(), 2u);
}

TEST_F (PresetScannerTest, ACurrentPresetThatVanishedIsCleared)
{
    writePreset ("Keys/a.qzp");
    browser->setCurrentPresetPath (path ("Keys/a.qzp"));
    scan();
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/a.qzp"));

    presetsRoot().getChildFile ("Keys/a.qzp").deleteFile();
    scan();
    EXPECT_EQ (browser->getCurrentPresetPath(), "");
}

// Only a path to a file can vanish: the processor's name for its init state
// before any preset file exists, and a name a host handed back, are no path
// and stay the current preset whatever a scan finds.
TEST_F (PresetScannerTest, ACurrentPresetThatNamesNoFileStays)
{
    writePreset ("Keys/a.qzp");

    const struct
    {
        juce::String current;
        bool stays;
    } cases[] = {
        { "(Init)", true },
        { "Init", true },
        { "Keys/a.qzp", true }, // relative: no file of the host's working folder is looked at
        { path ("Keys/a.qzp"), true },
        { path ("Keys/gone.qzp"), false },
        { path ("Keys"), false }, // a folder is no preset file
        { "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        browser->setCurrentPresetPath (c.current);
        scan();
        EXPECT_EQ (browser->getCurrentPresetPath(), c.stays ? c.current : juce::String());
    }
}

TEST_F (PresetScannerTest, TheScanCounterSkipsZero)
{
    PresetBrowserProbe::scanGeneration (*browser) = 4294967295u;
    scan();
    EXPECT_EQ (PresetBrowserProbe::scanGeneration (*browser), 1u);
    EXPECT_EQ (browser->getStatusText(), "0 presets");
}

TEST_F (PresetScannerTest, ABlockOfAnOlderScanIsDropped)
{
    writePreset ("Keys/a.qzp");
    scan();

    {
        auto& outbox = PresetBrowserProbe::outbox (*browser);
        const juce::ScopedLock sl (outbox.lock);
        outbox.reset = true;
        outbox.complete = true;
        outbox.generation = PresetBrowserProbe::scanGeneration (*browser) - 1;
        PresetEntry stale;
        stale.path = "/stale.qzp";
        stale.name = "stale";
        outbox.entries.push_back (stale);
    }

    PresetBrowserProbe::outbox (*browser).updater->triggerAsyncUpdate();
    PresetBrowserProbe::applyPendingBlock (*browser);
    ASSERT_EQ (browser->getEntries().size(), 1u);
    EXPECT_EQ (browser->getEntries()[0].name, "a");
}

TEST_F (PresetScannerTest, AFifoNamedLikeAPresetDoesNotHoldTheScan)
{
    writePreset ("Keys/a.qzp");
    const auto fifo = presetsRoot().getChildFile ("Keys/pipe.qzp");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    scan();
    EXPECT_EQ (browser->getEntries().size(), 2u);
    EXPECT_EQ (browser->getEntries()[1].rating, 0);
}

// An edit outside that keeps the byte size is seen by its time.
TEST_F (PresetScannerTest, AnEditThatKeepsTheSizeIsStillSeen)
{
    const auto file = writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"1\" tags=\"abc\" author=\"\"/>");
    scan();

    for (const auto* rating : { "4", "2" })
    {
        juce::Thread::sleep (20);
        const auto before = file.getSize();
        writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"" + std::string (rating) + "\" tags=\"xyz\" author=\"\"/>");
        ASSERT_EQ (file.getSize(), before);

        scan();
        EXPECT_TRUE (browser->isQuickScan());
        EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/a.qzp Keys/All Presets " + juce::String (rating)));
    }
}

// An edit outside that keeps the time (a copy that keeps stamps, a coarse
// clock) is still seen by its size.
TEST_F (PresetScannerTest, AnEditThatKeepsTheTimeIsStillSeen)
{
    const auto file = writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"1\" tags=\"\" author=\"\"/>");
    const juce::Time stamp (2024, 2, 3, 4, 5, 6);
    ASSERT_TRUE (file.setLastModificationTime (stamp));
    scan();
    ASSERT_EQ (reads->load(), 1);

    writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"3\" tags=\"a longer text\" author=\"\"/>");
    ASSERT_TRUE (file.setLastModificationTime (stamp));
    ASSERT_EQ (file.getLastModificationTime(), stamp);

    *reads = 0;
    scan();
    EXPECT_TRUE (browser->isQuickScan());
    EXPECT_EQ (reads->load(), 1);
    EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/a.qzp Keys/All Presets 3"));
}

namespace
{
    struct ScanResult
    {
        std::vector<PresetEntry> entries;
        ScanSnapshot snapshot;
    };

    // One whole scan of these roots, straight from the scanner.
    ScanResult scanRoots (const PresetLocations& locations)
    {
        auto outbox = std::make_shared<ScanOutbox>();
        outbox->generation = 1;

        PresetScanner::Job job;
        job.locations = locations;
        job.generation = 1;

        PresetScanner scanner (std::move (job), outbox);
        scanner.startThread();
        EXPECT_TRUE (scanner.waitForThreadToExit (20000));

        const juce::ScopedLock sl (outbox->lock);
        EXPECT_TRUE (outbox->complete);
        return { outbox->entries, outbox->snapshot };
    }
}

// The files of a folder usually share the start of their keys and their bank
// and category; a location that is one of them, a bank location below another
// root and names with a backslash each change those, and every key and class
// stays what the location rules give.
TEST_F (PresetScannerTest, EveryKeyFollowsTheLocationRules)
{
    const auto root = presetsRoot();
    const juce::StringArray names { "direct.qzp", "second.qzp",
                                    "Keys/a.qzp", "Keys/b.qzp", "Keys/c.qzp", "Keys/d.qzp",
                                    "Pads/p.qzp", "Pads/x\\y.qzp", "Pads/q.qzp", "Pads/z\\.qzp", "Pads/r.qzp",
                                    "Keys/Soft/e.qzp", "Keys/Soft/Deep/f.qzp", "Keys/Soft/Deep/g.qzp", "Keys/Soft/Deep/h.qzp" };

    for (const auto& name : names)
        writePreset (name);

    PresetLocations locations;
    locations.add ({ root.getFullPathName(), {}, "Factory", false, true });
    locations.add ({ root.getChildFile ("Keys/Soft").getFullPathName(), "Soft Bank", {}, true, false });
    locations.add ({ root.getChildFile ("Keys/c.qzp").getFullPathName(), "File", {}, true, true });

    const auto result = scanRoots (locations);
    ASSERT_EQ (result.entries.size(), (size_t) names.size());

    juce::StringArray keys;

    for (const auto& entry : result.entries)
    {
        EXPECT_EQ (entry.key, locations.getPresetKey (entry.path)) << entry.path;
        keys.add (entry.key);

        auto classified = entry;
        locations.classifyPreset (classified);
        EXPECT_EQ (entry.bank, classified.bank) << entry.path;
        EXPECT_EQ (entry.category, classified.category) << entry.path;
        EXPECT_EQ (entry.editable, classified.editable) << entry.path;
    }

    // Spot checks of each rule: the full path directly in a root and for the
    // file that is a location, the root's folder name, the bank's name, and
    // a backslash read as a separator.
    const auto rootName = root.getFileName();

    for (const auto* expected : { "direct.qzp", "Keys/c.qzp", "Keys/Soft/e.qzp" })
        EXPECT_TRUE (keys.contains (root.getChildFile (expected).getFullPathName())) << expected;

    for (const auto& expected : { rootName + "/Keys/a.qzp", rootName + "/Keys/d.qzp", rootName + "/Pads/x/y.qzp",
                                  rootName + "/Pads/z/.qzp", rootName + "/Pads/r.qzp", juce::String ("Soft Bank/Deep/h.qzp") })
        EXPECT_TRUE (keys.contains (expected)) << expected;

    size_t presetItems = 0;

    for (const auto& item : result.snapshot)
    {
        if (item.key.startsWith ("preset:"))
        {
            ASSERT_LT (presetItems, result.entries.size());
            EXPECT_EQ (item.key, "preset:" + result.entries[presetItems++].key);
        }
    }

    EXPECT_EQ (presetItems, result.entries.size());
}

// A child's path is what getChildFile makes of "./" and its name ("./" keeps
// a leading "~" from reading as a home folder), for names that look like
// path syntax too.
TEST (PlatformListingTest, ChildPathsAreWhatGetChildFileGives)
{
    const juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    const auto child = [&folder] (const juce::String& name) { return folder.getChildFile ("./" + name); };
    ASSERT_TRUE (child ("b./c").createDirectory());

    const juce::StringArray names { "a.", "...", "~x", "~", "x\\y", " lead", "trail ", "-", juce::String::fromUTF8 ("\xc3\xbc.qzp"), "b." };

    for (const auto& name : names)
    {
        if (name != "b.")
        {
            ASSERT_TRUE (child (name).create()) << name;
        }
    }

    ASSERT_TRUE (child ("b./c/d..qzp").create());

    const auto items = platform::listFolder (folder);
    ASSERT_EQ (items.size(), (size_t) names.size());

    for (const auto& item : items)
    {
        EXPECT_TRUE (names.contains (item.name)) << item.name;
        EXPECT_EQ (item.file.getFullPathName(), folder.getFullPathName() + "/" + item.name);
        EXPECT_EQ (item.file.getFullPathName(), child (item.name).getFullPathName());
        EXPECT_TRUE (platform::pathIsText (item)) << item.name;
        EXPECT_TRUE (item.file.exists()) << item.name;

        if (item.name == "b.")
        {
            const auto below = platform::listFolder (item);
            ASSERT_EQ (below.size(), 1u);
            const auto deeper = platform::listFolder (below[0]);
            ASSERT_EQ (deeper.size(), 1u);
            EXPECT_EQ (deeper[0].file.getFullPathName(), folder.getFullPathName() + "/b./c/d..qzp");
        }
    }
}
