// The photo on a bank's tile: found among the bank folder's own pictures,
// decoded and shrunk once per file version; replaced as "bank.png".

#include "PresetBrowser.h"

#include "PictureDecoding.h"
#include "PresetPaths.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformListing.h"
#include "platform/PlatformFolders.h"
#include "settings/FileReplacement.h"

#include <algorithm>

namespace tavric
{
namespace
{
    bool isPhotoFile (const juce::File& file)
    {
        const auto extension = file.getFileExtension();
        return equalsIgnoringCase (extension, ".png") || equalsIgnoringCase (extension, ".jpg")
            || equalsIgnoringCase (extension, ".jpeg");
    }

    // At most the given number of bytes from a plain file; a pipe swapped in
    // for it is refused, never waited on.
    bool readAtMost (const juce::File& file, juce::int64 limit, juce::MemoryBlock& data)
    {
        if (limit <= 0 || ! platform::readPlainFile (file, (size_t) limit, data))
            return false;

        if ((juce::int64) data.getSize() > limit)
            data.setSize ((size_t) limit);

        return true;
    }
}

FolderTarget PresetBrowser::getEditableBankFolder (const BrowserSelection& chosen) const
{
    if (! isBankEditable (chosen.bank))
        return {};

    const auto target = resolveFolderTarget (chosen.bank, {});
    const auto folder = fileAtFullPath (target.folder);
    return folder != juce::File() && folder.isDirectory() ? target : FolderTarget();
}

juce::Image PresetBrowser::getBankPhoto (const juce::String& bank)
{
    const auto folder = fileAtFullPath (getBankFolder (bank));

    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    const auto folderTime = platform::getFileStamp (folder).modified;
    auto known = std::find_if (photoCandidates.begin(), photoCandidates.end(),
                               [&folder] (const PhotoCandidates& c) { return c.folder == folder.getFullPathName(); });

    // A folder changed within the last moments may change again within the
    // same tick of the file system's clock, unseen: such a folder is listed.
    const bool recent = juce::Time::currentTimeMillis() - folderTime < 2000;

    if (known == photoCandidates.end() || known->modified != folderTime || folderTime == 0 || recent)
    {
        juce::StringArray found;

        for (const auto& item : platform::listFolder (folder))
            if (item.isRegularFile && ! item.nameReplaced && isPhotoFile (item.file))
                found.add (item.file.getFullPathName());

        sortBankPhotoCandidates (found);

        if (known == photoCandidates.end())
            known = photoCandidates.insert (photoCandidates.end(), { folder.getFullPathName(), folderTime, found });
        else
            *known = { folder.getFullPathName(), folderTime, found };
    }

    const auto candidates = known->paths;

    for (const auto& path : candidates)
    {
        const juce::File file (path);
        const auto stamp = platform::getFileStamp (file);

        if (! stamp.isRegularFile || stamp.size < 1 || stamp.size > maximumPhotoBytes)
            continue;

        auto item = std::find_if (bankPhotoCache.begin(), bankPhotoCache.end(),
                                  [&path] (const BankPhotoCacheItem& i) { return i.path == path; });

        // A file that failed to decode is not tried again until it changes.
        if (item != bankPhotoCache.end() && item->modified == stamp.modified && item->size == stamp.size)
        {
            if (item->image.isValid())
                return item->image;

            continue;
        }

        juce::MemoryBlock data;
        juce::Image picture;

        if (readAtMost (file, maximumPhotoBytes, data))
            picture = shrinkPicture (decodePicture (data.getData(), data.getSize()), maximumPhotoSide);

        if (item == bankPhotoCache.end())
            bankPhotoCache.push_back ({ path, stamp.modified, stamp.size, picture });
        else
            *item = { path, stamp.modified, stamp.size, picture };

        if (picture.isValid())
            return picture;
    }

    return {};
}

juce::String PresetBrowser::setBankPhoto (const FolderTarget& target, const juce::File& photo)
{
    const auto folder = fileAtFullPath (target.folder);
    const bool isCategory = target.category.isNotEmpty() && target.category != presetNames::allCategories;

    if (target.bank.isEmpty() || folder == juce::File() || isCategory
         || folder != fileAtFullPath (getEditableBankFolder ({ target.bank, {}, {} }).folder)
         || ! isStrictlyInsideEditableRoot (folder))
        return "Select an editable bank to update its photo";

    juce::MemoryBlock data;

    if (! readAtMost (photo, maximumPhotoBytes + 1, data))
        return "Could not read the selected photo";

    if ((juce::int64) data.getSize() > maximumPhotoBytes)
        return "Choose a photo smaller than 20 MB";

    const auto picture = shrinkPicture (decodePicture (data.getData(), data.getSize()), maximumPhotoSide);

    if (! picture.isValid())
        return "Choose a valid PNG or JPEG photo";

    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (picture, png) || png.getDataSize() == 0)
        return "Could not save the bank photo";

    // Beside "bank.png" under a hidden name that is no picture, then swapped in.
    const auto bankPng = safeChildFile (folder, "bank.png");

    if (! replaceFileWithData (bankPng, png.getData(), png.getDataSize()))
        return "Could not replace the bank photo";

    bankPhotoCache.erase (std::remove_if (bankPhotoCache.begin(), bankPhotoCache.end(),
                                          [&folder] (const BankPhotoCacheItem& i) { return juce::File (i.path).getParentDirectory() == folder; }),
                          bankPhotoCache.end());

    updateListsAndStatus();
    return {};
}
}
