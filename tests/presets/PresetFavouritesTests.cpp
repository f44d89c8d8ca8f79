#include "presets/FavouritesWriter.h"
#include "presets/PresetFavourites.h"
#include "platform/PlatformFileLock.h"
#include "settings/SafeXmlReader.h"

#include "PresetFixture.h"

#include <thread>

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

// Stars queued when their library goes are still written: at once, and once
// another holder lets the Settings folder's lock go a moment later.
TEST_F (PresetFavouritesTest, StarsQueuedWhenTheLibraryGoesAreStillWritten)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");

    for (const int heldMilliseconds : { 0, 400 })
    {
        favouritesFile().deleteFile();
        std::unique_ptr<platform::ScopedFileLock> other;

        if (heldMilliseconds > 0)
        {
            other = std::make_unique<platform::ScopedFileLock> (favouritesFile(), 0);
            ASSERT_TRUE (other->isLocked());
        }

        std::thread release;

        {
            PresetLibrary library;
            library.ensurePresetLocation();
            fillFromDisk (library);
            library.toggleFavourite (indexOf (library, "b"));
            library.toggleFavourite (indexOf (library, "a"));
            EXPECT_TRUE (library.getEntries()[(size_t) indexOf (library, "a")].favourite);

            release = std::thread ([&other, heldMilliseconds]
            {
                juce::Thread::sleep (heldMilliseconds);
                other.reset();
            });
        }

        release.join();
        EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/b.qzp", "Keys/a.qzp")) << heldMilliseconds;
    }
}

// Stars clicked faster than the file is written: the last state reaches the
// file, whole, and the marks show it.
TEST_F (PresetFavouritesTest, RapidStarsLeaveTheLastStateOnDisk)
{
    for (int i = 0; i < 40; ++i)
        writePreset ("Keys/p" + juce::String (i) + ".qzp");

    PresetLibrary library;
    library.ensurePresetLocation();
    fillFromDisk (library);
    juce::Random random (45);

    for (int i = 0; i < 2000; ++i)
        library.toggleFavourite (random.nextInt ((int) library.getEntries().size()));

    ASSERT_TRUE (library.waitForFavouritesWritten (20000));
    // A problem reported goes on to the status line.
    EXPECT_TRUE (library.getFavouritesProblem().isEmpty());
    EXPECT_FALSE (library.getStatusText().containsIgnoreCase ("favourites")) << library.getStatusText();
    const auto stored = keysInFile();
    EXPECT_EQ (stored, library.getFavourites().getKeys());
    EXPECT_GT (stored.size(), 0);

    for (const auto& entry : library.getEntries())
        EXPECT_EQ (entry.favourite, stored.contains (entry.key)) << entry.key;
}

// Another program writes the favourites file with something the reader
// refuses after this instance read it: the star's write keeps that file
// aside, says so, and stores the star.
TEST_F (PresetFavouritesTest, AFileSpoiledAfterItWasReadIsKeptAsideByTheWriter)
{
    writePreset ("Keys/a.qzp");
    writeBytes (favouritesFile(), "<OvaltrixPresetFavorites><Preset path=\"Keys/b.qzp\"/></OvaltrixPresetFavorites>");

    PresetLibrary library;
    library.ensurePresetLocation();
    library.loadFavourites();
    fillFromDisk (library);

    const std::string spoiled ("<OvaltrixPresetFavorites><Preset path=\"Keys/c.qzp\">");
    writeBytes (favouritesFile(), spoiled);

    starAndStore (library, indexOf (library, "a"));
    // Shown in the status line, which takes the problem over.
    EXPECT_EQ (library.getStatusText(), "The favourites file could not be read; it was kept as Kelvane.fav.unreadable");
    EXPECT_EQ (readBytes (settingsFolder().getChildFile ("Kelvane.fav.unreadable")), spoiled);
    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/a.qzp"));
    EXPECT_EQ (library.getFavourites().getKeys(), juce::StringArray ("Keys/a.qzp"));
    EXPECT_TRUE (library.getEntries()[(size_t) indexOf (library, "a")].favourite);
}

