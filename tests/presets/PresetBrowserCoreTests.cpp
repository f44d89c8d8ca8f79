// The browser's model under the panel: wanted and shown selections across
// scans that come in several blocks, the search, the photo worker and its
// bounded cache, the actions with their texts, and the file worker.

#include "PresetFixture.h"

#include "GuiTestSupport.h"
#include "FakeXdgOpen.h"
#include "platform/PlatformReveal.h"
#include "presets/PresetArchives.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // What the panel would show: every box, every chooser, every reveal.
    struct RecordingBrowser : public PresetBrowserCore
    {
        // One dialog the core asked for. onOk stays empty for a plain message box and is set for
        // an OK/Cancel box, which is how the cases tell a question from a notice.
        struct Box
        {
            juce::String title, text;
            std::function<void()> onOk;
        };

        // Boxes in the order they were opened. Tests clear this before an action and then read
        // index 0, or use back() for the latest one.
        std::vector<Box> boxes;
        // Counts calls to endOpenEdits. ActionTextsAndTitles expects at least ten over its cases,
        // so each action is expected to end any open cell edit first.
        int editsEnded = 0;
        // Each chooser's callback is kept rather than run. A test answers it later with a file, or
        // with an empty File, which the import test treats as a cancelled chooser.
        FileChosen importChosen, exportChosen, photoChosen;
        // The archive the export made before handing it to the chooser. After a destination is
        // chosen, the export test expects this file to be gone.
        juce::File exportArchive;

        void endOpenEdits() override    { ++editsEnded; }
        void openMessageBox (const juce::String& title, const juce::String& text) override  { boxes.push_back ({ title, text, {} }); }
        void openOkCancelBox (const juce::String& title, const juce::String& text, std::function<void()> onOk) override
        {
            boxes.push_back ({ title, text, std::move (onOk) });
        }
        void launchImportChooser (FileChosen chosen) override                           { importChosen = std::move (chosen); }
        void launchPhotoChooser (FileChosen chosen) override                            { photoChosen = std::move (chosen); }
        void launchExportChooser (const juce::File& archive, FileChosen chosen) override
        {
            exportArchive = archive;
            exportChosen = std::move (chosen);
        }

        // Answers the last box with OK.
        void ok()
        {
            ASSERT_FALSE (boxes.empty());
            ASSERT_TRUE (boxes.back().onOk != nullptr);
            // Copied before the call. The answer can open another box, as a bank with contents
            // does by asking a second time. That push_back could reallocate boxes and destroy the
            // stored std::function while it is still running.
            const auto onOk = boxes.back().onOk;
            onOk();
        }
    };

    class BrowserCoreTest : public PresetTest
    {
    protected:
        void SetUp() override
        {
            PresetTest::SetUp();
            // Each test gets a fresh browser on top of the base fixture's presets root.
            browser = std::make_unique<RecordingBrowser>();
        }

        void TearDown() override
        {
            // The browser goes before the base teardown, the reverse of the order in SetUp.
            browser.reset();
            PresetTest::TearDown();
        }

        void scan()
        {
            // A full rescan whose blocks are all applied on this thread. The test fails if that
            // takes more than 20 s.
            browser->rescanPresets();
            ASSERT_TRUE (browser->waitForScanAndApply (20000));
        }

        // Absolute path of a file under the fixture's presets root, the form the browser's paths
        // take, so results can be compared as strings.
        static juce::String path (const juce::String& relative)  { return presetsRoot().getChildFile (relative).getFullPathName(); }

        // Names of the rows the preset list shows, sorted so a comparison does not depend on the
        // browser's own sort column.
        juce::StringArray listedNames() const
        {
            juce::StringArray names;

            // Rows are indices into getEntries(), not entries themselves.
            for (const auto row : browser->getPresetRows())
                names.add (browser->getEntries()[(size_t) row].name);

            names.sort (true);
            return names;
        }

        // Lets the scan publish its first block, then holds it until released.
        struct HeldScan
        {
            // Both events are shared_ptrs because the scan hook keeps copies on the scan thread.
            // That keeps them alive however long the scan outlives the HeldScan value the test
            // holds.
            std::shared_ptr<juce::WaitableEvent> firstBlockOut = std::make_shared<juce::WaitableEvent>();
            std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent>();
        };

        // Installs a per-file read hook. On read number batchSize + 1, the hook polls the
        // browser's outbox for up to about 2 s until the first block is there. It then signals
        // firstBlockOut and blocks the scan thread until release is signalled or 20 s pass.
        HeldScan holdAfterFirstBlock()
        {
            HeldScan held;
            // The read counter is incremented on the scan thread, hence atomic and shared with the
            // lambda.
            auto reads = std::make_shared<std::atomic<int>> (0);
            auto* outbox = &PresetBrowserProbe::outbox (*browser);

            // The first hook member is left empty. The second runs for every preset file and must
            // still return its metadata, so after any hold it delegates to readPresetMetadata.
            browser->setScanHooks ({ {}, [held, reads, outbox] (const juce::File& file)
            {
                // The first block (32 presets) is published before the 33rd read.
                if (++*reads == PresetScanner::batchSize + 1)
                {
                    // The loop runs at most 2000 rounds of 1 ms. The lock is held only while
                    // peeking, so the scanner can take it to publish between rounds.
                    for (int i = 0; i < 2000; ++i)
                    {
                        {
                            const juce::ScopedLock sl (outbox->lock);

                            if (! outbox->entries.empty())
                                break;
                        }

                        juce::Thread::sleep (1);
                    }

                    // Signalled after the poll whether or not the block showed up. A missing block
                    // then shows as a failed size check in the test instead of a hang.
                    held.firstBlockOut->signal();
                    held.release->wait (20000);
                }

                // Reads past the held one go on normally, so the rest of the scan completes once
                // released.
                return readPresetMetadata (file);
            } });

            return held;
        }

        std::unique_ptr<RecordingBrowser> browser;
    };

    // Encodes a uniformly orange ARGB image of the given size as PNG and returns the bytes as a
    // std::string for writeBytes. Sizes differ per test, and one test checks the width of the
    // stored photo.
    std::string pngBytes (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
}

//==============================================================================
TEST_F (BrowserCoreTest, AWantedBankIsKeptWhileAScanInSeveralBlocksLacksIt)
{
    // Presets lying in the root are the bank "Factory", which has no folder
    // record: "Aaa" comes first in scan order, so the first block holds none
    // of "Factory".
    for (int i = 0; i < 40; ++i)
        writePreset ("Aaa/p" + juce::String (i) + ".qzp");

    // With 40 presets in "Aaa" first and a batch size of 32, the first block holds only "Aaa"
    // presets. "Zoo" in the root belongs to "Factory" and arrives only in a later block.
    writePreset ("Zoo.qzp");

    // Both an empty wanted bank and an explicit "Factory" end with "Factory" shown. While the scan
    // is partial, each keeps the wanted value exactly as given.
    for (const auto* wanted : { "", "Factory" })
    {
        // A fresh browser per pass, so the first pass's selection and scan state do not leak into
        // the second.
        browser = std::make_unique<RecordingBrowser>();
        browser->getSelection().bank = wanted;
        const auto held = holdAfterFirstBlock();

        browser->rescanPresets();
        ASSERT_TRUE (held.firstBlockOut->wait (20000));
        // Applies the one block already published while the scan thread is still held in the hook,
        // so the partial state can be inspected.
        PresetBrowserProbe::applyPendingBlock (*browser);

        // Meanwhile the lists show a fallback, and nothing is written back.
        EXPECT_EQ (browser->getEntries().size(), (size_t) PresetScanner::batchSize) << wanted;
        EXPECT_TRUE (browser->isScanInProgress());
        // The wanted bank is not yet in the entries, so "All Presets" is shown, while
        // getSelection().bank still holds what was wanted.
        EXPECT_EQ (browser->getShownBank(), "All Presets") << wanted;
        EXPECT_EQ (browser->getSelection().bank, wanted);

        held.release->signal();
        ASSERT_TRUE (browser->waitForScanAndApply (20000));
        EXPECT_EQ (browser->getShownBank(), "Factory") << wanted;
        EXPECT_EQ (browser->getSelection().bank, "Factory") << wanted;
        // After the full scan, "Factory" lists only the root's "Zoo"; the 40 "Aaa" presets are
        // elsewhere.
        EXPECT_EQ (browser->getPresetRows().size(), 1u) << wanted;
    }
}

