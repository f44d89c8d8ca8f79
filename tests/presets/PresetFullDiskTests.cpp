// Every write of the library on a disk that is full: each case either
// succeeds with the bytes intact or reports failure with the old files intact.
#include "presets/PresetArchives.h"
#include "settings/FileReplacement.h"
#include "settings/GlobalSettings.h"

#include "PresetFixture.h"
#include "SmallDisk.h"

#include <sys/stat.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Every test starts with this folder empty, because SetUp deletes and recreates it, and
    // TearDown removes it again. The export tests and the checked-stream test mount the small disk
    // here.
    juce::File exportFolder()  { return homeFolder().getChildFile ("Exports"); }

    // A preset body of about this many bytes that no zip makes smaller.
    std::string bigPreset (size_t numBytes, int seed)
    {
        // The seed is passed straight to noise. The import test uses seeds 3 and 4 for its two
        // presets, each 20129 bytes.
        return presetText ("<PresetMetadata rating=\"2\" tags=\"" + noise (numBytes, seed) + "\"/>");
    }

    // Everything in the folder but the disk's own filler, hidden files included.
    juce::StringArray namesOnDisk (const juce::File& folder)
    {
        juce::StringArray names;

        // The small disk's own filler and "lost+found" are left out. Expected lists then name only
        // what the library left behind, such as a stray temporary file.
        for (const auto& item : platform::listFolder (folder))
            if (item.name != ".filler" && item.name != "lost+found")
                names.add (item.name);

        // This is a case-sensitive sort. It gives a fixed order, so results can be compared with
        // literal arrays such as { "Kelvane.fav", "Kelvane.qzs", "Meta.qzp" }.
        names.sort (false);
        return names;
    }

    // This adds a small mounted disk to the preset browser fixture. Each test mounts it over one
    // folder and fills it until only a few kilobytes are free.
    class FullDiskTest : public PresetBrowserTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture sets up first, so homeFolder exists before Exports is recreated
            // inside it.
            PresetBrowserTest::SetUp();
            exportFolder().deleteRecursively();
            exportFolder().createDirectory();
        }

        void TearDown() override
        {
            // The browser is released before the disk, and the disk before Exports is deleted.
            // This way no part of the library is still working on a mount while it is unmounted.
            browser.reset();
            disk.reset();
            exportFolder().deleteRecursively();
            PresetBrowserTest::TearDown();
        }

        // Assigning a new disk destroys any earlier one, so a test holds one mount at a time. The
        // returned reference stays valid until the next mount or TearDown.
        SmallDisk& mount (const juce::File& folder, int kilobytes = 64)
        {
            disk = std::make_unique<SmallDisk> (folder, kilobytes);
            return *disk;
        }

        juce::File writeArchive (const juce::String& name, const std::vector<std::pair<juce::String, std::string>>& items)
        {
            juce::ZipFile::Builder builder;

            // The stream copies the bytes because its last argument is true, so it does not depend
            // on items outliving the builder. The builder takes ownership of the raw stream.
            for (const auto& [entry, bytes] : items)
                builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 9, entry,
                                  juce::Time (2023, 4, 5, 6, 7, 8));

            // A fixed timestamp on every entry means the archive's bytes depend only on names and
            // contents.
            const auto file = exportFolder().getChildFile (name);
            juce::FileOutputStream out (file);
            // FileOutputStream opens an existing file for appending. Rewinding and truncating
            // makes a second archive of the same name replace the first instead of growing it.
            out.setPosition (0);
            out.truncate();
            builder.writeToStream (out, nullptr);
            return file;
        }

        std::unique_ptr<SmallDisk> disk;
    };
}

// A CheckedFileOutput that wrote 20129 bytes onto a disk with 8192 free must report failure from
// finish(). The same stream on the home disk must report success with every byte in place.
TEST_F (FullDiskTest, TheCheckedStreamSaysWhenTheBytesDidNotAllArrive)
{
    auto& small = mount (exportFolder());
    KELVANE_NEEDS_SMALL_DISK (small);
    small.fillUntilFree (8192);

    const auto bytes = noise (20129, 1);
    CheckedFileOutput out (exportFolder().getChildFile ("cut.qzp"));
    ASSERT_TRUE (out.openedOk());
    // The write's own outcome is not checked. The shortfall is expected to surface only at
    // finish().
    out.write (bytes.data(), bytes.size());
    EXPECT_FALSE (out.finish());

    // The same stream on a disk with room is whole.
    const auto roomy = homeFolder().getChildFile ("whole.qzp");
    {
        // homeFolder is not under the small mount, so this stream has room. The scope closes it
        // before its bytes are read back.
        CheckedFileOutput whole (roomy);
        whole.write (bytes.data(), bytes.size());
        EXPECT_TRUE (whole.finish());
    }
    EXPECT_EQ (readBytes (roomy), bytes);
    roomy.deleteFile();
}

