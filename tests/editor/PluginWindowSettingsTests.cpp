/*
 * Exercises the plugin window's settings menu and settings side panel: builds the menu, walks or
 * runs its items, and checks the resulting view settings, settings files, editor bounds, ticks and
 * panel state. Each test opens a window through the HeaderTest fixture and calls buildSettingsMenu
 * before reading or running items, because ticks and actions come from the menu as last built.
 * Display-level choices start a rebuild behind the loading overlay, so tests that make one wait on
 * the message loop until the overlay hides. The helpers at the top read the two settings files and
 * drive panel rows the way a mouse would.
 */
#include "HeaderTestFixture.h"

#include "editor/Palettes.h"
#include "toolkit/LoadingOverlay.h"
#include "toolkit/ParameterMenus.h"
#include "toolkit/SettingsMenuTexts.h"

#include <limits>
#include <thread>

namespace settings_menu_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using namespace kelvane::testing::header;
    using Behaviour = tavric::SettingsSidePanel::Behaviour;
    namespace Text = tavric::SettingsMenuText;

    // Thirteen labels in 5% steps, with "0%" at index 6; these are the expected item texts of both
    // the Brightness and the Contrast submenus.
    const juce::StringArray levelTexts { "-30%", "-25%", "-20%", "-15%", "-10%", "-5%", "0%",
                                         "+5%", "+10%", "+15%", "+20%", "+25%", "+30%" };

    // Reads the whole file as text, for contains checks and for printing the file when an
    // expectation fails.
    static juce::String globalSettingsText() { return globalSettingsFile().loadFileAsString(); }
    static juce::String productSettingsText() { return productSettingsFile().loadFileAsString(); }

    // A number the product settings file holds, NaN when it holds none.
    static double productSetting (const char* key)
    {
        // A missing or unparsable file gives a null document and so NaN, like a missing key; since
        // NaN equals nothing, any EXPECT_EQ against it fails.
        const auto xml = juce::XmlDocument::parse (productSettingsFile());
        return xml != nullptr && xml->hasAttribute (key) ? xml->getDoubleAttribute (key)
                                                        : std::numeric_limits<double>::quiet_NaN();
    }

    // The panel's row with this text at its current level.
    static tavric::SettingsSidePanel::Row* findRow (tavric::SettingsSidePanel& panel, const juce::String& text)
    {
        // Only rows at the panel's current level are searched, and the first row with a matching
        // text is returned.
        for (auto& row : panel.getRows())
            if (row->item.text == text)
                return row.get();

        // Callers check for null before use where the row may be absent.
        return nullptr;
    }

    // Clicks the row as the mouse does; the panel acts on the message loop.
    static void clickRow (tavric::SettingsSidePanel::Row& row)
    {
        // A failed ASSERT here returns from this helper only, not from the calling test.
        ASSERT_TRUE (row.onClick != nullptr);
        row.onClick();
        // Lets the message loop run so the panel's queued reaction has happened before the caller
        // inspects it.
        runMessageLoop (30);
    }

