/*
 * Tests for PresetLibrary that write preset files under presetsRoot(), rebuild the library with
 * fillFromDisk or updateListsAndStatus, and check the bank, category and preset rows it produces.
 * A stepping fixture connects the library to a FakeProcessor through setPresetProvider: queued
 * steps end in a load callback that records each loaded name, and pollCurrentPreset reads the
 * processor's path back. Call order matters in every test. The preset location must exist before
 * filling, and edits to getSelection() only reach the rows after updateListsAndStatus runs.
 */
#include "PresetFixture.h"

#include <memory>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    class PresetLibraryTest : public PresetTest
    {
    protected:
        void SetUp() override
        {
            PresetTest::SetUp();
            // The library's own location is created here, before any test fills it, so user banks
            // resolve to location 0, as EditableBanks checks.
            library.ensurePresetLocation();
        }

        // Builds the absolute path the library reports for a preset or folder; for example, path
        // ("Keys/b.qzp") is compared with getCurrentPresetPath().
        juce::String path (const juce::String& relative) const
        {
            return presetsRoot().getChildFile (relative).getFullPathName();
        }

        // Preset rows are indices into getEntries(), so mapping them to names shows both which
        // presets the filter kept and the order of the sort.
        juce::StringArray rowNames() const
        {
            juce::StringArray names;

            for (const auto row : library.getPresetRows())
                names.add (library.getEntries()[(size_t) row].name);

            return names;
        }

        // Formats each sidebar row as "name:count", such as "Keys:2", so a whole list can be
        // checked with one comparison.
        static juce::StringArray namesOf (const std::vector<SidebarItem>& rows)
        {
            juce::StringArray names;

            for (const auto& row : rows)
                names.add (row.name + ":" + juce::String (row.count));

            return names;
        }

        PresetLibrary library;
    };

    // A processor stand-in: holds a preset path and counts loads.
    struct FakeProcessor
    {
        // The library's provider reads this path back when polling, so setting it here acts like a
        // preset chosen by the host.
        juce::String presetPath;
        // Display names of the loads, in call order, so the tests can check exactly which presets
        // a series of steps reached.
        juce::StringArray loads;
    };

    class PresetSteppingTest : public PresetLibraryTest
    {
    protected:
        void SetUp() override
        {
            PresetLibraryTest::SetUp();

            // Three presets in Keys and one in Pads, so stepping inside the Keys bank cycles
            // through a, b and c.
            for (auto* name : { "Keys/a.qzp", "Keys/b.qzp", "Keys/c.qzp", "Pads/d.qzp" })
                writePreset (name);

            fillFromDisk (library);
            library.getSelection().bank = "Keys";
            // Needed after changing the bank by hand; without it the preset rows would still
            // reflect the old selection.
            library.updateListsAndStatus();

            // The first callback feeds polls. The load callback copies the library's current path
            // into the processor, so a later poll finds nothing changed.
            library.setPresetProvider ([this] { return processor.presetPath; },
                                       [this]
                                       {
                                           processor.presetPath = library.getCurrentPresetPath();
                                           processor.loads.add (displayNameOf (processor.presetPath));
                                       });
        }

        // Queues every step and applies the queue once, just as several button presses that arrive
        // before the next apply would.
        void step (std::initializer_list<int> steps)
        {
            for (const auto s : steps)
                library.addPendingStep (s);

            library.applyPendingSteps();
        }

        FakeProcessor processor;
    };
}

TEST_F (PresetLibraryTest, AnEmptyLibraryShowsTheTwoPseudoBanks)
{
    // With no presets, only the two pseudo banks appear, each with a count of 0, and the selection
    // falls back to All Presets.
    fillFromDisk (library);
    EXPECT_EQ (namesOf (library.getBankRows()), juce::StringArray ("All Presets:0", "Favorites:0"));
    EXPECT_EQ (library.getSelection().bank, "All Presets");
    EXPECT_TRUE (library.getCategoryRows().empty());
    EXPECT_TRUE (library.getPresetRows().empty());
}

