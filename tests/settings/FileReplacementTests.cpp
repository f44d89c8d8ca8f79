/*
 * Exercises replaceFileWithData and replaceFileWithText, which replace a file's contents as a
 * whole, and the CheckedFileOutput stream they are tested beside. Each test works in a scratch
 * folder of its own below the test home. After writing, it counts that folder's entries to show
 * that no extra file was left beside the target. Failures are forced in several ways: a small
 * file-size limit, a folder or a missing parent where the file should go, a file cut or grown
 * behind the stream's back, and two threads racing. Off Windows, a link whose target name is not
 * valid text is also tried.
 */
#include "settings/FileReplacement.h"
#include "platform/PlatformListing.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <cstdio>
#include <unistd.h>

using namespace kelvane;

using namespace kelvane::testing;
using namespace tavric;

namespace
{
    // Returns an empty folder of the given name below the test home. Whatever an earlier run left
    // there is deleted first, so entry counts always start from nothing.
    juce::File scratchFolder (const char* name)
    {
        auto folder = homeFolder().getChildFile ("replacement").getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    // The first call skips hidden entries, so names beginning with a dot are counted again by the
    // second pattern. A leftover dot-file beside the target therefore still raises the count.
    int countEntries (const juce::File& folder)
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
             + folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
    }
}

TEST (FileReplacement, WritesNewFilesAndReplacesOldOnesWhole)
{
    const auto folder = scratchFolder ("plain");
    const auto file = folder.getChildFile ("a.qzp");

    struct Case { const char* label; std::string bytes; };
    // Sizes go from new to large, then small, then to zero, so each replacement must drop all of
    // the previous contents. The embedded zero shows that the given length, not a terminator,
    // decides how many bytes are written.
    const Case cases[] = {
        { "new file", "first" },
        { "longer", std::string (100000, 'x') },
        { "shorter", "s" },
        { "embedded zero", std::string ("a\0b", 3) },
        { "empty", "" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (replaceFileWithData (file, c.bytes.data(), c.bytes.size())) << c.label;
        EXPECT_EQ (readBytes (file), c.bytes) << c.label;
        // One entry means the target alone: whatever the write went through left nothing else in
        // the folder.
        EXPECT_EQ (countEntries (folder), 1) << c.label << ": nothing left beside it";
    }

    // Non-ASCII UTF-8 text must come back as exactly the same bytes, with no change of encoding on
    // the way.
    EXPECT_TRUE (replaceFileWithText (file, juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_EQ (readBytes (file), "caf\xc3\xa9");
}

TEST (FileReplacement, RefusesWhatCannotBeAFile)
{
    const auto folder = scratchFolder ("refusals");
    folder.getChildFile ("sub").createDirectory();

    // A default-constructed File has no path, so there is nowhere to write and the call returns
    // false.
    EXPECT_FALSE (replaceFileWithText (juce::File(), "x"));
    EXPECT_FALSE (replaceFileWithText (folder.getChildFile ("sub"), "x")) << "a folder stays a folder";
    EXPECT_TRUE (folder.getChildFile ("sub").isDirectory());
    EXPECT_FALSE (replaceFileWithText (folder.getChildFile ("missing/x.qzp"), "x")) << "no parent folder";
    // A null buffer with a non-zero size is refused. Like the refusals above, it leaves nothing
    // behind: the count of 1 is the sub folder alone.
    EXPECT_FALSE (replaceFileWithData (folder.getChildFile ("y"), nullptr, 4));
    EXPECT_EQ (countEntries (folder), 1);
}

TEST (FileReplacement, AShortWriteLeavesTheOldFileAsItWas)
{
    const auto folder = scratchFolder ("short");
    const auto file = folder.getChildFile ("settings.qzs");
    ASSERT_TRUE (replaceFileWithText (file, "the old contents, longer than the limit below"));

    // Writes stop after 16 bytes, as on a full disk; root would pass a
    // read-only folder, so the limit stands in for one.
    const auto handler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, and the saved copy is put back right after the one call so
    // later tests write normally. SIGXFSZ is ignored first, so writing past the limit makes the
    // write call fail instead of ending the process.
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 16;
    setrlimit (RLIMIT_FSIZE, &small);

    // 4096 bytes against a 16-byte limit stop early. The old file must keep its longer contents
    // byte for byte, and no partly written file may remain.
    const bool replaced = replaceFileWithText (file, std::string (4096, 'n'));

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, handler);

    EXPECT_FALSE (replaced);
    EXPECT_EQ (readBytes (file), "the old contents, longer than the limit below");
    EXPECT_EQ (countEntries (folder), 1);
}

// Every write arrived, yet the file on disk is not what was written (cut or
// grown by someone else before the finish): only the size check can tell.
TEST (FileReplacement, TheCheckedStreamComparesTheSizeOnDiskAtTheFinish)
{
    const auto folder = scratchFolder ("size-check");

    // The sizes lie below, just under, just over and well above the 4096 bytes written. Each
    // differs from what the stream wrote, so finish must report failure even though every write
    // succeeded and hasFailed stays false.
    for (const auto sizeOnDisk : { 0, 100, 4095, 4097, 9000 })
    {
        SCOPED_TRACE (sizeOnDisk);
        const auto file = folder.getChildFile ("written.bin");
        CheckedFileOutput out (file);
        ASSERT_TRUE (out.openedOk());

        const std::string bytes (4096, 'w');
        ASSERT_TRUE (out.write (bytes.data(), bytes.size()));
        out.flush();
        EXPECT_FALSE (out.hasFailed());

        // truncate grows a file as well as cutting it, so 4097 and 9000 lengthen it past what was
        // written.
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) sizeOnDisk), 0);
        EXPECT_FALSE (out.finish());
        file.deleteFile();
    }

    // Untouched, the same stream finishes well.
    const auto file = folder.getChildFile ("written.bin");
    // The control case: the same writes, with the file left alone, must pass the size check at
    // finish.
    CheckedFileOutput out (file);
    const std::string bytes (4096, 'w');
    ASSERT_TRUE (out.write (bytes.data(), bytes.size()));
    out.flush();
    EXPECT_TRUE (out.finish());
    file.deleteFile();
}