// Metadata, favourites and product settings each hold their old bytes when a larger replacement
// cannot fit in 2048 free bytes.
TEST_F (FullDiskTest, SmallFilesAreReplacedWholeOrNotAtAll)
{
    auto& small = mount (settingsFolder());
    KELVANE_NEEDS_SMALL_DISK (small);

    const auto preset = settingsFolder().getChildFile ("Meta.qzp");
    const auto oldPreset = presetText ("<PresetMetadata rating=\"4\"/>");
    // The old versions are written while the disk still has room. The disk is filled only after
    // they are read back as the reference bytes.
    writeBytes (preset, oldPreset);
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites><Preset path=\"Keys/a.qzp\"/></OvaltrixPresetFavorites>");
    writeProductSettings ("QZ-KelvanePalette=\"3\"");
    const auto oldFavourites = readBytes (favouritesFile());
    const auto oldSettings = readBytes (productSettingsFile());
    small.fillUntilFree (2048);

    // Metadata: too long for what is left.
    PresetInfo info;
    info.rating = 1;
    // 20000 bytes of tags cannot fit in 2048 free bytes. The metadata write must fail and leave
    // the old preset file untouched.
    info.tags = noise (20000, 2);
    EXPECT_EQ (writePresetMetadata (preset, info), "Could not write preset metadata");
    EXPECT_EQ (readBytes (preset), oldPreset);

    // Favourites.
    PresetFavourites favourites;
    favourites.load (favouritesFile());

    // 400 paths of about 30 characters each make the file well over 2048 bytes, so saving must
    // fail.
    for (int i = 0; i < 400; ++i)
        favourites.add ("Keys/" + juce::String (i) + "-" + juce::String (noise (20, i)) + ".qzp");

    EXPECT_FALSE (favourites.save (favouritesFile()));
    EXPECT_EQ (readBytes (favouritesFile()), oldFavourites);

    // Product settings.
    GlobalSettings settings;
    settings.reloadProductSettings();

    // 200 keys of 30 noise characters push the product settings past the free space in the same
    // way.
    for (int i = 0; i < 200; ++i)
        settings.setProductInt ("QZ-" + juce::String (noise (30, i)), i);

    EXPECT_FALSE (settings.saveProductSettings());
    EXPECT_EQ (readBytes (productSettingsFile()), oldSettings);

    // Only the three files written at the start remain. No temporary or half-written file is left
    // by the three failed writes.
    EXPECT_EQ (namesOnDisk (settingsFolder()), juce::StringArray ({ "Kelvane.fav", "Kelvane.qzs", "Meta.qzp" }));
}

TEST_F (FullDiskTest, AnImportThatDoesNotFitKeepsTheOldBank)
{
    auto& small = mount (presetsRoot());
    KELVANE_NEEDS_SMALL_DISK (small);

    // Old.qzp is the bank content that must survive. A scan makes the browser aware of Strings
    // before the import.
    const auto old = writePreset ("Strings/Old.qzp", "<PresetMetadata rating=\"5\"/>");
    const auto oldBytes = readBytes (old);
    scan();

    // Two presets of about 20 KB of noise come to about 40 KB, which is far more than the 12 KB
    // left free.
    const auto archive = writeArchive ("Strings.zip", { { "Strings/Lead.qzp", bigPreset (20129, 3) },
                                                        { "Strings/Pad.qzp", bigPreset (20129, 4) } });
    small.fillUntilFree (12 * 1024);

    const auto plan = planPresetImport (archive, presetsRoot());
    // The third argument is true here and in the bank-replacement test below, and false where an
    // import only adds a new bank elsewhere.
    const auto error = browser->importPresetArchive (archive, plan, true);
    // The import sets off a rescan. Waiting for it means the checks see both the disk and the
    // browser settled.
    browser->waitForScanAndApply (20000);

    EXPECT_EQ (error, "Could not finish imported preset");
    EXPECT_EQ (readBytes (old), oldBytes);
    // Only Strings/Old.qzp remains. No Lead.qzp, Pad.qzp or working folder is left next to it.
    EXPECT_EQ (namesOnDisk (presetsRoot()), juce::StringArray ("Strings"));
    EXPECT_EQ (namesOnDisk (presetsRoot().getChildFile ("Strings")), juce::StringArray ("Old.qzp"));
}

