// The library under the browser panel: wanted and shown selections across
// scans that come in several blocks, the search, the photo worker and its
// bounded cache, the choices on the lists by row, the commits behind the
// actions, and the file worker.

#include "PresetFixture.h"

#include "GuiTestSupport.h"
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
    // The library's own fixture, with a way to hold a scan after its first block.
    class LibraryModelTest : public PresetBrowserTest
    {
    protected:
        // This maps the shown preset rows to names and sorts them ignoring case. For example, the
        // search results compare as "deep PAD", "Lead", "Warm Pad".
        juce::StringArray listedNames() const
        {
            juce::StringArray names;

            for (const auto row : browser->getPresetRows())
                names.add (browser->getEntries()[(size_t) row].name);

            names.sort (true);
            return names;
        }

        // Lets the scan publish its first block, then holds it until released.
        struct HeldScan
        {
            // Both events are shared pointers, so the hook's copies and the HeldScan the caller
            // gets back refer to the same events after it is returned by value.
            std::shared_ptr<juce::WaitableEvent> firstBlockOut = std::make_shared<juce::WaitableEvent>();
            std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent>();
        };

        HeldScan holdAfterFirstBlock()
        {
            HeldScan held;
            auto reads = std::make_shared<std::atomic<int>> (0);
            // The outbox is the probe's view of the blocks the scan has published but the library
            // has not yet applied.
            auto* outbox = &PresetBrowserProbe::outbox (*browser);

            browser->setScanHooks ({ {}, [held, reads, outbox] (const juce::File& file)
            {
                // The first block (32 presets) is published before the 33rd read.
                if (++*reads == PresetScanner::batchSize + 1)
                {
                    // The loop polls the outbox under its lock, up to 2000 times, 1 ms apart. The
                    // first-block signal then comes only once that block can really be applied.
                    for (int i = 0; i < 2000; ++i)
                    {
                        {
                            const juce::ScopedLock sl (outbox->lock);

                            if (! outbox->entries.empty())
                                break;
                        }

                        juce::Thread::sleep (1);
                    }

                    held.firstBlockOut->signal();
                    // Blocking here holds the scan thread, and so the whole scan, until the test
                    // signals release or 20 seconds pass.
                    held.release->wait (20000);
                }

                // Every other read goes through as a normal metadata read.
                return readPresetMetadata (file);
            } });

            return held;
        }
    };
}

//==============================================================================
TEST_F (LibraryModelTest, AWantedBankIsKeptWhileAScanInSeveralBlocksLacksIt)
{
    // Presets lying in the root are the bank "Factory", which has no folder
    // record: "Aaa" comes first in scan order, so the first block holds none
    // of "Factory".
    for (int i = 0; i < 40; ++i)
        writePreset ("Aaa/p" + juce::String (i) + ".qzp");

    writePreset ("Zoo.qzp");

    // Both passes, with no wanted bank and with "Factory" wanted, must end showing Factory with
    // its one row.
    for (const auto* wanted : { "", "Factory" })
    {
        // A fresh library for each pass, so the second pass does not inherit the first one's
        // lists.
        browser = std::make_unique<PresetLibrary>();
        browser->getSelection().bank = wanted;
        const auto held = holdAfterFirstBlock();

        browser->rescanPresets();
        ASSERT_TRUE (held.firstBlockOut->wait (20000));
        PresetBrowserProbe::applyPendingBlock (*browser);

        // Meanwhile the lists show a fallback, and nothing is written back.
        EXPECT_EQ (browser->getEntries().size(), (size_t) PresetScanner::batchSize) << wanted;
        EXPECT_TRUE (browser->isScanInProgress());
        // While the wanted bank is missing from the partial entries, All Presets is shown. The
        // selection keeps the wanted value instead of being overwritten by the fallback.
        EXPECT_EQ (browser->getShownBank(), "All Presets") << wanted;
        EXPECT_EQ (browser->getSelection().bank, wanted);

        held.release->signal();
        ASSERT_TRUE (browser->waitForScanAndApply (20000));
        EXPECT_EQ (browser->getShownBank(), "Factory") << wanted;
        EXPECT_EQ (browser->getSelection().bank, "Factory") << wanted;
        EXPECT_EQ (browser->getPresetRows().size(), 1u) << wanted;
    }
}

