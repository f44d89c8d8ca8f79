/*
 * Checks how PresetLocations maps an absolute preset path to the root that holds it, a path
 * relative to that root, a lookup key, and a bank, category and editable flag. oneRoot builds a
 * set holding only a default root, and classified fills a PresetEntry through classifyPreset from
 * its path alone. The cases cover an empty set, paths at several depths, a sibling folder whose
 * name starts with the root's name, several roots with labels and read-only banks, the choice of
 * default root, the signature string, and a copy classifying on another thread while the original
 * is changed.
 */
#include "presets/PresetLocations.h"

#include "PresetFixture.h"

#include <thread>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Tests append "2" to this root to build a sibling folder that shares its name as a prefix.
    const juce::String libraryRoot = "/data/Presets/Kelvane";

    // The tests below show that the default root gets the label "Factory", holds folders rather
    // than being a bank, is editable and sits at index 0.
    PresetLocations oneRoot()
    {
        PresetLocations locations;
        locations.setDefault (libraryRoot);
        return locations;
    }

    // Only the path is set before classifyPreset, so every other field the tests read comes from
    // the classification.
    PresetEntry classified (const PresetLocations& locations, const juce::String& path)
    {
        PresetEntry entry;
        entry.path = path;
        locations.classifyPreset (entry);
        return entry;
    }
}

// With no roots, the relative path falls back to the file name and the key to the whole path, and
// both indexes report -1.
TEST (PresetLocations, WithoutAnyLocationEveryPathIsOutside)
{
    const PresetLocations none;
    const juce::String path = "/data/Presets/Kelvane/Keys/Soft.qzp";

    EXPECT_EQ (none.findLocationIndex (path), -1);
    EXPECT_EQ (none.getRelativePath (path), "Soft.qzp");
    EXPECT_EQ (none.getPresetKey (path), path);
    EXPECT_EQ (none.getDefaultLocationIndex(), -1);
    EXPECT_EQ (none.getLocationsSignature(), "");
}

TEST (PresetLocations, KeysOfFilesAndFoldersAtEveryDepth)
{
    const auto locations = oneRoot();

    // A key is relative only when the relative path still contains a folder, as in
    // "Keys/Soft.qzp". A file or folder directly in the root, such as "Init.qzp" or "Bank", keeps
    // its full path, as does any path outside the root.
    const struct { juce::String path, key; } cases[] = {
        { libraryRoot + "/Init.qzp",                     libraryRoot + "/Init.qzp" },   // directly in the root: the full path
        { libraryRoot + "/Keys/Soft.qzp",                "Keys/Soft.qzp" },
        { libraryRoot + "/Bank/Pads/Soft.qzp",           "Bank/Pads/Soft.qzp" },
        { libraryRoot + "/Bank/Pads/Deep/Low/Soft.qzp",  "Bank/Pads/Deep/Low/Soft.qzp" },
        { libraryRoot + "/Bank",                         libraryRoot + "/Bank" },       // a bank folder: its full path
        { libraryRoot + "/Bank/Pads",                    "Bank/Pads" },
        { "/elsewhere/Soft.qzp",                         "/elsewhere/Soft.qzp" },
        { libraryRoot + "2/Keys/Soft.qzp",               libraryRoot + "2/Keys/Soft.qzp" },
    };

    // Streaming the path names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ (locations.getPresetKey (c.path), c.key) << c.path;
}

TEST (PresetLocations, TheRootHoldsItselfButNotASiblingWithALongerName)
{
    const auto locations = oneRoot();

    // The root itself matches, with or without a trailing separator.
    EXPECT_EQ (locations.findLocationIndex (libraryRoot), 0);
    EXPECT_EQ (locations.findLocationIndex (libraryRoot + "/"), 0);
    EXPECT_EQ (locations.findLocationIndex (libraryRoot + "/Keys/a.qzp"), 0);
    // Backslash separators are matched like slashes, and the relative path comes back with forward
    // slashes.
    EXPECT_EQ (locations.findLocationIndex (libraryRoot + "\\Keys\\a.qzp"), 0);
    // A prefix match only counts when it ends at a separator, so "Kelvane2" is outside "Kelvane".
    EXPECT_EQ (locations.findLocationIndex (libraryRoot + "2/a.qzp"), -1);
    EXPECT_EQ (locations.findLocationIndex ("/data/Presets/a.qzp"), -1);
    EXPECT_EQ (locations.getRelativePath (libraryRoot + "\\Keys\\a.qzp"), "Keys/a.qzp");
}

