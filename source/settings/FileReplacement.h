#pragma once

#include <juce_core/juce_core.h>

namespace tavric
{
    // A new file whose every write is checked. JUCE's FileOutputStream drops
    // a short write in its last flush, so a full disk looks like success; here
    // a failed or short write, flush, sync or close, or a size on disk other
    // than the bytes written, makes finish() false. The file is created (or
    // emptied) when the stream opens; a link in its place is not followed.
    class CheckedFileOutput : public juce::OutputStream
    {
    public:
        // syncOnFinish false leaves the sync to the caller, who then syncs
        // many files at once (syncFileSystemOf): one sync per file of an
        // import of thousands would take minutes on a real disk.
        explicit CheckedFileOutput (const juce::File& file, bool syncOnFinish = true);
        ~CheckedFileOutput() override;

        bool openedOk() const noexcept     { return opened; }
        bool hasFailed() const noexcept    { return failed; }

        // Writes what is buffered, syncs the file to the disk, closes it and
        // checks its size. True when every byte written is on the disk.
        bool finish();

        bool write (const void* data, size_t numBytes) override;
        void flush() override;
        juce::int64 getPosition() override  { return position; }
        bool setPosition (juce::int64 newPosition) override  { return newPosition == position; }

    private:
        bool writeOut (const char* data, size_t numBytes);
        void close();

        juce::File file;
        juce::MemoryBlock buffer;
        size_t buffered = 0;
        juce::int64 position = 0;
        bool opened = false, failed = false, closed = false, syncOnFinish = true;
       #if JUCE_WINDOWS
        std::unique_ptr<juce::FileOutputStream> stream;
       #else
        int descriptor = -1;
       #endif

        JUCE_DECLARE_NON_COPYABLE (CheckedFileOutput)
    };

    enum class ReplaceResult
    {
        written,     // the file now holds exactly the bytes given
        readOnly,    // the file (or its folder) may not be written: left alone
        failed       // anything else; the old file is as it was
    };

    // Writes the bytes beside the file under a hidden name that is no preset or
    // settings file, checks that all of them arrived on the disk, and only then
    // swaps the new file in (one rename). Whatever fails on the way, the old
    // file stays as it was and nothing is left beside it. A file that may not
    // be written is refused; a link is written through (its target is
    // replaced, the link stays); the old file's permissions are kept.
    ReplaceResult replaceFile (const juce::File& file, const void* data, size_t numBytes);

    // True when the file now holds exactly these bytes.
    bool replaceFileWithData (const juce::File& file, const void* data, size_t numBytes);
    bool replaceFileWithText (const juce::File& file, const juce::String& text);

    // True when the file holds exactly these bytes.
    bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes);

    // True when the file exists and may not be written (no write permission
    // for us, on it or, for a replacement, on its folder).
    bool isWriteProtected (const juce::File& file);

    // Copies a file to a destination that does not exist yet: written under a
    // hidden sibling name with every write checked, compared in size with the
    // source, then renamed into place (keeping the source's time). False, with
    // nothing left at the destination, when anything fails.
    bool copyFileChecked (const juce::File& source, const juce::File& destination);

    // Renames; where a rename cannot work (another file system), copies with
    // every write checked, and deletes the source only once the copy is whole.
    // The destination must not exist. False with the source intact on failure.
    bool moveFileChecked (const juce::File& source, const juce::File& destination);

    // Writes out everything written below the folder on its file system;
    // false when the system reports that some of it could not be written.
    bool syncFileSystemOf (const juce::File& folder);

    // Swaps a finished file in over another in one rename (replacing it).
    bool renameOver (const juce::File& source, const juce::File& destination);
}