TEST_F (FullDiskTest, AnExportThatDoesNotFitKeepsTheOlderArchive)
{
    auto& small = mount (exportFolder());
    KELVANE_NEEDS_SMALL_DISK (small);

    // Three presets carry about 20 KB of noise each, so the archive cannot fit in the 16 KB left
    // free below.
    for (int i = 0; i < 3; ++i)
        writePreset ("Keys/" + juce::String (i) + ".qzp", "<PresetMetadata tags=\"" + noise (20129, 10 + i) + "\"/>");

    scan();
    browser->getSelection().bank = "Keys";
    juce::StringArray paths;

    for (const auto& entry : browser->getEntries())
        paths.add (entry.path);

    const auto archive = exportFolder().getChildFile ("Kelvane Keys Presets.zip");
    // An older 4000-byte archive already sits at the target name. It must come out byte for byte
    // unchanged.
    const auto older = noise (4000, 20);
    writeBytes (archive, older);
    small.fillUntilFree (16 * 1024);

    // Straight onto the full disk.
    const auto error = browser->exportPresetArchive (paths, archive);
    // Either message is accepted, because whether the disk runs out while writing or while
    // finishing depends on where the bytes stop.
    EXPECT_TRUE (error == "Could not write preset archive" || error == "Could not finish preset archive") << error;
    EXPECT_FALSE (browser->getStatusText().startsWith ("Exported"));
    EXPECT_EQ (readBytes (archive), older);

    // Written on a roomy disk first, then placed on the full one.
    const auto temporary = homeFolder().getChildFile ("Kelvane Keys Presets.zip");
    ASSERT_EQ (browser->exportPresetArchive (paths, temporary), "");
    EXPECT_EQ (browser->installExportedArchive (temporary, archive), "Could not write preset archive");
    EXPECT_EQ (readBytes (archive), older);
    // The temporary file is removed even though installing it failed.
    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (namesOnDisk (exportFolder()), juce::StringArray ("Kelvane Keys Presets.zip"));
}

TEST_F (FullDiskTest, AMoveOntoAFullDiskKeepsTheSource)
{
    // The preset is written before Small is mounted, so it lives on the normal disk. The move into
    // Small then crosses file systems.
    writePreset ("Keys/Big.qzp", "<PresetMetadata tags=\"" + noise (20129, 30) + "\"/>");
    auto& small = mount (presetsRoot().getChildFile ("Small"));
    KELVANE_NEEDS_SMALL_DISK (small);

    const auto source = presetsRoot().getChildFile ("Keys/Big.qzp");
    const auto bytes = readBytes (source);
    // 4096 free bytes are less than the preset's 20 KB of tags, so copying it across must fail.
    small.fillUntilFree (4096);
    scan();

    EXPECT_EQ (browser->movePreset (source.getFullPathName(), browser->resolveFolderTarget ("Small", {})),
               "Could not move preset");
    EXPECT_EQ (readBytes (source), bytes);
    // The failed move leaves nothing in Small, not even a partial copy.
    EXPECT_TRUE (namesOnDisk (presetsRoot().getChildFile ("Small")).isEmpty());
    // Any scan the move set off is let finish before the second attempt.
    browser->waitForScanAndApply (20000);

    // With room, the move across file systems carries the bytes and then drops the source.
    presetsRoot().getChildFile ("Small/.filler").deleteFile();
    EXPECT_EQ (browser->movePreset (source.getFullPathName(), browser->resolveFolderTarget ("Small", {})), "");
    EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Small/Big.qzp")), bytes);
    EXPECT_FALSE (source.exists());
    browser->waitForScanAndApply (20000);
}