//==============================================================================
TEST_F (HeaderTest, TheSettingsMenuHasItsFourteenPositions)
{
    auto& w = open();
    w.getSettingsMenu().buildSettingsMenu();
    const auto& menu = w.getSettingsMenu().getMenu();

    const auto texts = itemTexts (menu);
    // Fourteen top-level items, separators included; the joined texts are printed on failure to
    // show what was built.
    ASSERT_EQ (texts.size(), 14) << texts.joinIntoString (" | ");

    // One row per top-level item, in menu order; position is 1-based and used only in failure
    // messages.
    const struct
    {
        int position;
        // An empty text means the item's text is not fixed, so it is checked only for being
        // non-empty.
        const char* text; // "-" for a separator, "" for a text of ours
        bool subMenu;
    } table[] = {
        { 1, Text::oversampling, true },   { 2, "-", false },
        { 3, "", true },                   { 4, "-", false },
        { 5, Text::notifications, false }, { 6, Text::swapMouseButtons, false },
        { 7, "-", false },                 { 8, Text::guiAcceleration, false },
        { 9, Text::crtDisplay, false },    { 10, Text::graphicsControls, true },
        { 11, Text::windowSize, true },    { 12, "-", false },
        { 13, "", false },                 { 14, "", false },
    };

    int position = 0;
    // Walks the top level only; with the size asserted as 14, position stays within the table.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& row = table[position++];
        const auto& item = it.getItem();

        if (juce::String (row.text) == "-")
        {
            EXPECT_TRUE (item.isSeparator) << row.position;
            continue;
        }

        EXPECT_FALSE (item.isSeparator) << row.position;
        EXPECT_TRUE (item.text.isNotEmpty()) << row.position;
        if (juce::String (row.text).isNotEmpty())
        {
            EXPECT_EQ (item.text, row.text) << row.position;
        }
        EXPECT_EQ (item.subMenu != nullptr, row.subMenu) << row.position;
        // Any item without a submenu must carry an action, or choosing it would do nothing.
        EXPECT_FALSE (! row.subMenu && item.action == nullptr) << row.position;
    }

    EXPECT_EQ (itemTexts (*findItem (menu, Text::oversampling)->subMenu),
               juce::StringArray ({ "Off", "-", "2x", "4x", "8x", "16x" }));
    // texts[2] is position 3, whose text is not fixed, so it is looked up by whatever text the
    // menu holds.
    EXPECT_EQ (itemTexts (*findItem (menu, texts[2])->subMenu).size(), 2);

    const auto& graphics = *findItem (menu, Text::graphicsControls)->subMenu;
    EXPECT_EQ (itemTexts (graphics), juce::StringArray ({ Text::brightness, Text::contrast, "-", Text::reset }));
    EXPECT_EQ (itemTexts (*findItem (graphics, Text::brightness)->subMenu), levelTexts);
    EXPECT_EQ (itemTexts (*findItem (graphics, Text::contrast)->subMenu), levelTexts);
    EXPECT_EQ (itemTexts (*findItem (menu, Text::windowSize)->subMenu).size(), 3);

    // The items' values, written out: 0.05 steps as single-precision numbers.
    const auto& values = KelvaneSettingsMenu::displayLevelValues();
    // Each value is the step times 5% worked in double, then narrowed: i = 0 gives 5 * -6 / 100 =
    // -0.30, i = 6 gives 0, i = 12 gives +0.30; the float must match that exactly.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (values[i], (float) ((double) (5 * ((int) i - 6)) / 100.0)) << i;
}

// The table pins the tick ranges: 0.5 up to 0.985 ticks item 0, 0.99 to 1.01 ticks item 1, above
// 1.01 up to 2.0 ticks item 2, and anything outside, NaN or negative ticks none.
TEST_F (HeaderTest, WindowSizeTicksFollowTheStoredScale)
{
    auto& p = makeProcessor();
    auto& w = open();
    // Fetched again after each build, since buildSettingsMenu makes the menu anew.
    const auto& sizes = [&]() -> const juce::PopupMenu& { return *findItem (w.getSettingsMenu().getMenu(), Text::windowSize)->subMenu; };

    const struct
    {
        double scale;
        int ticked; // -1: none
    } table[] = {
        { 0.99, 1 }, { 0.985, 0 }, { 1.011, 2 }, { 1.01, 1 }, { 0.5, 0 }, { 0.49, -1 },
        { 0.75, 0 }, { 1.25, 2 }, { 2.0, 2 }, { 2.01, -1 },
        { std::numeric_limits<double>::quiet_NaN(), -1 }, { 1.0e300, -1 }, { -1.0, -1 },
    };

    for (auto& row : table)
    {
        // The scale is written straight into the view settings, as a loaded file would set it, and
        // the menu is rebuilt to read it.
        p.getViewSettings().windowScale = row.scale;
        w.getSettingsMenu().buildSettingsMenu();
        const auto texts = itemTexts (sizes());
        const auto ticked = tickedTexts (sizes());

        if (row.ticked < 0)
        {
            EXPECT_TRUE (ticked.isEmpty()) << row.scale;
        }
        else
        {
            EXPECT_EQ (ticked, juce::StringArray (texts[row.ticked])) << row.scale;
        }
    }
}