TEST_F (PresetLibraryTest, BankRowsCountTheirPresetsAndFactoryIsChosenFirst)
{
    writePreset ("Factory/(Init).qzp");
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Root.qzp");
    // An empty folder still becomes a bank row with a count of 0.
    presetsRoot().getChildFile ("Empty Bank").createDirectory();

    fillFromDisk (library);
    // Pseudo banks come first, then the folders in name order. Root.qzp, which lies in the root,
    // counts toward Factory. Keys/Soft/a counts toward Keys, so the total is 4.
    EXPECT_EQ (namesOf (library.getBankRows()),
               juce::StringArray ("All Presets:4", "Favorites:0", "Empty Bank:0", "Factory:2", "Keys:2"));
    EXPECT_EQ (library.getSelection().bank, "Factory");

    // A selection that still has a row stays.
    library.getSelection().bank = "Keys";
    library.updateListsAndStatus();
    EXPECT_EQ (library.getSelection().bank, "Keys");
}

TEST_F (PresetLibraryTest, TheCurrentPresetsBankIsChosenWhenTheSelectionIsGone)
{
    writePreset ("Factory/(Init).qzp");
    writePreset ("Keys/b.qzp");
    // The selected bank "Gone" has no row, so the current preset's bank Keys is chosen over
    // Factory. Row 0 is b, the only preset in Keys.
    library.setCurrentPresetPath (path ("Keys/b.qzp"));
    library.getSelection().bank = "Gone";

    fillFromDisk (library);
    EXPECT_EQ (library.getSelection().bank, "Keys");
    EXPECT_EQ (library.getSelectedPresetRow(), 0);
}

TEST_F (PresetLibraryTest, CategoryRowsAndTheCategoryFilter)
{
    writePreset ("Keys/Soft 10/a.qzp");
    writePreset ("Keys/Soft 2/b.qzp");
    writePreset ("Keys/Soft 2/Deep/c.qzp");
    writePreset ("Keys/loose.qzp");
    writePreset ("Pads/Warm/d.qzp");
    presetsRoot().getChildFile ("Keys/Empty").createDirectory();

    fillFromDisk (library);
    library.getSelection().bank = "Keys";
    library.updateListsAndStatus();

    // Categories sort by number as well as by letter, so "Soft 2" comes before "Soft 10". Soft 2
    // counts Deep/c too. The empty folder is listed with 0.
    EXPECT_EQ (namesOf (library.getCategoryRows()), juce::StringArray ("Empty:0", "Soft 2:2", "Soft 10:1"));
    // With no category filter, presets in subfolders and directly in the bank (loose) are all
    // listed.
    EXPECT_EQ (rowNames(), juce::StringArray ("a", "b", "c", "loose"));

    library.getSelection().category = "Soft 2";
    library.updateListsAndStatus();
    // The category filter keeps presets in nested subfolders too, so Deep/c shows up under Soft 2.
    EXPECT_EQ (rowNames(), juce::StringArray ("b", "c"));

    // A category the bank does not have is dropped.
    library.getSelection().bank = "Pads";
    library.updateListsAndStatus();
    EXPECT_EQ (library.getSelection().category, "");
    EXPECT_EQ (rowNames(), juce::StringArray ("d"));
}

TEST_F (PresetLibraryTest, SearchingIgnoresTheSelectionAndLetterCase)
{
    writePreset ("Keys/Soft/Warm Pad.qzp");
    writePreset ("PADS/a.qzp");
    writePreset ("Leads/Padded/b.qzp");
    writePreset ("Leads/c.qzp", "<PresetMetadata rating=\"1\" tags=\"big pAd\" author=\"\"/>");
    writePreset ("Leads/d.qzp", "<PresetMetadata rating=\"1\" tags=\"\" author=\"Padma\"/>");
    writePreset ("Leads/e.qzp");

    fillFromDisk (library);
    library.getSelection().bank = "Keys";
    // The search is trimmed to "pad" and ignores letter case. Each row matches through a different
    // field: its name, its bank folder (PADS), its category (Padded), its tags or its author. Only
    // e has no match, and the Keys selection is ignored.
    library.getSelection().search = "  pad ";
    library.updateListsAndStatus();
    EXPECT_EQ (rowNames(), juce::StringArray ("a", "b", "c", "d", "Warm Pad"));

    // A search made only of spaces counts as no search, so the Keys bank filter applies again.
    library.getSelection().search = "   ";
    library.updateListsAndStatus();
    EXPECT_EQ (rowNames(), juce::StringArray ("Warm Pad"));
}