// A bank folder holding a mounted disk cannot be cleared for replacement. The import is refused
// before anything changes, and the bank keeps both its preset and its mount point.
TEST_F (FullDiskTest, ABankHoldingWhatCannotBeRemovedIsNotReplaced)
{
    const auto old = writePreset ("Strings/Old.qzp");
    const auto oldBytes = readBytes (old);
    // The mount sits inside the bank's folder, so removing Strings would have to remove a mount
    // point.
    auto& inside = mount (presetsRoot().getChildFile ("Strings/Mounted"));
    KELVANE_NEEDS_SMALL_DISK (inside);
    writeBytes (presetsRoot().getChildFile ("Strings/Mounted/Deep.qzp"), presetText());
    scan();

    const auto archive = writeArchive ("Strings.zip", { { "Strings/Lead.qzp", presetText() } });
    const auto plan = planPresetImport (archive, presetsRoot());
    const auto error = browser->importPresetArchive (archive, plan, true);
    browser->waitForScanAndApply (20000);

    // The error comes from preparing the old bank, so Lead.qzp is never placed.
    EXPECT_EQ (error, "Could not prepare existing preset bank for replacement");
    EXPECT_EQ (readBytes (old), oldBytes);
    EXPECT_EQ (namesOnDisk (presetsRoot()), juce::StringArray ("Strings"));
    EXPECT_EQ (namesOnDisk (presetsRoot().getChildFile ("Strings")), juce::StringArray ({ "Mounted", "Old.qzp" }));
}

// A disk mounted inside a folder is not the folder's to delete.
TEST_F (FullDiskTest, DeletingATreeNeverEntersADiskMountedInside)
{
    writePreset ("Strings/Old.qzp");
    auto& inside = mount (presetsRoot().getChildFile ("Strings/Mounted"));
    KELVANE_NEEDS_SMALL_DISK (inside);
    const auto deep = presetsRoot().getChildFile ("Strings/Mounted/Deep.qzp");
    writeBytes (deep, presetText());

    // deleteTree must report failure, because it cannot remove the mounted folder. Deep.qzp on
    // that disk must still hold its bytes.
    EXPECT_FALSE (platform::deleteTree (presetsRoot().getChildFile ("Strings")));
    EXPECT_EQ (readBytes (deep), presetText());
}

// A star shows what is stored; a failed write says so.
TEST_F (FullDiskTest, AStarThatCannotBeStoredIsReportedAndNotShown)
{
    writePreset ("Keys/a.qzp");
    // The file stars b, while starAndStore stars entry 0. The file must still hold only b after
    // each failed write.
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites><Preset path=\"Keys/b.qzp\"/></OvaltrixPresetFavorites>");
    const auto oldFavourites = readBytes (favouritesFile());
    scan();

    // A folder that may not be written.
    ASSERT_TRUE (settingsFolder().setReadOnly (true, false));
    starAndStore (*browser, 0);
    // The folder is made writable again straight after the attempt, so the later checks and
    // TearDown can work on it.
    settingsFolder().setReadOnly (false, false);

    EXPECT_EQ (browser->getStatusText(), "Could not save favourites: the file or its folder is read-only");
    // A star whose write failed is not shown as set.
    EXPECT_FALSE (browser->getEntries()[0].favourite);
    EXPECT_EQ (readBytes (favouritesFile()), oldFavourites);

    // A full disk.
    auto& small = mount (settingsFolder(), 64);
    KELVANE_NEEDS_SMALL_DISK (small);
    std::string many = "<OvaltrixPresetFavorites>";

    // 200 paths of 60 noise characters each make the favourites file several kilobytes. Rewriting
    // it with one more star cannot fit in the 1024 bytes left free.
    for (int i = 0; i < 200; ++i)
        many += "<Preset path=\"Keys/" + noise (60, i) + ".qzp\"/>";

    many += "</OvaltrixPresetFavorites>";
    writeBytes (favouritesFile(), many);
    small.fillUntilFree (1024);

    starAndStore (*browser, 0);
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites");
    EXPECT_FALSE (browser->getEntries()[0].favourite);
    EXPECT_EQ (readBytes (favouritesFile()), many);
}

