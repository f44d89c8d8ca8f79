/*
 * Joins a preset browser to a real processor the way the editor does, and checks that renaming the
 * current preset, or the folder that holds it, only moves the stored path. The `loads` counter
 * catches any reload. The Mix value set before each rename shows that the sound was kept. The poll
 * after the rename must find the processor's path already equal to the browser's, so it is not
 * taken for a preset change made by the host.
 */
#include "processor/Kelvane.h"

#include "PresetFixture.h"

// The browser and the processor together, as the editor joins them.
using namespace tavric;
using namespace kelvane::testing;

TEST_F (PresetBrowserTest, RenamingTheCurrentPresetKeepsTheProcessorsSound)
{
    const auto file = writePreset ("Keys/Soft.qzp");
    kelvane::Kelvane processor;
    processor.loadPresetFile (file.getFullPathName());

    // Index 48 is expected to be Mix; the assert checks the index before the value is moved away
    // from what the preset loaded.
    auto* mix = processor.getParameters()[48];
    ASSERT_EQ (mix->getName (50), "Mix");
    mix->setValueNotifyingHost (0.125f);

    int loads = 0;
    // The second lambda is the only way the browser can reload, so each reload it asks for adds
    // one to `loads`.
    browser->setPresetProvider ([&] { return processor.getViewSettings().presetPath; },
                                [&] { ++loads; processor.loadPresetFile (browser->getCurrentPresetPath()); });
    browser->setPresetPathChangedCallback ([&] (const juce::String& path) { processor.getViewSettings().presetPath = path; });
    browser->pollCurrentPreset();
    scan();
    ASSERT_EQ (browser->getCurrentPresetPath(), file.getFullPathName());

    ASSERT_EQ (browser->renamePreset (indexOf ("Keys/Soft.qzp"), "Warm"), "");

    EXPECT_EQ (loads, 0);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.125f);
    EXPECT_EQ (processor.getViewSettings().presetPath, path ("Keys/Warm.qzp"));
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/Warm.qzp"));
    EXPECT_EQ (browser->getCurrentPresetName(), "Warm");

    // The next poll does not take the new path for the host's doing.
    browser->pollCurrentPreset();
    EXPECT_EQ (loads, 0);

    // Nor the folder that holds it.
    browser->getSelection().bank = "Keys";
    browser->updateListsAndStatus();
    // The folder rename finishes in a background scan, so the path checks wait for it to be
    // applied.
    ASSERT_EQ (browser->renamePresetFolder (browser->getFolderTargetForRow (true, "Keys"), "Leads"), "");
    ASSERT_TRUE (browser->waitForScanAndApply (20000));

    EXPECT_EQ (loads, 0);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.125f);
    EXPECT_EQ (processor.getViewSettings().presetPath, path ("Leads/Warm.qzp"));
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Leads/Warm.qzp"));
    EXPECT_EQ (browser->getSelection().bank, "Leads");
}
