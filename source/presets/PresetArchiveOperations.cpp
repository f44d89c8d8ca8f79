// Export of a bank or of the favourites into a zip archive, and import of an
// archive as one bank folder.

#include "PresetLibrary.h"

#include "PresetArchives.h"
#include "PresetPaths.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformListing.h"
#include "settings/FileReplacement.h"

#include <algorithm>
#include <unordered_set>

namespace tavric
{
namespace
{
    // A preset file opened only when the zip writer comes to it, so that a
    // large export does not hold every file open at once.
    class PresetFileStream : public juce::InputStream
    {
    public:
        // Keeps a reference to the caller's flag, so the flag must outlive the stream; runExport
        // keeps each flag on the heap, so moving its Item inside the vector leaves the reference
        // valid.
        explicit PresetFileStream (const juce::File& fileToRead, bool& failedFlag)
            : file (fileToRead), failed (failedFlag) {}

        // Asking for the length already opens the file; a file that cannot be opened reports zero
        // bytes and has set the flag.
        juce::int64 getTotalLength() override   { return open() ? stream->getTotalLength() : 0; }
        // JUCE's zip writer reads until the stream is exhausted, and a failed
        // read moves nothing: after a failure there is nothing more to read.
        bool isExhausted() override             { return failed || ! open() || stream->isExhausted(); }
        juce::int64 getPosition() override      { return open() ? stream->getPosition() : 0; }
        // Seeking also opens the file first, and an unopened file refuses every position.
        bool setPosition (juce::int64 position) override { return open() && stream->setPosition (position); }

        // Hands the zip writer whatever the file gives, even a short count, and leaves it to
        // runExport to reject the archive through the flag.
        int read (void* buffer, int bytes) override
        {
            if (! open())
                return 0;

            const auto numRead = stream->read (buffer, bytes);

            // Both a negative count and a failed stream status mark the entry as failed, because
            // either can come with bytes that are not the whole preset.
            if (numRead < 0 || stream->getStatus().failed())
                failed = true;

            return numRead;
        }

    private:
        // The file is opened on the first call only; later calls reuse the stream and report the
        // same result, so the flag is set at most once from here.
        bool open()
        {
            if (stream == nullptr)
            {
                stream = std::make_unique<juce::FileInputStream> (file);

                // An entry written from nothing would be an empty preset.
                if (! stream->openedOk())
                    failed = true;
            }

            return stream->openedOk();
        }

        juce::File file;
        bool& failed;
        std::unique_ptr<juce::FileInputStream> stream;
    };

    // The first names of the list, and how many more there are.
    juce::String listOfAtMost (const juce::StringArray& names, int count)
    {
        // Works on a copy of the list: with 25 names and a count of 20, the first 20 are kept and
        // "and 5 more" is added; a list no longer than the count is joined whole.
        auto shown = names;

        if (shown.size() > count)
        {
            const auto more = shown.size() - count;
            shown.removeRange (count, shown.size());
            shown.add ("and " + juce::String (more) + " more");
        }

        return shown.joinIntoString (", ");
    }

    // Keys of the preset files below the folder, at any depth.
    juce::StringArray findPresetKeysIn (const juce::File& folder, const PresetLocations& locations)
    {
        juce::StringArray keys;

        // Only the file name decides whether a file is a preset; the key comes from the full path
        // through the locations passed in, not from the library's own list.
        for (const auto& item : platform::listFilesBelow (folder))
            if (hasPresetExtension (item.name))
                keys.add (locations.getPresetKey (item.file.getFullPathName()));

        return keys;
    }

    // JUCE's zip writer puts the seconds into the two-second field of the
    // entry's time as they are, so 38 seconds come out as a minute and 12
    // seconds. Handing it half the seconds writes the time a zip reader expects.
    juce::Time forZipWriter (juce::Time time)
    {
        // Milliseconds are dropped and the time is rebuilt as local time; an odd second count
        // loses one second, so 39 seconds are stored as 38.
        return juce::Time (time.getYear(), time.getMonth(), time.getDayOfMonth(), time.getHours(), time.getMinutes(),
                           time.getSeconds() / 2, 0, true);
    }

    // The entry's bytes into a new file, never more than it declares.
    enum class CopyResult { done, notOpened, incomplete };

