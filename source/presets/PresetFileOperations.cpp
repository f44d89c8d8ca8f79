// The browser's changes to the preset library on disk: move, delete and
// rename presets; create, delete and rename bank and category folders.

#include "PresetLibrary.h"

#include "PresetPaths.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformListing.h"
#include "platform/PlatformFolders.h"
#include "settings/FileReplacement.h"

namespace tavric
{
namespace
{
    // A UUID's text, used as the name of a temporary sibling so that it is unlikely to meet a file
    // already there.
    juce::String randomHexName()
    {
        return juce::Uuid().toString();
    }

    // Moves in two steps through a temporary sibling, for a new spelling of
    // the same name; on failure the temporary is moved back.
    bool moveThroughSibling (const juce::File& source, const juce::File& destination, const juce::File& temporary)
    {
        // If the second step fails, the file still has the temporary name and is moved back to the
        // source's name. The result is false either way.
        if (source.moveFileTo (temporary) && temporary.moveFileTo (destination))
            return true;

        if (temporary.exists())
            temporary.moveFileTo (source);

        return false;
    }

    // A file whose name on disk is not text is shown with U+FFFD and cannot
    // be reached by that path: say so rather than "does not exist".
    bool looksUnreachableByItsName (const juce::String& path)
    {
        return path.containsChar ((juce::juce_wchar) 0xfffd) && ! juce::File (path).exists();
    }