TEST_F (BrowserCoreTest, AnImportSelectsItsBankThoughTheFirstBlockLacksIt)
{
    for (int i = 0; i < 40; ++i)
        writePreset ("Aaa/p" + juce::String (i) + ".qzp");

    scan();
    // The archive is written beside the presets root, not inside it, so the scan never lists it.
    const auto archive = writeZip (juce::File (path ("../import.zip")), { { "Zed/one.qzp", presetText() },
                                                                          { "Zed/two.qzp", presetText() } });
    const auto plan = planPresetImport (archive, presetsRoot());
    ASSERT_TRUE (plan.isValid()) << plan.error;
    ASSERT_EQ (plan.bankName, "Zed");

    const auto held = holdAfterFirstBlock();
    // An empty string is success. The import starts its own rescan, which the hook installed just
    // above holds after the first block.
    ASSERT_EQ (browser->importPresetArchive (archive, plan, false), "");
    ASSERT_TRUE (held.firstBlockOut->wait (20000));
    PresetBrowserProbe::applyPendingBlock (*browser);
    // The imported bank is already the selection while the only applied block holds none of its
    // presets.
    EXPECT_EQ (browser->getSelection().bank, "Zed");

    held.release->signal();
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getShownBank(), "Zed");
    // Only the two imported presets are listed, so the selection is not overwritten by a fallback
    // along the way.
    EXPECT_EQ (listedNames(), juce::StringArray ("one", "two"));
}

//==============================================================================
TEST_F (BrowserCoreTest, TheSearchFindsAllBanksInAnyCaseAndIgnoresThePseudoCategory)
{
    writePreset ("Keys/Soft/Warm Pad.qzp");
    writePreset ("Bass/deep PAD.qzp");
    writePreset ("Factory/Lead.qzp", "<PresetMetadata tags=\"padded, bright\" author=\"Ann\"/>");
    writePreset ("Factory/Plain.qzp");
    writePreset ("Loose.qzp");
    scan();
    browser->getSelection().bank = "Keys";
    browser->getSelection().category = "Soft";

    // Search is trimmed and case-insensitive, and it reaches every bank regardless of the selected
    // bank and category. "pad" hits two names and "Lead" through its tag "padded". "soft" matches
    // a category, "bass" a bank and "ann" an author. "all" and "presets" match nothing, because
    // "All Presets" is not stored as a category. Blanks alone count as no search, so Keys/Soft
    // filters again.
    const struct { const char* search; juce::StringArray listed; } cases[] = {
        { "pad",         { "deep PAD", "Lead", "Warm Pad" } },
        { "  PAD  ",     { "deep PAD", "Lead", "Warm Pad" } },
        { "soft",        { "Warm Pad" } },
        { "bass",        { "deep PAD" } },
        { "ann",         { "Lead" } },
        { "all",         {} },              // the uncategorised presets' "All Presets" is no category
        { "presets",     {} },
        { "   ",         { "Warm Pad" } },  // only blanks: the selection filters
    };

    for (const auto& c : cases)
    {
        // Set for each case before updateListsAndStatus rebuilds the rows, so every case starts
        // from the same selection.
        browser->getSelection().search = c.search;
        browser->updateListsAndStatus();
        EXPECT_EQ (listedNames(), c.listed) << "search \"" << c.search << "\"";
    }
}

//==============================================================================
TEST_F (BrowserCoreTest, NoPhotoIsDecodedOnTheMessageThreadAndTilesWaitForThem)
{
    // One photo byte string is written into three bank folders, each beside one preset so the bank
    // is listed.
    const auto photo = pngBytes (40, 30);

    for (const auto* bank : { "Keys", "Bass", "Pads" })
    {
        writePreset (juce::String (bank) + "/a.qzp");
        writeBytes (presetsRoot().getChildFile (bank).getChildFile ("bank.png"), photo);
    }

    auto decodes = std::make_shared<std::atomic<int>>(0);
    auto onMessageThread = std::make_shared<std::atomic<int>>(0);
    // The observer runs on whichever thread decodes. It counts all decodes, and separately any
    // that happen on the message thread, which must stay at zero.
    browser->getBankPhotoCache().setDecodeObserver ([decodes, onMessageThread] (const juce::File&)
    {
        ++*decodes;

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++*onMessageThread;
    });

    scan();
    // Waits for the worker's decodes and applies them to the bank rows on this thread.
    ASSERT_TRUE (browser->waitForPhotosAndApply (20000));

    int withPhoto = 0;

    for (const auto& row : browser->getBankRows())
    {
        // hasPhoto and a valid picture agree for every row here, since all three photos fit in the
        // cache.
        EXPECT_EQ (row.hasPhoto, row.photo.isValid()) << row.name;
        withPhoto += row.photo.isValid() ? 1 : 0;
    }

    EXPECT_EQ (withPhoto, 3);
    // At least three rather than exactly three, leaving room for more than one decode per folder.
    EXPECT_GE (decodes->load(), 3);
    EXPECT_EQ (onMessageThread->load(), 0);

    // Typing a search decodes and queues nothing.
    const auto decodesBefore = decodes->load();

    // Typing narrows the lists, but the rows drawn are the same banks, so nothing new is queued or
    // decoded.
    for (const auto* typed : { "k", "ke", "key" })
    {
        browser->getSelection().search = typed;
        browser->updateListsAndStatus();
        EXPECT_EQ (browser->getBankPhotoCache().getQueuedCount(), 0) << typed;
    }

    EXPECT_EQ (decodes->load(), decodesBefore);
}

TEST_F (BrowserCoreTest, ThePhotoCacheStaysInBoundsOverTwoHundredBanks)
{
    const auto photo = pngBytes (16, 16);

    for (int i = 0; i < 200; ++i)
    {
        const auto bank = "Bank " + juce::String (i);
        writePreset (bank + "/a.qzp");
        writeBytes (presetsRoot().getChildFile (bank).getChildFile ("bank.png"), photo);
    }

    scan();
    ASSERT_TRUE (browser->waitForPhotosAndApply (60000));
    auto& cache = browser->getBankPhotoCache();
    // After the first pass, the cache is filled exactly to its bound and no further.
    EXPECT_EQ (cache.getPictureCount(), BankPhotoCache::maximumPictures);

    int tiles = 0, pictures = 0;

    for (const auto& row : browser->getBankRows())
    {
        tiles += row.hasPhoto ? 1 : 0;
        pictures += row.photo.isValid() ? 1 : 0;
    }

    // Every bank is known to have a photo; only the cached ones are held.
    EXPECT_EQ (tiles, 200);
    EXPECT_LE (pictures, BankPhotoCache::maximumPictures);

    // A rescan looks at every folder again but decodes nothing unchanged,
    // not even the photos pushed out of the cache.
    auto decodes = std::make_shared<std::atomic<int>> (0);
    cache.setDecodeObserver ([decodes] (const juce::File&) { ++*decodes; });
    scan();
    ASSERT_TRUE (browser->waitForPhotosAndApply (60000));
    // Zero decodes over 200 unchanged folders. Even photos already evicted are not decoded again
    // just because a rescan saw their folders.
    EXPECT_EQ (decodes->load(), 0);
    EXPECT_EQ (cache.getPictureCount(), BankPhotoCache::maximumPictures);

    // A tile drawn again brings its photo back, pushing the oldest out.
    juce::String early;

    // The first bank that is known to have a photo but holds no picture, meaning its photo was
    // pushed out of the cache.
    for (const auto& row : browser->getBankRows())
        if (row.hasPhoto && ! row.photo.isValid() && early.isEmpty())
            early = row.name;

    ASSERT_TRUE (early.isNotEmpty());
    // The first request only queues a decode and returns no picture. Once the worker is idle, the
    // same request returns it, at the cost of exactly one decode. The count stays at the bound, so
    // another picture made room.
    EXPECT_FALSE (browser->requestBankPhoto (early).isValid());
    ASSERT_TRUE (cache.waitUntilIdle (20000));
    EXPECT_TRUE (browser->requestBankPhoto (early).isValid());
    EXPECT_EQ (decodes->load(), 1);
    EXPECT_EQ (cache.getPictureCount(), BankPhotoCache::maximumPictures);
}