TEST (FileReplacement, TwoWritersAtOnceLeaveOneWholeVersion)
{
    const auto folder = scratchFolder ("race");
    const auto file = folder.getChildFile ("shared.qzs");
    const std::string first (20000, 'a'), second (30000, 'b');

    auto writer = [&] (const std::string& bytes)
    {
        // Two threads each replace the file 50 times, with 20000 'a' bytes and 30000 'b' bytes.
        // Equality with one whole string proves that no replacement interleaved with the other or
        // left a shorter file.
        for (int i = 0; i < 50; ++i)
            replaceFileWithData (file, bytes.data(), bytes.size());
    };

    std::thread one (writer, first), two (writer, second);
    one.join();
    two.join();

    const auto result = readBytes (file);
    EXPECT_TRUE (result == first || result == second) << "never a mix of the two";
    EXPECT_EQ (countEntries (folder), 1);
}

#if ! JUCE_WINDOWS
// A link is written through to its target; a target whose name is not text
// cannot be named, so the write is refused rather than landing on a made-up
// name beside it.
TEST (FileReplacement, ALinkToANameThatIsNotTextIsNotWrittenBesideIt)
{
    const auto folder = scratchFolder ("odd-link");
    // The target's name holds a byte that is not valid text. The link names it relatively, so it
    // resolves inside the same folder.
    const std::string path = folder.getFullPathName().toStdString();
    const std::string target = path + "/\xff.qzp";
    const std::string link = path + "/Link.qzp";

    {
        std::FILE* out = std::fopen (target.c_str(), "wb");
        ASSERT_NE (out, nullptr);
        std::fputs ("old", out);
        std::fclose (out);
    }
    ASSERT_EQ (::symlink ("\xff.qzp", link.c_str()), 0);

    // Writing through the link must fail rather than create a file under some other name.
    EXPECT_FALSE (replaceFileWithText (folder.getChildFile ("Link.qzp"), "new"));

    std::FILE* in = std::fopen (target.c_str(), "rb");
    ASSERT_NE (in, nullptr);
    char bytes[8] = {};
    const auto numRead = std::fread (bytes, 1, sizeof (bytes), in);
    std::fclose (in);
    // The target still holds "old", so the refused write did not reach it either.
    EXPECT_EQ (std::string (bytes, numRead), "old");
    // Listed through our own listing: JUCE's would overrun the name that is not text.
    EXPECT_EQ (platform::listFolder (folder).size(), 2u) << "nothing made beside them";
}
#endif