TEST_F (HeaderTest, WindowSizeSetsTheEditorBoundsAndSavesTheScale)
{
    auto& p = makeProcessor();
    auto& w = open();
    w.getSettingsMenu().buildSettingsMenu();
    const auto texts = itemTexts (*findItem (w.getSettingsMenu().getMenu(), Text::windowSize)->subMenu);

    const struct
    {
        int item;
        double scale;
        int width, height;
    } table[] = { { 2, 1.25, 1200, 662 }, { 0, 0.75, 720, 397 }, { 1, 1.0, 960, 530 } };

    for (auto& row : table)
    {
        ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::windowSize, texts[row.item] }));
        EXPECT_EQ (p.getViewSettings().windowScale, row.scale);
        EXPECT_EQ (editor->getWidth(), row.width) << row.scale;
        EXPECT_EQ (editor->getHeight(), row.height) << row.scale;
        // The chosen scale must also reach the product settings file under the WindowSize key.
        EXPECT_EQ (productSetting ("WindowSize"), row.scale) << productSettingsText();
    }
}

TEST_F (HeaderTest, ALevelTicksOnlyWhenItEqualsAnItemExactly)
{
    auto& p = makeProcessor();
    auto& w = open();
    const auto& overlay = Parts::loadingOverlay (w);

    for (const char* which : { Text::brightness, Text::contrast })
    {
        const bool isBrightness = juce::String (which) == Text::brightness;
        // A reference, so the writes below change the stored level the menu reads.
        auto& level = isBrightness ? p.getViewSettings().displayBrightness : p.getViewSettings().displayContrast;
        const auto ticked = [&]
        {
            w.getSettingsMenu().buildSettingsMenu();
            return tickedTexts (*findItem (w.getSettingsMenu().getMenu(), { Text::graphicsControls, which })->subMenu);
        };

        w.getSettingsMenu().buildSettingsMenu();
        ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::graphicsControls, which, "+5%" }));
        // Compared exactly: the item must store the float 0.05f itself.
        EXPECT_EQ (level, 0.05f) << which;
        EXPECT_EQ (ticked(), juce::StringArray ("+5%")) << which;

        // As a settings file may hand it back.
        level = 0.0500001f;
        // A value a hair off 0.05f ticks nothing, because the tick is an exact comparison, not one
        // within a tolerance.
        EXPECT_TRUE (ticked().isEmpty()) << which;

        // A damaged file: nothing is ticked, nothing breaks.
        for (float damaged : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
        {
            // NaN, infinity and a huge value stand for a damaged file; the menu must still build
            // with no level ticked.
            level = damaged;
            EXPECT_TRUE (ticked().isEmpty()) << which << " " << damaged;
        }

        level = 0.0f;
        EXPECT_EQ (ticked(), juce::StringArray ("0%")) << which;

        // The choice above started a rebuild under the overlay; waiting for it to hide keeps the
        // second pass from overlapping the first.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! overlay.isVisible(); }));
    }
}