TEST_F (BrowserCoreTest, ThePhotoCacheTakesLookupsFromTwoThreadsAtOnce)
{
    const auto photo = pngBytes (8, 8);
    juce::StringArray folders;

    // 80 folders hold a photo but no preset, since only the cache is under test.
    for (int i = 0; i < 80; ++i)
    {
        const auto folder = presetsRoot().getChildFile ("B" + juce::String (i));
        writeBytes (folder.getChildFile ("bank.png"), photo);
        folders.add (folder.getFullPathName());
    }

    // A standalone cache with an empty callback, not tied to a browser.
    BankPhotoCache cache ([] {});
    std::atomic<int> found { 0 };

    // Both threads run the same 20 rounds over all 80 folders at once. found is atomic because
    // both add to it. Its value is never asserted; the test checks that the cache stays within its
    // bound and answers afterwards.
    const auto lookUp = [&]
    {
        for (int round = 0; round < 20; ++round)
            for (const auto& folder : folders)
                found += cache.find (folder, true).picture.isValid() ? 1 : 0;
    };

    std::thread other (lookUp);
    lookUp();
    other.join();

    ASSERT_TRUE (cache.waitUntilIdle (20000));
    EXPECT_LE (cache.getPictureCount(), BankPhotoCache::maximumPictures);
    // findNow returns the picture for a real folder. It returns no picture for a folder that does
    // not exist, or for a relative path.
    EXPECT_TRUE (cache.findNow (folders[79]).isValid());
    EXPECT_FALSE (cache.findNow (presetsRoot().getChildFile ("none").getFullPathName()).isValid());
    EXPECT_FALSE (cache.findNow ("relative/path").isValid());
}

namespace
{
    // Threads of this process that carry the photo worker's name.
    int photoThreads()
    {
        // Counts the entries of /proc/self/task whose comm is "Bank Photos". This is
        // Linux-specific, and the name fits within the kernel's 15-character comm limit.
        int count = 0;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            count += task.getChildFile ("comm").loadFileAsString().trim() == "Bank Photos" ? 1 : 0;

        return count;
    }
}

// One photo thread serves every browser of the process: none runs before a
// photo is asked for, a second browser asking shares it, a hidden browser
// asks for nothing and lets go of it, and it ends with the last that held it.
TEST_F (BrowserCoreTest, OnePhotoWorkerServesEveryBrowserAndEndsWithTheLast)
{
    // Four photo folders, each different from the fixture's, serve the two standalone caches.
    juce::StringArray folders;

    for (const auto* name : { "A", "B", "C", "D" })
    {
        const auto folder = presetsRoot().getChildFile (name);
        writeBytes (folder.getChildFile ("bank.png"), pngBytes (6, 4));
        folders.add (folder.getFullPathName());
    }

    // The fixture's browser is told not to want photos, so it holds no worker and only the two
    // caches below do.
    browser->setPhotosWanted (false);
    ASSERT_FALSE (BankPhotoCache::isWorkerRunning());

    {
        // Making a cache starts nothing, and neither does making two; no such thread exists yet.
        BankPhotoCache first ([] {}), second ([] {});
        EXPECT_FALSE (BankPhotoCache::isWorkerRunning()) << "made, asked for nothing";
        EXPECT_EQ (photoThreads(), 0);

        // The first find on either cache starts the worker, and the second cache shares it: one
        // thread in total.
        first.find (folders[0], true);
        second.find (folders[1], true);
        EXPECT_TRUE (BankPhotoCache::isWorkerRunning());
        EXPECT_EQ (photoThreads(), 1);

        ASSERT_TRUE (first.waitUntilIdle (20000));
        ASSERT_TRUE (second.waitUntilIdle (20000));
        EXPECT_TRUE (first.find (folders[0], true).picture.isValid());
        EXPECT_TRUE (second.find (folders[1], true).picture.isValid());

        // Hidden: asks for nothing, and the other still holds the worker.
        first.setActive (false);
        // While inactive, a cache answers find with known false and queues nothing. The worker
        // runs on because the other cache still holds it.
        EXPECT_FALSE (first.find (folders[2], true).known);
        EXPECT_EQ (first.getQueuedCount(), 0);
        EXPECT_TRUE (BankPhotoCache::isWorkerRunning());

        second.setActive (false);
        // The last active cache letting go stops the worker, and its thread is gone from /proc.
        EXPECT_FALSE (BankPhotoCache::isWorkerRunning()) << "the last holder let go";
        EXPECT_EQ (photoThreads(), 0);

        // A look waited for is still answered, and the worker ends after it.
        EXPECT_TRUE (first.findNow (folders[2]).isValid());
        EXPECT_FALSE (BankPhotoCache::isWorkerRunning());

        // Shown again: asks again for what it lacks.
        first.setActive (true);
        first.find (folders[3], true);
        EXPECT_TRUE (BankPhotoCache::isWorkerRunning());
        ASSERT_TRUE (first.waitUntilIdle (20000));
        EXPECT_TRUE (first.find (folders[3], true).picture.isValid());

        second.setActive (true);
        // Both caches are active and a request is outstanding when they go out of scope. After
        // both are destroyed, no worker and no thread remain.
        second.find (folders[0], true);
    }

    EXPECT_FALSE (BankPhotoCache::isWorkerRunning()) << "both gone";
    EXPECT_EQ (photoThreads(), 0);
}

// A browser that is not wanted to show photos starts no worker, whatever
// scans and list updates it goes through; wanted, its rows get their photos.
TEST_F (BrowserCoreTest, ABrowserNotShowingPhotosStartsNoWorker)
{
    writePreset ("Keys/Soft/One.qzp");
    writeBytes (presetsRoot().getChildFile ("Keys/bank.png"), pngBytes (6, 4));

    // With photos not wanted, neither a scan nor a list update starts the worker, though a bank
    // photo exists on disk.
    browser->setPhotosWanted (false);
    scan();
    browser->updateListsAndStatus();
    EXPECT_FALSE (BankPhotoCache::isWorkerRunning());

    browser->setPhotosWanted (true);
    // Wanting photos starts the worker straight away. Not wanting them again, at the end, stops
    // it.
    EXPECT_TRUE (BankPhotoCache::isWorkerRunning());
    ASSERT_TRUE (browser->waitForPhotosAndApply (20000));

    const auto row = browser->findBankRow ("Keys");
    ASSERT_GE (row, 0);
    EXPECT_TRUE (browser->getBankRows()[(size_t) row].hasPhoto);

    browser->setPhotosWanted (false);
    EXPECT_FALSE (BankPhotoCache::isWorkerRunning());
}