TEST_F (PresetLibraryTest, EditableBanks)
{
    writePreset ("Keys/a.qzp");
    fillFromDisk (library);

    EXPECT_FALSE (library.isBankEditable ("Favorites"));
    EXPECT_FALSE (library.isBankEditable ("All Presets"));
    EXPECT_TRUE (library.isBankEditable ("Keys"));
    // A bank that does not exist yet is editable, since it would be created in the library's own
    // location.
    EXPECT_TRUE (library.isBankEditable ("Not There Yet"));
    EXPECT_EQ (library.findLocationForBank ("Favorites"), -1);
    EXPECT_EQ (library.findLocationForBank ("Keys"), 0);

    auto& locations = PresetLibraryProbe::locations (library);
    // Adding a location named Vendor through the probe makes its bank read-only: it has no
    // location index and no folder.
    locations.add ({ "/vendor", "Vendor", "", true, false });
    EXPECT_FALSE (library.isBankEditable ("Vendor"));
    EXPECT_EQ (library.findLocationForBank ("Vendor"), -1);
    EXPECT_EQ (library.getFolderForSelection ("Vendor", ""), "");

    locations.clear();
    // With no locations left, even a new bank name is not editable.
    EXPECT_FALSE (library.isBankEditable ("Not There Yet"));
}

TEST_F (PresetLibraryTest, KnownBanksAreFoundByTheirOwnFolderNeverByACleanedName)
{
    writePreset ("Drums, Vol. 1/Kicks #1/a.qzp");
    writePreset ("Drums Vol. 1/b.qzp");
    fillFromDisk (library);

    // An existing bank is found by its exact folder name, commas and all, and is not cleaned.
    const auto target = library.resolveFolderTarget ("Drums, Vol. 1", "");
    EXPECT_EQ (target.bank, "Drums, Vol. 1");
    EXPECT_EQ (target.folder, path ("Drums, Vol. 1"));

    const auto category = library.resolveFolderTarget ("Drums, Vol. 1", "Kicks #1");
    EXPECT_EQ (category.category, "Kicks #1");
    EXPECT_EQ (category.folder, path ("Drums, Vol. 1/Kicks #1"));

    // A new name is cleaned, and may then name an existing bank.
    EXPECT_EQ (library.resolveFolderTarget (" New, Bank ", "").folder, path ("New Bank"));
    EXPECT_EQ (library.resolveFolderTarget ("Drums; Vol. 1", "").folder, path ("Drums Vol. 1"));
    EXPECT_EQ (library.resolveFolderTarget ("Drums, Vol. 1", "Hats, Open").folder, path ("Drums, Vol. 1/Hats Open"));
}

