#include "PlatformFolders.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include "PlatformListing.h"

namespace tavric::platform
{
namespace
{
    juce::File getSystemDocumentsFolder()
    {
       #if JUCE_WINDOWS
        WCHAR buffer[MAX_PATH + 256] = {};

        if (SHGetSpecialFolderPathW (nullptr, buffer, CSIDL_COMMON_DOCUMENTS, FALSE))
            return juce::File (juce::String (buffer));

        return {};
       #else
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
       #endif
    }

    bool isUnusable (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        return path.isEmpty() || folder == folder.getParentDirectory();
    }
}

juce::File getPublicDocumentsFolder()
{
    const auto folder = getSystemDocumentsFolder();

    // A failed lookup must not put the maker's folder at the root of a drive.
    if (isUnusable (folder))
        return juce::File::getSpecialLocation (juce::File::tempDirectory);

    return folder;
}

bool isLinkOrJunction (const juce::File& file)
{
   #if JUCE_WINDOWS
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
   #else
    return file.isSymbolicLink();
   #endif
}

juce::File getLinkTarget (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.getLinkedTarget();
   #else
    // JUCE keeps the link's bytes as they are, which need not be UTF-8: each
    // step's text goes through the one checked conversion instead.
    auto current = file;

    for (int step = 0; step < 40; ++step)
    {
        char buffer[4096];
        const auto numBytes = readlink (current.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));

        if (numBytes <= 0 || (size_t) numBytes >= sizeof (buffer))
            break;

        // A target whose name is not text has no path to name it by: a write
        // through it would land on a made-up name beside the real target.
        if (needsReplacement (buffer, (size_t) numBytes))
            return {};

        const auto target = textFromFileSystemName (buffer, (size_t) numBytes);

        current = target.startsWithChar ('/') ? juce::File (target)
                                              : current.getParentDirectory().getChildFile ("./" + target);
    }

    return current;
   #endif
}

FileStamp getFileStamp (const juce::File& file)
{
    FileStamp stamp;
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return stamp;

   #if JUCE_WINDOWS
    WIN32_FILE_ATTRIBUTE_DATA data = {};

    if (! GetFileAttributesExW (path.toWideCharPointer(), GetFileExInfoStandard, &data))
        return stamp;

    ULARGE_INTEGER written;
    written.LowPart = data.ftLastWriteTime.dwLowDateTime;
    written.HighPart = data.ftLastWriteTime.dwHighDateTime;

    // 100 ns steps since 1601.
    stamp.modified = ((juce::int64) written.QuadPart - 116444736000000000LL) / 10000;

    stamp.isRegularFile = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;

    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        stamp.size = ((juce::int64) data.nFileSizeHigh << 32) | (juce::int64) data.nFileSizeLow;
   #else
    struct stat info;

    if (stat (path.toRawUTF8(), &info) != 0)
        return stamp;

    stamp.modified = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;

    stamp.isRegularFile = S_ISREG (info.st_mode);
    stamp.identity = (juce::uint64) info.st_ino;

    if (! S_ISDIR (info.st_mode))
        stamp.size = (juce::int64) info.st_size;
   #endif

    return stamp;
}
}