TEST_F (HeaderTest, ToggleItemsStoreTheirKeysAndTheirFlags)
{
    // All three global toggles start off and the CRT display starts on in the product file, so
    // each click must write the opposite value given in onAttribute.
    writeGlobalSettings ("QZ-pn1=\"0\" QZ-LHMouse=\"0\" QZ-AccelerateGUI=\"0\"");
    writeProductSettings ("QZ-KelvaneCRT=\"1\"");
    auto& p = makeProcessor();
    auto& w = open();

    const struct
    {
        const char* text;
        // The CRT toggle is kept in the product file, the others in the global file.
        bool productFile;
        const char* onAttribute;
    } table[] = {
        { Text::notifications, false, "QZ-pn1=\"1\"" },
        { Text::swapMouseButtons, false, "QZ-LHMouse=\"1\"" },
        { Text::guiAcceleration, false, "QZ-AccelerateGUI=\"1\"" },
        { Text::crtDisplay, true, "QZ-KelvaneCRT=\"0\"" },
    };

    for (auto& row : table)
    {
        w.getSettingsMenu().buildSettingsMenu();
        // Read before the click and compared after a rebuild: the tick must flip.
        const bool tickedBefore = findItem (w.getSettingsMenu().getMenu(), row.text)->isTicked;

        ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { row.text })) << row.text;
        const auto file = row.productFile ? productSettingsText() : globalSettingsText();
        EXPECT_TRUE (file.contains (row.onAttribute)) << row.text << "\n" << file;

        w.getSettingsMenu().buildSettingsMenu();
        EXPECT_NE (findItem (w.getSettingsMenu().getMenu(), row.text)->isTicked, tickedBefore) << row.text;
    }

    EXPECT_TRUE (p.getViewSettings().swapMouseButtons);
    EXPECT_TRUE (p.getViewSettings().accelerateGui);
    // CRT started on, so its single click turned it off.
    EXPECT_FALSE (w.isCrtOn());

    // Swapped buttons reach every control that takes them.
    EXPECT_TRUE (Parts::shiftButton (w).getSwapMouseButtons());

    // The context went on at once, on the editor; it goes off at once too.
    EXPECT_EQ (w.getOpenGLContext().getTargetComponent(), editor.get());
    // Running the item again turns acceleration off, and the context is detached at once rather
    // than later.
    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::guiAcceleration }));
    EXPECT_EQ (w.getOpenGLContext().getTargetComponent(), nullptr);
    EXPECT_FALSE (p.getViewSettings().accelerateGui);
    EXPECT_TRUE (globalSettingsText().contains ("QZ-AccelerateGUI=\"0\""));

    // Acceleration is read again when the menu is built.
    writeGlobalSettings ("QZ-pn1=\"0\" QZ-AccelerateGUI=\"1\"");
    w.getSettingsMenu().buildSettingsMenu();
    EXPECT_TRUE (p.getViewSettings().accelerateGui);
    EXPECT_TRUE (findItem (w.getSettingsMenu().getMenu(), Text::guiAcceleration)->isTicked);
}

TEST_F (HeaderTest, OversamplingItemsTickTheIndexAndSetIt)
{
    auto& p = makeProcessor();
    auto& w = open();

    // Ends on "2x", which is index 1 of the parameter because the separator takes no index (Off is
    // 0).
    for (const char* choice : { "4x", "Off", "16x", "2x" })
    {
        w.getSettingsMenu().buildSettingsMenu();
        ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::oversampling, choice }));
        w.getSettingsMenu().buildSettingsMenu();
        EXPECT_EQ (tickedTexts (*findItem (w.getSettingsMenu().getMenu(), Text::oversampling)->subMenu), juce::StringArray (choice));
    }

    EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getIndex(), 1);

    // An item kept past its window does nothing.
    w.getSettingsMenu().buildSettingsMenu();
    // The action is copied out while the window lives; after close it must not touch the
    // parameter, which stays at 1.
    const auto action = findItem (w.getSettingsMenu().getMenu(), { Text::oversampling, "8x" })->action;
    close();
    action();
    EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getIndex(), 1);
}

// A static function, so no window is needed; the same text can give different behaviours by path,
// as Reset shows at the top, under Graphics Controls and under Window Size, and an unknown or
// mismatched path falls to choice or closeAndRun as the last rows show.
TEST_F (HeaderTest, PanelBehaviourFollowsTheItemAndItsSubmenu)
{
    const struct
    {
        juce::StringArray path;
        juce::String text;
        Behaviour expected;
    } table[] = {
        { {}, Text::notifications, Behaviour::toggle },
        { {}, Text::swapMouseButtons, Behaviour::toggle },
        { {}, Text::guiAcceleration, Behaviour::toggle },
        { {}, Text::crtDisplay, Behaviour::toggle },
        { {}, Text::oversampling, Behaviour::closeAndRun },
        { {}, "About Kelvane", Behaviour::closeAndRun },
        { {}, Text::reset, Behaviour::closeAndRun },
        { { Text::oversampling }, "4x", Behaviour::choice },
        { { Text::graphicsControls, Text::brightness }, "+5%", Behaviour::choice },
        { { Text::graphicsControls, Text::contrast }, "-30%", Behaviour::choice },
        { { Text::windowSize }, "125%", Behaviour::choice },
        { { Text::graphicsControls }, Text::reset, Behaviour::runAndStay },
        { { Text::graphicsControls }, Text::brightness, Behaviour::closeAndRun },
        { { Text::windowSize }, Text::reset, Behaviour::choice },
        { { "Copy / Paste Settings" }, "Copy Settings", Behaviour::closeAndRun },
        { { Text::brightness }, Text::notifications, Behaviour::choice },
        { { Text::notifications }, Text::notifications, Behaviour::closeAndRun },
    };

    for (auto& row : table)
        EXPECT_EQ (KelvaneSettingsMenu::settingsPanelBehaviour (row.path, row.text), row.expected)
            << row.path.joinIntoString (" > ") << " > " << row.text;
}