    // The file is named by the caller and left in place whatever the result; in runImport it lies
    // inside the temporary folder, which a failure deletes whole.
    CopyResult copyEntry (juce::ZipFile& zip, int index, juce::int64 declaredSize, const juce::File& destination)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        // Synced all at once when every entry is out.
        CheckedFileOutput out (destination, false);

        if (in == nullptr || ! out.openedOk())
            return CopyResult::notOpened;

        // A 32 KiB buffer is reused for every chunk of the entry.
        juce::HeapBlock<char> buffer (32768);
        juce::int64 written = 0;

        // One byte past the declared size is enough to know it lied.
        while (written <= declaredSize)
        {
            // Asks for no more than one byte past the declared size: with 100 declared and nothing
            // written yet, it asks for 101. If all 101 arrive, the loop ends with 101 written and
            // the entry counts as incomplete. An entry declared as zero bytes asks for one byte
            // once, and gets none when it is truly empty.
            const auto wanted = (int) juce::jmin ((juce::int64) 32768, declaredSize + 1 - written);
            const auto numRead = in->read (buffer, wanted);

            // An entry that ends early stops the loop here, and the size check below then reports
            // it as incomplete.
            if (numRead <= 0)
                break;

            if (! out.write (buffer, (size_t) numRead))
                return CopyResult::incomplete;

            written += numRead;
        }

        // A full disk is only known once the bytes are on it.
        return out.finish() && written == declaredSize ? CopyResult::done : CopyResult::incomplete;
    }
}

//==============================================================================
juce::String PresetLibrary::getDefaultArchiveName() const
{
    // The product name, the selected bank and "Presets" are joined, made into a legal file name
    // and trimmed before ".zip" is added.
    return juce::File::createLegalFileName (settings.productName + " " + selection.bank + " Presets").trim() + ".zip";
}

// Looks first for a bank location with that name, then for a bank folder that has no category, and
// last for the parent folder of the first preset listed in that bank. An empty bank or a pseudo
// bank has no folder.
juce::String PresetLibrary::getBankFolder (const juce::String& bank) const
{
    if (bank.isEmpty() || isPseudoBank (bank))
        return {};

    for (const auto& location : locations)
        if (location.isBank && location.name == bank)
            return location.path;

    for (const auto& folder : folders)
        if (folder.bank == bank && ! folder.hasCategory)
            return folder.path;

    for (const auto& entry : entries)
        if (entry.bank == bank)
            return juce::File (entry.path).getParentDirectory().getFullPathName();

    return {};
}

juce::String PresetLibrary::getPathBelowFolder (const juce::String& path, const juce::String& folder)
{
    // The trailing slash keeps a folder such as "/Lib/Pad" from matching a path under "/Lib/Pads".
    auto prefix = withForwardSlashes (folder);

    if (! prefix.endsWithChar ('/'))
        prefix << '/';

    const auto candidate = withForwardSlashes (path);

    // Letter case is ignored: with the folder "/Lib/Pads" and the path "/Lib/pads/Warm/One" the
    // result is "Warm/One". A path outside the folder, or an empty folder, gives just the file
    // name.
    if (folder.isNotEmpty() && startsWithIgnoringCase (candidate, prefix))
        return candidate.substring (prefix.length());

    return fileNameOf (path);
}

// The caller puts "Favorites/" in front. A preset in a bank location keeps its whole path below
// that location. Elsewhere the first part is dropped when at least two remain, so "Pads/Warm/One"
// becomes "Warm/One". A preset found in no location gives only its file name.
juce::String PresetLibrary::getFavouriteEntryPath (const juce::String& presetPath) const
{
    const auto relative = locations.getRelativePath (presetPath);

    if (relative.isEmpty())
        return fileNameOf (presetPath);

    if (const auto* location = locations.findLocation (presetPath); location != nullptr && location->isBank)
        return withForwardSlashes (relative);

    auto parts = splitPathParts (relative);

    if (parts.size() >= 2)
        parts.remove (0);

    return parts.joinIntoString ("/");
}

