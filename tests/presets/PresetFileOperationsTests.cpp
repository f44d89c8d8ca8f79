/*
 * Runs the library's preset and folder operations (rename, move, delete and create) against a real
 * presets root on disk. Each test checks both the returned error text, which is empty on success,
 * and the files left behind. Most tests are tables of cases, and each case rebuilds the maker
 * folder, writes presets, scans, runs one operation and compares filesOnDisk with an expected
 * sorted list. Operations that may start a rescan are followed by waitForScanAndApply, so the next
 * case starts from a settled library. Other tests check that stars, the current preset, the
 * selection and the entry lists follow each change, and that roots, pseudo banks, factory
 * locations and links are refused.
 */
#include "PresetFixture.h"

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Adds shortcuts over the browser fixture: folder targets resolved by the library, favourite
    // keys read back from disk, and starring by relative path.
    class PresetOperationsTest : public PresetBrowserTest
    {
    public:
        // Goes through the library instead of building a FolderTarget by hand, so cases get the
        // folder path the library itself would use. The tests pass an empty category, as in target
        // ("Keys"), to aim at the bank folder itself.
        FolderTarget target (const juce::String& bank, const juce::String& category = {}) const
        {
            return browser->resolveFolderTarget (bank, category);
        }

        // A fresh PresetFavourites loaded from the file sees only what was written to disk, not
        // the library's memory; starAndStore waits for that write.
        juce::StringArray favouriteKeys() const
        {
            PresetFavourites favourites;
            favourites.load (favouritesFile());
            return favourites.getKeys();
        }

        // The index is looked up at call time, so this must follow a scan that lists the preset;
        // an unlisted path passes -1 on.
        void star (const juce::String& relative)
        {
            starAndStore (*browser, indexOf (relative));
        }

        // Every file below the maker's folder, relative to it, sorted.
        static juce::StringArray filesOnDisk()
        {
            juce::StringArray files;

            // Direct children of the settings folder, such as the favourites file, are skipped, so
            // starring never changes the comparison; the walk does not follow links.
            for (const auto& file : makerFolder().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                if (file.getParentDirectory() != settingsFolder())
                    files.add (file.getRelativePathFrom (makerFolder()));

            // A case-sensitive sort, the same one presets() uses, so the two lists compare item by
            // item in one order.
            files.sort (false);
            return files;
        }
    };

    // Builds an expected filesOnDisk list by prefixing each path with the root's place below the
    // maker folder and sorting it, so cases may list files in any order.
    juce::StringArray presets (std::initializer_list<const char*> relativePaths)
    {
        juce::StringArray files;

        for (auto* relative : relativePaths)
            files.add (juce::String ("Presets/Kelvane/") + relative);

        files.sort (false);
        return files;
    }
}

