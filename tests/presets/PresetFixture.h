/*
 * Shared helpers for preset tests: the presets root and favourites file paths, writers for preset
 * files and zip archives, and fixtures that reset the maker folder around each test.
 * PresetBrowserTest owns one PresetLibrary per test and offers scan(), path() and indexOf() over
 * it. indexOf() searches the published entries by full path, so it needs a scan first.
 * fillFromDisk fills a library's entries and folders straight from the disk through the probe
 * classes, without a scan thread.
 */
#pragma once

#include "presets/PresetLibrary.h"
#include "presets/PresetMetadata.h"
#include "presets/PresetSortOrders.h"
#include "presets/PresetText.h"

#include "PresetBrowserProbe.h"
#include "PresetLibraryProbe.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace juce
{
    // Lists read as lists in failure messages.
    inline void PrintTo (const StringArray& list, std::ostream* os)
    {
        *os << "{ \"" << list.joinIntoString ("\", \"") << "\" }";
    }
}

namespace kelvane::testing
{
    inline juce::File presetsRoot()   { return makerFolder().getChildFile ("Presets/Kelvane"); }
    inline juce::File favouritesFile() { return settingsFolder().getChildFile ("Kelvane.fav"); }

    // A preset body as the processor writes it, with optional metadata.
    inline std::string presetText (const std::string& inside = {})
    {
        // An empty inside gives a self-closing root element; otherwise inside goes on its own
        // indented line between the open and close tags.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kelvane_SETTINGS Mix=\"0.5\" Version=\"1.0.0\""
               + (inside.empty() ? std::string ("/>\r\n") : ">\r\n  " + inside + "\r\n</Kelvane_SETTINGS>\r\n");
    }

    inline juce::File writePreset (const juce::String& relativePath, const std::string& inside = {})
    {
        const auto file = presetsRoot().getChildFile (relativePath);
        writeBytes (file, presetText (inside));
        return file;
    }

    // A zip archive of the items (entry name, bytes), stored uncompressed.
    inline juce::File writeZip (const juce::File& file, const std::vector<std::pair<juce::String, std::string>>& items)
    {
        juce::ZipFile::Builder builder;

        for (const auto& item : items)
            builder.addEntry (new juce::MemoryInputStream (item.second.data(), item.second.size(), true), 0, item.first,
                              juce::Time (2023, 4, 5, 6, 7, 8));

        // FileOutputStream appends to an existing file, so the old one is removed first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        builder.writeToStream (out, nullptr);
        return file;
    }

    // The results a finished scan publishes, read from the disk without a
    // thread: every preset file and folder below the roots, in scan order.
    inline void fillFromDisk (tavric::PresetLibrary& library)
    {
        using namespace tavric;
        juce::StringArray files, folderPaths;

        for (const auto& location : library.getLocations())
        {
            // Each location is walked whole, without following links.
            for (const auto& item : juce::File (location.path).findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                                                juce::File::FollowSymlinks::no))
            {
                if (item.isDirectory())
                    folderPaths.add (item.getFullPathName());
                else if (hasPresetExtension (item.getFileName()))
                    files.add (item.getFullPathName());
            }
        }

        // Both lists take the scanner's sort, so entry indices line up with the scan order.
        sortScannedPaths (files);
        sortScannedPaths (folderPaths);

        auto& entries = PresetLibraryProbe::entries (library);
        entries.clear();

        for (const auto& path : files)
        {
            PresetEntry entry;
            entry.path = path;
            entry.name = displayNameOf (path);
            entry.key = library.getLocations().getPresetKey (path);
            const auto info = readPresetMetadata (juce::File (path));
            entry.rating = info.rating;
            entry.tags = info.tags;
            entry.author = info.author;
            // classifyPreset gets the entry only after path, name, key and metadata are set.
            library.getLocations().classifyPreset (entry);
            entries.push_back (entry);
        }

        // Folders come first, then favourite flags over the new entries, then the lists and status
        // derived from both.
        PresetLibraryProbe::folders (library) = library.getLocations().buildFolderList (folderPaths);
        library.refreshFavouriteFlags();
        library.updateListsAndStatus();
    }

    // A star clicked, and stored: the favourites file is written on the
    // writer's thread, so a test that reads it (or the status) waits for it.
    inline void starAndStore (tavric::PresetLibrary& library, int entryIndex)
    {
        library.toggleFavourite (entryIndex);
        EXPECT_TRUE (library.waitForFavouritesWritten (20000));
    }

    // A fresh maker folder and an empty presets root for every test.
    class PresetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Clears before as well as after, so leftovers from an earlier run cannot leak in.
            clearMakerFolder();
            presetsRoot().createDirectory();
        }

        void TearDown() override  { clearMakerFolder(); }
    };

    // A browser on the fresh presets root.
    class PresetBrowserTest : public PresetTest
    {
    protected:
        void SetUp() override
        {
            PresetTest::SetUp();
            // A new library per test, so no state carries over between tests.
            browser = std::make_unique<tavric::PresetLibrary>();
        }

        void TearDown() override
        {
            // The library goes before its files are cleared.
            browser.reset();
            PresetTest::TearDown();
        }

        void scan()
        {
            // An ASSERT in a helper only returns from scan(), so after a timeout the calling test
            // keeps running.
            browser->rescanPresets();
            ASSERT_TRUE (browser->waitForScanAndApply (20000));
        }

        juce::String path (const juce::String& relative) const
        {
            // The full path, as entries store it in path.
            return presetsRoot().getChildFile (relative).getFullPathName();
        }

        int indexOf (const juce::String& relative) const
        {
            const auto& entries = browser->getEntries();

            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].path == path (relative))
                    return (int) i;

            // -1 when the preset is not listed, for instance before a scan.
            return -1;
        }

        // Every entry as "key bank/category rating".
        juce::StringArray describeEntries() const  { return describeEntries (*browser); }

        // A trailing " *" marks a favourite, e.g. "Pads/c.qzp Pads/All Presets 0 *".
        static juce::StringArray describeEntries (const tavric::PresetLibrary& b)
        {
            juce::StringArray lines;

            for (const auto& entry : b.getEntries())
                lines.add (entry.key + " " + entry.bank + "/" + entry.category + " " + juce::String (entry.rating)
                           + (entry.favourite ? " *" : ""));

            return lines;
        }

        std::unique_ptr<tavric::PresetLibrary> browser;
    };
}