TEST_F (PresetLibraryTest, FolderTargetsNeverLeaveThePresetsRoot)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Loose.qzp");
    fillFromDisk (library);

    // An empty folder means the target was refused. This happens to dot-only, tilde-led and blank
    // names and to pseudo-bank names, whether they come as the bank or as the category. "All
    // Categories" and an empty category both mean the bank folder itself.
    const struct { juce::String bank, category, folder; } cases[] = {
        { "Keys",           "",               path ("Keys") },
        { "Keys",           "All Categories", path ("Keys") },
        { "Keys",           "Soft",           path ("Keys/Soft") },
        { "Factory",        "",               path ("Factory") },   // the bank of presets lying in the root
        { "~",              "",               "" },
        { "~root",          "",               "" },
        { "..",             "",               "" },
        { ".",              "",               "" },
        { " . ",            "",               "" },
        { "",               "",               "" },
        { "All Presets",    "",               "" },
        { "Favorites",      "",               "" },
        { "Keys",           "~",              "" },
        { "Keys",           "..",             "" },
        { "Keys",           "Favorites",      "" },
        { "..",             "Keys",           "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (library.resolveFolderTarget (c.bank, c.category).folder, c.folder) << c.bank << " / " << c.category;

    // Neither an empty category nor "All Categories" counts as a category filter.
    EXPECT_FALSE (PresetLibrary::hasCategoryFilter ({ "Keys", "All Categories", "" }));
    EXPECT_FALSE (PresetLibrary::hasCategoryFilter ({ "Keys", "", "" }));
    EXPECT_TRUE (PresetLibrary::hasCategoryFilter ({ "Keys", "Soft", "" }));
}

TEST_F (PresetLibraryTest, FavouriteKeysBelowAFolder)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/B.QZP");
    writePreset ("Keys/c.qzp");
    writePreset ("Pads/d.qzp");
    // The favourites file stores paths relative to presetsRoot(). The upper-case B.QZP is still
    // matched below Keys.
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites><Preset path=\"Keys/Soft/a.qzp\"/><Preset path=\"Keys/B.QZP\"/>"
                                  "<Preset path=\"Pads/d.qzp\"/></OvaltrixPresetFavorites>");
    library.loadFavourites();

    auto keys = library.findFavouriteKeysIn (path ("Keys"));
    // The keys come back in no set order, so they are sorted before the comparison.
    keys.sort (false);
    EXPECT_EQ (keys, juce::StringArray ("Keys/B.QZP", "Keys/Soft/a.qzp"));
    // An empty folder or a relative folder yields no keys at all.
    EXPECT_TRUE (library.findFavouriteKeysIn ("").isEmpty());
    EXPECT_TRUE (library.findFavouriteKeysIn ("relative/path").isEmpty());
}

TEST_F (PresetLibraryTest, ThePollFollowsTheProcessorAndTheDropDownIsTold)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    fillFromDisk (library);
    library.getSelection().bank = "Keys";
    library.updateListsAndStatus();

    juce::String processorPath;
    int displayUpdates = 0;
    library.setPresetProvider ([&] { return processorPath; }, [] {});
    library.setDisplayHook ([&] { ++displayUpdates; });

    // The processor's path is still empty, so the poll finds no change and does not notify the
    // display.
    library.pollCurrentPreset();
    EXPECT_EQ (displayUpdates, 0);

    processorPath = path ("Keys/b.qzp");
    // A new path updates the current path, sets the name to the file's stem and selects b's row
    // (1), and it fires the display hook once.
    library.pollCurrentPreset();
    EXPECT_EQ (library.getCurrentPresetPath(), processorPath);
    EXPECT_EQ (library.getCurrentPresetName(), "b");
    EXPECT_EQ (library.getSelectedPresetRow(), 1);
    EXPECT_EQ (displayUpdates, 1);

    // Polling the same path again changes nothing and does not notify.
    library.pollCurrentPreset();
    EXPECT_EQ (displayUpdates, 1);

    processorPath = "(Init)";
    // A path that is not a listed file keeps the raw string as its name and selects no row (-1).
    library.pollCurrentPreset();
    EXPECT_EQ (library.getCurrentPresetName(), "(Init)");
    EXPECT_EQ (library.getSelectedPresetRow(), -1);

    library.setCurrentPresetPath ({});
    EXPECT_EQ (library.getCurrentPresetName(), "");
}

TEST_F (PresetSteppingTest, FromNoPresetNextIsTheFirstAndPreviousTheLast)
{
    // With no current preset, +1 loads the first row (a). After clearing, -1 loads the last row
    // (c) and selects row 2.
    step ({ +1 });
    EXPECT_EQ (processor.loads, juce::StringArray ("a"));

    library.setCurrentPresetPath ({});
    step ({ -1 });
    EXPECT_EQ (processor.loads, juce::StringArray ("a", "c"));
    EXPECT_EQ (library.getSelectedPresetRow(), 2);
}

