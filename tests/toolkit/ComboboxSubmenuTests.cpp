/*
 * Exercises ComboboxSubmenu, a preset drop-down built from a folder tree on disk, together with
 * the file-name helpers getDisplayName, sortPathsByFileName and compareFileNames. PresetMenuTest
 * starts with an empty folder under the test home folder and points rootFolder at it. It counts
 * change broadcasts and records the folders passed to revealFolder instead of opening them.
 * describe flattens a menu into one string, so a whole tree and its ticks can be compared at once.
 * Broadcasts arrive asynchronously, so tests pump the message loop after each change before they
 * count.
 */
#include "toolkit/ComboboxSubmenu.h"
#include "ground/TextOrder.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // The shape of a menu: submenus as "name/", items by text, nested in brackets.
    juce::String describe (const juce::PopupMenu& menu)
    {
        // Parts are joined with spaces. A folder Bass holding Low, followed by a ticked Bright, a
        // separator and one item, reads "Bass/[Low] Bright* - Open presets folder".
        juce::StringArray parts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Separators are checked first, then submenus, recursing into each, and plain items
            // last, with a star when ticked.
            if (item.isSeparator)
                parts.add ("-");
            else if (item.subMenu != nullptr)
                parts.add (item.text + "/[" + describe (*item.subMenu) + "]");
            else
                parts.add (item.text + (item.isTicked ? "*" : ""));
        }

        return parts.joinIntoString (" ");
    }

    // JUCE merges change messages sent before the first is delivered, so this count only matches
    // the number of changes when tests pump between them.
    struct BroadcastCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    class PresetMenuTest : public ::testing::Test
    {
    protected:
        // The folder is deleted and made again, so files left by an earlier run cannot show in a
        // menu.
        PresetMenuTest()
        {
            root.deleteRecursively();
            root.createDirectory();
            dropDown.rootFolder = root.getFullPathName();
            dropDown.addChangeListener (&counter);
            // Revealing is recorded instead of done, so tests can check which folder would be
            // shown.
            dropDown.revealFolder = [this] (const juce::File& folder) { revealed.add (folder.getFullPathName()); };
        }

        ~PresetMenuTest() override
        {
            dropDown.removeChangeListener (&counter);
            root.deleteRecursively();
        }

        // Creates the parent folders first, so nested paths such as "Bass/Deep/Sub.qzp" work. The
        // file gets a minimal settings document as its text.
        juce::File preset (const juce::String& relativePath)
        {
            auto file = root.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<Kelvane_SETTINGS/>");
            return file;
        }

        // Makes linkFile a directory symlink to target; tests use it to build loops back up the
        // tree and across to a sibling.
        static void link (const juce::File& target, const juce::File& linkFile)
        {
            std::filesystem::create_directory_symlink (target.getFullPathName().toStdString(), linkFile.getFullPathName().toStdString());
        }

        // Runs the message loop briefly so pending change broadcasts are delivered one at a time.
        void pumpChanges() { runMessageLoop (20); }

        // Declared before dropDown, so the folder is known when the constructor hands its path
        // over.
        const juce::File root = homeFolder().getChildFile ("presets-under-test");
        ComboboxSubmenu dropDown;
        BroadcastCounter counter;
        juce::StringArray revealed;
    };
}