juce::String PresetLibrary::getArchiveEntryName (const juce::String& presetPath) const
{
    const auto& bank = selection.bank;

    // Favourites come from many banks, so they get their own top folder instead of a bank name.
    if (bank == presetNames::favorites)
        return "Favorites/" + getFavouriteEntryPath (presetPath);

    if (bank.isNotEmpty() && bank != presetNames::allPresets)
    {
        const auto folder = getBankFolder (bank);

        if (folder.isNotEmpty())
        {
            const auto relative = getPathBelowFolder (presetPath, folder);

            // A preset lying directly in the bank folder gives only its file name here, just as a
            // preset outside the folder does, so both take the general naming below.
            if (relative.isNotEmpty() && relative != fileNameOf (presetPath))
                return bank + "/" + relative;
        }
    }

    const auto relative = locations.getRelativePath (presetPath);

    if (relative.isEmpty())
        return fileNameOf (presetPath);

    // Inside a bank location the location's name becomes the top folder; in any other location the
    // path relative to it is used as it is.
    if (const auto* location = locations.findLocation (presetPath);
        location != nullptr && location->isBank && location->name.isNotEmpty())
        return location->name + "/" + withForwardSlashes (relative);

    return withForwardSlashes (relative);
}

//==============================================================================
PresetLibrary::ExportWork PresetLibrary::prepareExport (const juce::StringArray& presetPaths, const juce::File& archive) const
{
    // Reads the library's entries and selection. startExport calls it before the thread starts, so
    // the worker only ever sees this copy.
    ExportWork work;
    work.archive = archive;

    // Paths whose shown names are not text, gathered once so that each preset is looked up in
    // constant time.
    std::unordered_set<juce::String> notText;

    for (const auto& entry : entries)
        if (! entry.nameIsText)
            notText.insert (entry.path);

    for (const auto& path : presetPaths)
    {
        const auto file = fileAtFullPath (path);
        // A path the library does not list counts as text.
        const bool nameIsText = notText.count (path) == 0;
        // The entry name stays empty when the path resolves to no file or its name is not text;
        // runExport skips presets with no entry name.
        work.presets.push_back ({ path, file != juce::File() && nameIsText ? getArchiveEntryName (file.getFullPathName()) : juce::String(),
                                  nameIsText });
    }

    return work;
}

// Runs the whole export on the calling thread, with no progress callback and no way to cancel.
juce::String PresetLibrary::exportPresetArchive (const juce::StringArray& presetPaths, const juce::File& archive)
{
    ExportOutcome outcome;
    const auto error = runExport (prepareExport (presetPaths, archive), outcome, nullptr);
    showExportOutcome (outcome);
    return error;
}

void PresetLibrary::showExportOutcome (const ExportOutcome& outcome)
{
    // An empty status means there is nothing to show, not even an error.
    if (outcome.status.isEmpty())
        return;

    // What the user must act on stays until the next action, and comes in a box.
    if (outcome.notes.isEmpty())
    {
        setStatus (outcome.status);
        return;
    }

    showStatusMessage (outcome.status);
    const auto notes = outcome.notes.joinIntoString ("\n\n");
    listeners.call ([&notes] (Listener& l) { l.messageForUser ("Export Presets", notes); });
}

// Each entry name is cut at "/", and the first part that whyNameIsRefused objects to gives the
// reason. Names that differ only in case are checked next: after "Pads/Warm", the name "pads/warm"
// is refused and the reason names "Pads/Warm". An exact duplicate is not refused.
juce::StringArray PresetLibrary::findNamesImportRefuses (const juce::StringArray& entryNames)
{
    juce::StringArray refused;
    std::unordered_map<juce::String, juce::String> byFoldedName;

    for (const auto& name : entryNames)
    {
        juce::String reason;

        for (const auto& part : juce::StringArray::fromTokens (name, "/", ""))
            if (reason = whyNameIsRefused (part); reason.isNotEmpty())
                break;

        // The import takes names that differ only in letter case for one.
        if (reason.isEmpty())
            if (const auto [previous, isNew] = byFoldedName.emplace (name.toLowerCase(), name); ! isNew && previous->second != name)
                reason = "\"" + previous->second + "\" differs from it only in letter case";

        if (reason.isNotEmpty())
            refused.add (name + " (" + reason + ")");
    }

    return refused;
}