// A star that cannot follow its preset (a move, a bank's new name) is not
// lost in silence: the operation says so, and a failed star stays in the
// status line past the next scan.
TEST_F (FullDiskTest, AStarThatCannotFollowItsPresetIsReportedUntilSeen)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Pads/c.qzp");

    auto& small = mount (settingsFolder(), 64);
    KELVANE_NEEDS_SMALL_DISK (small);
    // a and b are starred, so moving a and renaming Keys both need the favourites file rewritten,
    // and that rewrite cannot fit on the filled disk.
    std::string many = "<OvaltrixPresetFavorites><Preset path=\"Keys/a.qzp\"/><Preset path=\"Keys/b.qzp\"/>";

    for (int i = 0; i < 200; ++i)
        many += "<Preset path=\"Keys/" + noise (60, i) + ".qzp\"/>";

    many += "</OvaltrixPresetFavorites>";
    writeBytes (favouritesFile(), many);
    scan();
    ASSERT_TRUE (browser->getEntries()[(size_t) indexOf ("Keys/a.qzp")].favourite);
    small.fillUntilFree (1024);

    // The move itself succeeds; only the star's update fails. The returned message says both.
    EXPECT_EQ (browser->movePreset (path ("Keys/a.qzp"), browser->resolveFolderTarget ("Pads", {})),
               "The preset was moved, but its star could not be moved with it: Could not save favourites");
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Pads/a.qzp").existsAsFile());
    EXPECT_EQ (readBytes (favouritesFile()), many);

    // b is the starred preset left in Keys. Its star cannot follow it to Synths.
    EXPECT_EQ (browser->renamePresetFolder (browser->resolveFolderTarget ("Keys", {}), "Synths"),
               "The folder was renamed, but the stars of its presets could not be moved with it: Could not save favourites");
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Synths/b.qzp").existsAsFile());
    EXPECT_EQ (readBytes (favouritesFile()), many);

    // A star that fails on its own: the status keeps it through a scan.
    starAndStore (*browser, indexOf ("Pads/c.qzp"));
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites");
    scan();
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites");
}

// A failed write whose result the message thread has not taken yet when the
// next star is written: the failure is still told, and the marks show what
// the file holds.
TEST_F (PresetBrowserTest, AFailureNotYetShownOutlivesTheNextWrite)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites/>");
    scan();

    // A folder that may not be written.
    ASSERT_TRUE (settingsFolder().setReadOnly (true, false));
    // toggleFavourite returns before the write is done. The loop below waits up to about 20
    // seconds, in 5 ms steps, for the background write to end without handing its result to the
    // message thread.
    browser->toggleFavourite (indexOf ("Keys/a.qzp"));

    for (int waited = 0; browser->isWritingFavouritesInBackground() && waited < 20000; waited += 5)
        juce::Thread::sleep (5);

    // The folder is writable again, so the second star's write succeeds while the first failure is
    // still untold.
    settingsFolder().setReadOnly (false, false);
    starAndStore (*browser, indexOf ("Keys/b.qzp"));

    // The earlier failure is still the status after the later write succeeded.
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites: the file or its folder is read-only");
    // a is unmarked because the file never held it, while b is marked and stored.
    EXPECT_FALSE (browser->getEntries()[(size_t) indexOf ("Keys/a.qzp")].favourite);
    EXPECT_TRUE (browser->getEntries()[(size_t) indexOf ("Keys/b.qzp")].favourite);

    PresetFavourites stored;
    ASSERT_TRUE (stored.load (favouritesFile()));
    EXPECT_EQ (stored.getKeys(), juce::StringArray ("Keys/b.qzp"));
}