TEST_F (PresetSteppingTest, StepsWrapAroundBothEnds)
{
    // Stepping past either end wraps around: +1 from c gives a, and -1 from a gives c again.
    library.setCurrentPresetPath (path ("Keys/c.qzp"));
    step ({ +1 });
    EXPECT_EQ (library.getCurrentPresetPath(), path ("Keys/a.qzp"));

    step ({ -1 });
    EXPECT_EQ (library.getCurrentPresetPath(), path ("Keys/c.qzp"));

    // Starting from c, the four steps go to b, a, c and back to a, adding those four loads after
    // the earlier a and c.
    step ({ -1, -1, -1, +1 });
    EXPECT_EQ (processor.loads, juce::StringArray ("a", "c", "b", "a", "c", "a"));
}

TEST_F (PresetSteppingTest, QueuedStepsApplyInOrderAndAnyStepCountsAsOne)
{
    library.addPendingStep (+1);
    library.addPendingStep (0);
    library.addPendingStep (+5);
    library.addPendingStep (-7);
    // The queue turns each step into its sign: 0 is dropped, +5 becomes 1 and -7 becomes -1.
    EXPECT_EQ (PresetLibraryProbe::pendingSteps (library), (std::vector<int> { 1, 1, -1 }));

    library.applyPendingSteps();
    // Starting from no preset, the steps load a, then b, then back to a; applying them empties the
    // queue.
    EXPECT_EQ (processor.loads, juce::StringArray ("a", "b", "a"));
    EXPECT_TRUE (PresetLibraryProbe::pendingSteps (library).empty());
}

TEST_F (PresetSteppingTest, OnlyTheFilteredRowsAreStepped)
{
    library.getSelection().bank = "All Presets";
    library.getSelection().search = "d";
    library.updateListsAndStatus();

    step ({ +1, +1, -1 });
    // Only d passes the search, so every step lands on d and reloads it, which gives three loads.
    EXPECT_EQ (processor.loads, juce::StringArray ("d", "d", "d"));
}

TEST_F (PresetSteppingTest, PresetsDeletedOutsideAreSkipped)
{
    library.setCurrentPresetPath (path ("Keys/a.qzp"));
    // b is deleted after the list was built, so the step checks the disk and moves on to c.
    presetsRoot().getChildFile ("Keys/b.qzp").deleteFile();

    step ({ +1 });
    EXPECT_EQ (processor.loads, juce::StringArray ("c"));

    // A folder where a preset was is no preset either.
    presetsRoot().getChildFile ("Keys/a.qzp").deleteFile();
    // a is now a directory. From c, +1 wraps past a and the deleted b and comes back to c.
    presetsRoot().getChildFile ("Keys/a.qzp").createDirectory();
    step ({ +1 });
    EXPECT_EQ (processor.loads, juce::StringArray ("c", "c"));
}

TEST_F (PresetSteppingTest, NoStepWhenNoListedFileExists)
{
    library.setCurrentPresetPath (path ("Keys/b.qzp"));
    // With every listed file gone, no step loads anything and the current path stays as it was.
    presetsRoot().getChildFile ("Keys").deleteRecursively();

    step ({ +1, -1 });
    EXPECT_TRUE (processor.loads.isEmpty());
    EXPECT_EQ (library.getCurrentPresetPath(), path ("Keys/b.qzp"));
}

TEST_F (PresetSteppingTest, AnEmptyListDropsEveryQueuedStep)
{
    library.getSelection().bank = "Favorites";
    // Favorites is empty, so the queued steps are dropped without a load.
    library.updateListsAndStatus();

    step ({ +1, +1, -1 });
    EXPECT_TRUE (processor.loads.isEmpty());
    EXPECT_TRUE (PresetLibraryProbe::pendingSteps (library).empty());
}