// All errors come back as the returned text; the status and the notes in outcome are filled only
// on the paths that set them.
juce::String PresetLibrary::runExport (const ExportWork& work, ExportOutcome& outcome, const std::function<bool (int, int)>& progress)
{
    auto& status = outcome.status;

    const auto& archive = work.archive;

    if (work.presets.empty())
        return "No presets to export";

    struct Item
    {
        juce::File file;
        juce::String name;
        // On the heap so that PresetFileStream's reference to it survives moves of the Item while
        // the vector grows.
        std::unique_ptr<bool> failed = std::make_unique<bool> (false);
    };

    std::vector<Item> items;
    juce::StringArray unreadable;

    int done = 0;

    for (const auto& preset : work.presets)
    {
        // The callback runs for the first preset and then for every 256th, and it is given the
        // number handled before that preset: 0, 256, 512 and so on. If it returns false, the
        // export stops before anything is written.
        if (progress != nullptr && (done++ % 256) == 0 && ! progress (done - 1, (int) work.presets.size()))
            return "Export cancelled";

        const auto file = fileAtFullPath (preset.path);

        // Its shown path reaches no file, or another one.
        if (! preset.nameIsText)
        {
            // The name alone is shown, since the full path cannot be shown as text.
            unreadable.add (fileNameOf (preset.path));
            continue;
        }

        // Only plain files: a link is not followed, a pipe would block the read.
        if (file == juce::File() || file.isSymbolicLink() || ! platform::getFileStamp (file).isRegularFile)
            continue;

        const auto& name = preset.entryName;

        // A resolvable file without an entry name is skipped without being named.
        if (name.isEmpty())
            continue;

        // A preset that cannot be read is left out and named, never written empty.
        if (! juce::FileInputStream (file).openedOk())
        {
            // The file is only opened here to test it; PresetFileStream opens it again when the
            // writer reaches it.
            unreadable.add (file.getFileName());
            continue;
        }

        items.push_back ({ file, name });
    }

    // Listed presets whose files are gone or cannot be reached by their
    // shown names (names that are not text) are named too.
    for (const auto& preset : work.presets)
    {
        // Catches listed files that no longer exist and are not dangling links. Only text names
        // are counted, so no preset already named in the loop above is named twice.
        const auto file = fileAtFullPath (preset.path);

        if (preset.nameIsText && file != juce::File() && ! file.exists() && ! file.isSymbolicLink())
            unreadable.add (fileNameOf (preset.path));
    }

    // The box shows at most 20 names, while the status line lists every one of them.
    const auto unreadableNote = [&unreadable]
    {
        return "These presets were not exported, as they could not be read: " + listOfAtMost (unreadable, 20);
    };

    if (items.empty())
    {
        if (! unreadable.isEmpty())
        {
            status = "Not exported, as they could not be read: " + unreadable.joinIntoString (", ");
            outcome.notes.add (unreadableNote());
        }

        // Reported as nothing to export even when the status names presets that could not be read.
        return "No presets to export";
    }

    // The stable natural sort gives the archive the same entry order on every run, whatever order
    // the caller used.
    std::stable_sort (items.begin(), items.end(), [] (const Item& a, const Item& b)
    {
        return compareNatural (a.file.getFullPathName(), b.file.getFullPathName()) < 0;
    });

    juce::ZipFile::Builder builder;

    // The builder takes ownership of each stream. Files are opened only as the writer reaches
    // them, each is compressed at level 9, and each keeps its modification time in the form
    // forZipWriter makes.
    for (const auto& item : items)
        builder.addEntry (new PresetFileStream (item.file, *item.failed), 9, item.name,
                          forZipWriter (item.file.getLastModificationTime()));

    if (! archive.getParentDirectory().createDirectory().wasOk())
        return "Could not create export folder";

    // Written beside the archive under a name that is no archive, then swapped in.
    const auto temporary = getTemporarySibling (archive, ".writing");

    {
        // Until the rename below, the archive at the destination is untouched, so any failure here
        // leaves the previous archive as it was.
        CheckedFileOutput out (temporary);

        if (! out.openedOk())
            return "Could not create preset archive";

        const bool written = builder.writeToStream (out, nullptr);
        // A file that became unreadable after the test above, or was cut short while being read,
        // fails the whole archive instead of leaving an entry short or empty in it.
        const bool readAll = std::none_of (items.begin(), items.end(), [] (const Item& i) { return *i.failed; });

        if (! written || out.hasFailed() || ! readAll)
        {
            out.finish();
            temporary.deleteFile();
            return "Could not write preset archive";
        }

        if (! out.finish())
        {
            temporary.deleteFile();
            return "Could not finish preset archive";
        }
    }

    // The finished file replaces any archive already at the destination in one step; if that
    // fails, the temporary file is removed.
    if (! renameOver (temporary, archive))
    {
        temporary.deleteFile();
        return "Could not replace existing archive";
    }

    // Counts the entries written, which can be fewer than the presets asked for.
    status = "Exported " + juce::String ((int) items.size()) + " presets";

    if (! unreadable.isEmpty())
    {
        status << "; not exported, as they could not be read: " << unreadable.joinIntoString (", ");
        outcome.notes.add (unreadableNote());
    }

    // Names an import of this archive would refuse: better known now than
    // when the archive is all that is left.
    juce::StringArray entryNames;

    for (const auto& item : items)
        entryNames.add (item.name);

    // The archive is kept even then; these names only add a warning to the status and a note.
    if (const auto refused = findNamesImportRefuses (entryNames); ! refused.isEmpty())
    {
        status << "; " << refused.size() << " names an import refuses";
        outcome.notes.add ("The archive cannot be imported as it is: an import refuses these names. "
                           "Give the presets other names and export again: " + listOfAtMost (refused, 20));
    }

    return {};
}

