/*
 * Tests exporting presets to zip archives and importing them back as banks, using the browser and
 * library of the preset browser fixture. Archives are built in memory with JUCE's zip builder, and
 * some tests then patch header bytes in place (sizes, attributes, name bytes) to make archives an
 * ordinary writer would not produce. Each import test plans with planPresetImport, passes that
 * plan (or a hand-made one) to importPresetArchive, waits for the rescan, and checks the tree on
 * disk, the stars on disk and the browser's status text. The Downloads folder under the test home
 * is emptied before and after each test, so every check of what it holds starts from nothing.
 */
#include "presets/PresetArchives.h"

#include "PresetFixture.h"

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // One entry for zipOf. Its name is stored exactly as given, so tests can use backslashes, dots
    // or trailing slashes that the exporter would never write.
    struct ZipItem
    {
        juce::String name;
        std::string bytes;
    };

    // Builds an archive in memory, with entries in the given order at compression level 9. Every
    // entry gets the same fixed time, and the import test reads its year back from the unpacked
    // file. Duplicate names are written as they are, which gives archives with two entries under
    // one name.
    juce::MemoryBlock zipOf (const std::vector<ZipItem>& items)
    {
        juce::ZipFile::Builder builder;

        for (const auto& item : items)
            builder.addEntry (new juce::MemoryInputStream (item.bytes.data(), item.bytes.size(), true), 9, item.name,
                              juce::Time (2023, 4, 5, 6, 7, 8));

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // The central directory records of a zip, as offsets into it.
    std::vector<size_t> centralRecords (const juce::MemoryBlock& zip)
    {
        const auto* bytes = static_cast<const unsigned char*> (zip.getData());
        // Assumes the end record is the archive's last 22 bytes, that is, no archive comment
        // follows it. In that record the entry count sits at offset 10 and the directory's start
        // at offset 16.
        const auto end = zip.getSize() - 22;
        const auto count = (size_t) juce::ByteOrder::littleEndianShort (bytes + end + 10);
        auto offset = (size_t) juce::ByteOrder::littleEndianInt (bytes + end + 16);
        std::vector<size_t> records;

        for (size_t i = 0; i < count; ++i)
        {
            records.push_back (offset);
            // Each central record is 46 fixed bytes plus its name, extra field and comment, whose
            // lengths sit at offsets 28, 30 and 32. For example, a 10-byte name with no extras
            // gives 56, so the next record starts 56 bytes on.
            offset += 46u + (size_t) juce::ByteOrder::littleEndianShort (bytes + offset + 28)
                          + (size_t) juce::ByteOrder::littleEndianShort (bytes + offset + 30)
                          + (size_t) juce::ByteOrder::littleEndianShort (bytes + offset + 32);
        }

        return records;
    }

    // Writes value little-endian over the four bytes at offset, as zip headers store it. The
    // caller must keep offset + 4 within the block.
    void patch32 (juce::MemoryBlock& zip, size_t offset, juce::uint32 value)
    {
        auto* bytes = static_cast<unsigned char*> (zip.getData()) + offset;

        for (int i = 0; i < 4; ++i)
            bytes[i] = (unsigned char) (value >> (8 * i));
    }

    // What an entry claims it unpacks to, in its central and its local header.
    void declareSize (juce::MemoryBlock& zip, size_t entry, juce::uint32 size)
    {
        const auto record = centralRecords (zip)[entry];
        // Record offset 24 holds the uncompressed size, and offset 42 points at the entry's local
        // header, whose own uncompressed size sits at 22. Patching both keeps the two headers in
        // agreement, so whichever one a reader trusts sees the false size.
        patch32 (zip, record + 24, size);
        patch32 (zip, juce::ByteOrder::littleEndianInt (static_cast<const char*> (zip.getData()) + record + 42) + 22, size);
    }

    void markAsLink (juce::MemoryBlock& zip, size_t entry)
    {
        // Overwrites the external attributes at offset 38 of the entry's central record. The
        // unsafe-entries test expects an entry marked this way to be treated as a link and not
        // imported.
        patch32 (zip, centralRecords (zip)[entry] + 38, 0xa1ff0000u);
    }

    // Exports land here and writeArchive puts archives here; the fixture deletes the folder around
    // each test.
    juce::File downloads()  { return homeFolder().getChildFile ("Downloads"); }

    juce::File writeArchive (const juce::String& fileName, const juce::MemoryBlock& zip)
    {
        // Not through getChildFile, which reads "~.zip" as a home folder.
        const juce::File file (downloads().getFullPathName() + "/" + fileName);
        writeBytes (file, std::string (static_cast<const char*> (zip.getData()), zip.getSize()));
        return file;
    }

    // Lists entry names in the order JUCE's reader reports them, so the export test can compare
    // that order with the expected path order.
    std::vector<juce::String> entryNames (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        std::vector<juce::String> names;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.push_back (zip.getEntry (i)->filename);

        return names;
    }

    // Everything below a folder, relative to it, sorted; hidden files too.
    juce::StringArray treeBelow (const juce::File& folder)
    {
        juce::StringArray items;

        // No links are followed: a link inside the tree is listed but never entered, so one
        // pointing outside cannot pull in files from elsewhere.
        for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                       juce::File::FollowSymlinks::no))
            items.add (item.getRelativePathFrom (folder));

        // sort (false) compares case-sensitively, so upper case comes first and "Mine.ZIP" sorts
        // before "mine.zip".
        items.sort (false);
        return items;
    }

    // Adds Downloads cleanup and import/export helpers to the preset browser fixture, which
    // supplies browser, scan, writePreset and path.
    class PresetArchiveTest : public PresetBrowserTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserTest::SetUp();
            // The folder is emptied after the base fixture is set up, so no archive left from an
            // earlier run can be mistaken for one this test wrote.
            downloads().deleteRecursively();
        }

        void TearDown() override
        {
            downloads().deleteRecursively();
            // The link target made by NothingToExport lies outside both Downloads and the presets
            // folder, so it is removed here.
            homeFolder().getChildFile ("real.qzp").deleteFile();
            PresetBrowserTest::TearDown();
        }

        juce::StringArray favouriteKeys() const
        {
            // Loads a fresh list from the favourites file, so the result is what was written to
            // disk, not what the browser holds in memory.
            PresetFavourites favourites;
            favourites.load (favouritesFile());
            return favourites.getKeys();
        }

        // Plans against the real presets root, imports, then waits for the rescan. A rescan that
        // takes longer than 20 seconds fails the test, but the import's error is still returned.
        // replace gives leave to overwrite an existing bank.
        juce::String importArchive (const juce::File& archive, bool replace = false)
        {
            const auto plan = planPresetImport (archive, presetsRoot());
            const auto error = browser->importPresetArchive (archive, plan, replace);
            EXPECT_TRUE (browser->waitForScanAndApply (20000));
            return error;
        }

        juce::StringArray exportPaths (const juce::String& bank)
        {
            // The selected bank is what getDefaultArchiveName and getArchiveEntryName read, as the
            // tests below show, so it is set before the paths are collected. For "Favorites" the
            // paths are every starred entry of any bank.
            browser->getSelection().bank = bank;
            juce::StringArray paths;

            for (const auto& entry : browser->getEntries())
                if (entry.bank == bank || (bank == "Favorites" && entry.favourite))
                    paths.add (entry.path);

            return paths;
        }
    };
}

