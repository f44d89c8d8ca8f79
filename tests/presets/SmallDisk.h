#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/mount.h>
 #include <unistd.h>
#endif

namespace kelvane::testing
{
    // A tiny tmpfs mounted at a folder for the life of the object, to see what
    // the library does when the disk is full. Needs root; mounted() says
    // whether it worked, and the test skips itself when it did not.
    class SmallDisk
    {
    public:
        SmallDisk (const juce::File& folderToMount, int kilobytes) : folder (folderToMount)
        {
           #if JUCE_LINUX
            folder.createDirectory();

            if (::geteuid() == 0)
            {
                const auto options = "size=" + std::to_string (kilobytes) + "k";
                isMounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
            }
           #else
            juce::ignoreUnused (kilobytes);
           #endif
        }

        ~SmallDisk()
        {
           #if JUCE_LINUX
            if (isMounted)
                ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
           #endif
        }

        bool mounted() const noexcept  { return isMounted; }

        // Fills the disk until at most this many bytes are left.
        void fillUntilFree (juce::int64 bytesLeft)
        {
            const auto filler = folder.getChildFile (".filler");
            juce::FileOutputStream out (filler);
            std::string block (1024, 'f');

            while (folder.getBytesFreeOnVolume() > bytesLeft + (juce::int64) block.size())
                if (! out.write (block.data(), block.size()))
                    break;

            out.flush();
        }

        juce::int64 bytesFree() const  { return folder.getBytesFreeOnVolume(); }

    private:
        juce::File folder;
        bool isMounted = false;
    };

    #define KELVANE_NEEDS_SMALL_DISK(disk) \
        if (! (disk).mounted()) GTEST_SKIP() << "a small tmpfs needs root and mount(2); not available here"

    // Bytes that do not compress: a preset this long stays this long in a zip.
    inline std::string noise (size_t numBytes, int seed)
    {
        juce::Random random (seed);
        std::string text;
        text.reserve (numBytes);

        for (size_t i = 0; i < numBytes; ++i)
            text += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[random.nextInt (62)];

        return text;
    }
}