//==============================================================================
TEST_F (BrowserCoreTest, ActionTextsAndTitles)
{
    // A read-only bank location beside the user's root.
    const auto vendor = makerFolder().getChildFile ("Vendor");
    // The read-only location holds a preset directly. Its path is what the "factory" cases select.
    writeBytes (vendor.getChildFile ("Locked.qzp"), presetText());
    PresetLibraryProbe::locations (*browser).setDefault (presetsRoot().getFullPathName());
    PresetLibraryProbe::locations (*browser).add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    // The dot inside "Soft.Pad" checks that only the extension is stripped from the name the
    // delete box shows.
    writePreset ("Keys/Soft.Pad.qzp");
    // "Empty" has no presets, and "Keys/Pads" is an empty category inside the full bank "Keys".
    presetsRoot().getChildFile ("Empty").createDirectory();
    presetsRoot().getChildFile ("Keys/Pads").createDirectory();
    scan();

    struct Case
    {
        const char* what;
        std::function<void()> select, act;
        juce::String title, text;
        bool asks;
    };

    auto& b = *browser;
    // Returns an action that selects a bank and category and clears the current preset before
    // rebuilding the lists, so a case sees only what it sets.
    const auto selectBank = [&b] (const char* bank, const char* category = "")
    {
        return [&b, bank, category]
        {
            b.getSelection().bank = bank;
            b.getSelection().category = category;
            b.setCurrentPresetPath ({});
            b.updateListsAndStatus();
        };
    };

    // Paths starting with "/" are taken as they are. Others are resolved under the presets root.
    const auto selectPreset = [&b] (const char* relative)
    {
        return [&b, relative]
        {
            const juce::String name (relative);
            b.setCurrentPresetPath (name.startsWith ("/") ? name : path (name));
        };
    };

    // The path is kept as a std::string that lives until the test ends, because the case's lambda
    // holds its c_str() pointer.
    const auto locked = vendor.getChildFile ("Locked.qzp").getFullPathName().toStdString();
    // Each case gives the box title and text expected and whether it asks. Pseudo-banks and
    // missing selections give a plain notice titled "Preset Browser". Destructive actions on
    // something real ask first. A full bank asks with a different title and text than an empty
    // one.
    const Case cases[] = {
        { "remove All Presets", selectBank ("All Presets"), [&b] { b.removeSelectedBank(); },
          "Preset Browser", "Select an editable bank first", false },
        { "remove Favorites", selectBank ("Favorites"), [&b] { b.removeSelectedBank(); },
          "Preset Browser", "Select an editable bank first", false },
        { "remove empty bank", selectBank ("Empty"), [&b] { b.removeSelectedBank(); },
          "Delete Bank", "Delete empty bank \"Empty\"?", true },
        { "remove full bank", selectBank ("Keys"), [&b] { b.removeSelectedBank(); },
          "Bank Not Empty", "This bank contains presets or folders. Delete it and all contents?", true },
        { "remove no category", selectBank ("Keys"), [&b] { b.removeSelectedCategory(); },
          "Preset Browser", "Select an editable category first", false },
        { "remove empty category", selectBank ("Keys", "Pads"), [&b] { b.removeSelectedCategory(); },
          "Delete Category", "Delete empty category \"Pads\"?", true },
        { "delete no preset", selectBank ("Keys"), [&b] { b.confirmDeleteSelectedPreset(); },
          "Preset Browser", "Select a preset first", false },
        { "delete factory", selectPreset (locked.c_str()), [&b] { b.confirmDeleteSelectedPreset(); },
          "Preset Browser", "Factory presets cannot be deleted", false },
        { "delete dotted", selectPreset ("Keys/Soft.Pad.qzp"), [&b] { b.confirmDeleteSelectedPreset(); },
          "Delete Preset", "Delete preset \"Soft.Pad\"?", true },
        { "move no preset", selectBank ("Keys"), [&b] { b.buildMoveMenu(); },
          "Preset Browser", "Select a preset first", false },
        { "move factory", selectPreset (locked.c_str()), [&b] { b.buildMoveMenu(); },
          "Preset Browser", "Factory presets cannot be moved", false },
        { "show no preset", selectBank ("Keys"), [&b] { b.showSelectedPresetInFolder(); },
          "Preset Browser", "Select a preset first", false },
        { "export All Presets", selectBank ("All Presets"), [&b] { b.exportSelectedBank(); },
          "Preset Browser", "Select a bank to export", false },
        { "export empty bank", selectBank ("Empty"), [&b] { b.exportSelectedBank(); },
          "Preset Browser", "No presets to export", false },
        { "new category in All Presets", selectBank ("All Presets"), [&b] { b.commitNewFolder (2, "Leads"); },
          "Preset Browser", "Select an editable bank first", false },
    };

    for (const auto& c : cases)
    {
        // The selection is set before boxes are cleared, so any box the selection itself opened
        // does not count.
        c.select();
        b.boxes.clear();
        c.act();
        // Exactly one box per action.
        ASSERT_EQ (b.boxes.size(), 1u) << c.what;
        EXPECT_EQ (b.boxes[0].title, c.title) << c.what;
        EXPECT_EQ (b.boxes[0].text, c.text) << c.what;
        EXPECT_EQ (b.boxes[0].onOk != nullptr, c.asks) << c.what;

        // A message shows in the status too, and stays over a list update.
        if (! c.asks)
        {
            // A notice is also the status text, and a later list rebuild does not replace it.
            b.updateListsAndStatus();
            EXPECT_EQ (b.getStatusText(), c.text) << c.what;
        }
    }

    // Nothing was answered: nothing changed.
    EXPECT_TRUE (presetsRoot().getChildFile ("Empty").isDirectory());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Soft.Pad.qzp").existsAsFile());
    EXPECT_GE (b.editsEnded, 10);
}

TEST_F (BrowserCoreTest, ABankWithContentsAsksTwiceAndAnAnswerAfterTheBrowserIsGoneDoesNothing)
{
    writePreset ("Keys/a.qzp");
    scan();
    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();

    // The first OK on a bank with contents opens the second question. ok() copies its callback
    // first because this push happens while the callback runs.
    browser->removeSelectedBank();
    browser->ok();
    ASSERT_EQ (browser->boxes.size(), 2u);
    EXPECT_EQ (browser->boxes[1].title, "Delete Bank");
    EXPECT_EQ (browser->boxes[1].text, "Delete bank \"Keys\"?");

    // The browser goes before the answer.
    const auto answer = browser->boxes[1].onOk;
    // The answer to the second question is kept while the browser is destroyed. Calling it then
    // deletes nothing.
    browser.reset();
    answer();
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());

    // Answered while it lives, the bank goes and the selection is emptied.
    browser = std::make_unique<RecordingBrowser>();
    scan();
    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();
    browser->removeSelectedBank();
    // Two answers delete the folder. The rescan that follows leaves "All Presets" selected,
    // because "Keys" no longer exists.
    browser->ok();
    browser->ok();
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys").exists());
    EXPECT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getSelection().bank, "All Presets");
}

TEST_F (BrowserCoreTest, MoveMenuItemsAndChoices)
{
    writePreset ("Keys/Pads/a.qzp");
    writePreset ("Bass/b.qzp");
    presetsRoot().getChildFile ("Keys/Leads").createDirectory();
    scan();
    browser->setCurrentPresetPath (path ("Keys/Pads/a.qzp"));

    // Banks are sorted by name. A bank with categories becomes a submenu of "No Category", a
    // separator with id 0, and its categories in order. A bank without categories is a plain item.
    const auto menu = browser->buildMoveMenu();
    EXPECT_EQ (menu.header, "Move To...");
    ASSERT_EQ (menu.items.size(), 2u);
    EXPECT_EQ (menu.items[0].text, "Bass");
    EXPECT_EQ (menu.items[0].id, 2000);
    EXPECT_EQ (menu.items[1].text, "Keys");
    ASSERT_EQ (menu.items[1].subItems.size(), 4u);
    EXPECT_EQ (menu.items[1].subItems[0].text, "No Category");
    EXPECT_EQ (menu.items[1].subItems[1].id, 0);    // the separator
    EXPECT_EQ (menu.items[1].subItems[2].text, "Leads");
    EXPECT_EQ (menu.items[1].subItems[3].text, "Pads");

    // Dismissed: nothing moves; "No Category": into the bank folder itself.
    browser->applyMoveChoice (0, menu.presetPath);
    browser->applyMoveChoice (9999, menu.presetPath);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Pads/a.qzp").existsAsFile());
    browser->applyMoveChoice (menu.items[1].subItems[0].id, menu.presetPath);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Pads/a.qzp").exists());
}

//==============================================================================
TEST_F (BrowserCoreTest, CellEditsCommitToTheirOwnPresetAcrossAReorderingRescan)
{
    writePreset ("Keys/b.qzp");
    writePreset ("Keys/c.qzp");
    scan();

    // The edit opened on "c"; a rescan brings a preset that sorts before it.
    const auto edited = path ("Keys/c.qzp");
    writePreset ("Keys/a.qzp");
    scan();
    // Column 2 is tags here. The value is stored trimmed, and only in "c".
    browser->commitCellEdit (edited, 2, "  warm, dark  ");
    EXPECT_EQ (readPresetMetadata (juce::File (edited)).tags, "warm, dark");
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).tags, "");
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).tags, "");

    // An edit whose preset went is dropped; the other files stay byte for byte.
    const auto before = juce::File (path ("Keys/b.qzp")).loadFileAsString();
    juce::File (edited).deleteFile();
    scan();
    // Column 3 is author and column 0 renames. The preset's file is gone, so both are dropped: no
    // file is created and "b" is untouched.
    browser->commitCellEdit (edited, 3, "Ann");
    browser->commitCellEdit (edited, 0, "renamed");
    EXPECT_EQ (juce::File (path ("Keys/b.qzp")).loadFileAsString(), before);
    EXPECT_FALSE (juce::File (path ("Keys/renamed.qzp")).exists());

    // An emptied author is stored empty.
    browser->commitCellEdit (path ("Keys/b.qzp"), 3, "Ann");
    // An author of blanks is trimmed to empty and stored empty, replacing "Ann".
    browser->commitCellEdit (path ("Keys/b.qzp"), 3, "   ");
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).author, "");
}

