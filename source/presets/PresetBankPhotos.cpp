// The photo on a bank's tile: found among the bank folder's own pictures,
// decoded and shrunk once per file version; replaced as "bank.png".

#include "PresetLibrary.h"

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
    // At most the given number of bytes from a plain file; a pipe swapped in
    // for it is refused, never waited on.
    bool readAtMost (const juce::File& file, juce::int64 limit, juce::MemoryBlock& data)
    {
        // A limit of zero or less fails before any read, so a zero cap never yields an empty
        // success; otherwise the platform read is asked for no more than limit bytes.
        if (limit <= 0 || ! platform::readPlainFile (file, (size_t) limit, data))
            return false;

        // The block is cut back to the limit whatever the read returned, so a caller can treat a
        // size above its own cap as proof that the file was too large.
        if ((juce::int64) data.getSize() > limit)
            data.setSize ((size_t) limit);

        return true;
    }
}

// Gives a target only for an editable bank whose folder resolves to an existing directory; any
// other case gives an empty FolderTarget, which callers recognise by its empty bank or folder.
FolderTarget PresetLibrary::getEditableBankFolder (const BrowserSelection& chosen) const
{
    if (! isBankEditable (chosen.bank))
        return {};

    const auto target = resolveFolderTarget (chosen.bank, {});
    const auto folder = fileAtFullPath (target.folder);
    return folder != juce::File() && folder.isDirectory() ? target : FolderTarget();
}

juce::Image PresetLibrary::getBankPhoto (const juce::String& bank)
{
    return bankPhotos.findNow (getBankFolder (bank));
}

juce::Image PresetLibrary::requestBankPhoto (const juce::String& bank)
{
    return bankPhotos.find (getBankFolder (bank), true).picture;
}

void PresetLibrary::applyArrivedPhotos()
{
    // The rows are brought up to date right here, so a queued arrival notice would only repeat
    // this pass.
    photoArrivals.cancelPendingUpdate();
    bool changed = false;

    for (auto& row : bankRows)
    {
        // Pseudo banks are skipped and keep whatever photo fields they already hold.
        if (isPseudoBank (row.name))
            continue;

        const auto found = bankPhotos.find (getBankFolder (row.name), false);

        // Both the flag and the image are compared, so a photo that vanished counts as a change as
        // well as one that was replaced; bankPhotosChanged then runs at most once per pass.
        if (found.hasPhoto != row.hasPhoto || found.picture != row.photo)
        {
            row.hasPhoto = found.hasPhoto;
            row.photo = found.picture;
            changed = true;
        }
    }

    if (changed)
        bankPhotosChanged();
}

void PresetLibrary::setPhotosWanted (bool wanted)
{
    // Asking for the state the cache is already in does nothing.
    if (wanted == bankPhotos.isActive())
        return;

    bankPhotos.setActive (wanted);

    // What the rows lack is asked for now.
    if (wanted)
        applyArrivedPhotos();
}

bool PresetLibrary::waitForPhotosAndApply (int timeoutMilliseconds)
{
    // The arrived photos are applied even when the wait timed out; only the return value tells the
    // caller whether the cache had finished.
    const bool idle = bankPhotos.waitUntilIdle (timeoutMilliseconds);
    applyArrivedPhotos();
    return idle;
}

juce::String PresetLibrary::checkPhotoTarget (const FolderTarget& target, juce::File& folder) const
{
    folder = fileAtFullPath (target.folder);
    // The "all categories" name counts as no category, so a bank row selected under it can still
    // take a photo.
    const bool isCategory = target.category.isNotEmpty() && target.category != presetNames::allCategories;

    // The folder must be the bank's own editable folder, so a category folder or a folder resolved
    // differently from the bank is refused; folder is set even when an error is returned.
    if (target.bank.isEmpty() || folder == juce::File() || isCategory
         || folder != fileAtFullPath (getEditableBankFolder ({ target.bank, {}, {} }).folder)
         || ! isStrictlyInsideEditableRoot (folder))
        return "Select an editable bank to update its photo";

    return {};
}

juce::String PresetLibrary::writeBankPhoto (const juce::File& folder, const juce::File& photo)
{
    juce::MemoryBlock data;

    // One byte past the cap is read so that an oversized file can be told apart: a 20971520-byte
    // file reads whole and passes, while a larger one reads 20971521 bytes and is refused below.
    if (! readAtMost (photo, maximumPhotoBytes + 1, data))
        return "Could not read the selected photo";

    if ((juce::int64) data.getSize() > maximumPhotoBytes)
        return "Choose a photo smaller than 20 MB";

    // A file that does not decode yields an invalid image, which the next check turns into the
    // PNG-or-JPEG error.
    const auto picture = shrinkPicture (decodePicture (data.getData(), data.getSize()), maximumPhotoSide);

    if (! picture.isValid())
        return "Choose a valid PNG or JPEG photo";

    // The picture is always stored as PNG data, whatever format the chosen photo had.
    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (picture, png) || png.getDataSize() == 0)
        return "Could not save the bank photo";

    // Beside "bank.png" under a hidden name that is no picture, then swapped in.
    const auto bankPng = safeChildFile (folder, "bank.png");

    if (! replaceFileWithData (bankPng, png.getData(), png.getDataSize()))
        return "Could not replace the bank photo";

    return {};
}

juce::String PresetLibrary::setBankPhoto (const FolderTarget& target, const juce::File& photo)
{
    juce::File folder;

    if (auto error = checkPhotoTarget (target, folder); error.isNotEmpty())
        return error;

    if (auto error = writeBankPhoto (folder, photo); error.isNotEmpty())
        return error;

    // The cache drops what it knows of this folder, so the next lookup decodes the new file rather
    // than an older cached picture.
    bankPhotos.forgetFolder (folder.getFullPathName());
    updateListsAndStatus();
    return {};
}

bool PresetLibrary::startSetBankPhoto (const FolderTarget& target, const juce::File& photo, TaskDone done)
{
    // Only one task runs at a time; false tells the caller that nothing was started or reported.
    if (task != nullptr)
        return false;

    juce::File folder;

    // A bad target is reported through done at once, and true is returned because the request has
    // been answered.
    if (auto error = checkPhotoTarget (target, folder); error.isNotEmpty())
    {
        if (done != nullptr)
            done (error);

        return true;
    }

    // The write runs in the task body; the function it returns clears the cache entry, updates the
    // lists only on success, and always passes the error text, empty on success, to done.
    return startTask ("Saving the bank photo", [this, folder, photo, done] (FileTask&)
    {
        const auto error = writeBankPhoto (folder, photo);

        return std::function<void()> ([this, folder, error, done]
        {
            if (error.isEmpty())
            {
                bankPhotos.forgetFolder (folder.getFullPathName());
                updateListsAndStatus();
            }

            if (done != nullptr)
                done (error);
        });
    });
}

bool PresetLibrary::canChangeBankPhoto() const
{
    const auto target = getEditableBankFolder (selection);
    // The button state needs an editable bank and no work in progress.
    return ! busy && target.bank.isNotEmpty() && target.folder.isNotEmpty();
}
}
