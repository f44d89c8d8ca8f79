// An archive holding any bytes: planned and imported into a fresh presets
// root. Whatever the archive says, the plan's bank folder is a direct child
// of the root, and nothing outside that folder is left behind.

#include "FuzzSupport.h"

#include "presets/PresetArchives.h"
#include "presets/PresetLibrary.h"

using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    juce::File fuzzFolder()  { return juce::File ("~").getChildFile ("fuzz-archives"); }
    juce::File root()        { return fuzzFolder().getChildFile ("Presets"); }

    PresetLibrary& browser()
    {
        static auto* const instance = []
        {
            auto* b = new PresetLibrary();
            b->setDefaultPresetLocation (root().getFullPathName());
            return b;
        }();

        return *instance;
    }

    juce::StringArray everythingBelow (const juce::File& folder)
    {
        juce::StringArray items;

        for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                       juce::File::FollowSymlinks::no))
            items.add (item.getFullPathName());

        items.sort (false);
        return items;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    browser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    root().deleteRecursively();
    root().createDirectory();

    const auto archive = fuzzFolder().getChildFile ("Input.zip");
    writeFile (archive, data, size);
    const auto before = everythingBelow (fuzzFolder());

    const auto plan = planPresetImport (archive, root());

    if (plan.isValid())
    {
        require (juce::File (plan.targetFolder).getParentDirectory() == root(), "the bank folder lies directly in the root");
        require (juce::File (plan.targetFolder).getFileName() == plan.bankName, "the bank folder has the bank's name");
    }
    else
    {
        require (plan.error.isNotEmpty(), "an unusable archive says why");
    }

    const auto error = browser().importPresetArchive (archive, plan, true);
    browser().waitForScanAndApply (10000);

    if (error.isEmpty())
        require (plan.isValid() && juce::File (plan.targetFolder).isDirectory(), "an import that worked made its bank");

    // Nothing new outside the root; in the root only the new bank, hidden work folders included.
    for (const auto& path : everythingBelow (fuzzFolder()))
        require (before.contains (path) || juce::File (path).isAChildOf (root()), "nothing appears outside the root");

    for (const auto& item : root().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        require (error.isEmpty() && item.getFullPathName() == plan.targetFolder, "only the imported bank is in the root");

    return 0;
}