TEST_F (BrowserCoreTest, AFailedMetadataWriteStaysVisibleInTheStatus)
{
    // A file marked read-only is refused, by root too.
    writePreset ("Keys/a.qzp");
    scan();
    const auto file = presetsRoot().getChildFile ("Keys/a.qzp");
    // Mode 0444 makes the preset read-only. The comment above says even root is refused.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    // A rating and two cell edits each meet the same refusal.
    for (const auto& edit : std::vector<std::function<void()>> {
             [this] { browser->commitRating (path ("Keys/a.qzp"), 4); },
             [this] { browser->commitCellEdit (path ("Keys/a.qzp"), 2, "warm"); },
             [this] { browser->commitCellEdit (path ("Keys/a.qzp"), 3, "Ann"); } })
    {
        // Clears any notice left by the edit before, so each edit starts from the plain count "1
        // presets".
        browser->clearStatusMessage();
        ASSERT_EQ (browser->getStatusText(), "1 presets");
        edit();
        const auto shown = browser->getStatusText();
        EXPECT_EQ (shown, "This preset file is read-only");
        // The failure is shown as a status message, not a count, and the next rebuild does not
        // replace it.
        EXPECT_TRUE (browser->isStatusMessage());

        // Later list updates (a keystroke, a scan block) leave it shown.
        browser->updateListsAndStatus();
        EXPECT_EQ (browser->getStatusText(), shown);
    }

    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
}

TEST_F (BrowserCoreTest, CommittedRatingsOutOfRangeAndJapaneseNamesAreStoredWhole)
{
    writePreset ("Keys/a.qzp");
    scan();

    // Ratings are clamped into 0..5: -1 gives 0 and 99 gives 5, and the ends of int clamp the same
    // way without overflow. No clamped rating is reported as a status message.
    const struct { int given, stored; } ratings[] = {
        { 3, 3 }, { -1, 0 }, { 99, 5 }, { std::numeric_limits<int>::min(), 0 }, { std::numeric_limits<int>::max(), 5 },
    };

    for (const auto& r : ratings)
    {
        browser->commitRating (path ("Keys/a.qzp"), r.given);
        EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, r.stored) << r.given;
        EXPECT_FALSE (browser->isStatusMessage()) << r.given;
    }

    // A non-ASCII name built from UTF-8 bytes, used as both file name and author.
    const auto japanese = juce::String (juce::CharPointer_UTF8 ("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x91\xe3\x83\x83\xe3\x83\x89"));
    // Column 0 renames the file. The new name must arrive whole on disk, and the old file must be
    // gone.
    browser->commitCellEdit (path ("Keys/a.qzp"), 0, japanese);
    EXPECT_FALSE (browser->isStatusMessage()) << browser->getStatusText();
    EXPECT_TRUE (juce::File (path ("Keys/" + japanese + ".qzp")).existsAsFile());
    EXPECT_FALSE (juce::File (path ("Keys/a.qzp")).exists());

    browser->commitCellEdit (path ("Keys/" + japanese + ".qzp"), 3, japanese);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/" + japanese + ".qzp"))).author, japanese);
    // Renaming kept the metadata: the rating is still the 5 the last clamp stored.
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/" + japanese + ".qzp"))).rating, 5);
}

//==============================================================================
TEST_F (BrowserCoreTest, ImportsThroughTheChooserAskBeforeReplacing)
{
    writePreset ("Keys/old.qzp");
    scan();
    // The archive holds a "Keys" bank, which clashes with the existing one.
    const auto archive = writeZip (juce::File (path ("../keys.zip")), { { "Keys/new.qzp", presetText() } });

    browser->chooseImportArchive();
    ASSERT_TRUE (browser->importChosen != nullptr);

    // Cancelled chooser: nothing.
    browser->importChosen (juce::File());
    EXPECT_TRUE (browser->boxes.empty());

    browser->importChosen (archive);
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].title, "Overwrite Bank");
    EXPECT_EQ (browser->boxes[0].text, "Bank \"Keys\" already exists. Replace it with the imported bank?");
    // Until OK, the existing bank is untouched.
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/old.qzp").existsAsFile());

    // OK starts the replace on the worker. isBusy stays true until waitForTask has let it finish,
    // then the new bank replaces the old one completely.
    browser->ok();
    EXPECT_TRUE (browser->isBusy());
    ASSERT_TRUE (browser->waitForTask (60000));
    EXPECT_FALSE (browser->isBusy());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/new.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/old.qzp").exists());
    EXPECT_EQ (browser->getSelection().bank, "Keys");

    // A "Favorites" archive becomes "Imported Presets".
    const auto favourites = writeZip (juce::File (path ("../fav.zip")), { { "Favorites/x.qzp", presetText() } });
    browser->boxes.clear();
    browser->importChosenArchive (favourites);
    EXPECT_TRUE (browser->boxes.empty());
    ASSERT_TRUE (browser->waitForTask (60000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Imported Presets/x.qzp").existsAsFile());
    // The import's rescan selects the renamed bank, not "Favorites".
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getShownBank(), "Imported Presets");
}

TEST_F (BrowserCoreTest, ExportRunsOnTheWorkerAndHandsTheArchiveToTheChooser)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    scan();
    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();

    // The export builds its archive on the worker, then reports the count in the status and hands
    // the archive to the export chooser.
    browser->exportSelectedBank();
    EXPECT_TRUE (browser->isBusy());
    ASSERT_TRUE (browser->waitForTask (60000));
    EXPECT_EQ (browser->getStatusText(), "Exported 2 presets");
    ASSERT_TRUE (browser->exportChosen != nullptr);
    EXPECT_TRUE (browser->exportArchive.existsAsFile());

    // The chosen place gets the archive, copied on the worker.
    const auto chosen = juce::File (path ("../out.zip"));
    // The chosen place gets a copy made on the worker. The archive it holds has both presets, the
    // temporary archive is removed, and nothing was asked.
    browser->exportChosen (chosen);
    EXPECT_TRUE (browser->isBusy());
    ASSERT_TRUE (browser->waitForTask (60000));
    juce::ZipFile zip (chosen);
    EXPECT_EQ (zip.getNumEntries(), 2);
    EXPECT_FALSE (browser->exportArchive.exists());
    EXPECT_TRUE (browser->boxes.empty());
}

// An archive its own import would refuse is named as such when it is made,
// and what must be acted on stays shown: in a box, and in a status the next
// rebuild of the lists does not replace.
TEST_F (BrowserCoreTest, AnExportSaysWhichNamesItsImportRefusesAndTheNoteStaysUntilSeen)
{
    writePreset ("Odd/Fine.qzp");

    // Five names the import refuses, beside one it accepts.
    for (const auto* name : { "~tilde.qzp", "a:b.qzp", "aux.qzp", "con.x.qzp", "NUL.qzp" })
        writeBytes (presetsRoot().getChildFile ("Odd").getChildFile (juce::String ("./") + name), presetText());

    scan();
    // All six are listed, so the export reads every one of them.
    ASSERT_EQ (browser->getEntries().size(), 6u);
    browser->getSelection().bank = "Odd";
    browser->updateListsAndStatus();

    browser->exportSelectedBank();
    ASSERT_TRUE (browser->waitForTask (60000));
    ASSERT_TRUE (browser->exportChosen != nullptr) << "the archive is still made";

    const auto status = browser->getStatusText();
    // The archive is still made. The status counts the refused names, and a box lists each with
    // its reason while leaving out the fine one.
    EXPECT_EQ (status, "Exported 6 presets; 5 names an import refuses");
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].title, "Export Presets");

    for (const auto* named : { "Odd/~tilde.qzp (it starts with \"~\")", "Odd/a:b.qzp (it holds \"/\", \"\\\" or \":\")",
                               "Odd/aux.qzp (Windows keeps \"AUX\" for a device)", "Odd/con.x.qzp (Windows keeps \"CON\" for a device)",
                               "Odd/NUL.qzp (Windows keeps \"NUL\" for a device)" })
        EXPECT_TRUE (browser->boxes[0].text.contains (named)) << named << "\n" << browser->boxes[0].text;

    EXPECT_FALSE (browser->boxes[0].text.contains ("Fine.qzp"));

    // And the import indeed refuses the archive.
    const auto plan = planPresetImport (browser->exportArchive, presetsRoot());
    EXPECT_TRUE (plan.error.startsWith ("Nothing was imported")) << plan.error;

    // A rebuild of the lists (a scan finishing, a star) leaves the note.
    browser->updateListsAndStatus();
    // Neither a list rebuild nor a full scan replaces the note.
    scan();
    EXPECT_EQ (browser->getStatusText(), status);

    // Answers the pending chooser with an empty File, as a cancel, so nothing is left pending.
    browser->exportChosen ({});
}

