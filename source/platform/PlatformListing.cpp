/*
 * Lists folder children from the bytes on disk and turns each name into text, building paths that
 * reach every child even when names are not valid UTF-8. It also walks trees, deletes them and
 * checks beforehand whether deletion can succeed, and reads plain files up to a limit.
 * needsReplacement and textFromFileSystemName feed listNative, which fills FolderItem records.
 * giveReplacedNamesTextsOfTheirOwn then gives every replaced name a text no other child of the
 * folder shares. The tree operations reuse listFolder with the stored native bytes, so folders
 * with replaced names are still walked and deleted.
 */
#include "PlatformListing.h"

#include "ground/StrictUtf8.h"
#include "ground/TextOrder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cstring>
#endif

namespace tavric::platform
{
namespace
{
   #if ! JUCE_WINDOWS
    juce::int64 millisecondsOf (const struct stat& info) noexcept
    {
        // Seconds and nanoseconds become whole milliseconds, with sub-millisecond parts dropped: 2
        // s and 500,000,000 ns give 2500.
        return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
    }
   #endif
}

bool needsReplacement (const char* bytes, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    // Steps one whole sequence at a time and stops at the first bad one; empty input returns
    // false.
    while (p < end)
    {
        const auto length = strictUtf8SequenceLength (p, end);

        // NUL cannot be part of a name; treat it as not text too.
        if (length == 0 || *p == 0)
            return true;

        p += length;
    }

    return false;
}

juce::String textFromFileSystemName (const char* bytes, size_t numBytes)
{
    // A null or empty name gives an empty String instead of a replacement character.
    if (bytes == nullptr || numBytes == 0)
        return {};

    // When the bytes are already well-formed, they are copied directly without the byte-by-byte
    // rebuild below.
    if (! needsReplacement (bytes, numBytes))
        return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + numBytes));

    // Only well-formed sequences are copied; every other byte becomes U+FFFD.
    juce::MemoryOutputStream text;
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto length = strictUtf8SequenceLength (p, end);

        if (length == 0 || *p == 0)
        {
            // U+FFFD written as its three UTF-8 bytes. Only one input byte is consumed, so the
            // bytes 0x61 0xFF 0xFE give "a" followed by two replacement characters.
            text.write ("\xef\xbf\xbd", 3);
            ++p;
        }
        else
        {
            text.write (p, length);
            p += length;
        }
    }

    return juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (text.getData())),
                         juce::CharPointer_UTF8 (static_cast<const char*> (text.getData()) + text.getDataSize()));
}

namespace
{
   #if ! JUCE_WINDOWS
    // Builds a key by passing each code point through foldCase, so that names differing only in
    // letter case meet in the maps below.
    juce::String foldedName (const juce::String& name)
    {
        juce::String folded;
        folded.preallocateBytes (name.getNumBytesAsUTF8());

        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            folded += juce::String::charToString (foldCase (*p));

        return folded;
    }

    std::string lastComponentOf (const std::string& native)
    {
        const auto slash = native.find_last_of ('/');
        // A string with no slash is returned whole.
        return native.substr (slash == std::string::npos ? 0 : slash + 1);
    }

    // The bytes of a name that are no text, as hexadecimal pairs ("E0 E1").
    juce::String hexOfBytesThatAreNotText (const std::string& name)
    {
        juce::StringArray pairs;
        const auto* p = reinterpret_cast<const unsigned char*> (name.data());
        const auto* end = p + name.size();

        while (p < end)
        {
            const auto length = strictUtf8SequenceLength (p, end);

            if (length == 0)
                pairs.add (juce::String::toHexString ((int) *p++).paddedLeft ('0', 2).toUpperCase());
            else
                p += length;
        }

        return pairs.joinIntoString (" ");
    }

