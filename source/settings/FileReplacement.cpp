/*
 * Writes, copies and moves files so that a failed or short write is noticed and an existing file
 * is never left half-replaced. CheckedFileOutput collects writes in a 64 KiB buffer and passes
 * them to a POSIX descriptor or, on Windows, a JUCE FileOutputStream, recording any failure. Its
 * finish() flushes, syncs, closes and compares the size on disk with the bytes written.
 * replaceFile and copyFileChecked both write through it into a hidden sibling, verify the result,
 * then move it over the target with renameOver, deleting the sibling on any failure.
 * moveFileChecked tries a plain rename first and falls back to copyFileChecked followed by
 * deleting the source.
 */
#include "FileReplacement.h"

#include "platform/PlatformFolders.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tavric
{
namespace
{
    // Size of both CheckedFileOutput's buffer and copyFileChecked's read block.
    constexpr size_t bufferBytes = 65536;

    // The random 64-bit hex suffix keeps two writers of the same file from sharing one temporary:
    // "a.xml" becomes ".a.xml.<hex>.partial" in the same folder, so the later rename stays on one
    // file system.
    juce::File siblingForWriting (const juce::File& file)
    {
        // Hidden, and ending in neither the preset nor the settings extension,
        // so no scan ever lists a half-written file.
        const auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        return file.getSiblingFile ("." + file.getFileName() + "." + suffix + ".partial");
    }

    // The file a write lands in: a link is written through to its target.
    juce::File writtenFile (const juce::File& file)
    {
        // Resolving the link here means the later rename replaces the target and leaves the link
        // itself in place.
        return platform::isLinkOrJunction (file) ? platform::getLinkTarget (file) : file;
    }
}

//==============================================================================
CheckedFileOutput::CheckedFileOutput (const juce::File& fileToWrite, bool syncAtFinish)
    : file (fileToWrite), syncOnFinish (syncAtFinish)
{
    // Allocated once; write() fills it before anything reaches the file.
    buffer.setSize (bufferBytes);

   #if JUCE_WINDOWS
    // Deleted first because JUCE's FileOutputStream appends to an existing file instead of
    // emptying it.
    file.deleteFile();
    stream = std::make_unique<juce::FileOutputStream> (file, (size_t) bufferBytes);
    opened = stream->openedOk();
   #else
    // O_TRUNC empties an existing file, O_NOFOLLOW makes the open fail on a symbolic link instead
    // of writing through it, and O_CLOEXEC keeps the descriptor out of child processes; the umask
    // still trims mode 0644.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    opened = descriptor >= 0;
   #endif

    // A stream that did not open starts out failed, so every write and finish() return false.
    failed = ! opened;
}

// Only finish() writes out what is still buffered; the destructor just closes the file.
CheckedFileOutput::~CheckedFileOutput()
{
    close();
}

// Passes bytes straight to the file and sets failed on any error; once failed or closed it writes
// nothing more.
bool CheckedFileOutput::writeOut (const char* data, size_t numBytes)
{
    if (failed || closed)
        return false;

   #if JUCE_WINDOWS
    if (! stream->write (data, numBytes))
        failed = true;
   #else
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        // A write interrupted by a signal before any byte went out is retried.
        if (written < 0 && errno == EINTR)
            continue;

        // A full disk shows as a short write first, then as an error.
        if (written <= 0)
        {
            failed = true;
            break;
        }

        // Continues after a partial write: if 65536 bytes were asked for and 40000 written, the
        // next round writes the remaining 25536.
        data += written;
        numBytes -= (size_t) written;
    }
   #endif

    return ! failed;
}

// When the new bytes would overflow the buffer, the buffer is flushed first, and a write at least
// as large as the buffer then goes straight to the file. With 60000 bytes buffered, a further
// 10000 flushes the 60000 and buffers the 10000, while a further 70000 flushes and writes the
// 70000 directly. The position counts every accepted byte for finish()'s size check.
bool CheckedFileOutput::write (const void* data, size_t numBytes)
{
    if (failed || closed)
        return false;

    if (buffered + numBytes > buffer.getSize())
    {
        flush();

        if (numBytes >= buffer.getSize())
        {
            if (! writeOut (static_cast<const char*> (data), numBytes))
                return false;

            position += (juce::int64) numBytes;
            return true;
        }
    }

    std::memcpy (static_cast<char*> (buffer.getData()) + buffered, data, numBytes);
    buffered += numBytes;
    position += (juce::int64) numBytes;
    // False when the flush above failed, even though the bytes were copied into the buffer.
    return ! failed;
}