//==============================================================================
TEST_F (PresetOperationsTest, RenamingPresets)
{
    // Each case renames Keys/Soft.qzp and gives the expected error and the whole file list
    // afterwards. The name is trimmed, listed signs are stripped ("Pa/d:s" gives "Pads"), and
    // everything from the last dot on is dropped ("Warm.Pad" gives "Warm"). A name that ends up
    // empty, a taken name, or one that is "~root", ".." or ".pad" is refused with the files
    // untouched. A letter-case-only rename goes through.
    const struct { const char* what; juce::String newName; const char* error; juce::StringArray after; } cases[] = {
        { "empty",               "",                 "Preset name cannot be empty",            presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
        { "only removed signs",  " @,;:<>*^|?\\/\" ", "Preset name cannot be empty",           presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
        { "unchanged",           "  Soft  ",         "",                                       presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
        { "taken",               "Other",            "A preset with this name already exists", presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
        { "signs removed",       "Pa/d:s",           "",                                       presets ({ "Keys/Pads.qzp", "Keys/Other.qzp" }) },
        { "last dot",            "Warm.Pad",         "",                                       presets ({ "Keys/Warm.qzp", "Keys/Other.qzp" }) },
        { "letter case only",    "SOFT",             "",                                       presets ({ "Keys/SOFT.qzp", "Keys/Other.qzp" }) },
        { "home folder",         "~root",            "Could not rename preset",                presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
        { "dots",                "..",               "Could not rename preset",                presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
        { "nothing before dot",  ".pad",             "Could not rename preset",                presets ({ "Keys/Soft.qzp", "Keys/Other.qzp" }) },
    };

    for (const auto& c : cases)
    {
        // Every case starts from the same two presets and a fresh scan, so no earlier rename
        // changes the next case's input.
        clearMakerFolder();
        writePreset ("Keys/Soft.qzp");
        writePreset ("Keys/Other.qzp");
        scan();

        // The index is looked up after the scan because entry order is the library's, not the
        // order of writing.
        EXPECT_EQ (browser->renamePreset (indexOf ("Keys/Soft.qzp"), c.newName), c.error) << c.what;
        EXPECT_EQ (filesOnDisk(), c.after) << c.what;
    }

    // Uses the two presets the last, refused case left behind; whichever sits at index 0 is
    // renamed, and the 200-letter name is cut to its first 128 letters.
    const auto longName = juce::String::repeatedString ("n", 200);
    ASSERT_EQ (browser->renamePreset (0, longName), "");
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/" + juce::String::repeatedString ("n", 128) + ".qzp").existsAsFile());

    // Indices below zero or past the end of the entries give the generic failure text.
    EXPECT_EQ (browser->renamePreset (-1, "x"), "Could not rename preset");
    EXPECT_EQ (browser->renamePreset (99, "x"), "Could not rename preset");
}

TEST_F (PresetOperationsTest, ALetterCaseRenameNeverTakesAnotherPresetsPlace)
{
    // On a case-sensitive file system these are two presets; the second
    // arrives from outside after the scan.
    writePreset ("Keys/Soft.qzp", "<PresetMetadata rating=\"1\" tags=\"upper\" author=\"\"/>");
    // The scan lists only Soft.qzp; soft.qzp appears afterwards, so the clash cannot be seen in
    // the scanned entries, only on disk.
    scan();
    writePreset ("Keys/soft.qzp", "<PresetMetadata rating=\"2\" tags=\"lower\" author=\"\"/>");

    EXPECT_EQ (browser->renamePreset (indexOf ("Keys/Soft.qzp"), "soft"), "A preset with this name already exists");
    // Each file still has its own tags, so neither was written over the other.
    EXPECT_EQ (readPresetMetadata (presetsRoot().getChildFile ("Keys/Soft.qzp")).tags, "upper");
    EXPECT_EQ (readPresetMetadata (presetsRoot().getChildFile ("Keys/soft.qzp")).tags, "lower");
}

TEST_F (PresetOperationsTest, RenamingKeepsTheFavouriteAndTheSnapshot)
{
    writePreset ("Keys/Soft.qzp");
    writePreset ("Keys/Zed.qzp");
    scan();
    // Starred before a rename that changes only letter case, so the favourite key must change its
    // case too.
    star ("Keys/Soft.qzp");

    ASSERT_EQ (browser->renamePreset (indexOf ("Keys/Soft.qzp"), "soft"), "");
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Keys/soft.qzp"));

    // No scan is awaited first, so this reads the entry exactly as the rename left it.
    const auto& entry = browser->getEntries()[(size_t) indexOf ("Keys/soft.qzp")];
    EXPECT_EQ (entry.name, "soft");
    EXPECT_EQ (entry.key, "Keys/soft.qzp");
    EXPECT_TRUE (entry.favourite);

    // The last snapshot begins with the renamed preset under a "preset:" key and ends with a
    // "folder:" key.
    const auto& snapshot = PresetBrowserProbe::lastSnapshot (*browser);
    ASSERT_FALSE (snapshot.empty());
    EXPECT_EQ (snapshot[0].key, "preset:Keys/soft.qzp");
    EXPECT_TRUE (snapshot.back().key.startsWith ("folder:"));

    // No rename left a temporary file behind.
    EXPECT_EQ (filesOnDisk(), presets ({ "Keys/soft.qzp", "Keys/Zed.qzp" }));
}

TEST_F (PresetOperationsTest, AReadOnlyPresetIsNeitherRenamedMovedNorDeleted)
{
    const auto vendor = makerFolder().getChildFile ("Vendor");
    writeBytes (vendor.getChildFile ("Pads/v.qzp"), presetText());
    // The presets root stays the default location and the vendor folder is added as a second one,
    // so the scan lists presets from both.
    PresetLibraryProbe::locations (*browser).setDefault (presetsRoot().getFullPathName());
    PresetLibraryProbe::locations (*browser).add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    writePreset ("Keys/a.qzp");
    scan();

    const auto vendorPreset = vendor.getChildFile ("Pads/v.qzp").getFullPathName();
    int index = -1;

    // Found by full path, since its index depends on how the library orders the two locations.
    for (size_t i = 0; i < browser->getEntries().size(); ++i)
        if (browser->getEntries()[i].path == vendorPreset)
            index = (int) i;

    ASSERT_GE (index, 0);
    // Rename, move and delete each refuse with their own text, and the file stays where it was.
    EXPECT_EQ (browser->renamePreset (index, "x"), "Factory presets cannot be renamed");
    EXPECT_EQ (browser->movePreset (vendorPreset, target ("Keys")), "Factory presets cannot be moved");
    EXPECT_EQ (browser->deletePreset (vendorPreset), "Factory presets cannot be deleted");
    EXPECT_TRUE (juce::File (vendorPreset).existsAsFile());

    // A metadata edit reports its refusal through the status text rather than a return value; the
    // rating on disk stays 0.
    browser->updatePresetMetadata (index, { 5, "", "" });
    EXPECT_EQ (browser->getStatusText(), "Factory presets cannot be edited");
    EXPECT_EQ (readPresetMetadata (juce::File (vendorPreset)).rating, 0);
}

//==============================================================================
TEST_F (PresetOperationsTest, MovingPresets)
{
    const auto outsideFile = homeFolder().getChildFile ("outside.qzp");

    // Each case moves one preset to a target made by a callback, since target() needs the
    // fixture's browser. A move into the current folder succeeds with no change, and a taken name
    // is refused. "Warm, Deep" creates the category "Warm Deep". An empty category moves the
    // preset to the bank folder, and "soft" puts it under Keys/soft. Pseudo banks, the home folder
    // and the root's parent are refused as invalid or not editable.
    const struct { const char* what; juce::String preset; std::function<FolderTarget (PresetOperationsTest&)> to;
                   const char* error; juce::StringArray after; } cases[] = {
        { "missing",        "Keys/nothing.qzp", [] (auto& t) { return t.target ("Pads"); },
                            "Preset file does not exist", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "same folder",    "Keys/a.qzp",       [] (auto& t) { return t.target ("Keys"); },
                            "", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "name taken",     "Keys/a.qzp",       [] (auto& t) { return t.target ("Pads"); },
                            "A preset with this name already exists", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "new category",   "Keys/a.qzp",       [] (auto& t) { return t.target ("Pads", "Warm, Deep"); },
                            "", presets ({ "Pads/Warm Deep/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "no category",    "Keys/Soft/b.qzp",  [] (auto& t) { return t.target ("Keys"); },
                            "", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/b.qzp" }) },
        { "other case",     "Keys/Soft/b.qzp",  [] (auto& t) { return t.target ("Keys", "soft"); },
                            "", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/soft/b.qzp" }) },
        { "pseudo bank",    "Keys/a.qzp",       [] (auto&) { return FolderTarget { "Favorites", "", "" }; },
                            "Preset location is not valid", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "pseudo, folder", "Keys/a.qzp",       [] (auto&) { return FolderTarget { "Favorites", "", presetsRoot().getChildFile ("Favorites").getFullPathName() }; },
                            "Preset location cannot be edited", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "home folder",    "Keys/a.qzp",       [] (auto&) { return FolderTarget { "~", "", homeFolder().getFullPathName() }; },
                            "Preset location is not valid", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
        { "root's parent",  "Keys/a.qzp",       [] (auto&) { return FolderTarget { "..", "", presetsRoot().getParentDirectory().getFullPathName() }; },
                            "Preset location is not valid", presets ({ "Keys/a.qzp", "Pads/a.qzp", "Keys/Soft/b.qzp" }) },
    };

    for (const auto& c : cases)
    {
        clearMakerFolder();
        writePreset ("Keys/a.qzp");
        writePreset ("Pads/a.qzp");
        writePreset ("Keys/Soft/b.qzp");
        scan();

        // movePreset takes a full file path, not a key, hence path().
        EXPECT_EQ (browser->movePreset (path (c.preset), c.to (*this)), c.error) << c.what;
        EXPECT_EQ (filesOnDisk(), c.after) << c.what;
        // Lets any rescan the move started finish before the next case clears the folder.
        ASSERT_TRUE (browser->waitForScanAndApply (20000));
    }

    // A file outside the presets is no preset of the library.
    writeBytes (outsideFile, presetText());
    // A real preset outside every location is refused as missing and left in place; an empty and a
    // relative path get the same answer.
    EXPECT_EQ (browser->movePreset (outsideFile.getFullPathName(), target ("Keys")), "Preset file does not exist");
    EXPECT_TRUE (outsideFile.existsAsFile());
    EXPECT_EQ (browser->movePreset ({}, target ("Keys")), "Preset file does not exist");
    EXPECT_EQ (browser->movePreset ("relative.qzp", target ("Keys")), "Preset file does not exist");
}

TEST_F (PresetOperationsTest, AMovedPresetTakesItsStarAndStaysCurrent)
{
    writePreset ("Keys/a.qzp");
    scan();
    star ("Keys/a.qzp");

    // The provider reports processorPath as the current preset, and the path-changed callback
    // writes into it, so the test sees what the library tells the processor after a move.
    juce::String processorPath = path ("Keys/a.qzp");
    browser->setPresetProvider ([&] { return processorPath; }, [] {});
    browser->setPresetPathChangedCallback ([&] (const juce::String& p) { processorPath = p; });
    // Polling takes the provided path as the library's current preset before the move.
    browser->pollCurrentPreset();

    // The star, the library's current path and the callback all follow the move before any rescan
    // is awaited.
    ASSERT_EQ (browser->movePreset (path ("Keys/a.qzp"), target ("Pads")), "");
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Pads/a.qzp"));
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Pads/a.qzp"));
    EXPECT_EQ (processorPath, path ("Pads/a.qzp"));

    // After the rescan the only entry, now in Pads, is still starred.
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_TRUE (browser->getEntries()[0].favourite);
}

//==============================================================================
TEST_F (PresetOperationsTest, DeletingPresets)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    // A file without the preset extension in the bank and a preset outside the root, neither of
    // which may be deleted.
    writeBytes (presetsRoot().getChildFile ("Keys/notes.txt"), "mine");
    const auto outsideFile = homeFolder().getChildFile ("outside.qzp");
    writeBytes (outsideFile, presetText());
    scan();
    star ("Keys/a.qzp");
    star ("Keys/b.qzp");
    browser->setCurrentPresetPath (path ("Keys/a.qzp"));

    // A missing file, a folder, an empty path, a file outside the root and a non-preset file all
    // give the same error.
    EXPECT_EQ (browser->deletePreset (path ("Keys/missing.qzp")), "Preset file does not exist");
    EXPECT_EQ (browser->deletePreset (path ("Keys")), "Preset file does not exist");
    EXPECT_EQ (browser->deletePreset ({}), "Preset file does not exist");
    EXPECT_EQ (browser->deletePreset (outsideFile.getFullPathName()), "Preset file does not exist");
    EXPECT_EQ (browser->deletePreset (path ("Keys/notes.txt")), "Preset file does not exist");
    EXPECT_TRUE (outsideFile.existsAsFile());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/notes.txt").existsAsFile());

    // Deleting the current preset clears the current path and drops only its own star; b keeps its
    // star.
    ASSERT_EQ (browser->deletePreset (path ("Keys/a.qzp")), "");
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/a.qzp").exists());
    EXPECT_EQ (browser->getCurrentPresetPath(), "");
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Keys/b.qzp"));

    // After the rescan only b.qzp is listed; notes.txt never becomes an entry.
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    EXPECT_EQ (browser->getEntries().size(), 1u);
}

//==============================================================================
TEST_F (PresetOperationsTest, CreatingFolders)
{
    writePreset ("Keys/a.qzp");
    scan();

    // Each case calls createPresetLocation with its failIfExists flag and checks the error and
    // whether the target is a directory afterwards. An empty bank or folder is invalid, and the
    // pseudo banks cannot be edited. The root itself and a folder outside it are refused. An
    // existing folder fails only with failIfExists set, and new banks and categories are created.
    const struct { const char* what; FolderTarget target; bool failIfExists; const char* error; bool exists; } cases[] = {
        { "no bank",        { "", "", path ("X") },                      false, "Preset location is not valid",     false },
        { "no folder",      { "X", "", "" },                             false, "Preset location is not valid",     false },
        { "all presets",    { "All Presets", "", path ("All Presets") }, false, "Preset location cannot be edited", false },
        { "favorites",      { "Favorites", "", path ("Favorites") },     false, "Preset location cannot be edited", false },
        { "the root",       { "Kelvane", "", presetsRoot().getFullPathName() }, false, "Preset location is not valid", true },
        { "outside",        { "Music", "", homeFolder().getChildFile ("Music").getFullPathName() }, false, "Preset location is not valid", false },
        { "exists",         target ("Keys"),                            true,  "Preset location already exists",   true },
        { "exists, fine",   target ("Keys"),                            false, "",                                 true },
        { "new bank",       target ("New Bank"),                        true,  "",                                 true },
        { "new category",   target ("Keys", "Soft"),                    true,  "",                                 true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (browser->createPresetLocation (c.target, c.failIfExists, false), c.error) << c.what;
        // The && stops early, so no File is built from an empty or relative folder string; the
        // root case counts as existing because the root was already there.
        EXPECT_EQ (juce::File::isAbsolutePath (c.target.folder) && juce::File (c.target.folder).isDirectory(), c.exists) << c.what;
    }

    // The refused "outside" case made nothing in the home folder.
    EXPECT_FALSE (homeFolder().getChildFile ("Music").exists());
    // Validation alone gives the same texts: no bank is invalid, a folder that is not there does
    // not exist, an existing bank passes.
    EXPECT_EQ (browser->validatePresetFolder ({ "", "", path ("Keys") }), "Preset location is not valid");
    EXPECT_EQ (browser->validatePresetFolder ({ "Gone", "", path ("Gone") }), "Preset location does not exist");
    EXPECT_EQ (browser->validatePresetFolder (target ("Keys")), "");
}

TEST_F (PresetOperationsTest, DeletingAFolderNeverReachesARootOrBeyond)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/Soft/b.qzp");
    writeBytes (homeFolder().getChildFile ("mine.txt"), "keep");
    scan();
    // The file list before any case; every refused delete must leave it exactly so.
    const auto before = filesOnDisk();

    // Roots, the root's parent, the maker, home and settings folders, paths with "." or ".." parts
    // and a relative path are all refused, some as invalid and some as not editable.
    const struct { const char* what; FolderTarget target; const char* error; } cases[] = {
        { "no bank",         { "", "", path ("Keys") },                                     "Preset location is not valid" },
        { "missing",         { "Gone", "", path ("Gone") },                                 "Preset location does not exist" },
        { "the root",        { "Kelvane", "", presetsRoot().getFullPathName() },            "Preset location cannot be edited" },
        { "root's parent",   { "Presets", "", presetsRoot().getParentDirectory().getFullPathName() }, "Preset location cannot be edited" },
        { "the maker",       { "Ovaltrix", "", makerFolder().getFullPathName() },           "Preset location cannot be edited" },
        { "home",            { "~", "", homeFolder().getFullPathName() },                   "Preset location cannot be edited" },
        { "dots",            { "..", "", path ("Keys") + "/.." },                           "Preset location is not valid" },
        { "more dots",       { "..", "", path ("Keys") + "/../.." },                        "Preset location is not valid" },
        { "a dot",           { ".", "", path ("Keys") + "/." },                             "Preset location is not valid" },
        { "relative",        { "Keys", "", "Presets/Kelvane/Keys" },                        "Preset location is not valid" },
        { "elsewhere",       { "Settings", "", settingsFolder().getFullPathName() },        "Preset location cannot be edited" },
    };

    // Made so the "elsewhere" case points at a real folder, which must still exist after the loop.
    settingsFolder().createDirectory();

    for (const auto& c : cases)
    {
        EXPECT_EQ (browser->deletePresetFolder (c.target), c.error) << c.what;
        // Waits for any rescan so the file check reads a settled state.
        ASSERT_TRUE (browser->waitForScanAndApply (20000));
        EXPECT_EQ (filesOnDisk(), before) << c.what;
    }

    EXPECT_TRUE (homeFolder().getChildFile ("mine.txt").existsAsFile());
    EXPECT_TRUE (settingsFolder().isDirectory());
}

TEST_F (PresetOperationsTest, DeletingABankTakesItsStarsAndTheCurrentPreset)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Pads/c.qzp");
    scan();
    star ("Keys/Soft/a.qzp");
    star ("Pads/c.qzp");
    browser->setCurrentPresetPath (path ("Keys/Soft/a.qzp"));

    // Deleting Keys takes Keys/Soft with it, clears the current preset that lived there and keeps
    // only the star outside the bank.
    ASSERT_EQ (browser->deletePresetFolder (target ("Keys")), "");
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys").exists());
    EXPECT_EQ (browser->getCurrentPresetPath(), "");
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Pads/c.qzp"));

    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    // A preset sitting straight in a bank reports the category "All Presets"; rating 0, starred.
    EXPECT_EQ (describeEntries(), juce::StringArray ("Pads/c.qzp Pads/All Presets 0 *"));
}

TEST_F (PresetOperationsTest, DeletingAFolderThroughALinkLeavesWhatItPointsTo)
{
    const auto elsewhere = homeFolder().getChildFile ("Elsewhere");
    writeBytes (elsewhere.getChildFile ("Cat/keep.qzp"), presetText());
    writePreset ("Keys/a.qzp");
    // "Linked" under the root points at the folder in home; deleting the link, or a folder reached
    // through it, must be refused and keep keep.qzp.
    ASSERT_TRUE (elsewhere.createSymbolicLink (presetsRoot().getChildFile ("Linked"), true));
    scan();

    EXPECT_EQ (browser->deletePresetFolder ({ "Linked", "Cat", path ("Linked/Cat") }), "Preset location cannot be edited");
    EXPECT_EQ (browser->deletePresetFolder ({ "Linked", "", path ("Linked") }), "Preset location cannot be edited");
    EXPECT_TRUE (elsewhere.getChildFile ("Cat/keep.qzp").existsAsFile());
}

//==============================================================================
TEST_F (PresetOperationsTest, RenamingFolders)
{
    // Each case renames a bank or category row in a fresh tree with Keys selected. " Le#ads " is
    // trimmed and stripped to "Leads", and a letter-case-only rename goes through. A taken name, a
    // reserved name, ".." or "~", or a name that is empty after cleaning is refused. A pseudo bank
    // cannot be renamed at all.
    const struct { const char* what; bool isBank; const char* name; juce::String newName; const char* error; juce::StringArray after; } cases[] = {
        { "bank",             true,  "Keys",  "Leads",        "",  presets ({ "Leads/a.qzp", "Leads/Soft/b.qzp", "Pads/c.qzp" }) },
        { "bank, cleaned",    true,  "Keys",  " Le#ads ",     "",  presets ({ "Leads/a.qzp", "Leads/Soft/b.qzp", "Pads/c.qzp" }) },
        { "unchanged",        true,  "Keys",  "Keys",         "",  presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "bank case only",   true,  "Keys",  "KEYS",         "",  presets ({ "KEYS/a.qzp", "KEYS/Soft/b.qzp", "Pads/c.qzp" }) },
        { "category",         false, "Soft",  "Warm",         "",  presets ({ "Keys/a.qzp", "Keys/Warm/b.qzp", "Pads/c.qzp" }) },
        { "taken",            true,  "Keys",  "Pads",         "A folder with this name already exists", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "favorites",        false, "Soft",  "Favorites",    "Choose a valid folder name", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "all presets",      true,  "Keys",  "All Presets",  "Choose a valid folder name", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "dots",             false, "Soft",  "..",           "Choose a valid folder name", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "home",             true,  "Keys",  "~",            "Choose a valid folder name", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "nothing left",     true,  "Keys",  " #@ ",         "Choose a valid folder name", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
        { "pseudo bank",      true,  "Favorites", "X",        "Preset location cannot be renamed", presets ({ "Keys/a.qzp", "Keys/Soft/b.qzp", "Pads/c.qzp" }) },
    };

    for (const auto& c : cases)
    {
        clearMakerFolder();
        writePreset ("Keys/a.qzp");
        writePreset ("Keys/Soft/b.qzp");
        writePreset ("Pads/c.qzp");
        scan();
        // With Keys selected and the lists refreshed, the category row "Soft" resolves to
        // Keys/Soft.
        browser->getSelection().bank = "Keys";
        browser->updateListsAndStatus();

        auto folderTarget = browser->getFolderTargetForRow (c.isBank, c.name);

        // Rows without a folder, like Favorites, get a hand-made target so the library itself must
        // refuse the rename.
        if (folderTarget.folder.isEmpty())
            folderTarget = { c.name, "", path (c.name) };

        EXPECT_EQ (browser->renamePresetFolder (folderTarget, c.newName), c.error) << c.what;
        ASSERT_TRUE (browser->waitForScanAndApply (20000));
        EXPECT_EQ (filesOnDisk(), c.after) << c.what;
    }
}

TEST_F (PresetOperationsTest, RenamingAFolderKeepsStarsAndSelection)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/b.qzp");
    scan();
    star ("Keys/Soft/a.qzp");
    browser->getSelection().bank = "Keys";
    browser->getSelection().category = "Soft";
    browser->updateListsAndStatus();

    // The selected category follows the rename, and the star's key moves to the new folder.
    ASSERT_EQ (browser->renamePresetFolder (browser->getFolderTargetForRow (false, "Soft"), "Warm"), "");
    EXPECT_EQ (browser->getSelection().category, "Warm");
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Keys/Warm/a.qzp"));

    // The lists follow at once, before the rescan ends.
    const auto& entry = browser->getEntries()[(size_t) indexOf ("Keys/Warm/a.qzp")];
    EXPECT_EQ (entry.category, "Warm");
    EXPECT_EQ (entry.key, "Keys/Warm/a.qzp");

    ASSERT_TRUE (browser->waitForScanAndApply (20000));
    // After the rescan the bank-level b.qzp reports "All Presets", and a.qzp sits in Warm, still
    // starred.
    EXPECT_EQ (describeEntries(), juce::StringArray ("Keys/b.qzp Keys/All Presets 0", "Keys/Warm/a.qzp Keys/Warm 0 *"));
}

TEST_F (PresetOperationsTest, ALetterCaseFolderRenameNeverTakesAnotherFoldersPlace)
{
    writePreset ("Keys/a.qzp");
    // On a case-sensitive file system Keys and keys are two banks.
    writePreset ("keys/b.qzp");
    scan();

    const FolderTarget keys { "Keys", "", path ("Keys") };
    browser->getSelection().bank = "Keys";
    // The row must resolve to "Keys" exactly, not to its lower-case sibling.
    ASSERT_EQ (browser->getFolderTargetForRow (true, "Keys").folder, keys.folder);

    EXPECT_EQ (browser->renamePresetFolder (keys, "keys"), "A folder with this name already exists");
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    EXPECT_TRUE (presetsRoot().getChildFile ("keys/b.qzp").existsAsFile());
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
}

TEST_F (PresetOperationsTest, FolderTargetsOfRows)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Pads/Soft/b.qzp");
    writePreset ("Pads/Warm/c.qzp");
    writePreset ("Root.qzp");
    scan();

    // With All Presets selected, bank rows map to their folder and pseudo or unknown banks to
    // none; a category row maps to a folder only when exactly one bank has it.
    browser->getSelection().bank = "All Presets";
    EXPECT_EQ (browser->getFolderTargetForRow (true, "Keys").folder, path ("Keys"));
    EXPECT_EQ (browser->getFolderTargetForRow (true, "All Presets").folder, "");
    EXPECT_EQ (browser->getFolderTargetForRow (true, "Favorites").folder, "");
    EXPECT_EQ (browser->getFolderTargetForRow (true, "Factory").folder, "");   // no folder of that name
    EXPECT_EQ (browser->getFolderTargetForRow (false, "Warm").folder, path ("Pads/Warm"));
    EXPECT_EQ (browser->getFolderTargetForRow (false, "Soft").folder, "");     // two banks have one

    // With a bank selected, category rows resolve only inside that bank.
    browser->getSelection().bank = "Keys";
    EXPECT_EQ (browser->getFolderTargetForRow (false, "Soft").folder, path ("Keys/Soft"));
    EXPECT_EQ (browser->getFolderTargetForRow (false, "Warm").folder, "");

    // A stale target is no rename target.
    EXPECT_EQ (browser->renamePresetFolder ({ "Keys", "", path ("Pads") }, "X"), "Preset location cannot be renamed");
    // The root itself is no folder to rename either, and the stale targets moved nothing.
    EXPECT_EQ (browser->renamePresetFolder ({ "Kelvane", "", presetsRoot().getFullPathName() }, "X"), "Preset location cannot be renamed");
    EXPECT_TRUE (presetsRoot().getChildFile ("Pads/Warm/c.qzp").existsAsFile());
}

TEST_F (PresetOperationsTest, PresetsWhoseNamesStartWithATildeStayInTheirFolders)
{
    writePreset ("Keys/~odd.qzp");
    scan();
    star ("Keys/~odd.qzp");
    browser->setCurrentPresetPath (path ("Keys/~odd.qzp"));

    browser->getSelection().bank = "Keys";
    // The current path is expected as plain text joined to the root, so the "~" file name must
    // come back as it is after the bank rename.
    ASSERT_EQ (browser->renamePresetFolder (browser->getFolderTargetForRow (true, "Keys"), "Leads"), "");
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Leads/~odd.qzp"));
    EXPECT_EQ (browser->getCurrentPresetPath(), presetsRoot().getFullPathName() + "/Leads/~odd.qzp");
    ASSERT_TRUE (browser->waitForScanAndApply (20000));

    // Moving by that text path must keep "~odd.qzp" as the file name, now inside Pads.
    ASSERT_EQ (browser->movePreset (presetsRoot().getFullPathName() + "/Leads/~odd.qzp", target ("Pads")), "");
    EXPECT_EQ (filesOnDisk(), presets ({ "Pads/~odd.qzp" }));
    EXPECT_EQ (favouriteKeys(), juce::StringArray ("Pads/~odd.qzp"));
    ASSERT_TRUE (browser->waitForScanAndApply (20000));
}
