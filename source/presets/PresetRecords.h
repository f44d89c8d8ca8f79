#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavric
{
    // One configured preset root.
    struct PresetLocation
    {
        juce::String path;      // full path of the root folder
        juce::String name;      // bank name of every preset below a bank location
        juce::String label;     // bank name of presets lying directly in the root
        bool isBank = false;    // the root is one bank and its subfolders are categories
        bool editable = true;
    };

    // One scanned preset file.
    struct PresetEntry
    {
        juce::String path;
        juce::String name;
        juce::String bank;
        juce::String category;
        juce::String key;
        int rating = 0;
        juce::String tags;
        juce::String author;
        bool favourite = false;
        bool editable = true;
        bool nameIsText = true;   // false: a name on its path is not text on disk, so the path does not reach it
    };

    // One bank folder, or bank/category folder, found by a scan.
    struct PresetFolder
    {
        juce::String path;
        juce::String relativePath;
        juce::String bank;
        juce::String category;
        bool hasCategory = false;
        bool editable = true;
    };

    // A bank/category destination; folder is empty when no location holds the bank.
    struct FolderTarget
    {
        juce::String bank;
        juce::String category;
        juce::String folder;
    };

    // A preset's own metadata.
    struct PresetInfo
    {
        int rating = 0;
        juce::String tags;
        juce::String author;
    };

    struct BrowserSelection
    {
        juce::String bank;
        juce::String category;
        juce::String search;
    };

    // One bank or category row of the browser's lists.
    struct SidebarItem
    {
        juce::String name;
        int count = 0;
        juce::Image photo;      // bank rows only; empty for none, or while it is decoded
        bool hasPhoto = false;  // the bank has a photo (its tile is a photo tile)
    };

    // What a scan saw of one preset file ("preset:" + key) or folder
    // ("folder:" + key): last-write time in ms since 1970 and size in bytes,
    // both 0 when the attributes cannot be read (the size also for folders).
    struct ScanSnapshotItem
    {
        juce::String key;
        juce::int64 modified = 0;
        juce::int64 size = 0;
    };

    using ScanSnapshot = std::vector<ScanSnapshotItem>;

    // What an archive becomes when imported: one bank folder directly below
    // the presets root.
    struct PresetImportPlan
    {
        juce::String bankName;
        juce::String targetFolder;
        juce::String topFolder;     // the one top folder holding every preset, or empty
        juce::String error;         // empty when the archive is usable

        bool isValid() const noexcept  { return bankName.isNotEmpty() && targetFolder.isNotEmpty(); }
    };
}