    juce::String cleanPresetName (const juce::String& text)
    {
        // Trims, drops the characters listed, keeps at most 128 characters and trims again, since
        // the cut can leave a trailing space. For example, "  Bass: Deep/1 " gives "Bass Deep1".
        return text.trim().removeCharacters ("\"@,;:<>*^|?\\/").substring (0, 128).trim();
    }
}

//==============================================================================
bool PresetLibrary::isStrictlyInsideEditableRoot (const juce::File& file) const
{
    // An empty path is never inside a root. Only editable locations count, and isAChildOf does not
    // match the root itself, so a root is never strictly inside itself.
    if (file.getFullPathName().isEmpty())
        return false;

    for (const auto& location : locations)
    {
        const auto root = fileAtFullPath (location.path);

        // The first editable root that holds the file decides. A link on the way down gives false
        // without trying any later root.
        if (! location.editable || root == juce::File() || ! file.isAChildOf (root))
            continue;

        // No link on the way down: it could lead anywhere. A linked preset
        // file itself is listed, so it can be moved and deleted (the link,
        // not what it leads to).
        for (auto f = file.existsAsFile() ? file.getParentDirectory() : file; f != root; f = f.getParentDirectory())
            if (platform::isLinkOrJunction (f))
                return false;

        return true;
    }

    return false;
}

// Gives the folder a bank or category row stands for, or an empty target when that row cannot be
// edited through a single folder.
FolderTarget PresetLibrary::getFolderTargetForRow (bool isBank, const juce::String& name) const
{
    // A target that is a location root, or whose folder is not an existing directory, is refused,
    // so a root is never handed out as a row's folder.
    const auto usable = [this] (const FolderTarget& target)
    {
        for (const auto& location : locations)
            if (fileAtFullPath (location.path) == fileAtFullPath (target.folder))
                return false;

        return fileAtFullPath (target.folder).isDirectory();
    };

    if (isBank)
    {
        if (! isBankEditable (name))
            return {};

        const auto target = resolveFolderTarget (name, {});
        return usable (target) ? target : FolderTarget();
    }

    // A category row belongs to the selected bank when that bank is editable.
    const auto& bank = selection.bank;

    if (isBankEditable (bank))
    {
        const auto target = resolveFolderTarget (bank, name);
        return usable (target) ? target : FolderTarget();
    }

    // Under All presets a category name can come from several banks. Only a name held by exactly
    // one category folder, and an editable one, gives a target: "Pads" in two banks gives none.
    if (bank != presetNames::allPresets)
        return {};

    const PresetFolder* only = nullptr;

    for (const auto& folder : folders)
    {
        if (folder.hasCategory && folder.category == name)
        {
            if (only != nullptr)
                return {};

            only = &folder;
        }
    }

    if (only == nullptr || ! only->editable)
        return {};

    const auto target = resolveFolderTarget (only->bank, name);
    return usable (target) ? target : FolderTarget();
}

// Checks that the target still names the folder its row resolves to now, so a rename acts only on
// the folder the row shows. For a category row the bank must match as well.
bool PresetLibrary::refersToRowFolder (const FolderTarget& target) const
{
    const bool isBank = target.category.isEmpty() || target.category == presetNames::allCategories;
    const auto row = getFolderTargetForRow (isBank, isBank ? target.bank : target.category);
    return row.folder.isNotEmpty() && fileAtFullPath (row.folder) == fileAtFullPath (target.folder)
        && (isBank || row.bank == target.bank);
}

//==============================================================================
juce::String PresetLibrary::movePreset (const juce::String& presetPath, const FolderTarget& destination)
{
    const auto source = fileAtFullPath (presetPath);

    // A name that is not text cannot be reached by its listed path, and the checks below would
    // otherwise report the file as missing.
    if (isListedWithNameNotText (presetPath) || looksUnreachableByItsName (presetPath))
        return platform::unreadableNameText;

    if (! source.existsAsFile() || ! isStrictlyInsideEditableRoot (source))
    {
        // A file in a read-only location gets its own message. Any other file outside an editable
        // root is reported as missing.
        if (const auto* location = locations.findLocation (presetPath); location != nullptr && ! location->editable
                                                                         && source.existsAsFile())
            return "Factory presets cannot be moved";

        return "Preset file does not exist";
    }

    // The destination is created if it is missing, and an existing one is no error. There is no
    // rescan here, because one follows the move.
    if (const auto error = createPresetLocation (destination, false, false); error.isNotEmpty())
        return error;

    const auto destinationFolder = fileAtFullPath (destination.folder);
    // The file name is joined to the destination, and the result must sit directly in that folder,
    // so a name cannot lead anywhere else.
    const auto dest = childAtRelativePath (destinationFolder, source.getFileName());

    if (dest == juce::File() || dest.getParentDirectory() != destinationFolder)
        return "Could not move preset";

    // Moving a file onto itself succeeds with nothing done.
    if (isSameOnDisk (dest, source))
        return {};

    if (dest.exists())
        return "A preset with this name already exists";

    // The star is looked up by the old path's key before the file moves.
    const auto key = locations.getPresetKey (presetPath);
    const bool wasFavourite = favourites.contains (key);

    // Onto another file system the source goes only once its copy is whole.
    if (! moveFileChecked (source, dest))
        return "Could not move preset";

    if (presetPath == currentPresetPath)
        currentPresetMovedTo (dest.getFullPathName());

    // An empty string means full success. A star error still means the file was moved.
    juce::String starError;

    if (wasFavourite)
    {
        const auto newKey = locations.getPresetKey (dest.getFullPathName());

        if (! changeFavourites ([&] (PresetFavourites& list) { list.remove (key); list.add (newKey); }))
            starError = "The preset was moved, but its star could not be moved with it: " + takeFavouritesProblem();
    }

    rescanPresets();
    return starError;
}

juce::String PresetLibrary::deletePreset (const juce::String& presetPath)
{
    const auto file = fileAtFullPath (presetPath);

    if (isListedWithNameNotText (presetPath) || looksUnreachableByItsName (presetPath))
        return platform::unreadableNameText;

    if (! file.existsAsFile())
        return "Preset file does not exist";

    // Checked before the extension and root tests, so a factory preset gets its own message rather
    // than "does not exist".
    if (const auto* location = locations.findLocation (presetPath); location != nullptr && ! location->editable)
        return "Factory presets cannot be deleted";

    // Only a preset of this library, never any other file.
    if (! hasPresetExtension (file.getFileName()) || ! isStrictlyInsideEditableRoot (file))
        return "Preset file does not exist";

    const auto key = locations.getPresetKey (presetPath);
    const bool wasFavourite = favourites.contains (key);

    if (! file.deleteFile())
        return "Could not delete preset";

    if (presetPath == currentPresetPath)
        setCurrentPresetPath ({});

    juce::String starError;

    // The star is removed only after the file is gone; a failed delete leaves both the file and
    // the star.
    if (wasFavourite && ! changeFavourites ([&] (PresetFavourites& list) { list.remove (key); }))
        starError = "The preset was deleted, but its star could not be removed: " + takeFavouritesProblem();

    rescanPresets();
    return starError;
}

// Renames in place and patches the entry and the snapshot, rather than rescanning the whole
// library.
juce::String PresetLibrary::renamePreset (int entryIndex, const juce::String& newName)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return "Could not rename preset";

    if (! entries[(size_t) entryIndex].editable)
        return "Factory presets cannot be renamed";

    const auto name = cleanPresetName (newName);

    if (name.isEmpty())
        return "Preset name cannot be empty";

    // Compared after cleaning, so a name that cleans to the current one changes nothing.
    if (name == entries[(size_t) entryIndex].name)
        return {};

    const auto sourcePath = entries[(size_t) entryIndex].path;
    const auto source = fileAtFullPath (sourcePath);

    if (! entries[(size_t) entryIndex].nameIsText || looksUnreachableByItsName (sourcePath))
        return platform::unreadableNameText;

    if (! source.existsAsFile() || ! isStrictlyInsideEditableRoot (source))
        return "Could not rename preset";

