#include "PresetArchives.h"

#include "PresetPaths.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "ground/StrictUtf8.h"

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
    // The names are walked as JUCE's zip reader walks them: the end record
    // within the last MiB, its entry count and directory offset (one word
    // back when the offset points just past a header's signature), then
    // headers one after another up to the end of the file. A crafted file may
    // hold several end records: every one of them is walked. Whatever cannot
    // be read is taken as a name that cannot be vouched for.
    juce::FileInputStream file (archive);

    if (! file.openedOk())
        return true;

    juce::BufferedInputStream in (file, 8192);
    const auto length = in.getTotalLength();
    const auto tailLength = (int) juce::jmin (length, (juce::int64) 1024 * 1024 + 22);

    if (tailLength < 22)
        return false;

    juce::MemoryBlock tail;

    if (! in.setPosition (length - tailLength) || in.readIntoMemoryBlock (tail, tailLength) != (size_t) tailLength)
        return true;

    const auto u16 = [] (const unsigned char* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); };
    const auto u32 = [&u16] (const unsigned char* p) { return u16 (p) | (u16 (p + 2) << 16); };
    const auto* t = static_cast<const unsigned char*> (tail.getData());

    const auto wordAt = [&] (juce::int64 position, juce::uint32& word)
    {
        unsigned char bytes[4];
        return in.setPosition (position) && in.read (bytes, 4) == 4 && ((word = u32 (bytes)), true);
    };

    for (auto pos = tailLength - 22; pos >= 0; --pos)
    {
        if (u32 (t + pos) != 0x06054b50)
            continue;

        const auto entryCount = u16 (t + pos + 10);
        auto offset = (juce::int64) u32 (t + pos + 16);
        juce::uint32 word = 0;

        if (offset >= 4 && offset + 4 <= length && wordAt (offset, word) && word != 0x02014b50
             && wordAt (offset - 4, word) && word == 0x02014b50)
            offset -= 4;

        for (juce::uint32 i = 0; i < entryCount && offset + 46 <= length; ++i)
        {
            unsigned char header[46];

            if (! in.setPosition (offset) || in.read (header, 46) != 46)
                return true;

            const auto nameLength = u16 (header + 28);

            if (offset + 46 + nameLength > length)
                break;

            juce::HeapBlock<char> name (nameLength + 1);

            if (in.read (name, (int) nameLength) != (int) nameLength)
                return true;

            if (std::memchr (name.get(), 0, nameLength) != nullptr)
                return true;

            offset += 46 + nameLength + u16 (header + 30) + u16 (header + 32);
        }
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
