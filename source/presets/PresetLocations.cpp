/*
 * Maps preset file and folder paths onto the configured roots. findLocationIndex picks the root
 * that holds a path, and the path below that root drives every other answer: getRelativePath,
 * getPresetKey, classifyPreset and classifyFolder all start from that lookup. buildFolderList runs
 * classifyFolder over many paths and drops repeats. Paths are compared with forward slashes, and
 * prefix matches ignore case. defaultRoot is set only by setDefault and serves as the fallback
 * root for paths that no location holds.
 */
#include "PresetLocations.h"

#include "PresetText.h"

#include <unordered_set>

namespace tavric
{
namespace
{
    // Adds the slash only when it is missing, so "/a/Presets" and "/a/Presets/" both give
    // "/a/Presets/". The prefix tests need it so that a root "/a/Pre" does not hold
    // "/a/Presets/x".
    juce::String withTrailingSlash (juce::String path)
    {
        path = withForwardSlashes (path);
        return path.endsWithChar ('/') ? path : path + "/";
    }
}

void PresetLocations::setDefault (const juce::String& path)
{
    // Clearing first means every root added before is dropped, and an empty path leaves no root at
    // all.
    locations.clear();
    defaultRoot = {};

    if (path.isEmpty())
        return;

    // A relative path is resolved against the current working directory, so the stored root is
    // always a full path.
    const auto fullPath = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName()
                                                            : juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
    defaultRoot = fullPath;
    // A folders location (isBank false) with no name, labelled with the factory bank name and
    // editable.
    locations.push_back ({ fullPath, {}, presetNames::factory, false, true });
}

int PresetLocations::findLocationIndex (const juce::String& path) const
{
    const auto candidate = withForwardSlashes (path);
    int best = -1;
    int bestLength = -1;

    for (int i = 0; i < size(); ++i)
    {
        const auto root = withForwardSlashes (locations[(size_t) i].path);

        if (root.isEmpty())
            continue;

        // A path equal to the root matches exactly, while a path below it matches its prefix
        // ignoring case.
        const bool holds = candidate == root || startsWithIgnoringCase (candidate, withTrailingSlash (root));

        // The longest root wins, so with roots "/p" and "/p/Banks/X" the path "/p/Banks/X/a.xml"
        // goes to the second. The strict comparison keeps the earlier of two equally long roots.
        if (holds && root.length() > bestLength)
        {
            best = i;
            bestLength = root.length();
        }
    }

    return best;
}

const PresetLocation* PresetLocations::findLocation (const juce::String& path) const
{
    const auto index = findLocationIndex (path);
    return index >= 0 ? &locations[(size_t) index] : nullptr;
}

juce::String PresetLocations::getRelativePath (const juce::String& path) const
{
    const auto* location = findLocation (path);
    const auto root = location != nullptr ? location->path : defaultRoot;
    const auto candidate = withForwardSlashes (path);

    if (root.isNotEmpty())
    {
        const auto prefix = withTrailingSlash (root);

        // With root "/p", the path "/p/Keys/Soft/a.xml" gives "Keys/Soft/a.xml".
        if (startsWithIgnoringCase (candidate, prefix))
            return candidate.substring (prefix.length());
    }

    // Reached for the root itself or for a path outside the root, leaving only the file name.
    return fileNameOf (path);
}

juce::StringArray PresetLocations::getRelativePathParts (const juce::String& path) const
{
    return splitPathParts (getRelativePath (path));
}

juce::String PresetLocations::getPresetKey (const juce::String& path) const
{
    const auto relative = getRelativePath (path);

    // Directly in a root, or outside every root.
    if (relative.isEmpty() || relative == fileNameOf (path))
        return path;

    // With several roots, the key gets a prefix so that equal relative paths in different roots
    // are told apart. A bank location uses its name, else the root folder's name; root
    // "/x/Factory" with "Keys/a.xml" gives "Factory/Keys/a.xml".
    if (size() > 1)
    {
        if (const auto* location = findLocation (path))
        {
            const auto prefix = location->isBank && location->name.isNotEmpty() ? location->name
                                                                                : fileNameOf (location->path);
            return prefix + "/" + relative;
        }
    }

    return relative;
}

void PresetLocations::classifyPreset (PresetEntry& entry) const
{
    const auto parts = getRelativePathParts (entry.path);
    const auto* location = findLocation (entry.path);

    // With no location, the entry is editable, bank is the factory name and category is all
    // presets.
    entry.editable = location == nullptr || location->editable;
    entry.bank = location != nullptr && location->label.isNotEmpty() ? location->label
                                                                     : juce::String (presetNames::factory);
    entry.category = presetNames::allPresets;

    // In a bank location, "Pads/a.xml" gives category Pads, while "a.xml" keeps all presets.
    if (location != nullptr && location->isBank)
    {
        entry.bank = location->name;

        if (parts.size() > 1)
            entry.category = parts[0];
    }
    else
    {
        // In a folders location, "Keys/Soft/a.xml" gives bank Keys and category Soft, "Keys/a.xml"
        // gives bank Keys only, and "a.xml" keeps the label.
        if (parts.size() > 1)
            entry.bank = parts[0];

        if (parts.size() > 2)
            entry.category = parts[1];
    }
}

bool PresetLocations::classifyFolder (PresetFolder& folder) const
{
    const auto* location = findLocation (folder.path);

    // A root itself, or a folder no root holds, is neither bank nor category.
    if (location == nullptr || withForwardSlashes (folder.path) == withForwardSlashes (location->path))
        return false;

    const auto parts = getRelativePathParts (folder.path);

    if (parts.isEmpty())
        return false;

    folder.relativePath = getRelativePath (folder.path);
    folder.editable = location->editable;
    folder.bank = {};
    folder.category = {};
    folder.hasCategory = false;

    // In a bank location every folder is a category, taken from its first part, so "Pads/Soft"
    // counts as category Pads too.
    if (location->isBank)
    {
        folder.bank = location->name;
        folder.hasCategory = true;
        folder.category = parts[0];
        return folder.bank.isNotEmpty() && folder.category.isNotEmpty();
    }

    // In a folders location, "Keys" is a bank and "Keys/Soft" is a bank with a category; deeper
    // parts are ignored.
    folder.bank = parts[0];

    if (parts.size() > 1)
    {
        folder.hasCategory = true;
        folder.category = parts[1];
    }

    return folder.bank.isNotEmpty();
}

std::vector<PresetFolder> PresetLocations::buildFolderList (const juce::StringArray& folderPaths) const
{
    std::vector<PresetFolder> result;
    std::unordered_set<juce::String> seen;

    for (const auto& path : folderPaths)
    {
        PresetFolder folder;
        folder.path = path;

        if (! classifyFolder (folder))
            continue;

        // The key is bank plus slash plus category, e.g. "Keys/" or "Keys/Soft". "Keys/Soft" and
        // "Keys/Soft/Deep" share one key, so only the first path given is kept.
        const auto text = folder.bank + "/" + (folder.hasCategory ? folder.category : juce::String());

        if (seen.insert (text).second)
            result.push_back (folder);
    }

    return result;
}

int PresetLocations::getDefaultLocationIndex() const
{
    // An editable folders location is preferred; an editable bank is the fallback.
    for (int i = 0; i < size(); ++i)
        if (locations[(size_t) i].editable && ! locations[(size_t) i].isBank)
            return i;

    for (int i = 0; i < size(); ++i)
        if (locations[(size_t) i].editable)
            return i;

    return -1;
}

juce::String PresetLocations::getLocationsSignature() const
{
    juce::StringArray texts;

    // Every field is included in location order, so reordering roots also changes the signature.
    for (const auto& location : locations)
        texts.add (location.path + "|" + location.name + "|" + location.label + "|"
                   + (location.isBank ? "bank" : "folders") + "|"
                   + (location.editable ? "editable" : "readonly"));

    return texts.joinIntoString (";");
}
}