// Copying a file onto itself succeeds without doing anything. Otherwise the source must be a
// regular file, and the copy is written to a temporary sibling and renamed over the destination,
// so a failed copy never leaves a partial archive under the chosen name.
juce::String PresetLibrary::copyArchiveInto (const juce::File& source, const juce::File& destination)
{
    if (isSameOnDisk (source, destination))
        return {};

    if (source.getFullPathName().isEmpty() || ! platform::getFileStamp (source).isRegularFile)
        return "Preset archive does not exist";

    if (! destination.getParentDirectory().createDirectory().wasOk())
        return "Could not create export folder";

    const auto copy = getTemporarySibling (destination, ".writing");

    if (! copyFileChecked (source, copy))
    {
        copy.deleteFile();
        return "Could not write preset archive";
    }

    if (! renameOver (copy, destination))
    {
        copy.deleteFile();
        return "Could not replace existing archive";
    }

    return {};
}

// An empty choice means nothing was chosen: the temporary archive is deleted and no error is
// given.
juce::String PresetLibrary::installExportedArchive (const juce::File& temporaryArchive, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
    {
        temporaryArchive.deleteFile();
        return {};
    }

    // Joined by name, never through JUCE's path parsing, which reads a name
    // starting with "~" as a home folder.
    auto destination = chosen.isDirectory() ? safeChildFile (chosen, temporaryArchive.getFileName()) : chosen;

    // Any other extension is replaced: a choice of "Bank.txt" becomes "Bank.zip", and a choice of
    // "Bank" also becomes "Bank.zip".
    if (destination != juce::File() && ! equalsIgnoringCase (destination.getFileExtension(), ".zip"))
        destination = safeChildFile (destination.getParentDirectory(),
                                     destination.getFileNameWithoutExtension() + ".zip");

    if (destination == juce::File())
    {
        temporaryArchive.deleteFile();
        return "Could not write preset archive";
    }

    const auto error = copyArchiveInto (temporaryArchive, destination);

    // The temporary archive is kept only when it is itself the destination.
    if (! isSameOnDisk (destination, temporaryArchive))
        temporaryArchive.deleteFile();

    return error;
}

//==============================================================================
bool PresetLibrary::isDirectChildOfEditableRoot (const juce::File& folder) const
{
    // True only when the folder's parent is exactly the root of an editable location that is not a
    // bank and is not a link or junction.
    for (const auto& location : locations)
    {
        const auto root = fileAtFullPath (location.path);

        if (location.editable && ! location.isBank && root != juce::File()
             && folder.getParentDirectory() == root && ! platform::isLinkOrJunction (root))
            return true;
    }

    return false;
}