TEST_F (LibraryModelTest, AnImportSelectsItsBankThoughTheFirstBlockLacksIt)
{
    for (int i = 0; i < 40; ++i)
        writePreset ("Aaa/p" + juce::String (i) + ".qzp");

    scan();
    // The zip is written outside the presets root, so it is not itself scanned as a preset.
    const auto archive = writeZip (juce::File (path ("../import.zip")), { { "Zed/one.qzp", presetText() },
                                                                          { "Zed/two.qzp", presetText() } });
    const auto plan = planPresetImport (archive, presetsRoot());
    ASSERT_TRUE (plan.isValid()) << plan.error;
    ASSERT_EQ (plan.bankName, "Zed");

    const auto held = holdAfterFirstBlock();
    ASSERT_EQ (browser->importPresetArchive (archive, plan, false), "");
    ASSERT_TRUE (held.firstBlockOut->wait (20000));
    PresetBrowserProbe::applyPendingBlock (*browser);
    // The import's bank is already the selection while the first applied block, which holds only
    // Aaa, still lacks it.
    EXPECT_EQ (browser->getSelection().bank, "Zed");

    held.release->signal();
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getShownBank(), "Zed");
    EXPECT_EQ (listedNames(), juce::StringArray ("one", "two"));
}

//==============================================================================
TEST_F (LibraryModelTest, TheSearchFindsAllBanksInAnyCaseAndIgnoresThePseudoCategory)
{
    writePreset ("Keys/Soft/Warm Pad.qzp");
    writePreset ("Bass/deep PAD.qzp");
    writePreset ("Factory/Lead.qzp", "<PresetMetadata tags=\"padded, bright\" author=\"Ann\"/>");
    writePreset ("Factory/Plain.qzp");
    writePreset ("Loose.qzp");
    scan();
    browser->getSelection().bank = "Keys";
    browser->getSelection().category = "Soft";

    // A blank-trimmed, case-blind search runs across every bank and ignores the selected Keys/Soft
    // filter. It matches name, category, bank, tags or author. For example, "pad" finds Lead only
    // through its "padded" tag. A search of only blanks falls back to the selection and lists Warm
    // Pad alone.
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
        browser->getSelection().search = c.search;
        browser->updateListsAndStatus();
        EXPECT_EQ (listedNames(), c.listed) << "search \"" << c.search << "\"";
    }
}

//==============================================================================
TEST_F (LibraryModelTest, NoPhotoIsDecodedOnTheMessageThreadAndTilesWaitForThem)
{
    const auto photo = pngBytes (40, 30);

    for (const auto* bank : { "Keys", "Bass", "Pads" })
    {
        writePreset (juce::String (bank) + "/a.qzp");
        writeBytes (presetsRoot().getChildFile (bank).getChildFile ("bank.png"), photo);
    }

    auto decodes = std::make_shared<std::atomic<int>>(0);
    auto onMessageThread = std::make_shared<std::atomic<int>>(0);
    // Each decode is counted, and counted again if it happens on the message thread. That second
    // count must stay at zero.
    browser->getBankPhotoCache().setDecodeObserver ([decodes, onMessageThread] (const juce::File&)
    {
        ++*decodes;

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++*onMessageThread;
    });

    scan();
    ASSERT_TRUE (browser->waitForPhotosAndApply (20000));

    int withPhoto = 0;

    for (const auto& row : browser->getBankRows())
    {
        // With three banks, every photo fits in the cache, so a row is marked as having a photo
        // exactly when it holds one.
        EXPECT_EQ (row.hasPhoto, row.photo.isValid()) << row.name;
        withPhoto += row.photo.isValid() ? 1 : 0;
    }

    EXPECT_EQ (withPhoto, 3);
    EXPECT_GE (decodes->load(), 3);
    EXPECT_EQ (onMessageThread->load(), 0);

    // Typing a search decodes and queues nothing.
    const auto decodesBefore = decodes->load();

    for (const auto* typed : { "k", "ke", "key" })
    {
        browser->getSelection().search = typed;
        browser->updateListsAndStatus();
        // Search keystrokes only rebuild the lists. They must neither queue photos nor decode any.
        EXPECT_EQ (browser->getBankPhotoCache().getQueuedCount(), 0) << typed;
    }

    EXPECT_EQ (decodes->load(), decodesBefore);
}