TEST_F (PresetSteppingTest, OurOwnLoadIsNotTakenForAnOutsideChange)
{
    int displayUpdates = 0;
    library.setDisplayHook ([&] { ++displayUpdates; });

    step ({ +1 });
    // The load fired the display hook once and left the processor holding the library's own path.
    ASSERT_EQ (processor.presetPath, path ("Keys/a.qzp"));
    EXPECT_EQ (displayUpdates, 1);

    // The poll sees the path the library set itself, so it neither notifies the display nor loads
    // again.
    library.pollCurrentPreset();
    EXPECT_EQ (displayUpdates, 1);
    EXPECT_EQ (processor.loads.size(), 1);

    // The host loads another preset: the poll follows without loading.
    processor.presetPath = path ("Keys/c.qzp");
    // A path changed by the host is followed without calling the load callback.
    library.pollCurrentPreset();
    EXPECT_EQ (library.getCurrentPresetPath(), path ("Keys/c.qzp"));
    EXPECT_EQ (processor.loads.size(), 1);
}

TEST_F (PresetSteppingTest, ALoadThatDestroysTheLibraryEndsTheSteps)
{
    auto owned = std::make_unique<PresetLibrary>();
    owned->ensurePresetLocation();
    fillFromDisk (*owned);
    int loads = 0;

    // The load callback destroys the library. applyPendingSteps must stop after that first load
    // and never reach the second queued step.
    owned->setPresetProvider ([] { return juce::String(); }, [&] { ++loads; owned.reset(); });
    owned->addPendingStep (+1);
    owned->addPendingStep (+1);
    owned->applyPendingSteps();

    EXPECT_EQ (loads, 1);
    EXPECT_EQ (owned, nullptr);
}

// The list keeps its sorted order between rebuilds only while nothing it is
// sorted by changed.
TEST_F (PresetLibraryTest, TheListOrderFollowsEveryChangeOfWhatItIsSortedBy)
{
    for (auto* name : { "Keys/a.qzp", "Keys/b.qzp", "Keys/c.qzp" })
        writePreset (name);

    fillFromDisk (library);
    library.getSelection().bank = "Keys";
    // The probe gives direct access to the entries, so ratings, tags and names can change without
    // touching the disk. listed() rebuilds the rows each time.
    auto& entries = PresetLibraryProbe::entries (library);

    const auto listed = [this, &entries]
    {
        library.updateListsAndStatus();
        juce::StringArray names;

        for (const auto row : library.getPresetRows())
            names.add (entries[(size_t) row].name + ":" + juce::String (entries[(size_t) row].rating) + ":" + entries[(size_t) row].tags);

        return names;
    };

    EXPECT_EQ (listed(), juce::StringArray ({ "a:0:", "b:0:", "c:0:" }));

    // Sort key 1 orders by rating, descending here. Ties come out in reverse name order, so c
    // comes before b when both are rated 0.
    library.setSortOrder (1, false);
    entries[0].rating = 2;
    EXPECT_EQ (listed(), juce::StringArray ({ "a:2:", "c:0:", "b:0:" }));

    entries[2].rating = 4;
    EXPECT_EQ (listed(), juce::StringArray ({ "c:4:", "a:2:", "b:0:" }));

    // Sort key 2 orders by tags, ascending. Empty tags come first, in name order, and b with "aaa"
    // comes last.
    library.setSortOrder (2, true);
    entries[1].tags = "aaa";
    EXPECT_EQ (listed(), juce::StringArray ({ "a:2:", "c:4:", "b:0:aaa" }));

    library.setSortOrder (0, true);
    // Renaming c to "0 first" under the ascending name sort moves it to the top.
    entries[2].name = "0 first";
    EXPECT_EQ (listed(), juce::StringArray ({ "0 first:4:", "a:2:", "b:0:aaa" }));

    // Dropping the last entry (the renamed c) removes its row, and the rest keep the name order.
    entries.pop_back();
    EXPECT_EQ (listed(), juce::StringArray ({ "a:2:", "b:0:aaa" }));
}