TEST_F (BrowserCoreTest, PresetsAnExportCouldNotReadAreNamedInABoxAndTheStatusStays)
{
    writePreset ("Keys/a.qzp");
    const auto gone = writePreset ("Keys/b.qzp");
    scan();
    // The preset is listed by the scan but deleted before the export reads it.
    ASSERT_TRUE (gone.deleteFile());   // listed, but gone when the export reads it

    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();
    browser->exportSelectedBank();
    ASSERT_TRUE (browser->waitForTask (60000));

    const auto status = browser->getStatusText();
    // The unread preset is named, by file name, both in the status and in a box. The one that was
    // read is still exported and counted.
    EXPECT_EQ (status, "Exported 1 presets; not exported, as they could not be read: b.qzp");
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].text, "These presets were not exported, as they could not be read: b.qzp");

    browser->updateListsAndStatus();
    EXPECT_EQ (browser->getStatusText(), status);
    browser->exportChosen ({});
}

TEST_F (BrowserCoreTest, ChangingABankPhotoThroughTheChooserDecodesOnTheWorker)
{
    writePreset ("Keys/a.qzp");
    scan();
    browser->getSelection().bank = "All Presets";
    browser->updateListsAndStatus();
    // "All Presets" is not a folder, so no photo can be changed and no chooser opens.
    EXPECT_FALSE (browser->canChangeBankPhoto());
    browser->changeBankPhoto();
    EXPECT_TRUE (browser->photoChosen == nullptr);

    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();
    EXPECT_TRUE (browser->canChangeBankPhoto());
    browser->changeBankPhoto();
    ASSERT_TRUE (browser->photoChosen != nullptr);
    // Once the chooser is open, a second change is refused until it returns.
    EXPECT_FALSE (browser->canChangeBankPhoto());     // while the dialog is open

    // A picture that is none: the error is shown, nothing written.
    const auto notAPicture = makerFolder().getChildFile ("not.png");
    writeBytes (notAPicture, "hello");
    // std::exchange takes the callback and leaves the member null, so the test owns the one
    // answer.
    auto chosen = std::exchange (browser->photoChosen, nullptr);
    chosen (notAPicture);
    // The file is checked on the worker, and only then does the error box appear. No bank.png is
    // written.
    ASSERT_TRUE (browser->waitForTask (20000));
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].text, "Choose a valid PNG or JPEG photo");
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/bank.png").exists());

    const auto photo = makerFolder().getChildFile ("photo.png");
    writeBytes (photo, pngBytes (900, 300));
    // The chooser is opened again for the valid photo, because the first callback was already
    // used.
    browser->changeBankPhoto();
    chosen = std::exchange (browser->photoChosen, nullptr);
    chosen (photo);
    EXPECT_TRUE (browser->isBusy());
    // While the photo is processed on the worker, the browser is busy and another change is
    // refused.
    EXPECT_FALSE (browser->canChangeBankPhoto());
    ASSERT_TRUE (browser->waitForTask (20000));
    ASSERT_TRUE (browser->waitForPhotosAndApply (20000));

    const auto row = browser->findBankRow ("Keys");
    ASSERT_GE (row, 0);
    EXPECT_TRUE (browser->getBankRows()[(size_t) row].hasPhoto);
    // The 900x300 source is stored with a width of 768, as the test expects.
    EXPECT_EQ (browser->getBankRows()[(size_t) row].photo.getWidth(), 768);
    EXPECT_TRUE (browser->canChangeBankPhoto());
}

TEST_F (BrowserCoreTest, AMessageThreadTimerTicksOnThroughAHundredMegabyteImport)
{
    // Eight presets of 12.5 MB, stored: 100 MB to read and write.
    juce::Random random (7);
    // 12.5 MB of bytes from a seeded generator, the same for all eight presets. The comment above
    // says they are stored in the archive.
    std::string big ((size_t) 12500000, '\0');

    for (auto& c : big)
        c = (char) random.nextInt (256);

    std::vector<std::pair<juce::String, std::string>> items;

    for (int i = 0; i < 8; ++i)
        items.push_back ({ "Huge/p" + juce::String (i) + ".qzp", big });

    const auto archive = writeZip (juce::File (path ("../huge.zip")), items);
    const auto plan = planPresetImport (archive, presetsRoot());
    ASSERT_TRUE (plan.isValid()) << plan.error;

    // Records the longest gap between timer callbacks on the message thread while the import runs.
    struct Ticker : juce::Timer
    {
        double last = juce::Time::getMillisecondCounterHiRes(), longest = 0;
        int ticks = 0;

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longest = std::max (longest, now - last);
            last = now;
            ++ticks;
        }
    } ticker;

    // Starts as "not done", so the assertion fails if the completion callback never runs.
    juce::String error = "not done";
    ASSERT_TRUE (browser->startImport (archive, plan, false, [&error] (const juce::String& e) { error = e; }));
    // last is reset just before the timer starts, so setting up the import does not count as a
    // gap.
    ticker.last = juce::Time::getMillisecondCounterHiRes();
    ticker.startTimer (10);

    // The message loop is run until the import ends, so the timer can only tick if the worker
    // leaves the message thread free. At least three ticks, and no gap of 500 ms or more, are
    // expected.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isBusy(); }, 120000));
    ticker.stopTimer();

    EXPECT_EQ (error, "");
    EXPECT_TRUE (presetsRoot().getChildFile ("Huge/p7.qzp").existsAsFile());
    EXPECT_GE (ticker.ticks, 3);
    EXPECT_LT (ticker.longest, 500.0) << "the message thread stalled";
}

//==============================================================================
TEST_F (BrowserCoreTest, ShowInFolderHandsTheFolderToXdgOpenAsOneArgument)
{
    // A folder name that a shell would run as a command creating "x".
    const auto place = presetsRoot().getChildFile ("$(touch x)");
    writePreset ("$(touch x)/a.qzp");
    scan();
    browser->setCurrentPresetPath (place.getChildFile ("a.qzp").getFullPathName());

    // A fake xdg-open first on PATH records its arguments, one a line.
    const FakeXdgOpen xdgOpen (makerFolder());
    ASSERT_TRUE (xdgOpen.isInstalled());
    xdgOpen.run ([&] { browser->showSelectedPresetInFolder(); });

    EXPECT_TRUE (browser->boxes.empty());

    const auto lines = xdgOpen.waitForArguments();
    // One argument, the folder itself. No "x" appeared in the folder, the working directory or the
    // root, so the name was never run by a shell.
    EXPECT_EQ (lines, juce::StringArray (place.getFullPathName()));
    EXPECT_FALSE (place.getChildFile ("x").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
    EXPECT_FALSE (presetsRoot().getChildFile ("x").exists());

    // Through the seam, and a preset whose file went.
    juce::File revealed;
    // The reveal seam is replaced with a recorder. The previous handler is restored at the end.
    const auto previous = platform::setRevealHandler ([&revealed] (const juce::File& f) { revealed = f; return true; });
    browser->showSelectedPresetInFolder();
    // The handler gets the preset file itself, not its folder.
    EXPECT_EQ (revealed, place.getChildFile ("a.qzp"));

    place.getChildFile ("a.qzp").deleteFile();
    // Once the file is gone, the action shows "Select a preset first" rather than revealing
    // anything.
    browser->showSelectedPresetInFolder();
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].text, "Select a preset first");
    platform::setRevealHandler (previous);
}