//==============================================================================
TEST_F (PresetArchiveTest, ExportsABankInNaturalPathOrderWithoutFolders)
{
    // "Pad 2" and "Pad 10" check that numbers in folder names compare by value. Pads/c.qzp belongs
    // to another bank and must stay out.
    for (auto* name : { "Keys/Pad 10/x.qzp", "Keys/Pad 2/y.qzp", "Keys/b.qzp", "Keys/a.qzp", "Pads/c.qzp" })
        writePreset (name);

    scan();
    const auto paths = exportPaths ("Keys");
    EXPECT_EQ (browser->getDefaultArchiveName(), "Kelvane Keys Presets.zip");

    // Given in another order: the archive still lists them by path.
    juce::StringArray reversed;
    for (int i = paths.size(); --i >= 0;)
        reversed.add (paths[i]);

    const auto archive = downloads().getChildFile (browser->getDefaultArchiveName());
    // An empty string means success, and the status counts the four Keys presets.
    ASSERT_EQ (browser->exportPresetArchive (reversed, archive), "");
    EXPECT_EQ (browser->getStatusText(), "Exported 4 presets");

    // a and b come before the Pad folders, and "Pad 2" before "Pad 10". entryNames would also list
    // folder entries, so their absence shows that none are written.
    EXPECT_EQ (entryNames (archive), (std::vector<juce::String> { "Keys/a.qzp", "Keys/b.qzp", "Keys/Pad 2/y.qzp", "Keys/Pad 10/x.qzp" }));
    // Only the archive itself is there; no temporary or partial file is left beside it.
    EXPECT_EQ (treeBelow (downloads()), juce::StringArray ("Kelvane Keys Presets.zip"));

    // Deflated, carrying each file's time.
    juce::MemoryBlock bytes;
    archive.loadFileAsData (bytes);

    // Offset 10 of each central record is the compression method, and 8 means deflate.
    for (const auto record : centralRecords (bytes))
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + record + 10), 8);

    juce::ZipFile zip (archive);
    const auto fileTime = presetsRoot().getChildFile ("Keys/a.qzp").getLastModificationTime();
    // Zip times are stored to two seconds, so the entry's time may differ from the file's by up to
    // that much.
    EXPECT_LE (std::abs ((zip.getEntry (0)->fileTime - fileTime).inSeconds()), 2.0);
}

TEST_F (PresetArchiveTest, EntryNamesForBanksTheRootAndFavourites)
{
    // Two presets named Pads/a.qzp in different banks, plus one at the root, which is checked
    // under the Factory selection.
    for (auto* name : { "Keys/Pads/a.qzp", "Keys/b.qzp", "Lead/Pads/a.qzp", "Root.qzp" })
        writePreset (name);

    scan();

    browser->getSelection().bank = "Keys";
    // A real bank keeps the path from the presets root, bank folder included.
    EXPECT_EQ (browser->getArchiveEntryName (path ("Keys/Pads/a.qzp")), "Keys/Pads/a.qzp");
    EXPECT_EQ (browser->getArchiveEntryName (path ("Keys/b.qzp")), "Keys/b.qzp");

    browser->getSelection().bank = "Factory";
    EXPECT_EQ (browser->getArchiveEntryName (path ("Root.qzp")), "Root.qzp");

    browser->getSelection().bank = "Favorites";
    // Under Favorites the bank folder is replaced by "Favorites" and the path below it is kept; a
    // root preset simply gets the prefix.
    EXPECT_EQ (browser->getArchiveEntryName (path ("Keys/Pads/a.qzp")), "Favorites/Pads/a.qzp");
    EXPECT_EQ (browser->getArchiveEntryName (path ("Keys/b.qzp")), "Favorites/b.qzp");
    EXPECT_EQ (browser->getArchiveEntryName (path ("Root.qzp")), "Favorites/Root.qzp");

    EXPECT_EQ (PresetLibrary::getPathBelowFolder (path ("Keys/Pads/a.qzp"), path ("Keys")), "Pads/a.qzp");
    // A path outside the folder falls back to its file name alone.
    EXPECT_EQ (PresetLibrary::getPathBelowFolder (path ("Lead/a.qzp"), path ("Keys")), "a.qzp");
    // Favorites has no folder on disk, so its bank folder is empty.
    EXPECT_EQ (browser->getBankFolder ("Favorites"), "");
    EXPECT_EQ (browser->getBankFolder ("Keys"), path ("Keys"));
}

