// The preset save window on any current preset path (the host state's
// "Preset" reaches it) and any names typed into it. The input is up to four
// lines: the path, then a new bank, a new category and a preset name. Where
// the details lead is checked, not written: no name may leave the presets root.

#include "FuzzSupport.h"

#include "browser/PresetSaveWindow.h"
#include "ground/StrictUtf8.h"
#include "ground/TextOrder.h"

using namespace tavric;
using namespace kelvane::fuzzing;

namespace
{
    juce::File presetsRoot()
    {
        static const juce::File root = []
        {
            auto folder = juce::File ("~").getChildFile ("fuzz-save-window/Presets");
            for (auto* name : { "Drums/Kicks", "Drums/No Category", "Factory/Pads", "Keys", ".tavric-import-1" })
                folder.getChildFile (name).createDirectory();
            return folder;
        }();

        return root;
    }

    bool isBelow (const juce::File& file, const juce::File& folder)
    {
        return isInsideFolder (file.getFullPathName(), folder.getFullPathName());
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
    if (! tavric::isStrictUtf8 (reinterpret_cast<const char*> (data), size))
        return 0;

    auto lines = juce::StringArray::fromLines (asText (data, size));
    while (lines.size() < 4)
        lines.add ({});

    const auto root = presetsRoot();
    // One window for the run, as the plug-in window keeps one: opening refills it.
    static PresetSaveWindow& window = []() -> PresetSaveWindow&
    {
        static PresetSaveWindow w;
        w.setPresetsRoot (presetsRoot());
        w.setSize (960, 530);
        return w;
    }();
    window.open (lines[0], [] (const PresetSaveWindow::SaveDetails&) { return juce::Result::fail ("not here"); });

    const auto [bank, category] = window.bankAndCategoryFromPath (lines[0]);
    require (bank.isEmpty() || isInsideFolder (lines[0], root.getFullPathName()), "a bank only from a path below the root");
    require (window.selectedBank().isNotEmpty(), "a bank is always chosen on opening");
    require (window.getPanelBounds().getHeight() <= 320 && window.getPanelBounds().getWidth() <= 320, "the panel keeps its limits");

    for (int step = 0; step < 3; ++step)
    {
        if (step >= 1)
        {
            window.getBankChooser().setSelectedId (PresetSaveWindow::newBankItemId, juce::sendNotificationSync);
            window.getNewBankEditor().setText (lines[1], false);
        }
        if (step >= 2)
        {
            window.getCategoryChooser().setSelectedId (PresetSaveWindow::newCategoryItemId, juce::sendNotificationSync);
            window.getNewCategoryEditor().setText (lines[2], false);
        }
        window.getNameEditor().setText (lines[3], false);
        window.updateSaveEnabled();

        const auto details = window.buildSaveDetails();
        if (details.folder != juce::File())
        {
            require (isBelow (details.folder, root), "the folder lies below the presets root");
            const auto parts = juce::StringArray::fromTokens (details.folder.getRelativePathFrom (root), "/", {});
            require (! parts.contains ("..") && ! parts.contains ("."), "the folder is reached without going up");
            require (parts.size() == 1 || parts.size() == 2, "a bank, and at most a category in it");
        }
        if (details.file != juce::File())
        {
            require (details.file.getParentDirectory() == details.folder, "the file lies directly in its folder");
            require (details.file.getFileName() == details.name + ".qzp", "the file is named after the preset");
        }
        require (! window.getSaveButton().isEnabled() || details.bank.isNotEmpty(), "Save needs a bank");
    }

    return 0;
}
