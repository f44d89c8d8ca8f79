// The header's delete guard on any preset path (the host state's "Preset"
// reaches it): a path it lets through names an existing regular ".qzp" file
// strictly inside the presets folder, reached without a link.

#include "FuzzSupport.h"

#include "editor/KelvanePluginWindow.h"
#include "ground/StrictUtf8.h"
#include "platform/PlatformFolders.h"
#include "presets/PresetPaths.h"

using namespace kelvane;
using namespace kelvane::fuzzing;

namespace
{
    struct Folders
    {
        juce::File root, outside;
    };

    // A presets folder with presets, a folder named like one, a text file, a
    // link to a preset outside it and a linked folder leading out.
    const Folders& folders()
    {
        static const Folders made = []
        {
            const auto home = juce::File ("~");
            Folders f { home.getChildFile ("fuzz-presets"), home.getChildFile ("fuzz-outside") };

            for (auto* name : { "A.qzp", "Bank/B.qzp", "Bank/Cat/C.QZP", "Bank/notes.txt" })
            {
                f.root.getChildFile (name).getParentDirectory().createDirectory();
                f.root.getChildFile (name).replaceWithText ("<Kelvane_SETTINGS/>");
            }

            f.root.getChildFile ("Bank/Folder.qzp").createDirectory();
            f.outside.getChildFile ("Out.qzp").getParentDirectory().createDirectory();
            f.outside.getChildFile ("Out.qzp").replaceWithText ("<Kelvane_SETTINGS/>");
            f.outside.getChildFile ("Out.qzp").createSymbolicLink (f.root.getChildFile ("Bank/Link.qzp"), true);
            f.outside.createSymbolicLink (f.root.getChildFile ("Linked"), true);
            return f;
        }();

        return made;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The path reaches the window through the strict readers, as valid UTF-8.
    if (! tavric::isStrictUtf8 (reinterpret_cast<const char*> (data), size))
        return 0;

    const auto& f = folders();
    const auto path = asText (data, size);

    // Short inputs are read below the presets folder too, so the interesting
    // part of the tree is reached often.
    for (const auto& candidate : { path, f.root.getFullPathName() + "/" + path })
    {
        if (! KelvaneHeader::isDeletablePresetFile (candidate, f.root))
            continue;

        const auto file = tavric::fileAtFullPath (candidate);
        require (file != juce::File(), "a deletable path is a full path");
        require (file.isAChildOf (f.root), "a deletable file lies inside the presets folder");
        require (file.existsAsFile(), "a deletable file exists and is no folder");
        require (! tavric::platform::isLinkOrJunction (file), "a deletable file is no link");
        require (file.getFileExtension().equalsIgnoreCase (".qzp"), "a deletable file is a preset");
        require (! file.isAChildOf (f.outside), "nothing outside is ever deletable");

        for (auto parent = file.getParentDirectory(); parent != f.root; parent = parent.getParentDirectory())
            require (! tavric::platform::isLinkOrJunction (parent), "no link on the way down");
    }

    return 0;
}
