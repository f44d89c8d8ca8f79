#include "PresetArchives.h"

#include "PresetPaths.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "settings/StrictUtf8.h"

#include <cctype>

#include <cstring>

#include <unordered_map>
#include <unordered_set>

namespace tavric
{
juce::String makeSafeArchivePath (const juce::String& entryName)
{
    // JUCE keeps a name that is not valid UTF-8 as it was stored, and its
    // text functions then read past the end of it.
    const auto* raw = entryName.toRawUTF8();

    if (! isStrictUtf8 (raw, std::strlen (raw)))
        return {};

    juce::StringArray parts;
    parts.addTokens (entryName.replaceCharacter ('\\', '/'), "/", "");

    // A folder entry ("Keys/") ends in an empty part and is refused with the rest.
    for (const auto& part : parts)
        if (! isSafePathName (part))
            return {};

    return parts.joinIntoString ("/");
}

juce::File getTemporarySibling (const juce::File& file, const juce::String& suffix)
{
    return file.getSiblingFile (".tavric-" + file.getFileName() + suffix).getNonexistentSibling (false);
}

bool archiveNamesHoldNul (const juce::File& archive)
{
    juce::FileInputStream in (archive);

    if (! in.openedOk())
        return false;

    const auto length = in.getTotalLength();
    const auto tailLength = (int) juce::jmin (length, (juce::int64) 65535 + 22);

    if (tailLength < 22 || ! in.setPosition (length - tailLength))
        return false;

    juce::MemoryBlock tail;
    in.readIntoMemoryBlock (tail, tailLength);
    const auto* t = static_cast<const unsigned char*> (tail.getData());
    const auto u16 = [] (const unsigned char* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); };
    const auto u32 = [&u16] (const unsigned char* p) { return u16 (p) | (u16 (p + 2) << 16); };

    // The end record, searched from the end as zip readers do.
    for (auto pos = (int) tail.getSize() - 22; pos >= 0; --pos)
    {
        if (u32 (t + pos) != 0x06054b50)
            continue;

        const auto directorySize = u32 (t + pos + 12);
        const auto directoryOffset = u32 (t + pos + 16);

        if ((juce::int64) directoryOffset + directorySize > length || directorySize > 64 * 1024 * 1024
             || ! in.setPosition (directoryOffset))
            return false;

        juce::MemoryBlock directory;
        in.readIntoMemoryBlock (directory, (ssize_t) directorySize);
        const auto* d = static_cast<const unsigned char*> (directory.getData());
        const auto size = directory.getSize();

        for (size_t at = 0; at + 46 <= size && u32 (d + at) == 0x02014b50;)
        {
            const auto nameLength = u16 (d + at + 28);

            if (at + 46 + nameLength > size)
                break;

            if (std::memchr (d + at + 46, 0, nameLength) != nullptr)
                return true;

            at += 46 + nameLength + u16 (d + at + 30) + u16 (d + at + 32);
        }

        return false;
    }

    return false;
}

std::unique_ptr<juce::ZipFile> openPresetArchive (const juce::File& archive)
{
    // A pipe or device could block the read; a huge file would be read whole
    // by the zip reader when its directory claims to start near the front.
    const auto stamp = platform::getFileStamp (archive);

    if (! stamp.isRegularFile || stamp.size <= 0 || stamp.size > archiveLimits::maximumArchiveBytes)
        return {};

    // JUCE cuts a name at a NUL byte: "Three.qzp\0.txt" would pass for a preset.
    if (archiveNamesHoldNul (archive))
        return {};

    return std::make_unique<juce::ZipFile> (archive);
}

bool isImportablePresetEntry (const juce::ZipFile::ZipEntry& entry)
{
    if (entry.isSymbolicLink)
        return false;

    const auto name = makeSafeArchivePath (entry.filename);

    // The scanner never enters work folders: a preset there would never be seen.
    for (const auto& part : splitPathParts (name))
        if (part.startsWith (".tavric-"))
            return false;

    return name.isNotEmpty() && hasPresetExtension (name);
}

