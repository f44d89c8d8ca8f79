#include "presets/PresetFavourites.h"
#include "settings/SafeXmlReader.h"

#include "PresetFixture.h"

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using PresetFavouritesTest = PresetTest;

    juce::StringArray keysInFile()
    {
        PresetFavourites favourites;
        favourites.load (favouritesFile());
        return favourites.getKeys();
    }

    int indexOf (const PresetLibrary& library, const juce::String& name)
    {
        const auto& entries = library.getEntries();

        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;

        return -1;
    }
}

TEST_F (PresetFavouritesTest, ReadsEachPathOnceAndSkipsEmptyOnes)
{
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites>"
                                  "<Preset path=\"Keys/a.qzp\"/><Preset path=\"\"/><Preset/>"
                                  "<preset path=\"Keys/b.qzp\"/><Preset path=\"Keys/a.qzp\"/>"
                                  "<Other path=\"Keys/c.qzp\"/><Preset PATH=\"Keys/d.qzp\"/></OvaltrixPresetFavorites>");

    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/a.qzp", "Keys/b.qzp"));
}

TEST_F (PresetFavouritesTest, AnyRootNameIsAccepted)
{
    writeBytes (favouritesFile(), "<Whatever><Preset path=\"x.qzp\"/></Whatever>");
    EXPECT_EQ (keysInFile(), juce::StringArray ("x.qzp"));
}

TEST_F (PresetFavouritesTest, UnreadableFilesGiveAnEmptyList)
{
    for (const std::string& bytes : { std::string(), std::string ("garbage"), std::string ("<OvaltrixPresetFavorites><Preset path=\"a\">"),
                                     std::string ("<!DOCTYPE a><OvaltrixPresetFavorites><Preset path=\"a\"/></OvaltrixPresetFavorites>") })
    {
        writeBytes (favouritesFile(), bytes);
        EXPECT_TRUE (keysInFile().isEmpty()) << bytes;
    }

    favouritesFile().deleteFile();
    EXPECT_TRUE (keysInFile().isEmpty());
}

TEST_F (PresetFavouritesTest, WritesTheListInOrderInTheProductsFormat)
{
    PresetFavourites favourites;
    ASSERT_TRUE (favourites.save (favouritesFile()));
    EXPECT_EQ (readBytes (favouritesFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OvaltrixPresetFavorites/>\r\n");

    favourites.add ("Keys/b.qzp");
    favourites.add ("Keys/a.qzp");
    favourites.add ("Keys/b.qzp");
    favourites.add ("");
    favourites.add (juce::CharPointer_UTF8 ("Caf\xc3\xa9/\"&<>.qzp"));
    ASSERT_TRUE (favourites.save (favouritesFile()));

    EXPECT_EQ (keysInFile(), favourites.getKeys());
    EXPECT_EQ (favourites.getKeys()[0], "Keys/b.qzp");
    EXPECT_EQ (favourites.size(), 3);

    favourites.remove ("Keys/b.qzp");
    EXPECT_EQ (favourites.getKeys(), juce::StringArray ("Keys/a.qzp", juce::CharPointer_UTF8 ("Caf\xc3\xa9/\"&<>.qzp")));
}

TEST_F (PresetFavouritesTest, AKeyXmlCannotCarryIsNotTakenSoTheFileStaysReadable)
{
    PresetFavourites favourites;
    favourites.add ("Keys/a.qzp");
    favourites.add (juce::String ("Keys/b") + juce::String::charToString (1) + ".qzp");
    ASSERT_TRUE (favourites.save (favouritesFile()));

    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/a.qzp"));
}

TEST_F (PresetFavouritesTest, TwoInstancesStarInTurnAndNoStarIsLost)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Pads/c.qzp");

    PresetLibrary first, second;

    for (auto* library : { &first, &second })
    {
        library->ensurePresetLocation();
        library->loadFavourites();
        fillFromDisk (*library);
    }

    // Each instance still shows the list as it was before the other one's change.
    starAndStore (first, indexOf (first, "a"));
    starAndStore (second, indexOf (second, "b"));
    starAndStore (first, indexOf (first, "c"));

    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/a.qzp", "Keys/b.qzp", "Pads/c.qzp"));

    // The second instance never saw c starred; removing its own star leaves the others.
    starAndStore (second, indexOf (second, "b"));
    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/a.qzp", "Pads/c.qzp"));

    // Each instance's marks follow the file after its own change.
    EXPECT_TRUE (second.getEntries()[(size_t) indexOf (second, "a")].favourite);
    EXPECT_TRUE (second.getEntries()[(size_t) indexOf (second, "c")].favourite);
    EXPECT_FALSE (second.getEntries()[(size_t) indexOf (second, "b")].favourite);
}

TEST_F (PresetFavouritesTest, TheStarColumnUpdatesTheFavoritesRow)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Init.qzp");

    PresetLibrary library;
    library.ensurePresetLocation();
    fillFromDisk (library);
    library.getSelection().bank = "Favorites";
    library.updateListsAndStatus();
    EXPECT_TRUE (library.getPresetRows().empty());

    // A preset directly in the root is kept by its full path.
    starAndStore (library, indexOf (library, "Init"));
    starAndStore (library, indexOf (library, "a"));
    ASSERT_EQ (library.getPresetRows().size(), 2u);
    EXPECT_EQ (library.getBankRows()[1].name, "Favorites");
    EXPECT_EQ (library.getBankRows()[1].count, 2);
    EXPECT_EQ (keysInFile(), juce::StringArray (presetsRoot().getChildFile ("Init.qzp").getFullPathName(), "Keys/a.qzp"));

    starAndStore (library, indexOf (library, "a"));
    EXPECT_EQ (library.getPresetRows().size(), 1u);
    EXPECT_EQ (keysInFile(), juce::StringArray (presetsRoot().getChildFile ("Init.qzp").getFullPathName()));

    // Indices beyond the entries do nothing.
    starAndStore (library, -1);
    starAndStore (library, 99);
    EXPECT_EQ (keysInFile().size(), 1);
}