// The writer reads the file again only when someone else swapped another one
// in, and only then hands the list as stored back: after its own writes the
// queuing side's list is already what the file holds.
TEST_F (PresetFavouritesTest, TheWriterHandsBackTheListOnlyWhenTheFileChangedElsewhere)
{
    PresetFavourites theirs;
    theirs.add ("Keys/a.qzp");
    ASSERT_TRUE (theirs.save (favouritesFile()));
    auto known = platform::getFileStamp (favouritesFile());

    FavouritesWriter writer (favouritesFile(), nullptr);
    const auto write = [&] (const juce::String& key, bool add)
    {
        writer.add ({ { key, add } }, known);
        EXPECT_TRUE (writer.flush (20000));
        auto result = writer.take();
        EXPECT_TRUE (result.done && result.written) << result.problem;
        known = result.stamp;
        return result;
    };

    // The file as the queuing side knows it.
    EXPECT_FALSE (write ("Keys/b.qzp", true).stored.has_value());
    EXPECT_FALSE (write ("Keys/a.qzp", false).stored.has_value());
    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/b.qzp"));

    // Another instance's star comes back with the list.
    theirs.load (favouritesFile());
    theirs.add ("Keys/c.qzp");
    ASSERT_TRUE (theirs.save (favouritesFile()));
    const auto result = write ("Keys/d.qzp", true);
    ASSERT_TRUE (result.stored.has_value());
    EXPECT_EQ (result.stored->getKeys(), juce::StringArray ("Keys/b.qzp", "Keys/c.qzp", "Keys/d.qzp"));
    EXPECT_EQ (keysInFile(), juce::StringArray ("Keys/b.qzp", "Keys/c.qzp", "Keys/d.qzp"));
    EXPECT_EQ (platform::getFileStamp (favouritesFile()).identity, result.stamp.identity);

    // Nothing taken twice.
    EXPECT_FALSE (writer.take().done);
}

// Two instances' writers at work at once on the one file: no star of either
// is lost, and each instance's own stars show.
TEST_F (PresetFavouritesTest, TwoInstancesStarringAtOnceLoseNoStar)
{
    for (int i = 0; i < 30; ++i)
    {
        writePreset ("A/a" + juce::String (i) + ".qzp");
        writePreset ("B/b" + juce::String (i) + ".qzp");
    }

    PresetLibrary first, second;

    for (auto* library : { &first, &second })
    {
        library->ensurePresetLocation();
        library->loadFavourites();
        fillFromDisk (*library);
    }

    // Each stars its own bank, and takes every third star back.
    for (int i = 0; i < 30; ++i)
    {
        first.toggleFavourite (indexOf (first, "a" + juce::String (i)));
        second.toggleFavourite (indexOf (second, "b" + juce::String (i)));

        if (i % 3 == 2)
        {
            first.toggleFavourite (indexOf (first, "a" + juce::String (i)));
            second.toggleFavourite (indexOf (second, "b" + juce::String (i)));
        }
    }

    ASSERT_TRUE (first.waitForFavouritesWritten (20000));
    ASSERT_TRUE (second.waitForFavouritesWritten (20000));

    juce::StringArray expected;

    for (const auto* bank : { "A/a", "B/b" })
        for (int i = 0; i < 30; ++i)
            if (i % 3 != 2)
                expected.add (bank + juce::String (i) + ".qzp");

    auto stored = keysInFile();
    stored.sort (false);
    expected.sort (false);
    EXPECT_EQ (stored, expected);

    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ (first.getEntries()[(size_t) indexOf (first, "a" + juce::String (i))].favourite, i % 3 != 2);
        EXPECT_EQ (second.getEntries()[(size_t) indexOf (second, "b" + juce::String (i))].favourite, i % 3 != 2);
    }

    // The other's latest stars show from the next reading of the file (a rescan).
    for (auto* library : { &first, &second })
    {
        EXPECT_TRUE (library->getFavouritesProblem().isEmpty());
        EXPECT_FALSE (library->getStatusText().containsIgnoreCase ("favourites")) << library->getStatusText();
        library->loadFavourites();
        library->refreshFavouriteFlags();

        for (const auto& entry : library->getEntries())
            EXPECT_EQ (entry.favourite, stored.contains (entry.key)) << entry.key;
    }
}