// The name is what follows the last separator of either kind, with only the last extension
// dropped: "a.b.qzp" gives "a.b". A dot in a folder name, as in "presets.dir", is not taken as an
// extension. An empty path, a lone "/" or a trailing backslash all give "".
TEST (PresetNames, DisplayNameFromEitherSeparator)
{
    struct Case
    {
        const char* path;
        const char* name;
    };

    const Case cases[] = {
        { "/presets/Factory/Bright.qzp", "Bright" },
        { "C:\\Presets\\Factory\\Bright.qzp", "Bright" },
        { "C:\\Presets/Mixed\\Dark.qzp", "Dark" },
        { "/presets/a.b.qzp", "a.b" },
        { "/presets/NoDot", "NoDot" },
        { "/presets.dir/NoDot", "NoDot" },
        { "/presets/Factory/(Init).qzp", "(Init)" },
        { "Plain.qzp", "Plain" },
        { "", "" },
        { "/", "" },
        { "trailing\\", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (ComboboxSubmenu::getDisplayName (c.path), c.name) << c.path;
}

// Sorting compares file names only, ignoring folders and case: "_under" comes before "Alpha", and
// numbers compare by value, so "preset 2" comes before "Preset 10". The same name in two folders
// with different case compares equal.
TEST (PresetNames, NaturalOrderOfFileNames)
{
    juce::StringArray paths { "/x/Preset 10.qzp", "/y/preset 2.qzp", "/z/Alpha.qzp", "C:\\w\\beta.qzp", "/a/_under.qzp" };
    sortPathsByFileName (paths);

    EXPECT_EQ (paths, juce::StringArray ({ "/a/_under.qzp", "/z/Alpha.qzp", "C:\\w\\beta.qzp", "/y/preset 2.qzp", "/x/Preset 10.qzp" }));
    EXPECT_EQ (compareFileNames ("/a/Same.qzp", "/b/same.qzp"), 0);
}

TEST_F (PresetMenuTest, FoldersBecomeSubmenusInNaturalOrder)
{
    preset ("Preset 10.qzp");
    preset ("Preset 2.qzp");
    preset ("Bass/Deep/Sub.qzp");
    preset ("Bass/Low.qzp");
    preset ("a.b.qzp");
    root.getChildFile ("Empty").createDirectory();
    root.getChildFile ("notes.txt").replaceWithText ("not a preset");

    // Folders come first in natural order, an empty folder still shows as an empty submenu, and
    // the text file is not listed. The menu ends with a separator and the open-folder item. Five
    // preset paths are collected across the tree.
    dropDown.rebuildMenu (false);

    EXPECT_EQ (describe (dropDown.getMenu()),
               "Bass/[Deep/[Sub] Low] Empty/[] a.b Preset 2 Preset 10 - Open presets folder");
    EXPECT_EQ (dropDown.getItemPaths().size(), 5);
    EXPECT_TRUE (dropDown.isMenuBuilt());

    // Folders without presets can be left out, and named folders always.
    dropDown.hideFoldersWithoutPresets = true;
    dropDown.excludedFolderNames.add ("Deep");
    dropDown.rebuildMenu (false);
    // With both filters, Deep goes by name, which leaves Bass with Low only, and Empty goes for
    // having no presets.
    EXPECT_EQ (describe (dropDown.getMenu()), "Bass/[Low] a.b Preset 2 Preset 10 - Open presets folder");
}

TEST_F (PresetMenuTest, LinksToAnAncestorOrASiblingListEachFolderOnce)
{
    preset ("Bass/Low.qzp");
    preset ("Bass/Deep/Sub.qzp");
    preset ("Keys/Soft.qzp");
    link (root, root.getChildFile ("Bass/Deep/back to the top"));
    link (root.getChildFile ("Bass"), root.getChildFile ("Keys/also bass"));

    // Neither link shows as a submenu and each preset is collected once, so the walk stops at
    // folders it has already visited.
    dropDown.rebuildMenu (false);

    EXPECT_EQ (describe (dropDown.getMenu()), "Bass/[Deep/[Sub] Low] Keys/[Soft] - Open presets folder");
    EXPECT_EQ (dropDown.getItemPaths().size(), 3);

    // Hiding empty folders walks the tree too, and must stop as well.
    dropDown.hideFoldersWithoutPresets = true;
    dropDown.rebuildMenu (false);
    EXPECT_EQ (dropDown.getItemPaths().size(), 3);
}

TEST_F (PresetMenuTest, CurrentPresetNameIndexAndTick)
{
    const auto low = preset ("Bass/Low.qzp");
    const auto bright = preset ("Bright.qzp");

    // Bright is ticked in the menu and its full path is the item text, while the shown name drops
    // folder and extension.
    dropDown.setCurrentPreset (bright.getFullPathName(), false, false);
    EXPECT_EQ (dropDown.getShownName(), "Bright");
    EXPECT_EQ (dropDown.getItemText(), bright.getFullPathName());
    EXPECT_EQ (describe (dropDown.getMenu()), "Bass/[Low] Bright* - Open presets folder");

    dropDown.setCurrentPreset (low.getFullPathName(), false, true);
    EXPECT_EQ (dropDown.getShownName(), "Low");
    // Low is the first item in the menu's order, inside Bass, so its index is 1.
    EXPECT_EQ (dropDown.getCurrentIndex(), 1);

    // Outside the folder: the name shows, nothing is ticked.
    const auto outside = homeFolder().getChildFile ("elsewhere/Stray.qzp");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("<Kelvane_SETTINGS/>");
    // A file outside rootFolder still gives its name, but index 0 and no tick.
    dropDown.setCurrentPreset (outside.getFullPathName(), false, true);
    EXPECT_EQ (dropDown.getShownName(), "Stray");
    EXPECT_EQ (dropDown.getCurrentIndex(), 0);
    EXPECT_EQ (describe (dropDown.getMenu()), "Bass/[Low] Bright - Open presets folder");

    // Texts that name no file show their name only.
    for (auto text : { "(Init)", "relative/Name.qzp", "/no/such/Gone.qzp" })
    {
        // A bare name, a relative path and a path to no file all give index 0.
        dropDown.setCurrentPreset (text, false, false);
        EXPECT_EQ (dropDown.getCurrentIndex(), 0) << text;
    }

    // The bare text "Init" is given index 1, unlike "(Init)" above.
    dropDown.setCurrentPreset ("Init", false, false);
    EXPECT_EQ (dropDown.getShownName(), "Init");
    EXPECT_EQ (dropDown.getCurrentIndex(), 1);

    // A true second argument shows the text exactly as passed, extension included.
    dropDown.setCurrentPreset ("shown as it is.qzp", true, false);
    EXPECT_EQ (dropDown.getShownName(), "shown as it is.qzp");
}

// "(Init).qzp" in a subfolder is listed and is the only preset, so its index is 1 and its name
// keeps the brackets.
TEST_F (PresetMenuTest, TheInitPresetsName)
{
    const auto init = preset ("Factory/(Init).qzp");
    dropDown.setCurrentPreset (init.getFullPathName(), false, false);
    EXPECT_EQ (dropDown.getShownName(), "(Init)");
    EXPECT_EQ (dropDown.getCurrentIndex(), 1);
}

TEST_F (PresetMenuTest, NextAndPreviousWrap)
{
    preset ("A.qzp");
    preset ("B.qzp");
    preset ("C.qzp");
    dropDown.rebuildMenu (false);

    // Each choice is announced (JUCE merges messages sent before the first arrives).
    dropDown.menuItemChosen (3);
    EXPECT_EQ (dropDown.getShownName(), "C");
    EXPECT_EQ (describe (dropDown.getMenu()), "A B C* - Open presets folder");
    pumpChanges();

    // Stepping wraps at both ends: next from 3 goes to 1, previous from 1 goes to 3, then previous
    // goes to 2. The choice plus three steps make the four broadcasts counted.
    dropDown.selectNext();
    EXPECT_EQ (dropDown.getShownName(), "A");
    EXPECT_EQ (dropDown.getCurrentIndex(), 1);
    EXPECT_EQ (dropDown.getItemText(), root.getChildFile ("A.qzp").getFullPathName());
    pumpChanges();

    dropDown.selectPrevious();
    EXPECT_EQ (dropDown.getShownName(), "C");
    EXPECT_EQ (dropDown.getCurrentIndex(), 3);
    pumpChanges();

    dropDown.selectPrevious();
    EXPECT_EQ (dropDown.getShownName(), "B");
    pumpChanges();

    EXPECT_EQ (counter.changes, 4);
}

TEST_F (PresetMenuTest, WithoutPresetsStepsStillAnnounce)
{
    // A preset outside the (empty) folder: shown, not listed.
    const auto outside = homeFolder().getChildFile ("Outside.qzp");
    outside.replaceWithText ("<Kelvane_SETTINGS/>");
    dropDown.setCurrentPreset (outside.getFullPathName(), false, false);
    EXPECT_EQ (dropDown.getCurrentIndex(), 0);
    EXPECT_EQ (describe (dropDown.getMenu()), "- Open presets folder");

    // With nothing listed, next still goes from 0 to 1 and previous goes back to 0, with an empty
    // name. Each step broadcasts once.
    dropDown.selectNext();
    EXPECT_EQ (dropDown.getCurrentIndex(), 1);
    EXPECT_EQ (dropDown.getShownName(), "");
    pumpChanges();

    dropDown.selectPrevious();
    EXPECT_EQ (dropDown.getCurrentIndex(), 0);
    EXPECT_EQ (dropDown.getShownName(), "");
    pumpChanges();

    EXPECT_EQ (counter.changes, 2);
}

TEST_F (PresetMenuTest, OpenPresetsFolderShowsTheRoot)
{
    // The open-folder item reveals rootFolder and is not a preset change, so nothing is broadcast.
    dropDown.rebuildMenu (false);
    dropDown.menuItemChosen (ComboboxSubmenu::openPresetsFolderItemId);

    EXPECT_EQ (revealed, juce::StringArray (root.getFullPathName()));
    pumpChanges();
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (PresetMenuTest, TheDefaultRootIsThePresetsFolder)
{
    // An empty rootFolder falls back to the presets folder from GlobalSettings.
    dropDown.rootFolder.clear();
    dropDown.rebuildMenu (false);
    dropDown.menuItemChosen (ComboboxSubmenu::openPresetsFolderItemId);

    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (juce::File (revealed[0]), tavric::GlobalSettings().getPresetsFolder());
}

TEST_F (PresetMenuTest, DeferredRebuildsComeOnceAfterTheLastRequest)
{
    preset ("A.qzp");
    dropDown.rebuildMenu (false);

    // Deferred requests do not rebuild at once: right after them only A is listed and no preset
    // has an index. After the loop runs, B is listed, so the rebuild read the folder after B was
    // written between the requests.
    dropDown.rebuildMenu (true);
    preset ("B.qzp");
    dropDown.rebuildMenu (true);

    EXPECT_EQ (dropDown.getCurrentIndex(), -1);
    EXPECT_EQ (dropDown.getItemPaths().size(), 1); // not yet

    EXPECT_TRUE (runMessageLoopUntil ([&] { return dropDown.getItemPaths().size() == 2; }));
}

TEST_F (PresetMenuTest, BrowserModeHandsStepsAndNamesToTheBrowser)
{
    preset ("A.qzp");
    juce::Array<int> steps;
    int refreshes = 0;
    juce::String current = "/somewhere/Browser Choice.qzp";

    // The callbacks give the current path, take one step, and refresh the browser. From then on,
    // name and item text come from the first callback and no paths are collected.
    dropDown.setBrowserCallbacks ([&] { return current; }, [&] (int step) { steps.add (step); }, [&] { ++refreshes; });

    EXPECT_EQ (dropDown.getShownName(), "Browser Choice");
    EXPECT_EQ (dropDown.getItemText(), current);
    EXPECT_TRUE (dropDown.getItemPaths().isEmpty());

    // Steps go to the browser as +1 and -1 instead of moving through a list.
    dropDown.selectNext();
    dropDown.selectPrevious();
    EXPECT_EQ (steps, juce::Array<int> ({ 1, -1 }));

    // In browser mode, menu choices do nothing here and the folder is not revealed.
    dropDown.menuItemChosen (1);
    dropDown.menuItemChosen (ComboboxSubmenu::openPresetsFolderItemId);
    EXPECT_TRUE (revealed.isEmpty());

    current = "C:\\Presets\\Other.qzp";
    // An empty text reads the path from the callback again and asks for one refresh. A deferred
    // rebuild also only refreshes, and nothing is broadcast in this mode.
    dropDown.setCurrentPreset ({}, false, true);
    EXPECT_EQ (dropDown.getShownName(), "Other");
    EXPECT_EQ (refreshes, 1);

    dropDown.rebuildMenu (true);
    EXPECT_EQ (refreshes, 2);

    pumpChanges();
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (PresetMenuTest, AClickHandlerReplacesTheMenu)
{
    int clicks = 0;
    // With a click handler set, mouseDown calls it with the event.
    dropDown.clickHandler = [&] (const juce::MouseEvent&) { ++clicks; };
    dropDown.setSize (200, 24);
    dropDown.mouseDown (mouseEventAt (dropDown));
    EXPECT_EQ (clicks, 1);
}