TEST_F (PresetArchiveTest, FavouritesOfTwoBanksWithTheSameNameImportAsOne)
{
    // The two a.qzp files differ only in their tags, so the import below can show which of them
    // was kept.
    writePreset ("Keys/Pads/a.qzp", "<PresetMetadata rating=\"1\" tags=\"keys\" author=\"\"/>");
    writePreset ("Lead/Pads/a.qzp", "<PresetMetadata rating=\"2\" tags=\"lead\" author=\"\"/>");
    writePreset ("Lead/b.qzp");
    scan();

    for (auto* name : { "Keys/Pads/a.qzp", "Lead/Pads/a.qzp", "Lead/b.qzp" })
        browser->toggleFavourite (indexOf (name));

    const auto archive = downloads().getChildFile ("Favourites.zip");
    ASSERT_EQ (browser->exportPresetArchive (exportPaths ("Favorites"), archive), "");
    // Both starred a.qzp files map to the same entry name and both are written. Keys sorts before
    // Lead, so the Keys copy comes first.
    EXPECT_EQ (entryNames (archive), (std::vector<juce::String> { "Favorites/Pads/a.qzp", "Favorites/b.qzp", "Favorites/Pads/a.qzp" }));

    // "Favorites" names a row of the browser, never a bank folder.
    const auto plan = planPresetImport (archive, presetsRoot());
    EXPECT_EQ (plan.topFolder, "Favorites");
    // Instead of a folder named Favorites, the bank gets the fixed fallback name.
    EXPECT_EQ (plan.bankName, "Imported Presets");

    ASSERT_EQ (importArchive (archive), "");
    // Three originals plus two imported presets make five: the duplicate name yields one file, and
    // its tags show it is the first entry, from Keys.
    EXPECT_EQ (browser->getStatusText(), "5 presets");
    EXPECT_EQ (readPresetMetadata (presetsRoot().getChildFile ("Imported Presets/Pads/a.qzp")).tags, "keys");
    EXPECT_TRUE (presetsRoot().getChildFile ("Imported Presets/b.qzp").existsAsFile());
}

TEST_F (PresetArchiveTest, NothingToExport)
{
    writePreset ("Keys/a.qzp");
    const auto elsewhere = homeFolder().getChildFile ("real.qzp");
    writeBytes (elsewhere, presetText());
    // A link inside the Keys bank that points at a real preset outside the presets folder.
    ASSERT_TRUE (elsewhere.createSymbolicLink (presetsRoot().getChildFile ("Keys/link.qzp"), true));
    scan();

    const auto archive = downloads().getChildFile ("x.zip");
    // An empty list has nothing to export.
    EXPECT_EQ (browser->exportPresetArchive ({}, archive), "No presets to export");
    // A missing file, a folder and an empty path are each skipped, which leaves nothing.
    EXPECT_EQ (browser->exportPresetArchive ({ path ("Keys/gone.qzp"), path ("Keys"), "" }, archive), "No presets to export");
    // A link on its own also counts as nothing to export.
    EXPECT_EQ (browser->exportPresetArchive ({ path ("Keys/link.qzp") }, archive), "No presets to export");
    // A refused export creates nothing, not even the Downloads folder.
    EXPECT_FALSE (downloads().exists());

    // Links are left out; the rest goes.
    browser->getSelection().bank = "Keys";
    ASSERT_EQ (browser->exportPresetArchive ({ path ("Keys/link.qzp"), path ("Keys/a.qzp") }, archive), "");
    // Only the real file is packed; the link is dropped without an error.
    EXPECT_EQ (entryNames (archive), (std::vector<juce::String> { "Keys/a.qzp" }));
}

TEST_F (PresetArchiveTest, PlacingTheExportedArchive)
{
    writePreset ("Keys/a.qzp");
    scan();
    browser->getSelection().bank = "Keys";

    // The export is first written to a temporary archive in the maker folder.
    // installExportedArchive then places it where the user chose, and the temporary file is gone
    // afterwards.
    const auto temporaryFolder = makerFolder().getChildFile ("Temp");
    const auto makeTemporary = [&]
    {
        const auto file = temporaryFolder.getChildFile ("Kelvane Keys Presets.zip");
        EXPECT_EQ (browser->exportPresetArchive ({ path ("Keys/a.qzp") }, file), "");
        return file;
    };

    // Cancelled: the temporary archive goes.
    auto temporary = makeTemporary();
    // An empty chosen file stands for a cancelled dialog: the result is success, and only the
    // temporary archive is removed.
    EXPECT_EQ (browser->installExportedArchive (temporary, {}), "");
    EXPECT_FALSE (temporary.exists());

    // Choosing a folder puts the default name inside it. A name without .zip gets the extension,
    // another extension is replaced by it, and .zip in any letter case is kept as typed.
    const struct { juce::File chosen; juce::File result; } cases[] = {
        { downloads(),                              downloads().getChildFile ("Kelvane Keys Presets.zip") },
        { downloads().getChildFile ("mine"),        downloads().getChildFile ("mine.zip") },
        { downloads().getChildFile ("mine.tar"),    downloads().getChildFile ("mine.zip") },
        { downloads().getChildFile ("Mine.ZIP"),    downloads().getChildFile ("Mine.ZIP") },
    };

    downloads().createDirectory();

    for (const auto& c : cases)
    {
        // An older file already sits at each result path, so each case also checks that it is
        // overwritten rather than refused or renamed.
        writeBytes (c.result, "an older file");
        temporary = makeTemporary();
        EXPECT_EQ (browser->installExportedArchive (temporary, c.chosen), "") << c.chosen.getFullPathName();
        EXPECT_EQ (entryNames (c.result), (std::vector<juce::String> { "Keys/a.qzp" })) << c.chosen.getFullPathName();
        EXPECT_FALSE (temporary.exists());
    }

    // In case-sensitive order "Mine.ZIP" comes before "mine.zip". The bare "mine" and the
    // "mine.tar" choices both ended up at mine.zip.
    EXPECT_EQ (treeBelow (downloads()), juce::StringArray ("Kelvane Keys Presets.zip", "Mine.ZIP", "mine.zip"));
    // A missing source gives an error, while copying a file onto itself returns no error.
    EXPECT_EQ (PresetLibrary::copyArchiveInto (downloads().getChildFile ("none.zip"), downloads().getChildFile ("x.zip")),
               "Preset archive does not exist");
    EXPECT_EQ (PresetLibrary::copyArchiveInto (downloads().getChildFile ("mine.zip"), downloads().getChildFile ("mine.zip")), "");
}

