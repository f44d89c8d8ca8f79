// Whole trees of file and folder names as a disk may hold them, bytes that
// are not UTF-8 included: the input is a list of relative paths, one a line,
// each part taken as raw bytes. The tree is made below the presets root and
// walked by the scanner, the drop-down and the library's folder walks.

#include "FuzzSupport.h"

#include "platform/PlatformListing.h"
#include "presets/PresetLibrary.h"
#include "ground/StrictUtf8.h"
#include "toolkit/ComboboxSubmenu.h"

#include <filesystem>
#include <fstream>

using namespace tavric;
using namespace kelvane::fuzzing;

namespace
{
    namespace fs = std::filesystem;

    fs::path treeRoot()
    {
        static const auto root = fs::path (juce::File ("~").getChildFile ("fuzz-names").getFullPathName().toStdString());
        return root;
    }

    void makeTree (const uint8_t* data, size_t size)
    {
        std::error_code ignored;
        fs::remove_all (treeRoot(), ignored);
        fs::create_directories (treeRoot(), ignored);

        std::string line;
        int count = 0;

        for (size_t i = 0; i <= size && count < 32; ++i)
        {
            if (i < size && data[i] != '\n')
            {
                line += (char) data[i];
                continue;
            }

            fs::path path = treeRoot();

            // Parts at '/', empty, "." and ".." ones dropped, NUL bytes cut.
            std::string part;

            for (size_t k = 0; k <= line.size(); ++k)
            {
                if (k < line.size() && line[k] != '/' && line[k] != '\0')
                {
                    part += line[k];
                    continue;
                }

                if (! part.empty() && part != "." && part != ".." && part.size() < 200)
                    path /= part;

                part.clear();
            }

            if (path != treeRoot())
            {
                fs::create_directories (path.parent_path(), ignored);
                std::ofstream (path) << "<Kelvane_SETTINGS/>";
                ++count;
            }

            line.clear();
        }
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
    makeTree (data, size);

    const juce::File root (juce::String (treeRoot().c_str()));

    for (const auto& item : platform::listFilesBelow (root))
        if (! tavric::isStrictUtf8 (item.name.toRawUTF8(), item.name.getNumBytesAsUTF8()))
            __builtin_trap();

    {
        PresetLibrary browser;
        browser.setDefaultPresetLocation (root.getFullPathName());
        browser.rescanPresets();
        browser.waitForScanAndApply (20000);

        for (const auto& entry : browser.getEntries())
            (void) browser.getBankPhoto (entry.bank);

        (void) browser.findFavouriteKeysIn (root.getFullPathName());
    }

    ComboboxSubmenu dropDown;
    dropDown.rootFolder = root.getFullPathName();
    dropDown.rebuildMenu (false);
    return 0;
}