namespace
{
    // The preset extension at the end of a name's bytes, before any closing
    // slashes, letter case ignored.
    bool rawNameHasPresetExtension (const char* raw, size_t length)
    {
        while (length > 0 && raw[length - 1] == '/')
            --length;

        const juce::String extension ("." + juce::String (presetNames::presetExtension));
        const auto* wanted = extension.toRawUTF8();
        const auto wantedLength = std::strlen (wanted);

        if (length < wantedLength)
            return false;

        for (size_t i = 0; i < wantedLength; ++i)
            if (std::tolower ((unsigned char) raw[length - wantedLength + i]) != std::tolower ((unsigned char) wanted[i]))
                return false;

        return true;
    }
}

juce::StringArray findUnplaceablePresetNames (const juce::ZipFile& zip)
{
    juce::StringArray names;
    std::unordered_map<juce::String, juce::String> byFoldedName;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry == nullptr || entry->isSymbolicLink)
            continue;

        // JUCE keeps a name that is not valid UTF-8 as it was stored, and its
        // text functions read past the end of it: such a name is looked at
        // only as bytes.
        const auto* raw = entry->filename.toRawUTF8();
        const auto rawLength = std::strlen (raw);
        const bool isText = isStrictUtf8 (raw, rawLength);

        if (isText ? ! hasPresetExtension (entry->filename.trimCharactersAtEnd ("/"))
                   : ! rawNameHasPresetExtension (raw, rawLength))
            continue;

        const auto shown = isText ? entry->filename : juce::String ("(a name that is not text)");

        if (! isImportablePresetEntry (*entry))
        {
            names.addIfNotAlreadyThere (shown);
            continue;
        }

        // Two names that differ only in letter case are one file where case
        // is ignored, and the library lists one of them.
        const auto safe = makeSafeArchivePath (entry->filename);
        const auto [previous, isNew] = byFoldedName.emplace (safe.toLowerCase(), safe);

        if (! isNew && previous->second != safe)
            names.addIfNotAlreadyThere (shown);
    }

    return names;
}

juce::String describeUnplaceableNames (const juce::StringArray& names)
{
    auto shown = names;

    if (shown.size() > 8)
    {
        shown.removeRange (8, shown.size());
        shown.add ("...");
    }

    return "Nothing was imported: these presets cannot be placed under their names: " + shown.joinIntoString (", ");
}

PresetImportPlan planPresetImport (const juce::File& archive, const juce::File& root)
{
    PresetImportPlan plan;
    const auto zip = openPresetArchive (archive);

    if (zip == nullptr)
    {
        plan.error = "Could not read preset archive";
        return plan;
    }

    if (zip->getNumEntries() == 0)
    {
        plan.error = "Preset archive is empty or invalid";
        return plan;
    }

    int count = 0;
    bool presetAtTopLevel = false;
    std::unordered_set<juce::String> topFolders;

    for (int i = 0; i < zip->getNumEntries(); ++i)
    {
        const auto* entry = zip->getEntry (i);

        if (entry == nullptr || ! isImportablePresetEntry (*entry))
            continue;

        ++count;
        const auto parts = splitPathParts (makeSafeArchivePath (entry->filename));

        if (parts.size() < 2)
            presetAtTopLevel = true;
        else
            topFolders.insert (parts[0]);
    }

    if (count == 0)
    {
        plan.error = "Preset archive contains no importable presets";
        return plan;
    }

    // Importing the rest would lose these; with replace, the old bank too.
    if (const auto unplaceable = findUnplaceablePresetNames (*zip); ! unplaceable.isEmpty())
    {
        plan.error = describeUnplaceableNames (unplaceable);
        return plan;
    }

    if (topFolders.size() == 1 && ! presetAtTopLevel)
        plan.topFolder = *topFolders.begin();

    // A name that cannot be a new bank folder of its own ("Favorites", for
    // one, is a row of the browser) becomes the default name, as an empty one does.
    const auto source = plan.topFolder.isNotEmpty() ? plan.topFolder : archive.getFileNameWithoutExtension();
    plan.bankName = cleanFolderName (source);

    if (plan.bankName.isEmpty() || safeNewFolder (root, plan.bankName) == juce::File())
        plan.bankName = "Imported Presets";

    plan.targetFolder = safeNewFolder (root, plan.bankName).getFullPathName();

    if (plan.targetFolder.isEmpty())
        plan.error = "Invalid preset import plan";

    return plan;
}
}