// Checks the plan again against the library as it is now: the target must sit directly below an
// editable root, carry the bank name, and be the folder safeNewFolder gives for that name. The
// locations are copied so the worker thread can work out preset keys from a snapshot.
juce::String PresetLibrary::prepareImport (ImportWork& work) const
{
    const auto& plan = work.plan;

    if (! plan.isValid())
        return plan.error.isNotEmpty() ? plan.error : juce::String ("Invalid preset import plan");

    // Whatever made the plan: one new bank folder directly below a root.
    const auto target = fileAtFullPath (plan.targetFolder);

    if (target == juce::File() || ! isDirectChildOfEditableRoot (target) || target.getFileName() != plan.bankName
         || safeNewFolder (target.getParentDirectory(), plan.bankName) != target)
        return "Invalid preset import plan";

    work.target = target;
    work.locations = locations;
    return {};
}

// Prepares, runs and finishes the import on the calling thread, with the caller's progress
// callback.
juce::String PresetLibrary::importPresetArchive (const juce::File& archive, const PresetImportPlan& plan, bool replace,
                                                const std::function<bool (int, int)>& progress)
{
    ensurePresetLocation();

    ImportWork work;
    work.archive = archive;
    work.plan = plan;
    work.replace = replace;

    if (const auto error = prepareImport (work); error.isNotEmpty())
        return error;

    return finishImport (work, runImport (work, progress));
}