    // The last dot of the new name starts the part the extension replaces;
    // what stays before it must be a name of its own (not "..", not "~").
    const auto lastDot = name.lastIndexOfChar ('.');
    // For example, "Warm.pad" gives the stem "Warm" and, for a source ending in .qzp, the file
    // "Warm.qzp"; "Warm" gives the same file.
    const auto stem = lastDot >= 0 ? name.substring (0, lastDot) : name;
    const auto dest = isSafePathName (stem) ? safeChildFile (source.getParentDirectory(), stem + source.getFileExtension())
                                            : juce::File();

    if (dest == juce::File())
        return "Could not rename preset";

    // Compared by the file itself: on a case-sensitive file system "soft.qzp"
    // beside "Soft.qzp" is another preset, which a move would delete.
    const bool sameFile = isSameOnDisk (dest, source);

    if (dest.exists() && ! sameFile)
        return "A preset with this name already exists";

    const auto oldKey = entries[(size_t) entryIndex].key;
    const bool wasFavourite = favourites.contains (oldKey);
    const bool isCurrent = currentPresetPath.isNotEmpty() && isSameOnDisk (fileAtFullPath (currentPresetPath), source);

    // The same file under a new spelling, such as "soft" to "Soft", goes through a randomly named
    // sibling. Any other rename is a checked move.
    const bool moved = sameFile ? moveThroughSibling (source, dest, source.getSiblingFile (randomHexName() + source.getFileExtension()))
                                : moveFileChecked (source, dest);

    if (! moved)
        return "Could not rename preset";

    // The entry follows its new path: its display name and key are recomputed, and the snapshot is
    // patched and sorted again, so the preset takes its new place in the list.
    auto& entry = entries[(size_t) entryIndex];
    entry.path = dest.getFullPathName();
    entry.name = displayNameOf (entry.path);
    entry.key = locations.getPresetKey (entry.path);

    if (isCurrent)
        currentPresetMovedTo (entry.path);

    juce::String starError;

    if (wasFavourite)
    {
        const auto newKey = entry.key;

        if (! changeFavourites ([&] (PresetFavourites& list) { list.remove (oldKey); list.add (newKey); }))
            starError = "The preset was renamed, but its star could not be moved with it: " + takeFavouritesProblem();
    }

    renameInSnapshot (sourcePath, dest.getFullPathName());
    updateSnapshotForFolder (dest.getParentDirectory().getFullPathName());
    sortSnapshot (lastSnapshot);

    updateListsAndStatus();
    return starError;
}

//==============================================================================
juce::String PresetLibrary::createPresetLocation (const FolderTarget& target, bool failIfExists, bool rescan)
{
    // Returns empty on success. The folder must lie strictly inside an editable root, and a pseudo
    // bank never gets one.
    if (target.bank.isEmpty() || target.folder.isEmpty())
        return "Preset location is not valid";

    if (isPseudoBank (target.bank))
        return "Preset location cannot be edited";

    const auto folder = fileAtFullPath (target.folder);

    if (! isStrictlyInsideEditableRoot (folder))
        return "Preset location is not valid";

    if (! folder.exists())
    {
        if (! folder.createDirectory().wasOk())
            return "Could not create preset location";

        // Only a folder that was actually created triggers a rescan, and only when the caller asks
        // for one.
        if (rescan)
            rescanPresets();

        return {};
    }

    if (! folder.isDirectory())
        return "Could not create preset location";

    // An existing directory is an error only when the caller wants a new one; movePreset passes
    // false so it can reuse the folder.
    return failIfExists ? "Preset location already exists" : juce::String();
}

juce::String PresetLibrary::validatePresetFolder (const FolderTarget& target) const
{
    if (target.bank.isEmpty() || fileAtFullPath (target.folder) == juce::File())
        return "Preset location is not valid";

    if (! fileAtFullPath (target.folder).isDirectory())
        return "Preset location does not exist";

    return {};
}

juce::String PresetLibrary::deletePresetFolder (const FolderTarget& target)
{
    if (const auto error = validatePresetFolder (target); error.isNotEmpty())
        return error;

    // Never a root, nothing that holds a root, nothing outside one.
    const auto folder = fileAtFullPath (target.folder);

    if (! isStrictlyInsideEditableRoot (folder))
        return "Preset location cannot be edited";

    // A folder holding any configured location, editable or not, is refused, so deleting a tree
    // never takes a root with it.
    for (const auto& location : locations)
        if (fileAtFullPath (location.path).isAChildOf (folder))
            return "Preset location cannot be edited";

    // Both are found before the tree goes, because the keys come from listing files on disk, which
    // would find nothing afterwards.
    const auto favouriteKeys = findFavouriteKeysIn (target.folder);
    const bool currentInside = currentPresetPath.isNotEmpty() && fileAtFullPath (currentPresetPath).isAChildOf (folder);

    if (! platform::deleteTree (folder))
        return "Could not delete preset location";

    if (currentInside)
        setCurrentPresetPath ({});

    juce::String starError;

    if (! favouriteKeys.isEmpty() && ! changeFavourites ([&] (PresetFavourites& list)
                                                         {
                                                             for (const auto& key : favouriteKeys)
                                                                 list.remove (key);
                                                         }))
        starError = "The folder was deleted, but the stars of its presets could not be removed: " + takeFavouritesProblem();

    rescanPresets();
    return starError;
}

