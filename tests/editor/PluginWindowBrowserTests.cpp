// The preset browser in the plug-in window: the drop-down's click opens it
// over the window, it loads through the window, a header rebuild keeps it
// so, and the settings panel closes it. Headless.

#include "HeaderTestFixture.h"

#include "browser/PresetBrowserListParts.h"
#include "settings/GlobalSettings.h"

namespace window_browser_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using namespace kelvane::testing::header;

    juce::File presetsRoot()
    {
        return tavric::GlobalSettings().getPresetsFolder();
    }

    tavric::PresetBrowser& panelOf (KelvanePluginWindow& w)
    {
        return static_cast<tavric::PresetBrowser&> (Parts::presetBrowser (w));
    }

    void clickDropDown (KelvanePluginWindow& w)
    {
        auto& box = Parts::presetBox (w);
        box.mouseDown (mouseEventAt (box));
        box.mouseUp (mouseEventAt (box, juce::ModifierKeys()));
    }

//==============================================================================
TEST_F (HeaderTest, TheDropDownOpensTheBrowserOverTheWholeWindow)
{
    auto& w = open();
    auto& browser = panelOf (w);

    // Laid out for the window before it ever opens.
    EXPECT_EQ (browser.getPreferredPanelWidth(), 850);
    EXPECT_EQ (browser.getPreferredPanelHeight(), 490);
    EXPECT_EQ (browser.getPanelBounds(), juce::Rectangle<int> (1, 1, 850, 490));
    EXPECT_FALSE (browser.isVisible());
    ASSERT_TRUE (static_cast<bool> (Parts::presetBox (w).clickHandler));

    clickDropDown (w);
    EXPECT_TRUE (browser.isVisible());
    EXPECT_TRUE (w.getOverlays().presetBrowser.isVisible());
    EXPECT_EQ (browser.getParentComponent(), &w);
    EXPECT_EQ (browser.getBounds(), w.getLocalBounds());
    EXPECT_EQ (browser.getPanelBounds(), juce::Rectangle<int> (55, 20, 850, 490));

    // Above the window's controls.
    EXPECT_TRUE (browser.isAlwaysOnTop());
    EXPECT_GT (w.getIndexOfChildComponent (&browser), w.getIndexOfChildComponent (&Parts::presetBox (w)));
}

// The browser loads through the window: the processor, the drop-down and
// the controls follow.
TEST_F (HeaderTest, TheOpenBrowserLoadsThroughTheWindow)
{
    auto& p = makeProcessor();
    const auto file = presetsRoot().getChildFile ("Bank").getChildFile ("Bright Lead.qzp");
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.25f);
    ASSERT_TRUE (p.savePresetFile (file).wasOk());
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.75f);

    auto& w = open();
    auto& browser = panelOf (w);

    // Whatever callback it held, opening gives it the window's.
    int strayLoads = 0;
    browser.getLibrary().setLoadCallback ([&strayLoads] { ++strayLoads; });
    clickDropDown (w);
    ASSERT_TRUE (browser.getLibrary().waitForScanAndApply (20000));
    ASSERT_EQ (browser.getLibrary().getEntries().size(), 1u);

    browser.getLibrary().activatePresetRow (0);
    EXPECT_EQ (strayLoads, 0);
    EXPECT_EQ (p.getViewSettings().presetPath, file.getFullPathName());
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), 0.25f, 1.0e-4f);
    EXPECT_EQ (Parts::presetBox (w).getShownName(), "Bright Lead");
}

// A fresh instance before any preset file exists: the header names the init
// state as the processor does, also once the browser's scan has found no
// file of that name and after the poll has run.
TEST_F (HeaderTest, WithNoPresetFileTheHeaderShowsTheInitName)
{
    const juce::String initName ("(Init)");
    auto& p = makeProcessor();
    ASSERT_EQ (p.getViewSettings().presetPath, initName);

    auto& w = open();
    auto& browser = panelOf (w);
    EXPECT_EQ (Parts::presetBox (w).getShownName(), initName);

    ASSERT_TRUE (browser.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (browser.getLibrary().isScanComplete());
    EXPECT_EQ (browser.getLibrary().getEntries().size(), 0u);
    EXPECT_EQ (Parts::presetBox (w).getShownName(), initName);

    Parts::pollProcessor (w);
    EXPECT_EQ (Parts::presetBox (w).getShownName(), initName);
    EXPECT_EQ (p.getViewSettings().presetPath, initName);
}

// Opening polls the processor's preset first: the browser shows the preset
// the host loaded meanwhile.
TEST_F (HeaderTest, OpeningTheBrowserTakesTheProcessorsPresetFirst)
{
    auto& p = makeProcessor();
    auto& w = open();
    const auto file = presetsRoot().getChildFile ("Bank").getChildFile ("Host Chose.qzp");
    ASSERT_TRUE (p.savePresetFile (file).wasOk());

    p.getViewSettings().presetPath = file.getFullPathName();
    clickDropDown (w);
    EXPECT_EQ (panelOf (w).getCurrentPresetPath(), file.getFullPathName());
}

// The display rebuild builds the header again: the drop-down still opens the
// browser, at the window's panel size.
TEST_F (HeaderTest, AHeaderRebuildKeepsTheBrowserOpening)
{
    auto& w = open();
    auto& browser = panelOf (w);
    browser.setPreferredPanelSize (400, 300);

    w.buildParts();
    EXPECT_EQ (browser.getPreferredPanelWidth(), 850);
    EXPECT_EQ (browser.getPreferredPanelHeight(), 490);

    clickDropDown (w);
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getPanelBounds(), juce::Rectangle<int> (55, 20, 850, 490));
}