TEST_F (LibraryModelTest, ThePhotoCacheStaysInBoundsOverTwoHundredBanks)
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
    // 200 photos are more than the cache holds, so it ends full at exactly maximumPictures.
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
    // A rescan of unchanged folders decodes nothing, even for photos that were pushed out of the
    // cache.
    EXPECT_EQ (decodes->load(), 0);
    EXPECT_EQ (cache.getPictureCount(), BankPhotoCache::maximumPictures);

    // A tile drawn again brings its photo back, pushing the oldest out.
    juce::String early;

    // The first row known to have a photo that is no longer held is chosen for the reload below.
    for (const auto& row : browser->getBankRows())
        if (row.hasPhoto && ! row.photo.isValid() && early.isEmpty())
            early = row.name;

    ASSERT_TRUE (early.isNotEmpty());
    // The first request answers without a picture and queues a decode. After the worker is idle,
    // the same request returns the picture.
    EXPECT_FALSE (browser->requestBankPhoto (early).isValid());
    ASSERT_TRUE (cache.waitUntilIdle (20000));
    EXPECT_TRUE (browser->requestBankPhoto (early).isValid());
    EXPECT_EQ (decodes->load(), 1);
    // Exactly one decode happened, and the count is still at the maximum, so another picture was
    // pushed out.
    EXPECT_EQ (cache.getPictureCount(), BankPhotoCache::maximumPictures);
}

TEST_F (LibraryModelTest, ThePhotoCacheTakesLookupsFromTwoThreadsAtOnce)
{
    const auto photo = pngBytes (8, 8);
    juce::StringArray folders;

    for (int i = 0; i < 80; ++i)
    {
        const auto folder = presetsRoot().getChildFile ("B" + juce::String (i));
        writeBytes (folder.getChildFile ("bank.png"), photo);
        folders.add (folder.getFullPathName());
    }

    BankPhotoCache cache ([] {});
    std::atomic<int> found { 0 };

    // Each thread makes 1600 lookups (20 rounds over 80 folders). The found count is atomic
    // because both threads add to it.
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
    // findNow answers for an existing photo, and returns an invalid picture for a missing folder
    // or a relative path.
    EXPECT_TRUE (cache.findNow (folders[79]).isValid());
    EXPECT_FALSE (cache.findNow (presetsRoot().getChildFile ("none").getFullPathName()).isValid());
    EXPECT_FALSE (cache.findNow ("relative/path").isValid());
}

namespace
{
    // Threads of this process that carry the photo worker's name.
    int photoThreads()
    {
        // Threads are counted by the names the kernel lists under /proc/self/task, which ties this
        // helper to Linux.
        int count = 0;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            count += task.getChildFile ("comm").loadFileAsString().trim() == "Bank Photos" ? 1 : 0;

        return count;
    }
}

