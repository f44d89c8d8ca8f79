#include "PresetArchives.h"

#include "PresetPaths.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "settings/StrictUtf8.h"

#include <cstring>

#include <unordered_set>

namespace tavric
{
bool isReservedDeviceName (const juce::String& part)
{
    static const juce::StringArray names { "CON", "PRN", "AUX", "NUL",
                                           "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                           "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };

    // Windows reads "nul.txt" and "NUL ." as the device too.
    const auto base = part.upToFirstOccurrenceOf (".", false, false).trimCharactersAtEnd (" .");

    for (const auto& name : names)
        if (equalsIgnoringCase (base, name))
            return true;

    return false;
}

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
        if (! isSafePathName (part) || isReservedDeviceName (part))
            return {};

    return parts.joinIntoString ("/");
}

juce::File getTemporarySibling (const juce::File& file, const juce::String& suffix)
{
    return file.getSiblingFile (".tavric-" + file.getFileName() + suffix).getNonexistentSibling (false);
}

std::unique_ptr<juce::ZipFile> openPresetArchive (const juce::File& archive)
{
    // A pipe or device could block the read; a huge file would be read whole
    // by the zip reader when its directory claims to start near the front.
    const auto stamp = platform::getFileStamp (archive);

    if (! stamp.isRegularFile || stamp.size <= 0 || stamp.size > archiveLimits::maximumArchiveBytes)
        return {};

    return std::make_unique<juce::ZipFile> (archive);
}

bool isImportablePresetEntry (const juce::ZipFile::ZipEntry& entry)
{
    if (entry.isSymbolicLink)
        return false;

    const auto name = makeSafeArchivePath (entry.filename);
    return name.isNotEmpty() && hasPresetExtension (name);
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