TEST_F (PresetBrowserTest, AFavouritesFileTheReaderRefusesIsKeptAsideNotWrittenOver)
{
    writePreset ("Keys/a.qzp");

    // Saved as UTF-16 by an editor.
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-16\"?><OvaltrixPresetFavorites><Preset path=\"Keys/b.qzp\"/>"
                             "<Preset path=\"Keys/c.qzp\"/></OvaltrixPresetFavorites>");
    // A byte-order mark FF FE, followed by each character as a little-endian 16-bit value, gives
    // UTF-16 text that the favourites reader refuses.
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        utf16.writeShort ((short) *p);

    // These exact bytes are what must turn up again in Kelvane.fav.unreadable.
    const std::string unreadable (static_cast<const char*> (utf16.getData()), utf16.getDataSize());
    writeBytes (favouritesFile(), unreadable);
    scan();

    starAndStore (*browser, 0);

    EXPECT_EQ (browser->getStatusText(), "The favourites file could not be read; it was kept as Kelvane.fav.unreadable");
    EXPECT_EQ (readBytes (settingsFolder().getChildFile ("Kelvane.fav.unreadable")), unreadable);
    EXPECT_TRUE (browser->getEntries()[0].favourite);

    PresetFavourites stored;
    EXPECT_TRUE (stored.load (favouritesFile()));
    // The file now holds only a. b and c from the refused file are not carried over; they stay
    // only in the kept-aside copy.
    EXPECT_EQ (stored.getKeys(), juce::StringArray ("Keys/a.qzp"));

    // The next star writes the file as usual and keeps the one aside.
    starAndStore (*browser, 0);
    EXPECT_EQ (browser->getStatusText(), "1 presets");
    EXPECT_EQ (readBytes (settingsFolder().getChildFile ("Kelvane.fav.unreadable")), unreadable);
}

#if ! JUCE_WINDOWS
// A file marked read-only stays as it is (root may write anything, so the
// marks themselves are what counts); a link is written through, as listed.
TEST_F (PresetBrowserTest, ReadOnlyFilesAreRefusedAndLinksWrittenThrough)
{
    // The preset starts with rating 1 and is then set to mode 0444.
    const auto preset = writePreset ("Keys/Locked.qzp", "<PresetMetadata rating=\"1\"/>");
    const auto presetBytes = readBytes (preset);
    ::chmod (preset.getFullPathName().toRawUTF8(), 0444);

    PresetInfo info;
    info.rating = 5;
    EXPECT_EQ (writePresetMetadata (preset, info), "This preset file is read-only");
    EXPECT_EQ (readBytes (preset), presetBytes);

    struct stat mode;
    ASSERT_EQ (::stat (preset.getFullPathName().toRawUTF8(), &mode), 0);
    // The refused write also leaves the permission bits at exactly 0444.
    EXPECT_EQ (mode.st_mode & 0777, 0444u);

    // Favourites.
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites><Preset path=\"Keys/b.qzp\"/></OvaltrixPresetFavorites>");
    const auto favouritesBytes = readBytes (favouritesFile());
    ::chmod (favouritesFile().getFullPathName().toRawUTF8(), 0444);
    scan();
    starAndStore (*browser, 0);
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites: the file or its folder is read-only");
    EXPECT_EQ (readBytes (favouritesFile()), favouritesBytes);
    ::chmod (favouritesFile().getFullPathName().toRawUTF8(), 0644);

    // Settings.
    writeProductSettings ("QZ-KelvanePalette=\"3\"");
    const auto settingsBytes = readBytes (productSettingsFile());
    ::chmod (productSettingsFile().getFullPathName().toRawUTF8(), 0444);
    // This fresh instance loads the file written above, and only the one value changes.
    GlobalSettings settings;
    settings.setProductInt ("QZ-KelvanePalette", 4);
    EXPECT_FALSE (settings.saveProductSettings());
    EXPECT_EQ (readBytes (productSettingsFile()), settingsBytes);
    ::chmod (productSettingsFile().getFullPathName().toRawUTF8(), 0644);
    ::chmod (preset.getFullPathName().toRawUTF8(), 0644);

    // A linked preset keeps its link; its target takes the metadata, and the
    // link can still be moved and deleted.
    const auto target = homeFolder().getChildFile ("linked-target.qzp");
    // The target lies outside the presets root, so only the link is inside the library.
    writeBytes (target, presetText());
    const auto link = presetsRoot().getChildFile ("Keys/Linked.qzp");
    // This creates the link Keys/Linked.qzp pointing at target, overwriting anything already
    // there.
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    // info still holds rating 5 from above. The write goes through the link into target and leaves
    // the link itself a link.
    EXPECT_EQ (writePresetMetadata (link, info), "");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (readPresetMetadata (target).rating, 5);
    scan();

    EXPECT_EQ (browser->movePreset (link.getFullPathName(), browser->resolveFolderTarget ("Pads", {})), "");
    browser->waitForScanAndApply (20000);
    const auto moved = presetsRoot().getChildFile ("Pads/Linked.qzp");
    // Moving it keeps it a symbolic link rather than a copy of the target.
    EXPECT_TRUE (moved.isSymbolicLink());
    EXPECT_EQ (browser->deletePreset (moved.getFullPathName()), "");
    browser->waitForScanAndApply (20000);
    // Deleting the moved link removes only the link, so the target file survives.
    EXPECT_TRUE (target.existsAsFile());
    target.deleteFile();
}
#endif