PresetLibrary::ImportOutcome PresetLibrary::runImport (const ImportWork& job, const std::function<bool (int, int)>& progress)
{
    ImportOutcome outcome;
    const auto& archive = job.archive;
    const auto& plan = job.plan;
    const auto& target = job.target;
    const auto replace = job.replace;

    // The lambda is called at once, so every early return becomes the outcome's error while the
    // other fields stay as they were.
    outcome.error = [&]() -> juce::String
    {
        const auto zip = openPresetArchive (archive);

        if (zip == nullptr)
            return "Could not read preset archive";

        if (zip->getNumEntries() == 0)
            return "Preset archive is empty or invalid";

        // Read once; the bank found here decides later whether it is moved aside and its keys
        // compared.
        const bool existed = target.exists();

        if (existed && ! replace)
            return "Preset bank already exists";

        // A bank holding something that cannot be removed would be half replaced.
        if (existed && ! platform::canDeleteTree (target))
            return "Could not prepare existing preset bank for replacement";

        // Nothing is extracted from an archive that would unpack beyond the caps.
        juce::int64 declaredTotal = 0;
        // Marks which entries count, so the copying loop below takes exactly the entries checked
        // here and the progress total matches.
        std::vector<bool> importable ((size_t) zip->getNumEntries(), false);
        int total = 0;

        for (int i = 0; i < zip->getNumEntries(); ++i)
        {
            if (const auto* entry = zip->getEntry (i); entry != nullptr && isImportablePresetEntry (*entry))
            {
                importable[(size_t) i] = true;
                ++total;

                // The limits apply to the declared sizes; copyEntry refuses any entry whose bytes
                // differ from its size, so the caps also hold for what is actually written.
                if (entry->uncompressedSize > archiveLimits::maximumEntryBytes)
                    return "Could not import preset";

                declaredTotal += entry->uncompressedSize;

                if (declaredTotal > archiveLimits::maximumTotalBytes)
                    return "Could not import preset";
            }
        }

        // Importing the rest would lose these; with replace, the old bank too.
        if (total > 0)
            if (const auto unplaceable = findUnplaceablePresetNames (*zip); ! unplaceable.isEmpty())
                return describeUnplaceableNames (unplaceable);

        // getTemporarySibling names this ".tavric-" followed by the bank name and ".importing",
        // beside the target.
        const auto work = getTemporarySibling (target, ".importing");

        if (! work.createDirectory().wasOk())
            return "Could not create temporary preset bank";

        // Every failure after this point removes the whole temporary folder, so a failed import
        // leaves the existing bank untouched.
        const auto fail = [&work] (const char* text)
        {
            platform::deleteTree (work);
            return juce::String (text);
        };

        int count = 0, done = 0;
        std::unordered_set<juce::String> madeFolders;

        for (int i = 0; i < zip->getNumEntries(); ++i)
        {
            const auto* entry = zip->getEntry (i);

            if (entry == nullptr || ! importable[(size_t) i])
                continue;

            if (progress != nullptr && (done++ % 256) == 0 && ! progress (done - 1, total))
                return fail ("Import cancelled");

            auto parts = splitPathParts (makeSafeArchivePath (entry->filename));

            // With the plan's top folder "Pads", the entry "Pads/Warm/One" lands as "Warm/One"; a
            // single-part name keeps its only part.
            if (plan.topFolder.isNotEmpty() && parts.size() >= 2 && parts[0] == plan.topFolder)
                parts.remove (0);

            if (parts.isEmpty())
                continue;

            // Part by part through the safe join, then checked once more.
            auto dest = work;

            for (const auto& part : parts)
                dest = safeChildFile (dest, part);

            // When two entries resolve to the same file, the first one wins and later ones are
            // skipped.
            if (dest == juce::File() || ! dest.isAChildOf (work) || dest.exists())
                continue;

            // Each folder is made once, not asked for again for every preset in it.
            const auto folder = dest.getParentDirectory();

            if (madeFolders.count (folder.getFullPathName()) == 0)
            {
                if (! folder.createDirectory().wasOk())
                    return fail ("Could not create preset folder");

                madeFolders.insert (folder.getFullPathName());
            }

            // Bytes beyond the declared size, or too few of them, count as incomplete.
            const auto copied = copyEntry (*zip, i, entry->uncompressedSize, dest);

            if (copied == CopyResult::notOpened)
                return fail ("Could not import preset");

            if (copied == CopyResult::incomplete)
                return fail ("Could not finish imported preset");

            dest.setLastModificationTime (entry->fileTime);
            ++count;
        }

        if (count == 0)
            return fail ("Preset archive contains no importable presets");

        // A full disk may show only now, when the data goes out.
        if (! syncFileSystemOf (work))
            return fail ("Could not finish imported preset");

        // A last call reporting the full count gives one more chance to cancel before anything
        // replaces the old bank.
        if (progress != nullptr && ! progress (total, total))
            return fail ("Import cancelled");

        juce::File backup;

        if (existed)
        {
            // Keys of the old bank are taken before it moves, since they depend on its path.
            outcome.oldKeys = findPresetKeysIn (target, job.locations);
            backup = getTemporarySibling (target, ".backup");

            // The old bank is only moved aside, so it can be put back if the new one cannot be
            // installed.
            if (! target.moveFileTo (backup))
                return fail ("Could not prepare existing preset bank for replacement");
        }

        if (! work.moveFileTo (target))
        {
            platform::deleteTree (work);

            // When there was no old bank, or it was put back, only the install is reported as
            // failed; otherwise the error says where the old bank now lies.
            if (! existed || backup.moveFileTo (target))
                return "Could not install imported preset bank";

            return "Could not install imported preset bank or restore the previous bank at " + backup.getFullPathName();
        }

        outcome.installed = true;
        outcome.existed = existed;
        outcome.count = count;

        // Keys are taken after the install under the same paths as the old ones, so finishImport
        // can tell which presets came back.
        if (existed)
            outcome.newKeys = findPresetKeysIn (target, job.locations);

        // The import still counts as done; the leftover message is returned as the result text.
        if (existed && ! platform::deleteTree (backup))
            outcome.leftOver = "Imported the presets, but the previous bank could not be removed completely; what is left of it is at "
                               + backup.getFullPathName();

        return {};
    }();

    return outcome;
}

// Returns the error when nothing was installed. When something was, it returns only the leftover
// message, which is empty after a complete success.
juce::String PresetLibrary::finishImport (const ImportWork& work, const ImportOutcome& outcome)
{
    if (! outcome.installed)
        return outcome.error;

    if (outcome.existed)
    {
        // A current preset inside the replaced bank may be gone, so the selection is cleared.
        if (currentPresetPath.isNotEmpty() && fileAtFullPath (currentPresetPath).isAChildOf (work.target))
            setCurrentPresetPath ({});

        // Stars of the presets the old bank held go with it, but for those
        // that came straight back under the same path.
        const std::unordered_set<juce::String> back (outcome.newKeys.begin(), outcome.newKeys.end());

        changeFavourites ([&] (PresetFavourites& list)
        {
            for (const auto& key : outcome.oldKeys)
                if (back.count (key) == 0 && list.contains (key))
                    list.remove (key);
        });
    }

    // The new bank is selected with no category and the library is scanned again, so the imported
    // presets are listed.
    resetScanState();
    selection.bank = work.plan.bankName;
    selection.category = {};
    rescanPresets();

    setStatus ("Imported " + juce::String (outcome.count) + " presets");
    return outcome.leftOver;
}