// One photo thread serves every browser of the process: none runs before a
// photo is asked for, a second browser asking shares it, a hidden browser
// asks for nothing and lets go of it, and it ends with the last that held it.
TEST_F (LibraryModelTest, OnePhotoWorkerServesEveryBrowserAndEndsWithTheLast)
{
    juce::StringArray folders;

    for (const auto* name : { "A", "B", "C", "D" })
    {
        const auto folder = presetsRoot().getChildFile (name);
        writeBytes (folder.getChildFile ("bank.png"), pngBytes (6, 4));
        folders.add (folder.getFullPathName());
    }

    // The fixture's own browser stops wanting photos, so that only the two caches below hold the
    // worker.
    browser->setPhotosWanted (false);
    ASSERT_FALSE (BankPhotoCache::isWorkerRunning());

    {
        BankPhotoCache first ([] {}), second ([] {});
        EXPECT_FALSE (BankPhotoCache::isWorkerRunning()) << "made, asked for nothing";
        EXPECT_EQ (photoThreads(), 0);

        // The first lookups start the one worker. Two caches asking still make a single "Bank
        // Photos" thread.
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
        // An inactive cache reports the photo as unknown and queues nothing.
        EXPECT_FALSE (first.find (folders[2], true).known);
        EXPECT_EQ (first.getQueuedCount(), 0);
        EXPECT_TRUE (BankPhotoCache::isWorkerRunning());

        second.setActive (false);
        // The worker stops as soon as the last active cache turns inactive.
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

        // Destroying both caches at the end of the scope must stop the worker again, even though
        // second had just asked for a photo.
        second.setActive (true);
        second.find (folders[0], true);
    }

    EXPECT_FALSE (BankPhotoCache::isWorkerRunning()) << "both gone";
    EXPECT_EQ (photoThreads(), 0);
}

// A browser that is not wanted to show photos starts no worker, whatever
// scans and list updates it goes through; wanted, its rows get their photos.
TEST_F (LibraryModelTest, ABrowserNotShowingPhotosStartsNoWorker)
{
    writePreset ("Keys/Soft/One.qzp");
    writeBytes (presetsRoot().getChildFile ("Keys/bank.png"), pngBytes (6, 4));

    // With photos not wanted, neither a full scan nor a list update starts the worker.
    browser->setPhotosWanted (false);
    scan();
    browser->updateListsAndStatus();
    EXPECT_FALSE (BankPhotoCache::isWorkerRunning());

    browser->setPhotosWanted (true);
    // Wanting photos starts the worker at once, before any list update.
    EXPECT_TRUE (BankPhotoCache::isWorkerRunning());
    ASSERT_TRUE (browser->waitForPhotosAndApply (20000));

    const auto row = browser->findBankRow ("Keys");
    // findBankRow must find Keys, so its result is required to be a valid row index of zero or
    // more.
    ASSERT_GE (row, 0);
    EXPECT_TRUE (browser->getBankRows()[(size_t) row].hasPhoto);

    browser->setPhotosWanted (false);
    EXPECT_FALSE (BankPhotoCache::isWorkerRunning());
}

//==============================================================================