//==============================================================================
TEST_F (PresetArchiveTest, ImportsAGoodArchiveAsOneBank)
{
    // A folder entry, a text file and a backslash-separated name are mixed in with the presets.
    // Only the two .qzp files should come out, with the backslash read as a folder separator.
    const auto archive = writeArchive ("Downloaded.zip", zipOf ({ { "Keys/Pads/a.qzp", presetText() },
                                                                  { "Keys\\b.qzp", presetText() },
                                                                  { "Keys/readme.txt", "text" },
                                                                  { "Keys/Empty/", "" } }));
    const auto plan = planPresetImport (archive, presetsRoot());
    EXPECT_EQ (plan.error, "");
    // Every entry shares the top folder Keys, so it becomes both the bank name and the folder the
    // entries are unpacked below.
    EXPECT_EQ (plan.bankName, "Keys");
    EXPECT_EQ (plan.topFolder, "Keys");
    EXPECT_EQ (plan.targetFolder, path ("Keys"));

    ASSERT_EQ (browser->importPresetArchive (archive, plan, false), "");
    // importPresetArchive is called directly, not through importArchive, so the state right after
    // the import is checked before any rescan.
    EXPECT_EQ (browser->getStatusText(), "Imported 2 presets");
    EXPECT_EQ (browser->getSelection().bank, "Keys");
    // The empty folder entry and the text file leave nothing on disk.
    EXPECT_EQ (treeBelow (presetsRoot()), juce::StringArray ("Keys", "Keys/Pads", "Keys/Pads/a.qzp", "Keys/b.qzp"));
    // The unpacked file carries the time stored in the archive, not the time it was unpacked.
    EXPECT_EQ (presetsRoot().getChildFile ("Keys/b.qzp").getLastModificationTime().getYear(), 2023);

    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/b.qzp Keys/All Presets 0", "Keys/Pads/a.qzp Keys/Pads 0"));

    // The bank is there now; without leave to replace it stays.
    EXPECT_EQ (browser->importPresetArchive (archive, plan, false), "Preset bank already exists");
}

TEST_F (PresetArchiveTest, PlansForArchivesOfEveryShape)
{
    // When entries do not share one top folder, the bank is named after the archive file, cleaned
    // of characters a folder cannot hold. If nothing usable is left, as with #@, ~ or .., the
    // fallback "Imported Presets" is used. The extension matches in any case. Entries that are
    // unsafe, not .qzp, or only folders give an error.
    const struct { const char* archiveName; std::vector<ZipItem> items; const char* bank; const char* top; const char* error; } cases[] = {
        { "x.zip",        { { "Keys/a.qzp", "" }, { "Leads/b.qzp", "" } },                  "x",                "",     "" },
        { "x.zip",        { { "a.qzp", "" }, { "Keys/b.qzp", "" } },                        "x",                "",     "" },
        { "Bad: Name?.zip", { { "a.qzp", "" } },                                           "Bad Name",         "",     "" },
        { "#@.zip",       { { "a.qzp", "" } },                                              "Imported Presets", "",     "" },
        { "~.zip",        { { "a.qzp", "" } },                                              "Imported Presets", "",     "" },
        { "...zip",       { { "a.qzp", "" } },                                              "Imported Presets", "",     "" },
        { "x.zip",        { { "~/a.qzp", "" }, { "../b.qzp", "" }, { "./c.qzp", "" } },     "",                 "",     "Preset archive contains no importable presets" },
        { "x.zip",        { { "Keys/a.QZP", "" } },                                         "Keys",             "Keys", "" },
        { "x.zip",        { { "Keys/a.qzp.txt", "" }, { "Keys/", "" } },                    "",                 "",     "Preset archive contains no importable presets" },
    };

    for (const auto& c : cases)
    {
        const auto plan = planPresetImport (writeArchive (c.archiveName, zipOf (c.items)), presetsRoot());
        // Messages name the archive and its first entry, since several cases share the name x.zip.
        EXPECT_EQ (plan.bankName, c.bank) << c.archiveName << " " << c.items[0].name;
        EXPECT_EQ (plan.topFolder, c.top) << c.archiveName << " " << c.items[0].name;
        EXPECT_EQ (plan.error, c.error) << c.archiveName << " " << c.items[0].name;
        EXPECT_EQ (plan.isValid(), juce::String (c.error).isEmpty());

        if (plan.isValid())
        {
            // Every valid plan unpacks into a folder directly below the presets root, never deeper
            // and never elsewhere.
            EXPECT_EQ (juce::File (plan.targetFolder).getParentDirectory(), presetsRoot());
        }
    }

    writeBytes (downloads().getChildFile ("empty.zip"), "");
    writeBytes (downloads().getChildFile ("text.zip"), "this is no archive");
    // An empty file, a missing file and a folder cannot be read at all. Bytes that are not a zip
    // are reported separately, as empty or invalid.
    EXPECT_EQ (planPresetImport (downloads().getChildFile ("empty.zip"), presetsRoot()).error, "Could not read preset archive");
    EXPECT_EQ (planPresetImport (downloads().getChildFile ("missing.zip"), presetsRoot()).error, "Could not read preset archive");
    EXPECT_EQ (planPresetImport (downloads(), presetsRoot()).error, "Could not read preset archive");
    EXPECT_EQ (planPresetImport (downloads().getChildFile ("text.zip"), presetsRoot()).error, "Preset archive is empty or invalid");
}