#ifdef KELVANE_FILE_CONTENDER
// Instances in other processes: every star and every setting of each stays.
namespace
{
    // Another instance in its own process holding the Settings folder's lock.
    struct LockHolder
    {
        // This starts the contender in "hold" mode with "L" and the hold time in milliseconds.
        explicit LockHolder (int milliseconds)
        {
            started = process.start (juce::StringArray { KELVANE_FILE_CONTENDER, "hold", "L", juce::String (milliseconds) });

            // Its first line comes once it holds the lock.
            char line[16] = {};
            // started is true only if the process launched and its first six bytes of output are
            // exactly "locked". That means the lock is held before any test step runs.
            started = started && process.readProcessOutput (line, 6) == 6 && juce::String (line, 6) == "locked";
        }

        // Waiting up to 60 seconds for the child to exit means that, after a holder's scope, the
        // lock is known to be free.
        ~LockHolder()  { process.waitForProcessToFinish (60000); }

        juce::ChildProcess process;
        bool started = false;
    };
}

// The message thread never waits for another process's lock, and never writes
// without it: a star shows at once and is written once the lock is free.
TEST_F (PresetBrowserTest, AStarWhileAnotherProcessHoldsTheLockIsWrittenLaterUnderTheLock)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    scan();
    // The favourites file may not exist yet. A missing file counts as an empty string both before
    // and during the hold.
    const auto before = favouritesFile().exists() ? readBytes (favouritesFile()) : std::string();

    {
        LockHolder holder (4000);
        ASSERT_TRUE (holder.started);

        // a is starred, while b is starred and then unstarred, so the net change is a alone. That
        // is the only key the file must end with.
        browser->toggleFavourite (indexOf ("Keys/a.qzp"));
        browser->toggleFavourite (indexOf ("Keys/b.qzp"));
        browser->toggleFavourite (indexOf ("Keys/b.qzp"));

        // Back while the other process still holds the lock, nothing written.
        EXPECT_TRUE (holder.process.isRunning());
        EXPECT_EQ (favouritesFile().exists() ? readBytes (favouritesFile()) : std::string(), before);
        EXPECT_TRUE (browser->getEntries()[(size_t) indexOf ("Keys/a.qzp")].favourite);
        EXPECT_FALSE (browser->getEntries()[(size_t) indexOf ("Keys/b.qzp")].favourite);
        EXPECT_TRUE (browser->isWritingFavouritesInBackground());
    }

    // The holder's scope has ended, so its process has exited and the background write can take
    // the lock.
    ASSERT_TRUE (browser->waitForFavouritesWritten (20000));
    PresetFavourites stored;
    ASSERT_TRUE (stored.load (favouritesFile()));
    EXPECT_EQ (stored.getKeys(), juce::StringArray ("Keys/a.qzp"));
    EXPECT_TRUE (browser->getEntries()[(size_t) indexOf ("Keys/a.qzp")].favourite);
    EXPECT_TRUE (browser->getFavouritesProblem().isEmpty());
}

// A lock held past the writer's patience: nothing is written, the failure is
// reported and stays in the status line, and the stars show what is stored.
TEST_F (PresetBrowserTest, AStarThatNeverGetsTheLockIsReportedAndNotShown)
{
    writePreset ("Keys/a.qzp");
    scan();
    // 300 ms of patience is far less than the 3000 ms hold, so the writer gives up while the
    // holder is still running.
    browser->setFavouritesLockPatience (300);

    {
        LockHolder holder (3000);
        ASSERT_TRUE (holder.started);

        browser->toggleFavourite (0);
        EXPECT_TRUE (browser->getEntries()[0].favourite);
        ASSERT_TRUE (browser->waitForFavouritesWritten (20000));
        EXPECT_TRUE (holder.process.isRunning());
    }

    // Giving up writes nothing at all, not even an empty favourites file.
    EXPECT_FALSE (favouritesFile().exists());
    EXPECT_FALSE (browser->getEntries()[0].favourite);
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites: another program keeps the Settings folder locked");
    scan();
    // The lock failure stays the status through the next scan.
    EXPECT_EQ (browser->getStatusText(), "Could not save favourites: another program keeps the Settings folder locked");
}