    // Two names that are not text can become the same text ("a\xe0" and
    // "a\xe1" both read "a\ufffd"), and one can become the text of a name
    // beside it ("x\xff" and a real "x\ufffd"); the scan would then keep one
    // of them, and a path built from the text would reach the other file.
    // Such a name gets a text no other name of the folder has (letter case
    // ignored): the bytes that are no text in brackets before its extension,
    // then a count. The order of the names on disk decides nothing.
    void giveReplacedNamesTextsOfTheirOwn (std::vector<FolderItem>& items)
    {
        // Every item starts with its shown name as its path name, so only replaced names can end
        // up different.
        for (auto& item : items)
            item.pathName = item.name;

        // The usual folder: every name is text, and only replaced names change.
        if (std::none_of (items.begin(), items.end(), [] (const FolderItem& item) { return item.nameReplaced; }))
            return;

        // shownCount counts every item's folded text, replaced or not; taken holds texts already
        // claimed, starting with the names that are real text.
        std::unordered_map<juce::String, int> shownCount;
        std::unordered_set<juce::String> taken;
        std::vector<FolderItem*> replaced;

        for (auto& item : items)
        {
            ++shownCount[foldedName (item.name)];

            if (item.nameReplaced)
                replaced.push_back (&item);
            else
                taken.insert (foldedName (item.name));
        }

        // Sorting by the on-disk bytes makes the assigned texts depend on the names rather than on
        // readdir order.
        std::sort (replaced.begin(), replaced.end(), [] (const FolderItem* a, const FolderItem* b)
        {
            return a->native < b->native;
        });

        for (auto* item : replaced)
        {
            auto text = item->name;

            // A replaced name keeps its text only when it is the only item folding to that text
            // and nothing has claimed it.
            if (shownCount[foldedName (text)] > 1 || taken.count (foldedName (text)) != 0)
            {
                const auto dot = item->name.lastIndexOfChar ('.');
                const auto stem = dot > 0 ? item->name.substring (0, dot) : item->name;
                const auto extension = dot > 0 ? item->name.substring (dot) : juce::String();
                const auto marked = stem + " (" + hexOfBytesThatAreNotText (lastComponentOf (item->native)) + ")";

                text = marked + extension;

                // Counting starts at 2, and candidates are checked against every shown text as
                // well as every claimed one, so a marked text never equals a name some other item
                // shows.
                for (int count = 2; taken.count (foldedName (text)) != 0 || shownCount.count (foldedName (text)) != 0; ++count)
                    text = marked + " (" + juce::String (count) + ")" + extension;
            }

            // Claiming the chosen text keeps later replaced items from taking it.
            taken.insert (foldedName (text));
            item->pathName = text;
        }
    }
   #endif

    std::vector<FolderItem> listNative (const juce::File& folder, [[maybe_unused]] const std::string& native)
    {
    std::vector<FolderItem> items;

   #if JUCE_WINDOWS
    // Names arrive as UTF-16 here; JUCE's iteration is safe with them.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        FolderItem item;
        item.file = entry.getFile();
        item.name = item.file.getFileName();
        item.pathName = item.name;
        // A reparse point attribute marks the entry as a link; a failed attribute query leaves it
        // as no link.
        const auto attributes = GetFileAttributesW (item.file.getFullPathName().toWideCharPointer());
        item.isLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        item.isFolder = entry.isDirectory();
        item.exists = item.isFolder || item.file.existsAsFile();
        item.isRegularFile = ! item.isFolder && item.exists;
        item.modified = entry.getModificationTime().toMilliseconds();
        item.size = item.isFolder ? 0 : entry.getFileSize();
        items.push_back (std::move (item));
    }
   #else
    // The folder is opened by its bytes on disk, so a parent whose name was replaced still opens.
    auto* directory = opendir (native.c_str());

    if (directory == nullptr)
        return items;

    // The descriptor lets fstatat resolve each entry relative to the open folder rather than
    // through a rebuilt path.
    const auto descriptor = dirfd (directory);
    const auto nativeStart = native.back() == '/' ? native : native + "/";

