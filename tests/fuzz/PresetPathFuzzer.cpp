// The preset drop-down on any preset path text (the host state's "Preset"
// reaches it): the shown name, the file-name order, and looking the path up
// in a presets folder. The input is two paths, split at the first newline.

#include "FuzzSupport.h"

#include "ground/StrictUtf8.h"
#include "ground/TextOrder.h"
#include "toolkit/ComboboxSubmenu.h"

using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    int sign (int x) { return (x > 0) - (x < 0); }

    juce::File presetsFolder()
    {
        static const juce::File folder = []
        {
            auto root = juce::File ("~").getChildFile ("fuzz-presets");
            for (auto* name : { "A.qzp", "Bank/B 2.qzp", "Bank/B 10.qzp", "a.b.qzp" })
            {
                root.getChildFile (name).getParentDirectory().createDirectory();
                root.getChildFile (name).replaceWithText ("<Kelvane_SETTINGS/>");
            }
            return root;
        }();

        return folder;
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
    // The path reaches the drop-down through the strict readers, as valid UTF-8.
    if (! tavric::isStrictUtf8 (reinterpret_cast<const char*> (data), size))
        return 0;

    const auto text = asText (data, size);
    const int newline = text.indexOfChar ('\n');
    const auto first = newline >= 0 ? text.substring (0, newline) : text;
    const auto second = newline >= 0 ? text.substring (newline + 1) : juce::String();

    for (auto& path : { first, second })
    {
        const auto name = ComboboxSubmenu::getDisplayName (path);
        require (! name.containsAnyOf ("/\\"), "a shown name holds no separator");
        require (path.contains (name), "a shown name is part of its path");
    }

    const int forward = compareFileNames (first, second);
    const int backward = compareFileNames (second, first);
    require (sign (forward) == -sign (backward), "the file-name order is antisymmetric");
    require (compareFileNames (first, first) == 0, "a name equals itself");

    ComboboxSubmenu dropDown;
    dropDown.rootFolder = presetsFolder().getFullPathName();
    dropDown.revealFolder = [] (const juce::File&) {};
    dropDown.setCurrentPreset (first, false, false);

    const int index = dropDown.getCurrentIndex();
    require (index >= -1 && index <= dropDown.getItemPaths().size(), "the current preset is listed or none");
    require (dropDown.getItemPaths().size() == 4, "the presets folder is listed whole");

    return 0;
}