//==============================================================================
TEST (PresetColumns, FittingToTheListsWidth)
{
    // The star column takes 30 pixels, leaving listWidth - 30. Too wide a total is shrunk by one
    // pixel per column and turn in the order NAME, TAGS, AUTHOR, RATING, skipping columns at their
    // minimum. For 506: 476 is free and 634 taken. After 20 turns RATING is at 56; 26 more turns
    // on the other three give 189, 135 and 96.
    const struct { int listWidth; std::array<int, 4> widths; } cases[] = {
        { 506, { 189, 56, 135, 96 } },
        { 416, { 149, 56, 95, 86 } },
        { 664, { 235, 76, 181, 142 } },     // exactly the widths
        { 700, { 271, 76, 181, 142 } },     // every new pixel to NAME
        { 300, { 140, 56, 80, 86 } },       // below the minimums: the minimums
        { 30,  { 235, 76, 181, 142 } },     // too narrow to fit: unchanged
    };

    for (const auto& c : cases)
    {
        // A fresh PresetColumns for each case, so every case starts from the default widths.
        PresetColumns columns;
        columns.fitTo (c.listWidth);
        EXPECT_EQ (columns.widths, c.widths) << c.listWidth;
    }

    // Widths stay as fitted: widening again gives all new room to NAME.
    PresetColumns columns;
    // 416 gives 149, 56, 95 and 86, with 386 taken. At 506, 476 is free, and all 90 new pixels go
    // to NAME: 239.
    columns.fitTo (416);
    columns.fitTo (506);
    EXPECT_EQ (columns.widths, (std::array<int, 4> { 239, 56, 95, 86 }));
}

// The shrink taken a pixel per turn, as fitTo describes it, against fitTo's
// own, from many widths to many list widths.
TEST (PresetColumns, FittingMatchesShrinkingAPixelPerTurn)
{
    // A direct one-pixel-per-turn shrink, used as the reference that fitTo must reproduce.
    const auto pixelAtATime = [] (PresetColumns c, int listWidth)
    {
        const auto available = listWidth - PresetColumns::starWidth;
        auto sum = c.widths[0] + c.widths[1] + c.widths[2] + c.widths[3];

        // Stops when the total fits, or when a whole turn shrank nothing because every column is
        // at its minimum.
        for (bool shrunk = true; sum > available && shrunk;)
        {
            shrunk = false;

            for (const auto column : { PresetColumns::name, PresetColumns::tags, PresetColumns::author, PresetColumns::rating })
                if (sum > available && c.widths[(size_t) column] > c.minimums[(size_t) column])
                {
                    --c.widths[(size_t) column];
                    --sum;
                    shrunk = true;
                }
        }

        return c.widths;
    };

    for (const auto start : { std::array<int, 4> { 235, 76, 181, 142 }, std::array<int, 4> { 900, 57, 81, 300 },
                              std::array<int, 4> { 141, 400, 1000, 87 }, std::array<int, 4> { 5000, 5000, 5000, 5000 } })
    {
        // List widths from 392 up in steps of 7, from four sets of starting widths, including huge
        // ones.
        for (int listWidth = 392; listWidth <= 6000; listWidth += 7)
        {
            PresetColumns columns;
            columns.widths = start;
            const auto expected = pixelAtATime (columns, listWidth);

            // 30 is the star column's width. Cases where the list is wider than the total are
            // growing, not shrinking, and the reference does not model them.
            if (columns.widths[0] + columns.widths[1] + columns.widths[2] + columns.widths[3] < listWidth - 30)
                continue;   // growing is covered above

            columns.fitTo (listWidth);
            ASSERT_EQ (columns.widths, expected) << listWidth << " from " << start[0] << " " << start[1];
        }
    }
}