TEST_F (HeaderTest, OptionsOpensAndClosesThePanelOverTheWindow)
{
    auto& w = open();
    Parts::presetBrowser (w).setVisible (true);

    // The button's handler is called directly, as a click would.
    ASSERT_TRUE (Parts::optionsButton (w).onClick != nullptr);
    Parts::optionsButton (w).onClick();
    auto* panel = Parts::settingsPanel (w);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), &w);
    // The panel is a child of the window covering all of it, and opening it hides the preset
    // browser.
    EXPECT_EQ (panel->getBounds(), w.getLocalBounds());
    EXPECT_FALSE (Parts::presetBrowser (w).isVisible());
    EXPECT_NE (findRow (*panel, Text::notifications), nullptr);

    // Calling showOptions while the panel is open closes it.
    w.getSettingsMenu().showOptions();
    EXPECT_EQ (Parts::settingsPanel (w), nullptr);
}

TEST_F (HeaderTest, ResetKeepsThePanelOpenAndTheLinkClosesItFirst)
{
    auto& p = makeProcessor();
    auto& w = open();
    juce::StringArray opened;
    // Starts true, so the later check passes only if the opener ran and saw the panel already
    // closed.
    bool panelOpenWhenLinked = true;
    // The opener records the address and the panel state at the moment it is asked, and reports
    // success.
    w.getHeader().setWebAddressOpener ([&] (const juce::String& address)
    {
        panelOpenWhenLinked = w.getSettingsMenu().isSettingsPanelOpen();
        opened.add (address);
        return true;
    });

    w.getSettingsMenu().showOptions();
    auto* panel = Parts::settingsPanel (w);
    ASSERT_NE (panel, nullptr);

    // Non-zero levels so that Reset has something to undo.
    p.getViewSettings().displayBrightness = 0.1f;
    p.getViewSettings().displayContrast = -0.2f;

    auto* graphics = findRow (*panel, Text::graphicsControls);
    ASSERT_NE (graphics, nullptr);
    clickRow (*graphics);
    // Clicking a row with a submenu moves the panel into it; the path lists the texts walked so
    // far.
    ASSERT_EQ (panel->getPath(), juce::StringArray (Text::graphicsControls));

    auto* reset = findRow (*panel, Text::reset);
    ASSERT_NE (reset, nullptr);
    clickRow (*reset);
    // Same pointer: Reset ran without closing or replacing the panel.
    EXPECT_EQ (Parts::settingsPanel (w), panel);
    EXPECT_EQ (p.getViewSettings().displayBrightness, 0.0f);
    EXPECT_EQ (p.getViewSettings().displayContrast, 0.0f);
    EXPECT_EQ (productSetting ("Brightness"), 0.0);
    EXPECT_EQ (productSetting ("Contrast"), 0.0);
    // Reset changed the display levels, so a rebuild runs; it must finish before the next click.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! Parts::loadingOverlay (w).isVisible(); }));

    // A Brightness value keeps its submenu shown.
    clickRow (*findRow (*panel, Text::brightness));
    // Choosing a level stays on the Brightness submenu instead of closing the panel.
    clickRow (*findRow (*panel, "-10%"));
    EXPECT_EQ (Parts::settingsPanel (w), panel);
    EXPECT_EQ (panel->getPath(), juce::StringArray ({ Text::graphicsControls, Text::brightness }));
    EXPECT_EQ (p.getViewSettings().displayBrightness, -0.1f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! Parts::loadingOverlay (w).isVisible(); }));

    // Back to the top, then the link: the panel goes before the browser is asked.
    panel->goBack();
    runMessageLoop (30);
    panel->goBack();
    runMessageLoop (30);
    ASSERT_TRUE (panel->getPath().isEmpty());

    // Positions 13 and 14: the link and About.
    const auto linkText = itemTexts (w.getSettingsMenu().getMenu())[12];
    auto* link = findRow (*panel, linkText);
    ASSERT_NE (link, nullptr);
    // The link may be disabled, in which case its click is not tried.
    if (link->item.isEnabled)
    {
        clickRow (*link);
        EXPECT_EQ (Parts::settingsPanel (w), nullptr);
        ASSERT_EQ (opened.size(), 1);
        EXPECT_FALSE (panelOpenWhenLinked);
    }

    // About closes it too, and shows the about window.
    w.getSettingsMenu().showOptions();
    panel = Parts::settingsPanel (w);
    ASSERT_NE (panel, nullptr);
    // Index 13 is position 14, the About item.
    clickRow (*findRow (*panel, itemTexts (w.getSettingsMenu().getMenu())[13]));
    EXPECT_EQ (Parts::settingsPanel (w), nullptr);
    EXPECT_TRUE (Parts::aboutWindow (w).isVisible());
}