//==============================================================================
bool PresetLibrary::startTask (const juce::String& verb, std::function<std::function<void()> (FileTask&)> work)
{
    if (task != nullptr)
        return false;

    task = std::make_unique<FileTask>();
    task->verb = verb;
    auto* running = task.get();

    running->thread = std::thread ([running, work = std::move (work)]
    {
        running->apply = work (*running);
        running->finished = true;
    });

    busy = true;
    setStatus (verb + "...");
    busyChanged();
    // The result is picked up by polling every 50 ms.
    taskWatch.startTimer (50);
    return true;
}

void PresetLibrary::watchTask()
{
    if (task == nullptr)
    {
        taskWatch.stopTimer();
        return;
    }

    if (task->finished)
    {
        endTask();
        return;
    }

    // Progress shows only once the worker has reported a total.
    if (const auto total = task->total.load(); total > 0)
        setStatus (task->verb + ": " + juce::String (task->done.load()) + " of " + juce::String (total) + "...");
}

void PresetLibrary::endTask()
{
    taskWatch.stopTimer();

    if (task == nullptr)
        return;

    // The task is moved out first so that the result and the done callback can start a new task.
    const auto ended = std::move (task);
    // finished is set as the thread's last step, so the join waits at most for that thread to
    // return.
    ended->thread.join();
    busy = false;
    showCount();

    // The result's own status ("Exported 12 presets", an error) comes last.
    juce::WeakReference<PresetLibrary> self (this);

    if (ended->apply != nullptr)
        ended->apply();

    if (self != nullptr)
        busyChanged();
}

// Only sets the flag; the worker stops at its next progress call, which in runExport and runImport
// comes once every 256 presets and, for an import, once more before the install.
void PresetLibrary::cancelTask()
{
    if (task != nullptr)
        task->cancel = true;
}

// Checks once a millisecond. On timeout the task is left running and false is returned; otherwise
// endTask applies the result on the calling thread. With no task at all it returns true.
bool PresetLibrary::waitForTask (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (task != nullptr && ! task->finished)
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::Thread::sleep (1);
    }

    endTask();
    return true;
}

bool PresetLibrary::startExport (const juce::StringArray& presetPaths, const juce::File& archive, TaskDone done)
{
    if (task != nullptr)
        return false;

    // The work is prepared on the calling thread and captured by value, so the thread never reads
    // the library's entry list.
    return startTask ("Exporting presets", [this, work = prepareExport (presetPaths, archive), done] (FileTask& running)
    {
        ExportOutcome outcome;
        const auto error = runExport (work, outcome, [&running] (int count, int total)
        {
            running.done = count;
            running.total = total;
            return ! running.cancel.load();
        });

        // The outcome and error are captured by value, because the function runs after this lambda
        // has returned.
        return std::function<void()> ([this, error, outcome, done]
        {
            showExportOutcome (outcome);

            if (done != nullptr)
                done (error);
        });
    });
}

// A plan that fails its checks starts no task: the error goes straight to done, and true is still
// returned because the request was handled.
bool PresetLibrary::startImport (const juce::File& archive, const PresetImportPlan& plan, bool replace, TaskDone done)
{
    if (task != nullptr)
        return false;

    ensurePresetLocation();

    ImportWork work;
    work.archive = archive;
    work.plan = plan;
    work.replace = replace;

    if (const auto error = prepareImport (work); error.isNotEmpty())
    {
        if (done != nullptr)
            done (error);

        return true;
    }

    return startTask ("Importing presets", [this, work, done] (FileTask& running)
    {
        auto outcome = runImport (work, [&running] (int count, int total)
        {
            running.done = count;
            running.total = total;
            return ! running.cancel.load();
        });

        // The result is applied through finishImport on the thread that ends the task, where the
        // library's scan state and favourites are changed.
        return std::function<void()> ([this, work, outcome, done]
        {
            const auto error = finishImport (work, outcome);

            if (done != nullptr)
                done (error);
        });
    });
}
}
