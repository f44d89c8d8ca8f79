#pragma once

#include "PresetRecords.h"

namespace tavric
{
    // Preset archives are zip files: one entry per preset, "/" separators.
    // What comes out of an archive is capped, so that a small file cannot
    // fill the disk: each preset entry may declare at most 16 MiB, all of
    // them together at most 1 GiB, and the archive itself is at most 1 GiB.
    namespace archiveLimits
    {
        constexpr juce::int64 maximumEntryBytes = (juce::int64) 16 * 1024 * 1024;
        constexpr juce::int64 maximumTotalBytes = (juce::int64) 1024 * 1024 * 1024;
        constexpr juce::int64 maximumArchiveBytes = maximumTotalBytes;
    }

    // The entry name with "/" separators, or empty when it is not valid UTF-8
    // or when any part of it could
    // name something else than a plain file or folder of its own: a part
    // made only of dots and blanks (".", "..", empty), one holding ':' or a
    // control character, one starting with '~', a device name of Windows
    // ("CON", "NUL", "COM1", also with an extension). Absolute names have
    // an empty first part, so they are refused too.
    juce::String makeSafeArchivePath (const juce::String& entryName);


    // A hidden sibling for work on the file: ".tavric-" + its name + suffix,
    // numbered when taken. The scanner never enters such folders.
    juce::File getTemporarySibling (const juce::File& file, const juce::String& suffix);

    // The archive when it can be read as one: a plain file of 1 byte to the
    // size cap. Empty otherwise.
    // An archive whose entry names hold a NUL byte is refused too: JUCE cuts
    // the name there, so "Three.qzp\0.txt" would pass for a preset.
    std::unique_ptr<juce::ZipFile> openPresetArchive (const juce::File& archive);
    bool archiveNamesHoldNul (const juce::File& archive);

    // True for an entry that is a preset to import: no link, a safe name of a
    // file ending in ".qzp".
    bool isImportablePresetEntry (const juce::ZipFile::ZipEntry& entry);

    // The names of the archive's presets that the library could not hold as
    // they are: unsafe names, names inside the library's hidden work folders,
    // and names that differ from another only in letter case. An import with
    // any of them would silently leave them out, so it imports nothing.
    juce::StringArray findUnplaceablePresetNames (const juce::ZipFile& zip);
    juce::String describeUnplaceableNames (const juce::StringArray& names);

    // What the archive would become below the root: the bank it makes and its
    // folder (always a direct child of the root), or an error text.
    PresetImportPlan planPresetImport (const juce::File& archive, const juce::File& root);
}