TEST_F (LibraryModelTest, MoveMenuItemsAndChoices)
{
    writePreset ("Keys/Pads/a.qzp");
    writePreset ("Bass/b.qzp");
    presetsRoot().getChildFile ("Keys/Leads").createDirectory();
    scan();
    // The current preset is Keys/Pads/a.qzp.
    browser->setCurrentPresetPath (path ("Keys/Pads/a.qzp"));

    const auto menu = browser->buildMoveMenu();
    EXPECT_EQ (menu.header, "Move To...");
    // Banks are listed alphabetically. Bass has no categories, so it is a single item with id
    // 2000. Keys opens a submenu: No Category, a separator with id 0, then its categories,
    // including the empty Leads folder.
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
TEST_F (LibraryModelTest, CellEditsCommitToTheirOwnPresetAcrossAReorderingRescan)
{
    writePreset ("Keys/b.qzp");
    writePreset ("Keys/c.qzp");
    scan();

    // The edit opened on "c"; a rescan brings a preset that sorts before it.
    const auto edited = path ("Keys/c.qzp");
    writePreset ("Keys/a.qzp");
    scan();
    // Column 2 sets tags, and the value is stored trimmed.
    browser->commitCellEdit (edited, 2, "  warm, dark  ");
    EXPECT_EQ (readPresetMetadata (juce::File (edited)).tags, "warm, dark");
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).tags, "");
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).tags, "");

    // An edit whose preset went is dropped; the other files stay byte for byte.
    const auto before = juce::File (path ("Keys/b.qzp")).loadFileAsString();
    juce::File (edited).deleteFile();
    scan();
    // Columns 3 and 0 are author and name. Both edits target a deleted file and must change
    // nothing on disk, creating no renamed.qzp.
    browser->commitCellEdit (edited, 3, "Ann");
    browser->commitCellEdit (edited, 0, "renamed");
    EXPECT_EQ (juce::File (path ("Keys/b.qzp")).loadFileAsString(), before);
    EXPECT_FALSE (juce::File (path ("Keys/renamed.qzp")).exists());

    // An emptied author is stored empty.
    browser->commitCellEdit (path ("Keys/b.qzp"), 3, "Ann");
    // An author of only blanks trims to an empty string and is stored that way.
    browser->commitCellEdit (path ("Keys/b.qzp"), 3, "   ");
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).author, "");
}

TEST_F (LibraryModelTest, AFailedMetadataWriteStaysVisibleInTheStatus)
{
    // A file marked read-only is refused, by root too.
    writePreset ("Keys/a.qzp");
    scan();
    const auto file = presetsRoot().getChildFile ("Keys/a.qzp");
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    // The same refusal is expected from a rating edit, a tags edit and an author edit.
    for (const auto& edit : std::vector<std::function<void()>> {
             [this] { browser->commitRating (path ("Keys/a.qzp"), 4); },
             [this] { browser->commitCellEdit (path ("Keys/a.qzp"), 2, "warm"); },
             [this] { browser->commitCellEdit (path ("Keys/a.qzp"), 3, "Ann"); } })
    {
        browser->clearStatusMessage();
        // Clearing the message returns the status to the preset count.
        ASSERT_EQ (browser->getStatusText(), "1 presets");
        edit();
        const auto shown = browser->getStatusText();
        EXPECT_EQ (shown, "This preset file is read-only");
        // isStatusMessage tells a reported message apart from the plain count shown after
        // clearing.
        EXPECT_TRUE (browser->isStatusMessage());

        // Later list updates (a keystroke, a scan block) leave it shown.
        browser->updateListsAndStatus();
        EXPECT_EQ (browser->getStatusText(), shown);
    }

    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
}

TEST_F (LibraryModelTest, CommittedRatingsOutOfRangeAndJapaneseNamesAreStoredWhole)
{
    writePreset ("Keys/a.qzp");
    scan();

    // Ratings are held to the range 0 to 5, including the extremes of int. The file ends at 5 from
    // the last case.
    const struct { int given, stored; } ratings[] = {
        { 3, 3 }, { -1, 0 }, { 99, 5 }, { std::numeric_limits<int>::min(), 0 }, { std::numeric_limits<int>::max(), 5 },
    };

    for (const auto& r : ratings)
    {
        browser->commitRating (path ("Keys/a.qzp"), r.given);
        EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, r.stored) << r.given;
        EXPECT_FALSE (browser->isStatusMessage()) << r.given;
    }

    // The name is given as UTF-8 bytes. The rename in column 0 must produce a file of exactly that
    // name, with no status message.
    const auto japanese = juce::String (juce::CharPointer_UTF8 ("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x91\xe3\x83\x83\xe3\x83\x89"));
    browser->commitCellEdit (path ("Keys/a.qzp"), 0, japanese);
    EXPECT_FALSE (browser->isStatusMessage()) << browser->getStatusText();
    EXPECT_TRUE (juce::File (path ("Keys/" + japanese + ".qzp")).existsAsFile());
    EXPECT_FALSE (juce::File (path ("Keys/a.qzp")).exists());

    browser->commitCellEdit (path ("Keys/" + japanese + ".qzp"), 3, japanese);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/" + japanese + ".qzp"))).author, japanese);
    // The rename kept the metadata, so the rating 5 stored last is still there.
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/" + japanese + ".qzp"))).rating, 5);
}