// Points every entry and folder record under the old folder to the same relative place under the
// new one, then reclassifies each from its new path. For example, /Lib/Pads/Soft/a.qzp becomes
// /Lib/Keys/Soft/a.qzp when /Lib/Pads is renamed to /Lib/Keys.
void PresetLibrary::renameEntriesBelow (const juce::File& oldFolder, const juce::File& newFolder)
{
    for (auto& entry : entries)
    {
        const auto file = fileAtFullPath (entry.path);

        if (file.isAChildOf (oldFolder))
        {
            entry.path = childAtRelativePath (newFolder, file.getRelativePathFrom (oldFolder)).getFullPathName();
            entry.key = locations.getPresetKey (entry.path);
            locations.classifyPreset (entry);
        }
    }

    for (auto& record : folders)
    {
        const auto file = fileAtFullPath (record.path);

        if (file == oldFolder || file.isAChildOf (oldFolder))
        {
            record.path = file == oldFolder ? newFolder.getFullPathName()
                                            : childAtRelativePath (newFolder, file.getRelativePathFrom (oldFolder)).getFullPathName();
            locations.classifyFolder (record);
        }
    }
}

juce::String PresetLibrary::renamePresetFolder (const FolderTarget& target, const juce::String& newName)
{
    const auto folder = fileAtFullPath (target.folder);

    if (target.bank.isEmpty() || target.folder.isEmpty() || ! folder.isDirectory()
         || ! refersToRowFolder (target) || ! isStrictlyInsideEditableRoot (folder))
        return "Preset location cannot be renamed";

    const auto name = cleanFolderName (newName);
    const auto dest = safeNewFolder (folder.getParentDirectory(), name);

    if (dest == juce::File())
        return "Choose a valid folder name";

    // A cleaned name equal to the current folder name is no change.
    if (name == folder.getFileName())
        return {};

    const bool sameFolder = isSameOnDisk (dest, folder);

    if (dest.exists() && ! sameFolder)
        return "A folder with this name already exists";

    stopScanner();

    juce::Array<juce::File> favouriteFiles;

    // Starred presets are found by their files before the move. Their new keys are then built from
    // each file's path relative to the folder, under the destination.
    for (const auto& item : platform::listFilesBelow (folder))
        if (hasPresetExtension (item.name) && favourites.contains (locations.getPresetKey (item.file.getFullPathName())))
            favouriteFiles.add (item.file);

    const auto current = fileAtFullPath (currentPresetPath);
    const auto currentRelative = current.isAChildOf (folder) ? current.getRelativePathFrom (folder) : juce::String();

    // A case-only rename goes through a hidden, randomly named sibling; any other name is a direct
    // move.
    const bool moved = sameFolder ? moveThroughSibling (folder, dest, folder.getSiblingFile (".tavric-rename-" + randomHexName()))
                                  : folder.moveFileTo (dest);

    if (! moved)
    {
        rescanPresets();
        return "Could not rename folder";
    }

    juce::String starError;

    if (! favouriteFiles.isEmpty() && ! changeFavourites ([&] (PresetFavourites& list)
                                                          {
                                                              for (const auto& file : favouriteFiles)
                                                              {
                                                                  list.remove (locations.getPresetKey (file.getFullPathName()));
                                                                  list.add (locations.getPresetKey (childAtRelativePath (dest, file.getRelativePathFrom (folder)).getFullPathName()));
                                                              }
                                                          }))
        starError = "The folder was renamed, but the stars of its presets could not be moved with it: " + takeFavouritesProblem();

    renameEntriesBelow (folder, dest);

    // When the renamed folder is the selected bank or category, the selection follows it to the
    // new name.
    const bool isBank = target.category.isEmpty() || target.category == presetNames::allCategories;

    if (isBank && selection.bank == target.bank)
        selection.bank = name;
    else if (! isBank && selection.category == target.category)
        selection.category = name;

    // A current preset inside the folder keeps its relative path under the new folder.
    if (currentRelative.isNotEmpty())
        currentPresetMovedTo (childAtRelativePath (dest, currentRelative).getFullPathName());

    updateListsAndStatus();
    rescanPresets();
    return starError;
}
}