    while (auto* entry = readdir (directory))
    {
        const auto* raw = entry->d_name;
        const auto length = std::strlen (raw);

        if ((length == 1 && raw[0] == '.') || (length == 2 && raw[0] == '.' && raw[1] == '.'))
            continue;

        FolderItem item;
        item.nameReplaced = needsReplacement (raw, length);
        item.name = item.nameReplaced ? textFromFileSystemName (raw, length)
                                      : juce::String (juce::CharPointer_UTF8 (raw), juce::CharPointer_UTF8 (raw + length));
        item.native.reserve (nativeStart.size() + length);
        item.native.append (nativeStart).append (raw, length);

        struct stat own;

        // An entry that cannot be stat'ed, such as one removed after readdir returned it, is left
        // out of the list.
        if (fstatat (descriptor, raw, &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        item.isLink = S_ISLNK (own.st_mode);

        // For a non-link, target stays the entry's own stat, so the fields below describe the
        // entry itself.
        struct stat target = own;

        // Only links are followed. For a dangling link exists is false, and kind, time and size
        // keep their defaults.
        item.exists = ! item.isLink || fstatat (descriptor, raw, &target, 0) == 0;

        if (item.exists)
        {
            item.isFolder = S_ISDIR (target.st_mode);
            item.isRegularFile = S_ISREG (target.st_mode);
            item.modified = millisecondsOf (target);
            item.size = item.isFolder ? 0 : (juce::int64) target.st_size;
        }

        items.push_back (std::move (item));
    }

    closedir (directory);
    // Must run after the folder is fully read, because a name's text is compared against every
    // sibling.
    giveReplacedNamesTextsOfTheirOwn (items);

    // What getChildFile would make of each name, without parsing the folder's
    // path again per child: it is a full path already, and a name read from
    // the folder holds no separator and is never "." or "..".
    const auto folderPath = folder.getFullPathName();
    const auto childStart = folderPath.endsWithChar ('/') ? folderPath : folderPath + "/";

    for (auto& item : items)
        item.file = juce::File::createFileWithoutCheckingPath (childStart + item.pathName);
   #endif

    return items;
    }
}

std::vector<FolderItem> listFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    // An empty path gives an empty list rather than opening a folder named by an empty string.
    if (path.isEmpty())
        return {};

    return listNative (folder, path.toStdString());
}

bool pathIsText (const FolderItem& item)
{
   #if JUCE_WINDOWS
    return true;
   #else
    const auto path = item.file.getFullPathName();
    // Byte length is compared first; a replaced or marked name makes the text path differ from the
    // native bytes, so the result is false.
    return path.getNumBytesAsUTF8() == item.native.size() && item.native == path.toRawUTF8();
   #endif
}

std::vector<FolderItem> listFolder (const FolderItem& folder)
{
   #if JUCE_WINDOWS
    return listFolder (folder.file);
   #else
    // Lists by the stored native bytes, not by the text path, which might not reach the folder.
    return listNative (folder.file, folder.native);
   #endif
}

// Walks depth-first with an explicit stack. Links to folders are never pushed, so link cycles
// cannot recurse, and dangling links fail isRegularFile and are skipped.
std::vector<FolderItem> listFilesBelow (const juce::File& folder)
{
    std::vector<FolderItem> files;
    std::vector<FolderItem> pending;

    for (auto& item : listFolder (folder))
    {
        if (item.isFolder && ! item.isLink)
            pending.push_back (std::move (item));
        else if (item.isRegularFile)
            files.push_back (std::move (item));
    }

    while (! pending.empty())
    {
        // The item is copied before popping, because pop_back destroys the stored element.
        const auto next = pending.back();
        pending.pop_back();

        for (auto& item : listFolder (next))
        {
            if (item.isFolder && ! item.isLink)
                pending.push_back (std::move (item));
            else if (item.isRegularFile)
                files.push_back (std::move (item));
        }
    }

    return files;
}

#if ! JUCE_WINDOWS
namespace
{
    // Never into another file system mounted below: what is there is not
    // the tree's to delete, and the tree then stays, reported as not deleted.
    bool deleteChildren (const FolderItem& folder, dev_t device)
    {
        bool ok = true;

        for (const auto& item : listFolder (folder))
        {
            if (item.isFolder && ! item.isLink)
            {
                struct stat info;

                // A subfolder on another device is left untouched and recorded as a failure.
                if (::lstat (item.native.c_str(), &info) != 0 || info.st_dev != device)
                    ok = false;
                else
                    ok = deleteChildren (item, device) && ::rmdir (item.native.c_str()) == 0 && ok;
            }
            else
            {
                // unlink runs before ok is tested, so every entry is attempted even after a
                // failure.
                ok = ::unlink (item.native.c_str()) == 0 && ok;
            }
        }

        return ok;
    }
}
#endif