//==============================================================================





TEST_F (LibraryModelTest, AMessageThreadTimerTicksOnThroughAHundredMegabyteImport)
{
    // Eight presets of 12.5 MB, stored: 100 MB to read and write.
    juce::Random random (7);
    // The 12.5 MB of random bytes are generated once, and the same contents are used for all eight
    // entries.
    std::string big ((size_t) 12500000, '\0');

    for (auto& c : big)
        c = (char) random.nextInt (256);

    std::vector<std::pair<juce::String, std::string>> items;

    for (int i = 0; i < 8; ++i)
        items.push_back ({ "Huge/p" + juce::String (i) + ".qzp", big });

    const auto archive = writeZip (juce::File (path ("../huge.zip")), items);
    const auto plan = planPresetImport (archive, presetsRoot());
    ASSERT_TRUE (plan.isValid()) << plan.error;

    struct Ticker : juce::Timer
    {
        // The timer keeps the longest gap between ticks. Each tick measures time since the
        // previous one, or since the timer started.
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

    // "not done" is kept if the completion callback never runs, so the later check for an empty
    // error also proves that it ran.
    juce::String error = "not done";
    ASSERT_TRUE (browser->startImport (archive, plan, false, [&error] (const juce::String& e) { error = e; }));
    ticker.last = juce::Time::getMillisecondCounterHiRes();
    ticker.startTimer (10);

    // The message loop runs while the import works. Ticks can then only come late if the message
    // thread itself is held up.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isBusy(); }, 120000));
    ticker.stopTimer();

    EXPECT_EQ (error, "");
    EXPECT_TRUE (presetsRoot().getChildFile ("Huge/p7.qzp").existsAsFile());
    EXPECT_GE (ticker.ticks, 3);
    // At 10 ms ticks, at least three ticks must come in, and no gap may reach 500 ms during about
    // 100 MB of reads and writes.
    EXPECT_LT (ticker.longest, 500.0) << "the message thread stalled";
}

//==============================================================================

//==============================================================================






//==============================================================================
TEST_F (LibraryModelTest, SidebarClicksSelectAndADoubleClickLeavesTheSelectionAsItWas)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/Hard/b.qzp");
    writePreset ("Bass/c.qzp");
    scan();
    browser->getSelection().bank = "Bass";
    browser->updateListsAndStatus();

    // The first argument picks the list: true for the bank list and false for the category list.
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
    EXPECT_TRUE (browser->sidebarRowDoubleClicked (true, browser->findBankRow ("Bass")));
    EXPECT_EQ (browser->getSelection().bank, "Keys");

    // Stale rows do nothing.
    browser->sidebarRowClicked (true, 99);
    browser->sidebarRowClicked (false, -1);
    EXPECT_FALSE (browser->sidebarRowDoubleClicked (true, 99));
    EXPECT_EQ (browser->getSelection().bank, "Keys");

    // A keyboard move in between: the later double click leaves the selection.
    browser->sidebarRowClicked (true, browser->findBankRow ("Bass"));
    // A keyboard choice between the click and the double click means the double click no longer
    // undoes anything, so Bass stays selected.
    browser->bankRowChosenByKey (browser->findBankRow ("Bass"));
    browser->sidebarRowDoubleClicked (true, browser->findBankRow ("Bass"));
    EXPECT_EQ (browser->getSelection().bank, "Bass");
}