// A failure shows only in failed, since flush() returns nothing; the buffer is emptied either way.
void CheckedFileOutput::flush()
{
    if (buffered > 0)
        writeOut (static_cast<const char*> (buffer.getData()), buffered);

    buffered = 0;
}

// Runs once, and only for a stream that opened; afterwards write() and writeOut() refuse.
void CheckedFileOutput::close()
{
    if (closed || ! opened)
        return;

    closed = true;

   #if JUCE_WINDOWS
    stream->flush();
    // The stream's flush failure shows only in its status, so the status is read before the stream
    // is destroyed.
    failed = failed || stream->getStatus().failed();
    stream.reset();
   #else
    // close() can report an error in writes the system deferred, so its result counts too.
    if (::close (descriptor) != 0)
        failed = true;

    descriptor = -1;
   #endif
}

// A second call repeats the first result. The order is flush, sync, close, then the size check on
// the closed file.
bool CheckedFileOutput::finish()
{
    if (closed)
        return ! failed;

    flush();

   #if ! JUCE_WINDOWS
    // Some file systems report a full disk only when the data goes out.
    if (! failed && syncOnFinish && ::fsync (descriptor) != 0)
        failed = true;
   #endif

    close();

    // A file shorter on disk than written, such as 60 bytes where 100 went in, makes the result
    // false.
    if (! failed && platform::getFileStamp (file).size != position)
        failed = true;

    return ! failed;
}

//==============================================================================
bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes)
{
    // Type and size are checked from the stamp first, so a directory or a file of another size is
    // refused without loading it; for zero bytes the memcmp is skipped, so data may then be null.
    const auto stamp = platform::getFileStamp (file);

    if (! stamp.isRegularFile || stamp.size != (juce::int64) numBytes)
        return false;

    juce::MemoryBlock contents;
    return file.loadFileAsData (contents) && contents.getSize() == numBytes
        && (numBytes == 0 || std::memcmp (contents.getData(), data, numBytes) == 0);
}

bool isWriteProtected (const juce::File& file)
{
   #if JUCE_WINDOWS
    // On Windows only the file's own write access is checked.
    return file.exists() && ! file.hasWriteAccess();
   #else
    const auto path = file.getFullPathName();
    struct stat info;

    // A file that cannot be stat'ed, for example one that does not exist yet, counts as not
    // protected, so it may be created.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return false;

    // Also for root, who may write anything: a file marked read-only stays so.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (path.toRawUTF8(), W_OK) != 0)
        return true;

    // The folder must also allow writing and entering (W_OK | X_OK), because a replacement creates
    // a sibling there and renames it.
    const auto folder = file.getParentDirectory().getFullPathName();

    if (::stat (folder.toRawUTF8(), &info) != 0)
        return false;

    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (folder.toRawUTF8(), W_OK | X_OK) != 0;
   #endif
}

// Only Linux syncs anything: syncfs writes out the whole file system that holds the folder. Other
// platforms report success without syncing.
bool syncFileSystemOf (const juce::File& folder)
{
   #if JUCE_LINUX
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    const bool ok = ::syncfs (descriptor) == 0;
    ::close (descriptor);
    return ok;
   #else
    juce::ignoreUnused (folder);
    return true;
   #endif
}

bool renameOver (const juce::File& source, const juce::File& destination)
{
   #if JUCE_WINDOWS
    // Another program may hold the file open for a moment: try a few times.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Five attempts 100 ms apart: at most about half a second of waiting before giving up.
        if (source.replaceFileIn (destination))
            return true;

        juce::Thread::sleep (100);
    }

    return false;
   #else
    // POSIX rename replaces an existing destination in one step; it fails across file systems.
    return std::rename (source.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0;
   #endif
}