TEST (PresetLocations, ClassifiesPresetsByTheirFirstTwoFolders)
{
    const auto locations = oneRoot();

    // The first folder under the root is the bank and the second is the category, and deeper
    // folders are ignored. A file directly in the root takes the root's label as its bank and "All
    // Presets" as its category.
    const struct { juce::String relative, bank, category; } cases[] = {
        { "a.qzp",                 "Factory", "All Presets" },
        { "Keys/a.qzp",            "Keys",    "All Presets" },
        { "Keys/Soft/a.qzp",       "Keys",    "Soft" },
        { "Keys/Soft/Deep/a.qzp",  "Keys",    "Soft" },
    };

    for (const auto& c : cases)
    {
        const auto entry = classified (locations, libraryRoot + "/" + c.relative);
        EXPECT_EQ (entry.bank, c.bank) << c.relative;
        EXPECT_EQ (entry.category, c.category) << c.relative;
        // Every entry is editable because the only root is editable.
        EXPECT_TRUE (entry.editable);
    }

    // Outside every root: the "Factory" bank, and nothing forbids editing it.
    const auto outside = classified (locations, "/elsewhere/x.qzp");
    EXPECT_EQ (outside.bank, "Factory");
    EXPECT_TRUE (outside.editable);
}

TEST (PresetLocations, FolderRecordsForBanksAndCategoriesOnly)
{
    const auto locations = oneRoot();

    // The root itself and the folder outside it yield no record. A/B/C repeats the bank and
    // category of A/B, and A/D/E brings the new category D.
    const auto list = locations.buildFolderList ({ libraryRoot, libraryRoot + "/A", libraryRoot + "/A/B", libraryRoot + "/A/B/C",
                                                   libraryRoot + "/A/D/E", "/elsewhere/F" });
    // One record for bank A, one for A/B and one for A/D, in the order the paths were given.
    ASSERT_EQ (list.size(), 3u);

    EXPECT_EQ (list[0].bank, "A");
    EXPECT_FALSE (list[0].hasCategory);
    EXPECT_EQ (list[0].relativePath, "A");

    EXPECT_EQ (list[1].bank, "A");
    EXPECT_TRUE (list[1].hasCategory);
    EXPECT_EQ (list[1].category, "B");
    EXPECT_EQ (list[1].path, libraryRoot + "/A/B");

    // A/B/C adds nothing after A/B; A/D/E stands for the category D it was first seen in.
    EXPECT_EQ (list[2].category, "D");
    EXPECT_EQ (list[2].path, libraryRoot + "/A/D/E");
}