TEST_F (PresetArchiveTest, UnsafeEntryNames)
{
    // makeSafeArchivePath returns the cleaned path, or empty when any part is refused. Refused
    // parts are . and .., parts made only of dots and spaces, parts ending in a dot, absolute and
    // drive paths, empty parts, a leading tilde, control characters, and device names Windows
    // reserves, in any case and with any extension or trailing space. Longer names that only begin
    // like one, such as COM10 or Console, pass.
    const struct { juce::String name; juce::String safe; } cases[] = {
        { "Keys/a.qzp",          "Keys/a.qzp" },
        { "Keys\\Pads\\a.qzp",   "Keys/Pads/a.qzp" },
        { "Keys./a.qzp",         "" },   // a folder Windows cannot hold
        { "../a.qzp",            "" },
        { "Keys/../../a.qzp",    "" },
        { "./a.qzp",             "" },
        { "Keys/. ./a.qzp",      "" },
        { "Keys/.. /a.qzp",      "" },
        { "Keys/.../a.qzp",      "" },
        { "/etc/a.qzp",          "" },
        { "Keys//a.qzp",         "" },
        { "C:/a.qzp",            "" },
        { "C:a.qzp",             "" },
        { "~/a.qzp",             "" },
        { "~root/a.qzp",         "" },
        { "Keys/a\x01.qzp",      "" },
        { "NUL.qzp",             "" },
        { "Keys/con.txt.qzp",    "" },
        { "com1/a.qzp",          "" },
        { "LPT9 .qzp",           "" },
        { "Console/a.qzp",       "Console/a.qzp" },
        { "COM10.qzp",           "COM10.qzp" },
        { "Keys/",               "" },
        { "",                    "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeSafeArchivePath (c.name), c.safe) << c.name;

    // Names that are not UTF-8, as a zip file may hold them.
    for (const std::string bytes : { "Keys/a\xc3.qzp", "Keys/\xff.qzp", "Keys/a.qzp\xe2\x82", "\xc0\xaf.qzp" })
        EXPECT_EQ (makeSafeArchivePath (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())), "");
}

TEST_F (PresetArchiveTest, EntryNamesThatAreNotUtf8AreSkipped)
{
    auto zip = zipOf ({ { "Keys/aA.qzp", presetText() } });

    // In both headers the name's "A" becomes the lead byte of a sequence that never ends.
    auto* bytes = static_cast<char*> (zip.getData());

    // Matching starts at i - 1 so the byte changed is the A after a, and i + 4 < size keeps all
    // six compared bytes inside the block. The name appears in both the local and the central
    // header, so both are patched.
    for (size_t i = 1; i + 4 < zip.getSize(); ++i)
        if (std::memcmp (bytes + i - 1, "aA.qzp", 6) == 0)
            bytes[i] = '\xe2';

    const auto archive = writeArchive ("Keys.zip", zip);
    // Its only entry is skipped, so the archive as a whole has nothing to import, and planning
    // writes nothing.
    EXPECT_EQ (planPresetImport (archive, presetsRoot()).error, "Preset archive contains no importable presets");
    EXPECT_TRUE (treeBelow (presetsRoot()).isEmpty());
}

TEST_F (PresetArchiveTest, AnEntryNameEndingInsideACharacterIsReadOnlyAsBytes)
{
    // The name's last byte opens a sequence of four: JUCE's text functions
    // would read three bytes past the end of the name.
    auto zip = zipOf ({ { "Keys/aA.qzp", presetText() }, { "Keys/b.qzp", presetText() } });
    auto* bytes = static_cast<char*> (zip.getData());

    // Byte 10 of the 11-byte name is its final p, and it is changed in both headers.
    for (size_t i = 0; i + 11 <= zip.getSize(); ++i)
        if (std::memcmp (bytes + i, "Keys/aA.qzp", 11) == 0)
            bytes[i + 10] = '\xf0';

    const auto archive = writeArchive ("Keys.zip", zip);
    // The other preset still plans; nothing is written by planning.
    EXPECT_TRUE (planPresetImport (archive, presetsRoot()).error.isEmpty());
    EXPECT_TRUE (treeBelow (presetsRoot()).isEmpty());
}

TEST_F (PresetArchiveTest, AnArchiveOfOnlyUnsafeEntriesLeavesNothingAnywhere)
{
    // Each entry fails a different check: escaping through .., a tilde, an absolute path or a
    // drive; a reserved device name; a link (marked below); a folder; and a file that is not a
    // preset.
    auto zip = zipOf ({ { "../escape.qzp", presetText() }, { "~/home.qzp", presetText() }, { "/abs.qzp", presetText() },
                        { "Keys/../../up.qzp", presetText() }, { "NUL.qzp", presetText() }, { "C:drive.qzp", presetText() },
                        { "Keys/link.qzp", presetText() }, { "Keys/", "" }, { "Keys/notes.txt", "x" } });
    // Entry 6 is Keys/link.qzp, the only name that would otherwise pass.
    markAsLink (zip, 6);
    const auto archive = writeArchive ("Evil.zip", zip);
    // The whole test home is compared, not just the presets root, so a write through any escape
    // would show up.
    const auto homeBefore = treeBelow (homeFolder());

    const auto plan = planPresetImport (archive, presetsRoot());
    EXPECT_EQ (plan.error, "Preset archive contains no importable presets");
    // Even with leave to replace, the import refuses with the plan's error.
    EXPECT_EQ (browser->importPresetArchive (archive, plan, true), "Preset archive contains no importable presets");
    EXPECT_EQ (treeBelow (homeFolder()), homeBefore);
}

TEST_F (PresetArchiveTest, APlanAimedAnywhereButDirectlyBelowTheRootIsRefused)
{
    writePreset ("Keys/old.qzp");
    scan();
    const auto archive = writeArchive ("Keys.zip", zipOf ({ { "a.qzp", presetText() } }));
    const auto homeBefore = treeBelow (homeFolder());

    // Hand-made plans giving bank name, target folder, top folder and error. None of them is a
    // folder directly below the presets root named as its bank: they point at home, tilde paths,
    // the root or its parent, a deeper or outside folder, a mismatched name, the Favorites row, a
    // relative path, or nothing.
    const struct { const char* what; PresetImportPlan plan; } cases[] = {
        { "home",           { "~",           homeFolder().getFullPathName(), "", "" } },
        { "tilde",          { "~",           "~", "", "" } },
        { "other home",     { "~root",       "~root", "", "" } },
        { "root's parent",  { "..",          presetsRoot().getFullPathName() + "/..", "", "" } },
        { "parent folder",  { "Presets",     presetsRoot().getParentDirectory().getFullPathName(), "", "" } },
        { "the root",       { "Kelvane",     presetsRoot().getFullPathName(), "", "" } },
        { "deeper",         { "Sub",         path ("Keys/Sub"), "", "" } },
        { "elsewhere",      { "Keys",        homeFolder().getChildFile ("Keys").getFullPathName(), "", "" } },
        { "other name",     { "Other",       path ("Keys"), "", "" } },
        { "pseudo bank",    { "Favorites",   path ("Favorites"), "", "" } },
        { "relative",       { "Keys",        "Keys", "", "" } },
        { "no folder",      { "Keys",        "", "", "" } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (browser->importPresetArchive (archive, c.plan, true), "Invalid preset import plan") << c.what;
        // The home tree is checked after each case, so a stray write can be pinned to the plan
        // that made it.
        EXPECT_EQ (treeBelow (homeFolder()), homeBefore) << c.what;
    }

    // A plan that carries its own error is refused with that error, not as an invalid plan.
    EXPECT_EQ (browser->importPresetArchive (archive, { "", "", "", "Could not read preset archive" }, true),
               "Could not read preset archive");
}

TEST_F (PresetArchiveTest, DeclaredSizesAreCapped)
{
    // The cap is 16 MiB per entry. With 64 entries at that size the total cap is reached (64 × 16
    // MiB = 1 GiB), and a 65th entry goes past it.
    constexpr juce::uint32 limit = 16 * 1024 * 1024;

    // The real data is one short preset per entry, so only the declared sizes are large.
    const struct { const char* what; juce::uint32 declared; int entries; const char* error; } cases[] = {
        // At a cap the import goes on, and then finds the entry shorter than declared.
        { "entry at the cap",      limit,      1,  "Could not finish imported preset" },
        { "entry above the cap",   limit + 1,  1,  "Could not import preset" },
        { "total at the cap",      limit,      64, "Could not finish imported preset" },
        { "total above the cap",   limit,      65, "Could not import preset" },
    };

    for (const auto& c : cases)
    {
        std::vector<ZipItem> items;

        for (int i = 0; i < c.entries; ++i)
            items.push_back ({ "Big/p" + juce::String (i) + ".qzp", presetText() });

        auto zip = zipOf (items);

        for (size_t i = 0; i < items.size(); ++i)
            declareSize (zip, i, c.declared);

        EXPECT_EQ (importArchive (writeArchive ("Big.zip", zip)), c.error) << c.what;
        // Whether refused at the start or failing at the end, nothing is left in the presets
        // folder.
        EXPECT_TRUE (treeBelow (presetsRoot()).isEmpty()) << c.what;
    }
}

TEST_F (PresetArchiveTest, AnArchiveThatFailsHalfWayLeavesTheOldBankAsItWas)
{
    writePreset ("Keys/old.qzp");
    scan();
    // A starred preset that is also the current one. A failed replacement must keep the star, the
    // current preset and the files.
    starAndStore (*browser, indexOf ("Keys/old.qzp"));
    browser->setCurrentPresetPath (path ("Keys/old.qzp"));
    const auto before = treeBelow (presetsRoot());

    // The second entry unpacks to fewer bytes than it declares.
    auto zip = zipOf ({ { "Keys/a.qzp", presetText() }, { "Keys/b.qzp", presetText() }, { "Keys/c.qzp", presetText() } });
    // Declares five bytes more than the entry unpacks to. Entries a and c are fine, so the failure
    // comes part way through the import.
    declareSize (zip, 1, (juce::uint32) presetText().size() + 5);

    // Replacing is allowed, so the old Keys bank would have been swapped out had the import
    // finished.
    EXPECT_EQ (importArchive (writeArchive ("Keys.zip", zip), true), "Could not finish imported preset");
    EXPECT_EQ (treeBelow (presetsRoot()), before);
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Keys/old.qzp"));
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/old.qzp"));

    // One that unpacks to more than it declares fails the same way.
    declareSize (zip, 1, (juce::uint32) presetText().size() - 5);
    // The same error again, and again the tree is unchanged.
    EXPECT_EQ (importArchive (writeArchive ("Keys.zip", zip), true), "Could not finish imported preset");
    EXPECT_EQ (treeBelow (presetsRoot()), before);
}

TEST_F (PresetArchiveTest, ReplacingABankDropsItsStarsAndTheCurrentPreset)
{
    writePreset ("Keys/old.qzp");
    writePreset ("Pads/keep.qzp");
    scan();
    starAndStore (*browser, indexOf ("Keys/old.qzp"));
    starAndStore (*browser, indexOf ("Pads/keep.qzp"));
    browser->setCurrentPresetPath (path ("Keys/old.qzp"));

    // Two entries under one name with different bytes; the check below shows the first one is
    // kept.
    const auto archive = writeArchive ("Keys.zip", zipOf ({ { "Keys/new.qzp", presetText() }, { "Keys/new.qzp", "second" } }));
    // Without leave to replace an existing bank, the import is refused.
    EXPECT_EQ (importArchive (archive, false), "Preset bank already exists");
    ASSERT_EQ (importArchive (archive, true), "");

    EXPECT_EQ (treeBelow (presetsRoot().getChildFile ("Keys")), juce::StringArray ("new.qzp"));
    EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Keys/new.qzp")), presetText());
    // Only stars inside the replaced bank are dropped; Pads keeps its star.
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Pads/keep.qzp"));
    // The current preset was in the replaced bank, so it is cleared.
    EXPECT_EQ (browser->getCurrentPresetPath(), "");
    EXPECT_EQ (treeBelow (presetsRoot()), juce::StringArray ("Keys", "Keys/new.qzp", "Pads", "Pads/keep.qzp"));
}

// A preset that comes straight back under the same path keeps its star;
// one that does not come back loses it, also when its name differs in case only.
TEST_F (PresetArchiveTest, ReplacingABankKeepsTheStarsOfPresetsThatComeBack)
{
    writePreset ("Keys/back.qzp");
    writePreset ("Keys/Soft/deep.qzp");
    writePreset ("Keys/gone.qzp");
    writePreset ("Keys/Case.qzp");
    writePreset ("Pads/keep.qzp");
    scan();

    for (const auto* name : { "Keys/back.qzp", "Keys/Soft/deep.qzp", "Keys/gone.qzp", "Keys/Case.qzp", "Pads/keep.qzp" })
        starAndStore (*browser, indexOf (name));

    // back and Soft/deep return under their exact paths. Case returns only as case, gone does not
    // return, and new is a new preset.
    const auto archive = writeArchive ("Keys.zip", zipOf ({ { "Keys/back.qzp", presetText() }, { "Keys/Soft/deep.qzp", presetText() },
                                                            { "Keys/case.qzp", presetText() }, { "Keys/new.qzp", presetText() } }));
    ASSERT_EQ (importArchive (archive, true), "");

    // Stars survive only for exact path matches, so Keys/Case.qzp loses its star even though
    // case.qzp came back.
    EXPECT_EQ (favouriteKeys(), juce::StringArray ({ "Keys/back.qzp", "Keys/Soft/deep.qzp", "Pads/keep.qzp" }));
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    // After the rescan the browser shows the kept star, and the new preset unstarred.
    EXPECT_TRUE (browser->getEntries()[(size_t) indexOf ("Keys/back.qzp")].favourite);
    EXPECT_FALSE (browser->getEntries()[(size_t) indexOf ("Keys/new.qzp")].favourite);
}

// What the library lists and exports, it either imports whole or not at all.
TEST_F (PresetArchiveTest, AnArchiveWithNamesThatCannotBePlacedIsRefusedAndTheOldBankStays)
{
    // Names that cannot be placed: a leading tilde, a colon, reserved device names, folders hidden
    // by the .tavric- prefix, and two names that differ only in letter case, where the later one
    // is listed. The error names them in archive order, separated by commas.
    const struct { const char* what; std::vector<ZipItem> items; const char* names; } cases[] = {
        { "odd names", { { "Keys/a.qzp", presetText() }, { "Keys/~tilde.qzp", presetText() }, { "Keys/a:b.qzp", presetText() },
                         { "Keys/aux.qzp", presetText() }, { "Keys/con.x.qzp", presetText() }, { "Keys/NUL.qzp", presetText() } },
          "Keys/~tilde.qzp, Keys/a:b.qzp, Keys/aux.qzp, Keys/con.x.qzp, Keys/NUL.qzp" },
        { "hidden bank", { { "Keys/a.qzp", presetText() }, { ".tavric-Strings/Lead.qzp", presetText() } }, ".tavric-Strings/Lead.qzp" },
        { "hidden folder", { { "Keys/a.qzp", presetText() }, { "Keys/.tavric-Pads/Pad.qzp", presetText() } }, "Keys/.tavric-Pads/Pad.qzp" },
        { "letter case", { { "Keys/Lead.qzp", presetText() }, { "Keys/lead.qzp", presetText() } }, "Keys/lead.qzp" },
    };

    for (const auto& c : cases)
    {
        // The old preset is rewritten each round, so every case starts with the same old bank to
        // protect.
        writePreset ("Keys/old.qzp");
        const auto oldBytes = readBytes (presetsRoot().getChildFile ("Keys/old.qzp"));
        scan();

        const auto archive = writeArchive ("Keys.zip", zipOf (c.items));
        const auto expected = "Nothing was imported: these presets cannot be placed under their names: " + juce::String (c.names);
        EXPECT_EQ (planPresetImport (archive, presetsRoot()).error, expected) << c.what;

        // A plan made without planning, so the import itself must find the same names and refuse
        // with the same message.
        PresetImportPlan plan;
        plan.bankName = "Keys";
        plan.targetFolder = presetsRoot().getChildFile ("Keys").getFullPathName();
        plan.topFolder = "Keys";
        EXPECT_EQ (browser->importPresetArchive (archive, plan, true), expected) << c.what;
        browser->waitForScanAndApply (20000);

        // The old preset's bytes and the whole tree are exactly as before.
        EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Keys/old.qzp")), oldBytes) << c.what;
        EXPECT_EQ (treeBelow (presetsRoot()), juce::StringArray ({ "Keys", "Keys/old.qzp" })) << c.what;
    }
}

// However the end of the archive is laid out, wherever JUCE's reader finds
// its entries, the NUL is found there too.
TEST_F (PresetArchiveTest, ANulByteIsFoundWhereverJucesReaderLooks)
{
    auto zip = zipOf ({ { "Keys/One.qzp", presetText() }, { "Keys/Three.qzp#.txt", presetText() } });
    auto* bytes = static_cast<char*> (zip.getData());

    // Turns the '#' into a NUL in both headers. The part of the name before the NUL ends in .qzp,
    // while the whole name does not.
    for (size_t i = 0; i + 9 <= zip.getSize(); ++i)
        if (std::memcmp (bytes + i, ".qzp#.txt", 9) == 0)
            bytes[i + 4] = '\0';

    const std::string withNul (static_cast<const char*> (zip.getData()), zip.getSize());
    // The end record is found by its signature, searching from the back; the cases below move or
    // damage the archive around that offset.
    const auto endRecord = withNul.rfind (std::string ("PK\x05\x06", 4));
    ASSERT_NE (endRecord, std::string::npos);

    // Returns a copy of the archive with a little-endian word written at offset, leaving withNul
    // itself unchanged.
    auto withWord = [&] (size_t offset, juce::uint32 value)
    {
        auto copy = withNul;
        for (int b = 0; b < 4; ++b)
            copy[offset + (size_t) b] = (char) (value >> (8 * b));
        return copy;
    };

    // Offset 16 of the end record is where the central directory starts, and offset 12 holds its
    // size.
    const auto directoryOffset = (juce::uint32) juce::ByteOrder::littleEndianInt (withNul.data() + endRecord + 16);

    // The cases are trailing junk after the end record, a directory start that misses by four
    // bytes, a size of zero, and a copy of the end record placed in front of the archive. The NUL
    // must be reported in each.
    const struct { const char* what; std::string bytes; } cases[] = {
        { "70 KiB after the end record",           withNul + std::string (70 * 1024, 'x') },
        { "directory offset just past a signature", withWord (endRecord + 16, directoryOffset + 4) },
        { "directory size of 0",                    withWord (endRecord + 12, 0) },
        { "a second end record further back",       std::string (withNul.substr (endRecord)) + withNul },
    };

    for (const auto& c : cases)
    {
        // Written beside the presets root and overwritten for each case, since archiveNamesHoldNul
        // only reads it.
        const auto archive = presetsRoot().getSiblingFile ("Odd.zip");
        ASSERT_TRUE (archive.replaceWithData (c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE (archiveNamesHoldNul (archive)) << c.what;
    }
}

// JUCE's reader cuts a name at a NUL byte; the archive is refused instead.
TEST_F (PresetArchiveTest, AnEntryNameWithANulByteIsNotTakenForAPreset)
{
    auto zip = zipOf ({ { "Keys/One.qzp", presetText() }, { "Keys/Three.qzp#.txt", presetText() } });
    auto* bytes = static_cast<char*> (zip.getData());

    for (size_t i = 0; i + 9 <= zip.getSize(); ++i)
        if (std::memcmp (bytes + i, ".qzp#.txt", 9) == 0)
            bytes[i + 4] = '\0';

    const auto archive = writeArchive ("Keys.zip", zip);
    EXPECT_TRUE (archiveNamesHoldNul (archive));
    // An archive without a NUL is not flagged.
    EXPECT_FALSE (archiveNamesHoldNul (writeArchive ("Plain.zip", zipOf ({ { "Keys/One.qzp", presetText() } }))));

    const auto plan = planPresetImport (archive, presetsRoot());
    // Planning reports the archive as unreadable instead of offering One.qzp and a shortened
    // Three.qzp.
    EXPECT_EQ (plan.error, "Could not read preset archive");

    // A hand-made plan does not get past the check, because the import repeats it.
    PresetImportPlan forced;
    forced.bankName = "Keys";
    forced.targetFolder = presetsRoot().getChildFile ("Keys").getFullPathName();
    forced.topFolder = "Keys";
    EXPECT_EQ (browser->importPresetArchive (archive, forced, true), "Could not read preset archive");
    browser->waitForScanAndApply (20000);
    // Nothing is written, not even One.qzp.
    EXPECT_TRUE (treeBelow (presetsRoot()).isEmpty());
}

// A long import shows how far it is and can be stopped, leaving everything as it was.
TEST_F (PresetArchiveTest, AnImportReportsProgressAndCanBeCancelled)
{
    writePreset ("Keys/old.qzp");
    scan();

    std::vector<ZipItem> items;

    // 600 entries, enough for more than one progress report.
    for (int i = 0; i < 600; ++i)
        items.push_back ({ "Keys/p" + juce::String (i) + ".qzp", presetText() });

    const auto archive = writeArchive ("Keys.zip", zipOf (items));
    const auto plan = planPresetImport (archive, presetsRoot());
    std::vector<std::pair<int, int>> calls;

    // The callback receives entries done and the total, and returning false stops the import. Here
    // the first call returns true (size 1) and the second returns false (size 2).
    EXPECT_EQ (browser->importPresetArchive (archive, plan, true, [&] (int done, int total)
    {
        calls.emplace_back (done, total);
        return calls.size() < 2;
    }), "Import cancelled");
    browser->waitForScanAndApply (20000);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_pair (0, 600));
    // The second report, where the import is cancelled, comes at 256 of 600.
    EXPECT_EQ (calls[1], std::make_pair (256, 600));
    // A cancelled replacement leaves the old bank and its preset in place.
    EXPECT_EQ (treeBelow (presetsRoot()), juce::StringArray ({ "Keys", "Keys/old.qzp" }));

    calls.clear();
    EXPECT_EQ (browser->importPresetArchive (archive, plan, true, [&] (int done, int total)
    {
        calls.emplace_back (done, total);
        return true;
    }), "");
    browser->waitForScanAndApply (20000);

    // The last report shows the import complete.
    EXPECT_EQ (calls.back(), std::make_pair (600, 600));
    // The Keys folder plus its 600 presets makes 1 + 600 = 601; old.qzp went with the replaced
    // bank.
    EXPECT_EQ (treeBelow (presetsRoot()).size(), 601);
}