TEST_F (LibraryModelTest, AnAnswerWantedNowComesWhileAnotherThreadKeepsAskingForTheSameFolder)
{
    const auto folder = presetsRoot().getChildFile ("Keys");
    writeBytes (folder.getChildFile ("bank.png"), pngBytes (4, 4));

    BankPhotoCache cache ([] {});
    std::atomic<bool> stop { false };

    // The asker keeps requesting the same folder and then marking everything stale, so the folder
    // is always wanted again.
    std::thread asker ([&]
    {
        while (! stop)
            cache.find (folder.getFullPathName(), false), cache.markAllStale();
    });

    int late = 0;

    // Up to 3000 findNow calls with a 5-second limit each. A call counts as late if it returns no
    // picture or takes over 4 seconds.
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

// The preset rows' choices by row and value: current without a load, current
// and loaded, a rating edit written once at its end, the star and sorting.
TEST_F (LibraryModelTest, PresetRowChoicesRatingEditsAndSorting)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp", "<PresetMetadata rating=\"3\"/>");
    scan();
    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();

    int loads = 0;
    browser->setLoadCallback ([&loads] { ++loads; });

    // Selecting a row makes it current without calling the load callback, while activating a row
    // also loads it.
    browser->selectPresetRow (0);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/a.qzp"));
    EXPECT_EQ (browser->getSelectedPresetRow(), 0);
    EXPECT_EQ (loads, 0);

    browser->activatePresetRow (1);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/b.qzp"));
    EXPECT_EQ (browser->getSelectedPresetRow(), 1);
    EXPECT_EQ (loads, 1);

    // Stale rows do nothing.
    browser->selectPresetRow (2);
    browser->activatePresetRow (-1);
    EXPECT_FALSE (browser->beginRatingEdit (5));
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/b.qzp"));

    // An edit shows each rating at once and writes the file once, at its end;
    // ratings beyond 0 to 5 are held to them.
    ASSERT_TRUE (browser->beginRatingEdit (0));
    EXPECT_EQ (browser->getRatingEditRow(), 0);
    // 9 is shown as 5 at once, while the file keeps its rating 0 until the edit ends.
    browser->setRowRating (0, 9);
    EXPECT_EQ (browser->getEntries()[(size_t) browser->getPresetRows()[0]].rating, 5);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/a.qzp"));
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, 0);
    browser->setRowRating (0, 4);
    browser->endRatingEdit();
    EXPECT_EQ (browser->getRatingEditRow(), -1);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, 4);

    // An edit that changed nothing writes nothing.
    const auto written = juce::File (path ("Keys/b.qzp")).getLastModificationTime();
    ASSERT_TRUE (browser->beginRatingEdit (1));
    browser->setRowRating (1, 3);
    browser->endRatingEdit();
    EXPECT_EQ (juce::File (path ("Keys/b.qzp")).getLastModificationTime(), written);

    // The star.
    browser->toggleFavourite (browser->getPresetRows()[0]);
    EXPECT_TRUE (browser->getEntries()[(size_t) browser->getPresetRows()[0]].favourite);

    // Sorting by rating ascending, then descending; a column beyond the four
    // changes nothing.
    browser->sortByColumn (1);
    EXPECT_TRUE (browser->isSortAscending());
    EXPECT_EQ (browser->getEntries()[(size_t) browser->getPresetRows()[0]].name, "b");
    browser->sortByColumn (1);
    EXPECT_FALSE (browser->isSortAscending());
    EXPECT_EQ (browser->getEntries()[(size_t) browser->getPresetRows()[0]].name, "a");
    // sortColumnCount is one past the last column, so the sort column stays at 1.
    browser->sortByColumn (PresetLibrary::sortColumnCount);
    EXPECT_EQ (browser->getSortColumn(), 1);

    EXPECT_EQ (loads, 1);
}