ReplaceResult replaceFile (const juce::File& requested, const void* data, size_t numBytes)
{
    // A null data pointer is accepted only with zero bytes, which gives an empty file.
    if (requested.getFullPathName().isEmpty() || requested.isDirectory() || (data == nullptr && numBytes > 0))
        return ReplaceResult::failed;

    const auto file = writtenFile (requested);

    // Checked again on the link's target: a target that cannot be resolved, or a directory, is
    // refused.
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return ReplaceResult::failed;

    // Checked before any temporary exists, so a protected file leaves nothing beside it.
    if (isWriteProtected (file))
        return ReplaceResult::readOnly;

    const auto temporary = siblingForWriting (file);

    {
        CheckedFileOutput out (temporary);

        if (! out.openedOk())
            return ReplaceResult::failed;

        // The result is not needed here: finish() reports any failure that write() recorded.
        out.write (data, numBytes);

        // The read-back catches bytes that reached the disk differently from what was given;
        // either failure removes the temporary.
        if (! out.finish() || ! fileHoldsExactly (temporary, data, numBytes))
        {
            temporary.deleteFile();
            return ReplaceResult::failed;
        }
    }

   #if ! JUCE_WINDOWS
    // The new file keeps the old one's permissions.
    struct stat old;

    // Only when the old file exists; a new file keeps the mode it was created with. The 07777 mask
    // keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    if (::stat (file.getFullPathName().toRawUTF8(), &old) == 0)
        ::chmod (temporary.getFullPathName().toRawUTF8(), old.st_mode & 07777);
   #endif

    // One rename replaces the old file, so it is never missing.
    if (! renameOver (temporary, file))
    {
        temporary.deleteFile();
        return ReplaceResult::failed;
    }

    // Compared once more on the final path after the rename.
    return fileHoldsExactly (file, data, numBytes) ? ReplaceResult::written : ReplaceResult::failed;
}

bool replaceFileWithData (const juce::File& file, const void* data, size_t numBytes)
{
    return replaceFile (file, data, numBytes) == ReplaceResult::written;
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    // The UTF-8 bytes go in without their terminating zero.
    return replaceFileWithData (file, utf8, std::strlen (utf8));
}

//==============================================================================
bool copyFileChecked (const juce::File& source, const juce::File& destination)
{
    // Only a regular file is copied, and only to a destination that does not exist yet. The size
    // in this stamp is what the copy must match.
    const auto stamp = platform::getFileStamp (source);

    if (! stamp.isRegularFile || destination.getFullPathName().isEmpty() || destination.exists())
        return false;

    juce::FileInputStream in (source);

    if (! in.openedOk())
        return false;

    // A sibling of the destination, so that the final rename stays on the destination's file
    // system.
    const auto temporary = siblingForWriting (destination);
    bool ok = false;

    {
        CheckedFileOutput out (temporary);

        if (out.openedOk())
        {
            juce::HeapBlock<char> block (bufferBytes);
            juce::int64 copied = 0;

            for (;;)
            {
                const auto numRead = in.read (block, (int) bufferBytes);

                // Stops at the end of the input, at a read error, or at the first refused write.
                if (numRead <= 0 || ! out.write (block, (size_t) numRead))
                    break;

                copied += numRead;
            }

            // The copy counts as whole only when finish() succeeded, the input had no read error,
            // and both the bytes copied and the temporary's size equal the size taken at the
            // start; a source that grew or shrank meanwhile fails.
            ok = out.finish() && ! in.getStatus().failed() && copied == stamp.size
                 && platform::getFileStamp (temporary).size == stamp.size;
        }
    }

    if (ok)
    {
        // Set before the rename so that the time moves with the file.
        temporary.setLastModificationTime (source.getLastModificationTime());
        // The destination is checked again just before the rename, since a rename would replace a
        // file that appeared meanwhile.
        ok = ! destination.exists() && renameOver (temporary, destination);
    }

    if (! ok)
        temporary.deleteFile();

    return ok;
}

bool moveFileChecked (const juce::File& source, const juce::File& destination)
{
    if (! source.existsAsFile() || destination.getFullPathName().isEmpty())
        return false;

   #if JUCE_WINDOWS
    // With no flags, MoveFileExW fails when the destination exists or lies on another volume;
    // either failure falls through to the checked copy.
    if (MoveFileExW (source.getFullPathName().toWideCharPointer(), destination.getFullPathName().toWideCharPointer(), 0))
        return true;
   #else
    if (std::rename (source.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
        return true;

    // Only a cross-device error (EXDEV) leads to copying; any other rename failure is final.
    if (errno != EXDEV)
        return false;
   #endif

    // Another file system: the source goes only once its copy is whole.
    if (! copyFileChecked (source, destination))
        return false;

    // When the source cannot be deleted, the copy is removed, so the file ends up in only one
    // place.
    if (! source.deleteFile())
    {
        destination.deleteFile();
        return false;
    }

    return true;
}
}