//==============================================================================
TEST_F (HeaderTest, ABrightnessChoiceIsSavedAndRebuildsEverythingInTheNewColour)
{
    // Palette 3 with CRT off, so the expected colours after the change are paletteColours (3,
    // false, 0.2, 0).
    writeProductSettings ("QZ-KelvanePalette=\"3\" QZ-KelvaneCRT=\"0\"");
    auto& p = makeProcessor();
    auto& w = open();
    const auto& overlay = Parts::loadingOverlay (w);

    const auto before = w.currentPaletteColours();
    // The bar and the flip button are the areas whose pixels are counted before and after.
    const auto barArea = Parts::bar (w, 10).getBounds();
    const auto flipArea = Parts::flipButton (w).getBounds();

    {
        const auto picture = paintToImage (w);
        ASSERT_GT (countColour (picture, barArea, before.foreground), 0);
        ASSERT_GT (countColour (picture, flipArea, before.foreground), 0);
    }

    w.getSettingsMenu().buildSettingsMenu();
    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::graphicsControls, Text::brightness, "+20%" }));
    // Visible right after the choice: the rebuild is under way and the stored values are already
    // updated.
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (p.getViewSettings().displayBrightness, 0.2f);
    EXPECT_NEAR (productSetting ("Brightness"), 0.2, 1.0e-6) << productSettingsText();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! overlay.isVisible(); }));
    // Once hidden, the overlay's timer must be stopped too.
    EXPECT_FALSE (overlay.isTimerRunning());

    const auto after = paletteColours (3, false, 0.2f, 0.0f);
    // Guards the pixel checks below, which would prove nothing if the colour did not change.
    ASSERT_NE (after.foreground, before.foreground);
    EXPECT_EQ (w.currentPaletteColours(), after);

    const auto picture = paintToImage (w);
    EXPECT_GT (countColour (picture, barArea, after.foreground), 0);
    EXPECT_EQ (countColour (picture, barArea, before.foreground), 0);
    EXPECT_GT (countColour (picture, flipArea, after.foreground), 0);
    EXPECT_EQ (countColour (picture, flipArea, before.foreground), 0);

    // The header was built again too, and the lists hold each control once.
    EXPECT_EQ (Parts::lockableButtons (w).size(), 9);
    EXPECT_EQ (Parts::lockableKnobs (w).size(), 10);
}