#if ! JUCE_WINDOWS
namespace
{
    bool isWritableFolder (const std::string& path)
    {
        struct stat info;
        // Needs a write bit in the mode and write and search access for this process.
        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode)
            && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access (path.c_str(), W_OK | X_OK) == 0;
    }

    // Checks folders only, recursively, and stops at the first folder that fails or the first
    // entry on another device.
    bool childrenDeletable (const std::string& path, dev_t device)
    {
        if (! isWritableFolder (path))
            return false;

        auto* directory = ::opendir (path.c_str());

        if (directory == nullptr)
            return false;

        bool ok = true;

        while (auto* entry = ::readdir (directory))
        {
            const std::string name (entry->d_name);

            if (name == "." || name == "..")
                continue;

            const auto child = path + "/" + name;
            struct stat info;

            if (::lstat (child.c_str(), &info) != 0 || info.st_dev != device
                 || (S_ISDIR (info.st_mode) && ! childrenDeletable (child, device)))
            {
                ok = false;
                break;
            }
        }

        ::closedir (directory);
        return ok;
    }
}
#endif

bool canDeleteTree (const juce::File& folder)
{
   #if JUCE_WINDOWS
    return folder.hasWriteAccess();
   #else
    const auto path = folder.getFullPathName().toStdString();
    struct stat info;

    if (path.empty() || ::lstat (path.c_str(), &info) != 0)
        return false;

    // Removing the root needs a writable parent; a root that is not a folder needs nothing more.
    return isWritableFolder (folder.getParentDirectory().getFullPathName().toStdString())
        && (! S_ISDIR (info.st_mode) || childrenDeletable (path, info.st_dev));
   #endif
}

bool deleteTree (const juce::File& folder)
{
   #if JUCE_WINDOWS
    return folder.deleteRecursively();
   #else
    const auto path = folder.getFullPathName();

    if (path.isEmpty())
        return false;

    struct stat info;

    // Only a tree that is not there is already deleted; a folder that cannot
    // be looked at is not.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    // lstat does not follow links, so a link, even one to a folder, is removed itself.
    if (! S_ISDIR (info.st_mode))
        return ::unlink (path.toRawUTF8()) == 0;

    FolderItem root;
    root.file = folder;
    root.native = path.toStdString();
    // The root's device bounds the whole deletion.
    return deleteChildren (root, info.st_dev) && ::rmdir (root.native.c_str()) == 0;
   #endif
}

bool readPlainFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    // Emptied first, so every early return leaves data empty.
    data.reset();
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

   #if JUCE_WINDOWS
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // One byte past the limit lets the caller tell that the file is larger.
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    return ! in.getStatus().failed();
   #else
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat on this descriptor then
    // checks what was actually opened.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
        return false;

    struct stat info;
    bool ok = ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode);

    if (ok)
    {
        // Sized once for what the file holds now; it may grow meanwhile.
        const auto expected = (size_t) juce::jmin ((juce::int64) maxBytes + 1, (juce::int64) info.st_size);
        // The extra byte lets the end-of-file read happen without growing. With maxBytes 100 and a
        // 40-byte file, the buffer has 41 bytes; the first read returns 40, the next asks for 1
        // and gets 0.
        data.ensureSize (expected + 1);
        size_t total = 0;

        while (total <= maxBytes)
        {
            if (total == data.getSize())
                data.ensureSize (juce::jmin (total * 2 + 4096, maxBytes + 1));

            // Never asks for more than the buffer holds or than is needed to reach maxBytes + 1
            // bytes in total.
            const auto wanted = juce::jmin (data.getSize(), maxBytes + 1) - total;
            const auto numRead = ::read (descriptor, static_cast<char*> (data.getData()) + total, wanted);

            // An interrupted read is retried.
            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead < 0)
            {
                ok = false;
                break;
            }

            if (numRead == 0)
                break;

            total += (size_t) numRead;
        }

        // On success the block is trimmed to the bytes read; on a read error it is emptied.
        data.setSize (ok ? total : 0);
    }

    ::close (descriptor);
    return ok;
   #endif
}
}