// A settings save never waits for another process's lock and never writes
// past it: the change is written in the background once the lock is free,
// and again with the next save of the same instance.
TEST_F (PresetTest, ASettingIsNeverWrittenPastAnotherProcesssLock)
{
    GlobalSettings settings;
    settings.setProductInt ("Before", 1);
    // With no other process, the first save succeeds, and its bytes are what must stay unchanged
    // during the hold.
    ASSERT_TRUE (settings.saveProductSettings());
    const auto before = readBytes (productSettingsFile());

    {
        LockHolder holder (3000);
        ASSERT_TRUE (holder.started);
        settings.setProductInt ("During", 2);
        settings.setGlobalInt ("QZ-DarkMode", 1);
        // The save under the other process's lock reports false at once instead of waiting. The
        // global save's result is not checked.
        EXPECT_FALSE (settings.saveProductSettings());
        settings.saveGlobalSettings();

        // Back while the other process still holds the lock, nothing written.
        EXPECT_TRUE (holder.process.isRunning());
        EXPECT_EQ (readBytes (productSettingsFile()), before);
        // Pending writes are tracked for GlobalSettings as a whole, through a static call, not per
        // instance.
        EXPECT_TRUE (GlobalSettings::hasPendingWrites());
    }

    ASSERT_TRUE (GlobalSettings::waitForPendingWrites (20000));
    // Fresh instances read from disk, so these checks show the background write really reached the
    // files.
    EXPECT_EQ (GlobalSettings().getProductInt ("During"), 2);
    EXPECT_TRUE (GlobalSettings().getGlobalBool ("QZ-DarkMode", false));

    // A later save from the same instance keeps the value written in the background alongside the
    // new one.
    settings.setProductInt ("After", 3);
    ASSERT_TRUE (settings.saveProductSettings());
    GlobalSettings other;
    EXPECT_EQ (other.getProductInt ("Before"), 1);
    EXPECT_EQ (other.getProductInt ("During"), 2);
    EXPECT_EQ (other.getProductInt ("After"), 3);
}

TEST_F (PresetTest, InstancesInOtherProcessesLoseNoStarAndNoSetting)
{
    // Stars run 2 processes for 300 rounds each, and settings run 3 processes for 100 rounds each.
    // Each child gets its own letter, starting at 'A'.
    const struct { const char* mode; int processes; int rounds; } cases[] = {
        { "stars",    2, 300 },
        { "settings", 3, 100 },
    };

    for (const auto& c : cases)
    {
        std::vector<std::unique_ptr<juce::ChildProcess>> children;

        for (int p = 0; p < c.processes; ++p)
        {
            children.push_back (std::make_unique<juce::ChildProcess>());
            ASSERT_TRUE (children.back()->start (juce::StringArray { KELVANE_FILE_CONTENDER, c.mode,
                                                                     juce::String::charToString ((juce::juce_wchar) ('A' + p)),
                                                                     juce::String (c.rounds) }));
        }

        for (auto& child : children)
        {
            // All output is read before waiting, so it can be printed if the child exits with a
            // failure.
            const auto output = child->readAllProcessOutput();
            ASSERT_TRUE (child->waitForProcessToFinish (120000)) << c.mode;
            EXPECT_EQ (child->getExitCode(), 0u) << c.mode << ": failed saves " << output;
        }

        juce::StringArray stored;

        if (juce::String (c.mode) == "stars")
        {
            PresetFavourites favourites;
            favourites.load (favouritesFile());
            stored = favourites.getKeys();
        }
        else
        {
            // In settings mode, the stored entries are counted as attribute names on the root
            // element of the product settings file.
            const auto root = juce::parseXML (productSettingsFile());
            ASSERT_NE (root, nullptr);

            for (int i = 0; i < root->getNumAttributes(); ++i)
                stored.add (root->getAttributeName (i));
        }

        // The test expects one stored entry per round per process, so 600 stars and 300 settings.
        // Any lost write makes the count short.
        EXPECT_EQ (stored.size(), c.processes * c.rounds) << c.mode;
    }
}
#endif