TEST (PresetColumns, ColumnsAndDividersUnderAPoint)
{
    PresetColumns columns;
    // Columns start at x 30 and end at 219, 275, 410 and 506.
    columns.fitTo (506);    // 189, 56, 135, 96 from x 30

    // A divider is hit within 4 pixels of a boundary between two columns, so 215 to 223 is divider
    // 0, while 224 and 405 miss. The end of the last column is no divider. Points left of 30 and
    // from 506 on are in no column.
    const struct { int x, column, divider; } cases[] = {
        { 0, -1, -1 }, { 29, -1, -1 }, { 30, 0, -1 }, { 214, 0, -1 }, { 215, 0, 0 }, { 219, 1, 0 }, { 223, 1, 0 },
        { 224, 1, -1 }, { 274, 1, 1 }, { 275, 2, 1 }, { 405, 2, -1 }, { 409, 2, 2 }, { 410, 3, 2 }, { 505, 3, -1 },
        { 506, -1, -1 },
        { -1000000, -1, -1 }, { 2000000000, -1, -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (columns.getColumnAt (c.x), c.column) << c.x;
        EXPECT_EQ (columns.getDividerAt (c.x), c.divider) << c.x;
    }
}

TEST (PresetColumns, DraggingADividerKeepsThePairsTotalAndTheMinimums)
{
    PresetColumns columns;
    columns.fitTo (506);
    const auto startX = columns.getColumnX (1);
    // Dragging divider 0 moves pixels between NAME and RATING only, keeping their total of 245.
    columns.beginDrag (0, startX);

    // Left by 10 takes 10 from NAME. Further left, NAME stops at its minimum of 140. Right, RATING
    // stops at its minimum of 56. The ends of int clamp the same way. TAGS keeps 135 throughout.
    const struct { int x; int name, rating; } cases[] = {
        { startX - 10, 179, 66 }, { startX - 49, 140, 105 }, { startX - 500, 140, 105 },   // NAME stops at 140
        { startX + 500, 189, 56 }, { startX, 189, 56 }, { -2000000000, 140, 105 }, { 2000000000, 189, 56 },
    };

    for (const auto& c : cases)
    {
        columns.dragTo (c.x);
        EXPECT_EQ (columns.widths[0], c.name) << c.x;
        EXPECT_EQ (columns.widths[1], c.rating) << c.x;
        EXPECT_EQ (columns.widths[2], 135);
    }

    // After endDrag, dragTo changes nothing.
    columns.endDrag();
    columns.dragTo (startX - 30);
    EXPECT_EQ (columns.widths[0], 189);
}

TEST (PresetColumns, RatingFromAPress)
{
    PresetColumns columns;
    columns.fitTo (506);
    const auto e = columns.getFirstDotX();
    EXPECT_EQ (e, columns.getColumnX (1) + 6);    // 56 - 12 is not above 45

    // Points left of the first dot rate 0, and points far right rate 5. Pressing a dot equal to
    // the current rating clears it when toggling; a drag passes toggle false and never clears.
    const struct { int x, current; bool toggle; int rating; } cases[] = {
        { e - 1, 3, true, 0 },          // left of the first dot
        { e, 3, true, 1 },
        { e + 7, 3, true, 1 },
        { e + 8, 3, true, 2 },
        { e + 25, 3, true, 0 },         // the third dot of a preset rated 3 clears it
        { e + 25, 2, true, 3 },
        { e + 25, 3, false, 3 },        // a drag never clears
        { e + 48, 0, true, 5 },
        { e + 1000, 0, true, 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (columns.ratingAt (c.x, c.current, c.toggle), c.rating) << c.x << " " << c.current;
}

// Widths and points at the ends of int: no overflow (the sanitizer build
// traps it), and shrinking from a huge width takes whole turns at once
// rather than one pixel at a time.
TEST (PresetColumns, HugeWidthsAndPointsStayInRange)
{
    constexpr auto maxInt = std::numeric_limits<int>::max();
    constexpr auto minInt = std::numeric_limits<int>::min();

    PresetColumns columns;
    // All extra room goes to NAME, and the right edge lands exactly on maxInt without overflow.
    columns.fitTo (maxInt);
    EXPECT_EQ (columns.widths, (std::array<int, 4> { maxInt - 30 - 76 - 181 - 142, 76, 181, 142 }));
    EXPECT_EQ (columns.getColumnX (PresetColumns::count), maxInt);

    for (const auto x : { minInt, minInt + 1, -1, maxInt - 1, maxInt })
    {
        EXPECT_EQ (columns.getDividerAt (x), -1) << x;
        // maxInt - 1 is still inside the last column, AUTHOR. maxInt is past it. No divider sits
        // near either end.
        EXPECT_EQ (columns.getColumnAt (x), x == maxInt - 1 ? PresetColumns::author : -1) << x;
        EXPECT_EQ (columns.ratingAt (x, 0, true), x < 0 ? 0 : 5) << x;
    }

    const auto pair = columns.widths[0] + columns.widths[1];
    // Dragging to maxInt leaves RATING at its minimum with the rest of the pair in NAME. Dragging
    // to minInt does the reverse.
    columns.beginDrag (0, 0);
    columns.dragTo (maxInt);
    EXPECT_EQ (columns.widths[1], 56);
    EXPECT_EQ (columns.widths[0], pair - 56);
    columns.dragTo (minInt);
    EXPECT_EQ (columns.widths[0], 140);
    columns.endDrag();

    // Back from the widest list (the drag left the width with RATING):
    // RATING alone gives up the rest once the others are at their minimums.
    // (A pixel per turn took seconds here; the bound is for that hang, with
    // room for a slow build on a busy machine.)
    const auto start = std::chrono::steady_clock::now();
    // The first call finds the total already fits. The second must shrink RATING by about maxInt.
    // Once the others are at their minimums, RATING alone gives up the rest in whole turns: 140 +
    // 170 + 80 + 86 = 476.
    columns.fitTo (maxInt);
    columns.fitTo (506);
    EXPECT_EQ (columns.widths, (std::array<int, 4> { 140, 170, 80, 86 }));
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));

    // Widths whose total is beyond int shrink in the same turns as small ones.
    columns.widths = { maxInt, maxInt, maxInt, maxInt };
    // 634 is free, so each column needs about maxInt - 158.5 pixels removed. Equal turns bring all
    // four to 159, then the last partial turn takes one more from NAME and TAGS, giving 158 at
    // index 0 and 2.
    columns.fitTo (664);
    EXPECT_EQ (columns.widths, (std::array<int, 4> { 158, 159, 158, 159 }));

    // Dividers at the far end, set straight (fitTo never leaves widths this
    // small): a point at the other end is not within 5 pixels of them.
    columns.widths = { maxInt - 33, 1, 1, 1 };
    EXPECT_EQ (columns.getDividerAt (minInt), -1);
    EXPECT_EQ (columns.getDividerAt (maxInt - 4), 0);
}

//==============================================================================
TEST_F (BrowserCoreTest, SidebarClicksSelectAndADoubleClickLeavesTheSelectionAsItWas)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/Hard/b.qzp");
    writePreset ("Bass/c.qzp");
    scan();
    browser->getSelection().bank = "Bass";
    browser->updateListsAndStatus();

    // A bank click selects the bank and lists all of its categories. A category click then
    // filters.
    browser->sidebarRowClicked (true, browser->findBankRow ("Keys"));
    EXPECT_EQ (browser->getShownBank(), "Keys");
    EXPECT_EQ (listedNames(), juce::StringArray ("a", "b"));

    browser->sidebarRowClicked (false, browser->findCategoryRow ("Soft"));
    EXPECT_EQ (listedNames(), juce::StringArray ("a"));

    // A second click on the selected category removes the filter.
    browser->sidebarRowClicked (false, browser->findCategoryRow ("Soft"));
    EXPECT_EQ (browser->getSelection().category, "");
    EXPECT_EQ (listedNames(), juce::StringArray ("a", "b"));

    // The double click's first click selected "Bass"; the double click undoes it.
    browser->sidebarRowClicked (true, browser->findBankRow ("Bass"));
    // The double click's first click already moved from "Keys" to "Bass". The double click returns
    // true and restores "Keys".
    EXPECT_TRUE (browser->sidebarRowDoubleClicked (true, browser->findBankRow ("Bass")));
    EXPECT_EQ (browser->getSelection().bank, "Keys");

    // Stale rows do nothing.
    browser->sidebarRowClicked (true, 99);
    browser->sidebarRowClicked (false, -1);
    EXPECT_FALSE (browser->sidebarRowDoubleClicked (true, 99));
    EXPECT_EQ (browser->getSelection().bank, "Keys");

    // A keyboard move in between: the later double click leaves the selection.
    browser->sidebarRowClicked (true, browser->findBankRow ("Bass"));
    // A keyboard choice after the click makes "Bass" the settled selection, so the later double
    // click has nothing to undo.
    browser->bankRowChosenByKey (browser->findBankRow ("Bass"));
    browser->sidebarRowDoubleClicked (true, browser->findBankRow ("Bass"));
    EXPECT_EQ (browser->getSelection().bank, "Bass");
}

TEST_F (BrowserCoreTest, PresetRowPressesByColumn)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp", "<PresetMetadata rating=\"3\"/>");
    scan();
    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();
    // The list is fitted to 506, so the column positions match the PresetColumns tests above.
    browser->getColumns().fitTo (506);

    int loads = 0;
    // Counts loads. Only a NAME press loads, so the count ends at 1 after every other press below.
    browser->setLoadCallback ([&loads] { ++loads; });
    const auto& columns = browser->getColumns();

    // TAGS: current, not loaded. NAME: current and loaded.
    browser->presetRowClicked (0, columns.getColumnX (PresetColumns::tags) + 3);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/a.qzp"));
    EXPECT_EQ (browser->getSelectedPresetRow(), 0);
    EXPECT_EQ (loads, 0);

    browser->presetRowClicked (1, columns.getColumnX (PresetColumns::name) + 3);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/b.qzp"));
    EXPECT_EQ (loads, 1);

    // The third dot of a preset rated 3 clears its rating, in the file too.
    browser->presetRowClicked (1, columns.getFirstDotX() + 25);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).rating, 0);
    browser->presetRowClicked (1, columns.getFirstDotX() + 15);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).rating, 2);

    // A drag writes once, at the release.
    browser->beginRatingEdit (0, columns.getFirstDotX());
    browser->dragRating (columns.getFirstDotX() + 48);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, 0);
    browser->endRatingEdit();
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, 5);

    // The star.
    browser->presetRowClicked (0, 10);
    EXPECT_TRUE (browser->getEntries()[(size_t) browser->getPresetRows()[0]].favourite);

    // Sorting by rating ascending, then descending.
    browser->sortByColumn (PresetColumns::rating);
    EXPECT_EQ (listedNames().size(), 2);
    EXPECT_EQ (browser->getEntries()[(size_t) browser->getPresetRows()[0]].name, "b");
    browser->sortByColumn (PresetColumns::rating);
    EXPECT_FALSE (browser->isSortAscending());
    EXPECT_EQ (browser->getEntries()[(size_t) browser->getPresetRows()[0]].name, "a");

    EXPECT_EQ (loads, 1);
}

TEST_F (BrowserCoreTest, AnAnswerWantedNowComesWhileAnotherThreadKeepsAskingForTheSameFolder)
{
    const auto folder = presetsRoot().getChildFile ("Keys");
    writeBytes (folder.getChildFile ("bank.png"), pngBytes (4, 4));

    BankPhotoCache cache ([] {});
    std::atomic<bool> stop { false };

    // Keeps asking for the same folder without waiting, and marks every picture stale after each
    // ask, so the folder is asked for again and again while findNow waits.
    std::thread asker ([&]
    {
        while (! stop)
            cache.find (folder.getFullPathName(), false), cache.markAllStale();
    });

    int late = 0;

    // Up to 3000 waits, stopping at the first one that gets no picture or takes over 4 s, well
    // inside its 5 s limit.
    for (int i = 0; i < 3000 && late == 0; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto picture = cache.findNow (folder.getFullPathName(), 5000);
        late += (! picture.isValid() || juce::Time::getMillisecondCounterHiRes() - start > 4000) ? 1 : 0;
    }

    stop = true;
    asker.join();
    EXPECT_EQ (late, 0);
}