TEST (PresetLocations, SeveralRootsNameTheirKeysAndKeepReadOnlyBanks)
{
    PresetLocations locations;
    locations.setDefault (libraryRoot);
    // The fields are given in the order that the signature below prints them. The fourth field
    // marks a root as a bank and the fifth marks it editable.
    locations.add ({ "/data/Vendor", "Vendor Bank", "", true, false });
    locations.add ({ libraryRoot + "/Deep", "", "Deep Label", false, true });

    // The longest root that holds the path wins.
    EXPECT_EQ (locations.findLocationIndex (libraryRoot + "/Deep/x.qzp"), 2);
    EXPECT_EQ (locations.findLocationIndex (libraryRoot + "/Keys/x.qzp"), 0);

    // With several roots, keys gain a prefix: the second field of a bank root, or the folder name
    // of a root that has none, as with "Kelvane".
    EXPECT_EQ (locations.getPresetKey ("/data/Vendor/Pads/x.qzp"), "Vendor Bank/Pads/x.qzp");
    EXPECT_EQ (locations.getPresetKey (libraryRoot + "/Keys/x.qzp"), "Kelvane/Keys/x.qzp");
    EXPECT_EQ (locations.getPresetKey (libraryRoot + "/Deep/x.qzp"), libraryRoot + "/Deep/x.qzp");

    // In a bank root, the bank comes from the root's second field and the first folder becomes the
    // category, so "Pads" here.
    const auto vendor = classified (locations, "/data/Vendor/Pads/x.qzp");
    EXPECT_EQ (vendor.bank, "Vendor Bank");
    EXPECT_EQ (vendor.category, "Pads");
    EXPECT_FALSE (vendor.editable);

    EXPECT_EQ (classified (locations, libraryRoot + "/Deep/x.qzp").bank, "Deep Label");

    PresetFolder folder;
    folder.path = "/data/Vendor/Pads";
    // classifyFolder returns true for a folder inside a root and fills it the way classifyPreset
    // fills an entry.
    ASSERT_TRUE (locations.classifyFolder (folder));
    EXPECT_EQ (folder.bank, "Vendor Bank");
    EXPECT_EQ (folder.category, "Pads");
    EXPECT_FALSE (folder.editable);

    EXPECT_EQ (locations.getDefaultLocationIndex(), 0);
    // Each root prints as path, second field, label, "bank" or "folders", and "editable" or
    // "readonly", joined by '|'. Roots are joined by ';' in the order they were added.
    EXPECT_EQ (locations.getLocationsSignature(),
               libraryRoot + "||Factory|folders|editable;/data/Vendor|Vendor Bank||bank|readonly;"
                    + libraryRoot + "/Deep||Deep Label|folders|editable");
}

TEST (PresetLocations, DefaultLocationPrefersEditableFolderRoots)
{
    PresetLocations locations;
    locations.add ({ "/a", "A", "", true, true });
    locations.add ({ "/b", "", "", false, false });
    // Neither root is an editable folder root, and index 0, the editable bank, is chosen.
    EXPECT_EQ (locations.getDefaultLocationIndex(), 0);

    locations.add ({ "/c", "", "", false, true });
    // Once "/c" is added as an editable folder root, it becomes the default.
    EXPECT_EQ (locations.getDefaultLocationIndex(), 2);
}

TEST (PresetLocations, TheProductsOneLocation)
{
    const auto locations = oneRoot();
    ASSERT_EQ (locations.size(), 1);
    EXPECT_EQ (locations[0].label, "Factory");
    EXPECT_FALSE (locations[0].isBank);
    EXPECT_TRUE (locations[0].editable);
    EXPECT_EQ (locations.getLocationsSignature(), libraryRoot + "||Factory|folders|editable");

    PresetLocations none;
    // An empty path adds no root.
    none.setDefault ({});
    EXPECT_TRUE (none.isEmpty());
}

TEST (PresetLocations, ACopyClassifiesOnAnotherThreadWhileTheOriginalChanges)
{
    auto locations = oneRoot();
    // The copy is taken before the thread starts, so the scanner works only on the copy.
    const auto copy = locations;
    std::vector<juce::String> banks;

    std::thread scanner ([&]
    {
        // 2000 rounds on each side make the classifications overlap with the reassignments of the
        // original.
        for (int i = 0; i < 2000; ++i)
            banks.push_back (classified (copy, libraryRoot + "/Keys/Soft/x.qzp").bank);
    });

    // This alternates the original's default root between a path that holds the preset and one
    // that does not.
    for (int i = 0; i < 2000; ++i)
        locations.setDefault (i % 2 == 0 ? juce::String ("/other") : libraryRoot);

    scanner.join();

    // Each result is "Keys", so changes to the original never reached the copy. The vector is only
    // read after join.
    for (const auto& bank : banks)
        ASSERT_EQ (bank, "Keys");
}