// Options closes an open browser (it would sit over the side panel).
TEST_F (HeaderTest, OpeningTheSettingsPanelClosesTheBrowser)
{
    auto& w = open();
    auto& browser = panelOf (w);

    // Caught at the start of its fade-in, and once fully shown.
    for (bool waitForTheFade : { false, true })
    {
        SCOPED_TRACE (waitForTheFade ? "faded in" : "fading in");
        clickDropDown (w);
        ASSERT_TRUE (browser.isVisible());

        if (waitForTheFade)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&] { return browser.getAlpha() >= 1.0f && ! browser.isFading(); }));
        }

        w.getSettingsMenu().showOptions();
        EXPECT_NE (Parts::settingsPanel (w), nullptr);
        EXPECT_FALSE (browser.isVisible());
        EXPECT_FALSE (w.getOverlays().presetBrowser.isVisible());

        w.getSettingsMenu().showOptions();
        ASSERT_EQ (Parts::settingsPanel (w), nullptr);
    }
}

// Presets in the fresh presets root: the drop-down opens the browser that
// lists them, a press on a preset's NAME loads it into the processor (its
// path and the drop-down follow), and Escape closes the browser.
TEST_F (HeaderTest, TheBrowsersPresetListLoadsOnANameClickAndEscapeClosesIt)
{
    auto& p = makeProcessor();
    const auto bank = presetsRoot().getChildFile ("Bank");
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.2f);
    ASSERT_TRUE (p.savePresetFile (bank.getChildFile ("Airy Pad.qzp")).wasOk());
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.6f);
    ASSERT_TRUE (p.savePresetFile (bank.getChildFile ("Deep Bass.qzp")).wasOk());
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.9f);

    auto& w = open();
    auto& browser = panelOf (w);
    clickDropDown (w);
    ASSERT_TRUE (browser.isVisible());
    ASSERT_TRUE (browser.getLibrary().waitForScanAndApply (20000));

    // The list shows both, by name.
    auto& list = *browser.presetList;
    ASSERT_EQ (list.getModel()->getNumRows(), 2);
    juce::StringArray names;

    for (int row = 0; row < 2; ++row)
        names.add (list.getModel()->getNameForRow (row));

    EXPECT_EQ (names, juce::StringArray ({ "Airy Pad", "Deep Bass" }));

    // A press on the second row's NAME, where the list's row takes it.
    const int row = names.indexOf ("Deep Bass");
    auto* hit = list.getComponentForRowNumber (row);
    ASSERT_NE (hit, nullptr);
    auto* rowComponent = hit->getParentComponent();
    ASSERT_NE (rowComponent, nullptr);
    const juce::Point<int> at (browser.getColumns().getColumnX (0) + 10, rowComponent->getHeight() / 2);
    auto* target = rowComponent->getComponentAt (at);
    ASSERT_EQ (target, rowComponent);
    {
        const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
        target->mouseDown (mouseEventAt (*target, at.toFloat()));
    }
    {
        const ScopedModifiers released ({});
        target->mouseUp (mouseEventAt (*target, at.toFloat(), juce::ModifierKeys()));
    }

    const auto loaded = bank.getChildFile ("Deep Bass.qzp").getFullPathName();
    EXPECT_EQ (p.getViewSettings().presetPath, loaded);
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), 0.6f, 1.0e-4f);
    EXPECT_EQ (Parts::presetBox (w).getShownName(), "Deep Bass");
    EXPECT_EQ (browser.getCurrentPresetPath(), loaded);
    EXPECT_TRUE (browser.isVisible());

    // Escape closes it (once faded in: a browser at alpha 0 is left as it is).
    ASSERT_TRUE (runMessageLoopUntil ([&] { return browser.getAlpha() >= 1.0f && ! browser.isFading(); }));
    EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE (w.getOverlays().presetBrowser.isVisible());
}
}