TEST_F (HeaderTest, ALockedKnobShowsItsLockAsSoonAsTheRebuildEnds)
{
    auto& p = makeProcessor();
    auto& w = open();
    const auto& overlay = Parts::loadingOverlay (w);
    auto& mix = Parts::mixKnob (w);
    auto& speed = Parts::speedKnob (w);

    mix.setLocked (true);
    // The lock update stores the locked parameter in the view settings by its name, here cut to at
    // most 50 characters.
    w.getControlPanel().actionListenerCallback (tavric::ActionMessage::lockParameterUpdate);
    ASSERT_TRUE (p.getViewSettings().lockedParameters.contains (p.getKelvaneParameters().mixParameter->getName (50)));
    ASSERT_TRUE (mix.getLockIcon().isVisible());

    w.getSettingsMenu().buildSettingsMenu();
    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::graphicsControls, Text::contrast, "+10%" }));

    // Seen the moment the overlay goes: the restore a second later is not waited for.
    bool lockedWhenShown = false, iconWhenShown = false, speedUnlocked = false;
    // The predicate samples the knobs on the first loop pass where the overlay is hidden, then
    // ends the wait.
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        if (overlay.isVisible())
            return false;

        lockedWhenShown = mix.isLocked();
        iconWhenShown = mix.getLockIcon().isVisible();
        speedUnlocked = ! speed.isLocked() && ! speed.getLockIcon().isVisible();
        return true;
    }));

    EXPECT_TRUE (lockedWhenShown);
    EXPECT_TRUE (iconWhenShown);
    EXPECT_TRUE (speedUnlocked);
    EXPECT_TRUE (p.getViewSettings().lockedParameters.contains (p.getKelvaneParameters().mixParameter->getName (50)));
}

TEST_F (HeaderTest, QuickChoicesRunInOrderAndTheLastHidesTheOverlay)
{
    auto& p = makeProcessor();
    auto& w = open();
    const auto& overlay = Parts::loadingOverlay (w);

    // Each rebuild replaces children of the window; the overlay must cover
    // every one of them, the second included.
    struct RebuildWatch : juce::ComponentListener
    {
        explicit RebuildWatch (const juce::Component& o) : overlay (o) {}

        // Counts each change of the window's children; coveredEveryTime turns false for good the
        // first time one happens with the overlay hidden.
        void componentChildrenChanged (juce::Component&) override
        {
            ++changes;
            coveredEveryTime = coveredEveryTime && overlay.isVisible();
        }

        const juce::Component& overlay;
        int changes = 0;
        bool coveredEveryTime = true;
    } watch (overlay);
    // Removed again before the watch goes out of scope.
    w.addComponentListener (&watch);

    // Both handed over before either job can take the message thread.
    w.getSettingsMenu().buildSettingsMenu();
    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::graphicsControls, Text::contrast, "+30%" }));
    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { Text::graphicsControls, Text::contrast, "-15%" }));
    // The stored value is the later choice at once, before either rebuild has run.
    EXPECT_EQ (p.getViewSettings().displayContrast, -0.15f);

    // The overlay stays until the second job is done.
    bool sawColoursWithOverlayHidden = false;
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        if (overlay.isVisible())
            return false;

        // Brightness stays 0, so hidden-overlay colours must be those of contrast -0.15, the
        // second choice.
        sawColoursWithOverlayHidden = w.currentPaletteColours() == paletteColours (w.getPaletteIndex(), w.isCrtOn(), 0.0f, -0.15f);
        return true;
    }));
    EXPECT_TRUE (sawColoursWithOverlayHidden);
    EXPECT_GE (watch.changes, 4); // two rebuilds, each a new mark and a new keyboard
    EXPECT_TRUE (watch.coveredEveryTime);
    w.removeComponentListener (&watch);
    EXPECT_EQ (Parts::mixKnob (w).getStyle().pointerColour, w.currentPaletteColours().foreground);

    // Nothing left running that would show it again.
    runMessageLoop (200);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (HeaderTest, ClosingWhileAJobWaitsForTheLockReturnsAtOnce)
{
    auto& p = makeProcessor();

    for (int round = 0; round < 3; ++round)
    {
        auto& w = open();
        // Brightness 0, -0.05 and -0.10 across the rounds, so each rebuild has a changed value.
        p.getViewSettings().displayBrightness = -0.05f * (float) round;
        w.rebuildForDisplaySettings();

        // The worker is now blocked on the message thread, which is this one.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        close();
        // close must return well within 2000 ms instead of waiting on the blocked worker.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << round;
        // Lets callbacks left by the closed window drain before the next round opens one.
        runMessageLoop (50);
    }

    // The worker still serves the next window.
    auto& w = open();
    // A fresh window's rebuild must still finish and hide its overlay.
    w.rebuildForDisplaySettings();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! Parts::loadingOverlay (w).isVisible(); }));
}
}