// A factory preset's rating is not edited: the error is reported to whoever
// listens, and kept in the status line.
TEST_F (LibraryModelTest, AFactoryRatingEditIsRefusedAndReportedToTheListeners)
{
    const auto vendor = makerFolder().getChildFile ("Vendor");
    writeBytes (vendor.getChildFile ("Locked.qzp"), presetText());
    PresetLibraryProbe::locations (*browser).setDefault (presetsRoot().getFullPathName());
    // The extra location makes Vendor a bank whose preset the library treats as a factory preset.
    PresetLibraryProbe::locations (*browser).add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    scan();
    browser->getSelection().bank = "Vendor";
    browser->updateListsAndStatus();
    ASSERT_EQ (browser->getPresetRows().size(), 1u);

    struct Heard : PresetLibrary::Listener
    {
        juce::StringArray messages;
        void messageForUser (const juce::String& title, const juce::String& text) override  { messages.add (title + ": " + text); }
    } heard;

    browser->addListener (&heard);
    EXPECT_FALSE (browser->beginRatingEdit (0));
    browser->setRowRating (0, 4);
    browser->removeListener (&heard);

    // Both the refused begin and the refused setRowRating report to the listener, so it hears the
    // message twice.
    EXPECT_EQ (heard.messages, juce::StringArray ("Preset Browser: Factory presets cannot be edited",
                                                  "Preset Browser: Factory presets cannot be edited"));
    EXPECT_EQ (browser->getStatusText(), "Factory presets cannot be edited");
    EXPECT_EQ (browser->getEntries()[(size_t) browser->getPresetRows()[0]].rating, 0);
    EXPECT_EQ (readPresetMetadata (vendor.getChildFile ("Locked.qzp")).rating, 0);
}

// What a view hears: a scan's start and end, the rebuilt lists, the status
// changes, a file task's busy state; and nothing once it stopped listening.
TEST_F (LibraryModelTest, ListenersHearScansListsStatusAndTasksUntilTheyLeave)
{
    writePreset ("Keys/a.qzp");

    struct Heard : PresetLibrary::Listener
    {
        explicit Heard (PresetLibrary& l) : library (l) {}

        void listsChanged() override             { ++lists; }
        void selectedPresetRowChanged() override { ++selections; }
        void statusChanged() override            { statuses.add (library.getStatusText()); }
        void scanStateChanged() override         { scans.add (library.isScanInProgress() ? "running" : "ended"); }
        void busyChanged() override              { busy.add (library.isBusy() ? "busy" : "idle"); }

        PresetLibrary& library;
        int lists = 0, selections = 0;
        juce::StringArray statuses, scans, busy;
    } heard (*browser);

    browser->addListener (&heard);
    scan();
    EXPECT_EQ (heard.scans, juce::StringArray ("running", "ended"));
    // A scan rebuilds the lists at least twice, and its last status is the preset count.
    EXPECT_GE (heard.lists, 2);
    EXPECT_EQ (heard.statuses[heard.statuses.size() - 1], "1 presets");

    browser->setCurrentPresetPath (path ("Keys/a.qzp"));
    EXPECT_EQ (heard.selections, 1);

    const auto archive = writeZip (juce::File (path ("../bass.zip")), { { "Bass/b.qzp", presetText() } });
    const auto plan = planPresetImport (archive, presetsRoot());
    ASSERT_TRUE (plan.isValid()) << plan.error;
    ASSERT_TRUE (browser->startImport (archive, plan, false, nullptr));
    ASSERT_TRUE (browser->waitForTask (60000));
    // A file task reports busy then idle, and its status passes through "Importing presets...".
    EXPECT_EQ (heard.busy, juce::StringArray ("busy", "idle"));
    EXPECT_TRUE (heard.statuses.contains ("Importing presets..."));

    browser->removeListener (&heard);
    const auto listsBefore = heard.lists;
    const auto statusesBefore = heard.statuses.size();
    const auto scansBefore = heard.scans.size();
    browser->showError ("gone");
    browser->updateListsAndStatus();
    scan();
    // After removeListener, an error, a list update and a scan add nothing to any of the counts.
    EXPECT_EQ (heard.lists, listsBefore);
    EXPECT_EQ (heard.statuses.size(), statusesBefore);
    EXPECT_EQ (heard.scans.size(), scansBefore);
}
