#include "PlatformFolders.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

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
    return file.getLinkedTarget();
}
}
