// Frame: where the panel opens, its layout, theme and dark mode, the status
// line in the title bar, closing by key and by press, the search field's
// events, and pictures of the open panel against references. Headless.

#include "PresetBrowserPanelFixture.h"

#include "EastAsianNames.h"
#include "toolkit/TavricFonts.h"

#include "browser/PresetBrowserListParts.h"

#include "settings/GlobalSettings.h"
#include "toolkit/TavricLookAndFeel.h"

using namespace kelvane::testing;

// Named: the target builds several test files as one.
namespace browser_frame_tests
{
    using Browser = tavric::PresetBrowser;
    using Theme = Browser::BrowserTheme;

    // Fixture for the frame tests, built on PresetBrowserPanelTest, which supplies browser,
    // parent, the loads counter and the message-loop and painting helpers used below.
    class BrowserFrameTest : public PresetBrowserPanelTest
    {
    protected:
        // Opens and waits until the fade-in has ended (alpha 1).
        void openFully()
        {
            // openAndScan comes first, then the loop runs until isFading turns false. A failed
            // ASSERT here returns only from this helper, so the test is marked failed but the
            // caller carries on.
            openAndScan();
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isFading(); }));
            ASSERT_FLOAT_EQ (browser->getAlpha(), 1.0f);
            ASSERT_TRUE (browser->isVisible());
        }

        // Runs the field's asynchronous text-change and key messages.
        static void settle()  { runMessageLoop (30); }

        // Parses the settings file fresh on every call, so it sees what the toggle just wrote.
        // "(none)" means the XML parsed but has no QZ-DarkMode attribute, and "(no file)" means
        // parseXML returned null. Tests compare against these two markers and against "1" and "0".
        static juce::String storedDarkMode()
        {
            tavric::GlobalSettings settings;
            const auto file = juce::File (settings.getGlobalSettingsFile());
            const auto xml = juce::parseXML (file);
            return xml != nullptr ? xml->getStringAttribute ("QZ-DarkMode", "(none)") : juce::String ("(no file)");
        }
    };

    // Gives failure messages the actual rectangle as text, next to gtest's own output.
    juce::String describe (juce::Rectangle<int> r)  { return r.toString(); }

//==============================================================================
TEST_F (BrowserFrameTest, OpensCentredAndKeepsEightPixelsFromTheEdgesWhereItCan)
{
    // One placement: the parent's size, the panel size asked for, and the panel rectangle
    // expected.
    struct Case
    {
        int parentWidth, parentHeight, preferredWidth, preferredHeight;
        juce::Rectangle<int> panel;
    };

    // Worked through, the first row centres 850 x 490 in 960 x 530 at ((960 - 850) / 2, (530 -
    // 490) / 2) = (55, 20). The second lacks room, so the panel fills the parent less 8 on each
    // side: 400 - 16 = 384 by 250 - 16 = 234. The raised wish centres 320 x 220 at (320, 155). The
    // odd row's halves of 55.5 and 20.5 round down to 55 and 20.
    const Case cases[] = {
        { 960, 530, 850, 490, { 55, 20, 850, 490 } },
        { 400, 250, 850, 490, { 8, 8, 384, 234 } },
        // Never below 320 x 220, even beyond the window's edges.
        { 300, 200, 850, 490, { 8, 8, 320, 220 } },
        // A wish below the minimum is raised to it, and centred.
        { 960, 530, 200, 100, { 320, 155, 320, 220 } },
        { 960, 530, 760, 330, { 100, 100, 760, 330 } },
        // Odd room: integer halves.
        { 961, 531, 850, 490, { 55, 20, 850, 490 } },
    };

    // The same browser is reopened for every row without a close in between, so each open must
    // recompute the panel from the current parent size and wish.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parentWidth) + " x " + juce::String (c.parentHeight) + " wanting "
                      + juce::String (c.preferredWidth) + " x " + juce::String (c.preferredHeight));

        parent.setSize (c.parentWidth, c.parentHeight);
        browser->setPreferredPanelSize (c.preferredWidth, c.preferredHeight);
        browser->open ([this] { ++loads; });

        // The browser itself always covers the whole parent, the shaded area; only the panel
        // rectangle inside it follows the case.
        EXPECT_EQ (browser->getBounds(), parent.getLocalBounds());
        EXPECT_EQ (browser->getPanelBounds(), c.panel) << describe (browser->getPanelBounds());
        EXPECT_EQ (browser->getCentredPosition(), c.panel.getPosition());
        EXPECT_TRUE (browser->isVisible());
        EXPECT_TRUE (browser->isFading());   // fading in
        // The title keeps a fixed offset of (14, 9) from the panel's corner, so it moves with
        // every placement.
        EXPECT_EQ (browser->titleLabel.getPosition(), c.panel.getPosition() + juce::Point<int> (14, 9));
    }

    // Opening only hands over the callback; no row loads a preset, so the counter stays at zero.
    EXPECT_EQ (loads, 0);
}

TEST_F (BrowserFrameTest, OpeningTakesTheLoadCallbackAndStartsAScan)
{
    // One preset on disk, so the scan started by openAndScan has exactly one entry to find.
    writePreset ("Factory/Pads/Warm.qzp");
    // This earlier callback fails the test if it ever runs, so the load below proves that open
    // replaced it.
    browser->getLibrary().setLoadCallback ([] { FAIL() << "the bound callback must be replaced"; });

    openAndScan();
    EXPECT_EQ (browser->getLibrary().getEntries().size(), 1u);

    // Loading needs a current preset path; a count of 1 shows that loadCurrentPreset reached the
    // callback passed to open.
    browser->setCurrentPresetPath (path ("Factory/Pads/Warm.qzp"));
    browser->getLibrary().loadCurrentPreset();
    EXPECT_EQ (loads, 1);
}

TEST_F (BrowserFrameTest, ResizedBeforeTheFirstOpenLaysOutAtOneOneWithThePreferredSize)
{
    // The fixture's browser wants 850 x 490.
    browser->setBounds (parent.getLocalBounds());
    // The title at (1 + 14, 1 + 9) = (15, 10) and the preset list at (331, 107) use the same
    // offsets as the window's layout test, moved to the (1, 1) origin.
    EXPECT_EQ (browser->getPanelBounds(), juce::Rectangle<int> (1, 1, 850, 490));
    EXPECT_EQ (browser->titleLabel.getBounds(), juce::Rectangle<int> (15, 10, 240, 24));
    EXPECT_EQ (browser->presetList->getBounds(), juce::Rectangle<int> (1 + 330, 1 + 106, 506, 370));

    // A browser as constructed: 760 x 330 and nothing placed yet.
    Browser fresh;
    EXPECT_EQ (fresh.getPreferredPanelWidth(), 760);
    EXPECT_EQ (fresh.getPreferredPanelHeight(), 330);
    // A fresh browser reports (1, 1) as its centred position but has an empty panel until it is
    // given a size.
    EXPECT_EQ (fresh.getCentredPosition(), juce::Point<int> (1, 1));
    EXPECT_TRUE (fresh.getPanelBounds().isEmpty());
    EXPECT_FALSE (fresh.isVisible());

    // A size alone lays out the default 760 x 330 panel at (1, 1); no open is needed.
    fresh.setSize (960, 530);
    EXPECT_EQ (fresh.getPanelBounds(), juce::Rectangle<int> (1, 1, 760, 330));

    // Once placed, a later wish waits for the next open.
    browser->setPreferredPanelSize (500, 300);
    // resized keeps the panel at 850 x 490: the new wish is stored but applied only by open.
    browser->resized();
    EXPECT_EQ (browser->getPanelBounds(), juce::Rectangle<int> (1, 1, 850, 490));
    browser->open ({});
    // With the fixture's parent at 960 x 530, as in the first placement case, open centres 500 x
    // 300 at ((960 - 500) / 2, (530 - 300) / 2) = (230, 115).
    EXPECT_EQ (browser->getPanelBounds(), juce::Rectangle<int> (230, 115, 500, 300));
}

// The window's 850 x 490 panel at (55, 20): columns of 131, 148 and 506,
// column heads from y0 + 58, lists from y0 + 82, preset rows from y0 + 106.
TEST_F (BrowserFrameTest, TheWindowsPanelIsLaidOutAsDrawn)
{
    browser->open ({});
    // ASSERT so the offset table below, written against (55, 20), is never compared from another
    // origin.
    ASSERT_EQ (browser->getPanelBounds(), juce::Rectangle<int> (55, 20, 850, 490));
    const int x0 = 55, y0 = 20;
    auto& b = *browser;

    // Each row names the part for the failure message, refers to the child itself, and gives its
    // bounds as offsets from the panel's corner.
    const struct
    {
        const char* name;
        juce::Component& part;
        juce::Rectangle<int> bounds;
    } table[] = {
        { "title", b.titleLabel, { x0 + 14, y0 + 9, 240, 24 } },
        { "close", b.closeButton, { x0 + 818, y0 + 10, 22, 22 } },
        { "dark mode", b.darkModeButton, { x0 + 790, y0 + 10, 22, 22 } },
        { "search", b.searchEditor, { x0 + 652, y0 + 11, 130, 20 } },
        { "BANKS", b.banksLabel, { x0 + 14, y0 + 58, 85, 24 } },
        { "remove bank", b.removeBankButton, { x0 + 125, y0 + 59, 20, 20 } },
        { "add bank", b.addBankButton, { x0 + 103, y0 + 59, 20, 20 } },
        { "bank photo", b.bankPhotoButton, { x0 + 14, y0 + 454, 20, 20 } },
        { "import", b.importButton, { x0 + 103, y0 + 454, 20, 20 } },
        { "export", b.exportButton, { x0 + 125, y0 + 454, 20, 20 } },
        { "CATEGORIES", b.categoriesLabel, { x0 + 164, y0 + 58, 102, 24 } },
        { "remove category", b.removeCategoryButton, { x0 + 292, y0 + 59, 20, 20 } },
        { "add category", b.addCategoryButton, { x0 + 270, y0 + 59, 20, 20 } },
        { "PRESETS", b.presetsLabel, { x0 + 330, y0 + 58, 438, 24 } },
        { "delete preset", b.deletePresetButton, { x0 + 816, y0 + 59, 20, 20 } },
        { "move", b.moveButton, { x0 + 794, y0 + 59, 20, 20 } },
        { "show in folder", b.showInFolderButton, { x0 + 772, y0 + 59, 20, 20 } },
        { "bank list", b.bankList, { x0 + 14, y0 + 82, 131 + 6, 366 } },
        { "category list", *b.categoryList, { x0 + 164, y0 + 82, 148, 394 } },
        { "preset list", *b.presetList, { x0 + 330, y0 + 106, 506, 370 } },
    };

    // Every row is checked even after a failure, and the actual bounds are printed, so the whole
    // table can be corrected in one run.
    for (const auto& row : table)
        EXPECT_EQ (row.part.getBounds(), row.bounds) << row.name << ": " << describe (row.part.getBounds());

    // The preset columns fit the list.
    const auto& widths = b.getColumns().columnWidths;
    // Joined into one string so a mismatch shows all four widths together. They total 189 + 56 +
    // 135 + 96 = 476, inside the preset list's width of 506.
    EXPECT_EQ (juce::String (widths[0]) + " " + juce::String (widths[1]) + " " + juce::String (widths[2]) + " "
                   + juce::String (widths[3]),
               "189 56 135 96");
}

// The smallest panels: nothing gets a negative size, and the frame's own
// children stay inside the panel's width.
TEST_F (BrowserFrameTest, SmallPanelsGiveNoPartANegativeSize)
{
    // Sizes run from one that still fits the minimum panel with margins down to 100 x 60, far
    // below 320 x 220.
    const juce::Point<int> parents[] = { { 400, 250 }, { 300, 200 }, { 100, 60 } };

    for (auto size : parents)
    {
        SCOPED_TRACE (size.toString());
        parent.setSize (size.x, size.y);
        browser->open ({});
        const auto panel = browser->getPanelBounds();

        // Every child, including those not in the layout table, must end with a width and height
        // of at least zero.
        for (auto* child : browser->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << child->getName();
            EXPECT_GE (child->getHeight(), 0) << child->getName();
        }

        // Only these four must stay inside the panel horizontally: the close button and search
        // field at the title bar's right end, and the preset list and delete button at the preset
        // column's right.
        for (juce::Component* part : { (juce::Component*) &browser->closeButton, (juce::Component*) &browser->searchEditor,
                                       (juce::Component*) browser->presetList.get(), (juce::Component*) &browser->deletePresetButton })
        {
            EXPECT_GE (part->getX(), panel.getX());
            EXPECT_LE (part->getRight(), panel.getRight());
        }
    }
}

//==============================================================================
TEST_F (BrowserFrameTest, ThemesHoldTheirThirteenColours)
{
    // Pointer-to-member rows let one loop check the same field in both themes; each row holds the
    // expected ARGB value for light and for dark.
    const struct
    {
        const char* name;
        juce::Colour Theme::*field;
        juce::uint32 light, dark;
    } table[] = {
        { "panelBackground", &Theme::panelBackground, 0xfff7f7f4, 0xff17191e },
        { "separator", &Theme::separator, 0xffd8d8d2, 0x13ffffff },
        { "panelOutline", &Theme::panelOutline, 0xffbdbdb7, 0x1cffffff },
        { "accent", &Theme::accent, 0xffd8ded8, 0x3862bfdc },
        { "text", &Theme::text, 0xff202020, 0xdbffffff },
        { "title", &Theme::title, 0xff4a4a46, 0x9effffff },
        { "dim", &Theme::dim, 0xff74746f, 0x7affffff },
        { "editorBackground", &Theme::editorBackground, 0xffffffff, 0xff101216 },
        { "editorOutline", &Theme::editorOutline, 0xffa8aca8, 0x1cffffff },
        { "editorFocus", &Theme::editorFocus, 0xff777d77, 0xeb62bfdc },
        { "headerBackground", &Theme::headerBackground, 0xffeeeeee, 0xff202329 },
        { "stripe", &Theme::stripe, 0x8ceeeeee, 0xa6202329 },
        { "shade", &Theme::shade, 0x47000000, 0xb8000000 },
    };

    // forMode (false) is the light theme and forMode (true) the dark one, matching isDarkMode.
    const auto light = Theme::forMode (false), dark = Theme::forMode (true);

    for (const auto& row : table)
    {
        EXPECT_EQ (light.*row.field, juce::Colour (row.light)) << row.name;
        EXPECT_EQ (dark.*row.field, juce::Colour (row.dark)) << row.name;
    }

    // The placeholder: dim at 75 %.
    EXPECT_EQ (light.placeholder(), juce::Colour (0xbf74746f));
    // placeholder keeps dim's RGB and sets the alpha to 0xbf (191 of 255, about 75 %) rather than
    // scaling it. So the dark dim 0x7affffff becomes 0xbfffffff, not a quarter less than 0x7a.
    EXPECT_EQ (dark.placeholder(), juce::Colour (0xbfffffff));
}

TEST_F (BrowserFrameTest, ConstructionBuildsTheChildrenHiddenInTheLightTheme)
{
    auto& b = *browser;
    EXPECT_FALSE (b.isVisible());
    // The browser stays above its siblings and accepts keyboard focus from the start.
    EXPECT_TRUE (b.isAlwaysOnTop());
    EXPECT_TRUE (b.getWantsKeyboardFocus());
    EXPECT_FALSE (b.isDarkMode());

    EXPECT_EQ (b.titleLabel.getText(), "Preset Browser");
    EXPECT_EQ (b.banksLabel.getText(), "BANKS");
    EXPECT_EQ (b.categoriesLabel.getText(), "CATEGORIES");
    EXPECT_EQ (b.presetsLabel.getText(), "PRESETS");
    EXPECT_TRUE (b.titleLabel.getFont().isBold());
    EXPECT_FLOAT_EQ (b.titleLabel.getFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (b.banksLabel.getFont().getHeight(), 13.0f);
    EXPECT_FALSE (b.statusLabel.getFont().isBold());
    EXPECT_FLOAT_EQ (b.statusLabel.getFont().getHeight(), 12.0f);
    EXPECT_EQ (b.statusLabel.getJustificationType(), juce::Justification (juce::Justification::centredRight));

    // No label takes mouse clicks, for itself or for its children, so presses on a label reach the
    // browser, whose mouseDown decides between keeping and closing.
    for (auto* label : { &b.titleLabel, &b.statusLabel, &b.banksLabel, &b.categoriesLabel, &b.presetsLabel })
    {
        // Both start true, so the check fails unless getInterceptsMouseClicks writes false into
        // each.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << label->getText();
        EXPECT_EQ (label->getParentComponent(), &b);
        EXPECT_TRUE (label->isVisible());
    }

    // Icons by their ids, in the light colours.
    const std::pair<tavric::PresetBrowserIconButton*, int> icons[] = {
        { &b.darkModeButton, 8 }, { &b.addBankButton, 0 },       { &b.removeBankButton, 1 },   { &b.bankPhotoButton, 7 },
        { &b.importButton, 3 },   { &b.exportButton, 4 },        { &b.addCategoryButton, 0 },  { &b.removeCategoryButton, 1 },
        { &b.moveButton, 2 },     { &b.deletePresetButton, 5 },  { &b.showInFolderButton, 6 },
    };

    // Ids repeat: add and remove use 0 and 1 for both banks and categories. All icons start in the
    // light theme's accent, dim and text colours from the table above.
    for (auto& [button, id] : icons)
    {
        EXPECT_EQ (button->iconId, id) << button->getName();
        EXPECT_EQ (button->accentColour, juce::Colour (0xffd8ded8)) << button->getName();
        EXPECT_EQ (button->iconColour, juce::Colour (0xff74746f)) << button->getName();
        EXPECT_EQ (button->pressedColour, juce::Colour (0xff202020)) << button->getName();
        EXPECT_EQ (button->getParentComponent(), &b) << button->getName();
        EXPECT_TRUE (button->isVisible()) << button->getName();
    }

    EXPECT_FALSE (b.bankPhotoButton.isEnabled());
    // The dark-mode button toggles itself when clicked, so its toggle state carries the mode; it
    // starts off to match the light theme.
    EXPECT_TRUE (b.darkModeButton.getClickingTogglesState());
    EXPECT_FALSE (b.darkModeButton.getToggleState());
    EXPECT_TRUE (b.closeButton.isVisible());

    EXPECT_TRUE (b.searchEditor.isVisible());
    EXPECT_TRUE (b.searchEditor.placeholderOnlyWhenUnfocused);
    EXPECT_EQ (b.searchEditor.getPlaceholder(), "Search");
    EXPECT_FLOAT_EQ (b.searchEditor.getFont().getHeight(), 12.0f);
    // fillColour holds the light theme's editorBackground, while JUCE's own background colour id
    // is transparent black; the highlight takes the theme's accent.
    EXPECT_EQ (b.searchEditor.fillColour, juce::Colour (0xffffffff));
    EXPECT_EQ (b.searchEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (b.searchEditor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffd8ded8));
}

// The toggle writes the maker-wide file at once; a browser made later starts
// in the stored mode.
TEST_F (BrowserFrameTest, DarkModeIsStoredForEveryLaterBrowser)
{
    // The fixture starts with no stored mode: either no settings file at all or none of the
    // attribute in it.
    EXPECT_TRUE (storedDarkMode() == "(none)" || storedDarkMode() == "(no file)") << storedDarkMode();

    // triggerClick only posts the click, so the message loop runs before anything is checked.
    auto clickDarkMode = [] (Browser& b)
    {
        b.darkModeButton.triggerClick();
        runMessageLoop (30);
    };

    clickDarkMode (*browser);
    EXPECT_TRUE (browser->isDarkMode());
    // One click writes "1" straight away and recolours labels, field, cell editor and icons from
    // the dark column of the theme table.
    EXPECT_EQ (storedDarkMode(), "1");
    EXPECT_EQ (browser->getTheme().panelBackground, juce::Colour (0xff17191e));
    EXPECT_EQ (browser->titleLabel.findColour (juce::Label::textColourId), juce::Colour (0x9effffff));
    EXPECT_EQ (browser->statusLabel.findColour (juce::Label::textColourId), juce::Colour (0x7affffff));
    EXPECT_EQ (browser->banksLabel.findColour (juce::Label::textColourId), juce::Colour (0xdbffffff));
    EXPECT_EQ (browser->searchEditor.fillColour, juce::Colour (0xff101216));
    EXPECT_EQ (browser->searchEditor.focusOutlineColour, juce::Colour (0xeb62bfdc));
    EXPECT_EQ (browser->cellEditor.outlineColour, juce::Colour (0x1cffffff));
    EXPECT_EQ (browser->exportButton.iconColour, juce::Colour (0x7affffff));
    EXPECT_EQ (browser->closeButton.pressedColour, juce::Colour (0xdbffffff));

    {
        // A browser built after the toggle reads the stored value while it is constructed, so it
        // starts dark with its button on.
        Browser later;
        EXPECT_TRUE (later.isDarkMode());
        EXPECT_TRUE (later.darkModeButton.getToggleState());
        EXPECT_EQ (later.getTheme().shade, juce::Colour (0xb8000000));

        // And back: written as 0.
        clickDarkMode (later);
        EXPECT_FALSE (later.isDarkMode());
        EXPECT_EQ (storedDarkMode(), "0");
    }

    Browser lighter;
    EXPECT_FALSE (lighter.isDarkMode());
    EXPECT_EQ (lighter.getTheme().panelBackground, juce::Colour (0xfff7f7f4));
}

// Text already typed in the search field takes the new theme's colour too.
TEST_F (BrowserFrameTest, ThemeRecoloursTextAlreadyTyped)
{
    browser->open ({});
    // false sends no change message; the text is in place before the theme changes, so the
    // recolour must reach text already there.
    browser->searchEditor.setText ("WWWWWWWW", false);
    browser->darkModeButton.triggerClick();
    runMessageLoop (30);
    ASSERT_TRUE (browser->isDarkMode());

    // Light text on the dark field: bright pixels where the letters are.
    const auto image = paintToImage (browser->searchEditor);
    // Counts pixels brighter than 0.6. Eight wide letters in the dark theme's light text give many
    // on the 0xff101216 fill, while dark text would give almost none.
    int bright = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                ++bright;

    EXPECT_GT (bright, 20);
    EXPECT_EQ (browser->searchEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0xdbffffff));
}

//==============================================================================
TEST_F (BrowserFrameTest, EscapeWithoutModifiersClosesAndTheOthersKeepItOpen)
{
    openFully();

    const struct
    {
        juce::ModifierKeys modifiers;
        const char* name;
    } kept[] = {
        { juce::ModifierKeys::shiftModifier, "shift" },
        { juce::ModifierKeys::ctrlModifier, "ctrl" },
        { juce::ModifierKeys::altModifier, "alt" },
    };

    // With shift, ctrl or alt held, Escape is not consumed (false), so it goes on to other
    // handlers, and the panel stays open.
    for (const auto& row : kept)
    {
        EXPECT_FALSE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, row.modifiers, 0))) << row.name;
        EXPECT_TRUE (browser->isVisible()) << row.name;
    }

    EXPECT_FALSE (browser->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (browser->isVisible());

    // Plain Escape is consumed, and isVisible is already false when keyPressed returns.
    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser->isVisible());
}

// Escape in the search field empties it and leaves the panel open.
TEST_F (BrowserFrameTest, EscapeInTheSearchFieldEmptiesIt)
{
    // Two presets, only one of which contains "pad" in any case.
    writePreset ("Factory/Pads/Warm Pad.qzp");
    writePreset ("Factory/Bass/Deep.qzp");
    openFully();

    // Each key goes straight to the field's keyPressed, with the character as both key code and
    // text character, as typing would.
    for (auto c : juce::String ("PAD"))
        browser->searchEditor.keyPressed (juce::KeyPress (c, {}, c));

    // The field passes the text to the library through the message loop, so the filter shows only
    // after settle.
    settle();
    EXPECT_EQ (browser->getLibrary().getSelection().search, "PAD");
    ASSERT_EQ (browser->getLibrary().getPresetRows().size(), 1u);
    // getPresetRows holds indices into getEntries, hence the lookup by index.
    EXPECT_EQ (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[0]].name, "Warm Pad");

    // The field consumes Escape itself; the panel staying visible below shows that the browser's
    // own Escape handling never closed it.
    EXPECT_TRUE (browser->searchEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    settle();
    EXPECT_TRUE (browser->searchEditor.isEmpty());
    // Clearing also drops the undo history, so undo cannot bring "PAD" back.
    browser->searchEditor.undo();
    EXPECT_TRUE (browser->searchEditor.isEmpty()) << "the undo history goes with the text";
    EXPECT_EQ (browser->getLibrary().getSelection().search, "");
    // With the search empty, both presets are rows again.
    EXPECT_EQ (browser->getLibrary().getPresetRows().size(), 2u);
    EXPECT_TRUE (browser->isVisible());
}

// The search text is kept as typed (the filter trims it).
TEST_F (BrowserFrameTest, SearchTextIsKeptAsTyped)
{
    writePreset ("Factory/Pads/Warm Pad.qzp");
    writePreset ("User/Keys/Pad Keys.qzp");
    openFully();

    // true sends the change message. The library stores the text with its spaces, yet both presets
    // match, one in Factory and one in User, because the filter trims it.
    browser->searchEditor.setText ("  pad ", true);
    settle();
    EXPECT_EQ (browser->getLibrary().getSelection().search, "  pad ");
    EXPECT_EQ (browser->getLibrary().getPresetRows().size(), 2u) << "found in every bank";
}

TEST_F (BrowserFrameTest, ASearchInJapaneseFindsItsPresetAndShowsItsLetters)
{
    // The first name from the east Asian name list becomes a preset at the Factory root, next to a
    // Latin-named one.
    const auto name = eastAsianNames()[0].first;
    writePreset ("Factory/" + name + ".qzp");
    writePreset ("Factory/Warm Pad.qzp");
    openFully();

    browser->searchEditor.setText (name, true);
    settle();
    ASSERT_EQ (browser->getLibrary().getPresetRows().size(), 1u);

    // After this search the field's font must be a typeface that covers every character of the
    // name, as typefaceCovers checks.
    auto* face = browser->searchEditor.getFont().getTypefacePtr().get();
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (tavric::typefaceCovers (*face, name));

    // Back to Latin letters: the embedded face again.
    browser->searchEditor.setText ("pad", true);
    settle();
    // Latin text switches back to the very same Open Sans Regular typeface pointer.
    EXPECT_EQ (browser->searchEditor.getFont().getTypefacePtr(), tavric::getOpenSansRegular());
}

TEST_F (BrowserFrameTest, APressOnThePanelKeepsItOpenAndOneOnTheShadeClosesIt)
{
    openFully();
    const auto panel = browser->getPanelBounds();

    // Points inside the panel, including its top-left pixel, keep it open through both mouseDown
    // and mouseUp.
    const juce::Point<float> onThePanel[] = {
        { (float) panel.getCentreX(), (float) panel.getBottom() - 5.0f },   // below the lists
        { (float) panel.getX() + 300.0f, (float) panel.getY() + 3.0f },     // the title bar's edge
        { (float) panel.getX(), (float) panel.getY() },                     // its corner pixel
    };

    for (auto point : onThePanel)
    {
        browser->mouseDown (mouseEventAt (*browser, point));
        browser->mouseUp (mouseEventAt (*browser, point));
        EXPECT_TRUE (browser->isVisible()) << point.toString();
    }

    // (10, 10) is shade outside the panel. panel.getRight() is the first column past it, since the
    // right edge is exclusive, and getY() - 1 is the row just above it.
    const juce::Point<float> onTheShade[] = { { 10.0f, 10.0f },
                                              { (float) panel.getRight(), (float) panel.getCentreY() },
                                              { (float) panel.getCentreX(), (float) panel.getY() - 1.0f } };

    for (auto point : onTheShade)
    {
        // Reshown each time because the previous press hid it; mouseDown alone closes it, with no
        // mouseUp needed.
        browser->setVisible (true);
        browser->mouseDown (mouseEventAt (*browser, point));
        EXPECT_FALSE (browser->isVisible()) << point.toString();
    }
}

// A browser at alpha 0 (its fade-in not begun) is left as it is.
TEST_F (BrowserFrameTest, ClosingAtAlphaZeroNeitherFadesNorHides)
{
    openFully();
    browser->setAlpha (0.0f);
    // close at alpha 0 does nothing: no fade starts, the panel stays visible and alpha stays 0.
    browser->close();
    EXPECT_TRUE (browser->isVisible());
    EXPECT_FALSE (browser->isFading());
    EXPECT_FLOAT_EQ (browser->getAlpha(), 0.0f);

    // Right after open, before the fade's first step.
    browser->setVisible (false);
    // Hidden again so open starts a fresh fade from alpha 0; a close before the fade's first step
    // is ignored in the same way.
    browser->open ({});
    ASSERT_FLOAT_EQ (browser->getAlpha(), 0.0f);
    browser->close();
    EXPECT_TRUE (browser->isVisible());

    // Once seen, it goes.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return browser->getAlpha() > 0.0f; }));
    // Once the fade has raised alpha above zero, close hides the panel at once.
    browser->close();
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BrowserFrameTest, CloseButtonCloses)
{
    openFully();
    // The click is posted, so the message loop runs before the check.
    browser->closeButton.triggerClick();
    runMessageLoop (30);
    EXPECT_FALSE (browser->isVisible());
}

//==============================================================================
// The status line sits in the title bar, right-aligned between the title's
// text and the search field, and shows the count and the messages.
TEST_F (BrowserFrameTest, StatusShowsInTheTitleBarBeforeTheSearchField)
{
    // Three presets across two banks, so the count reads "3 presets".
    writePreset ("Factory/Pads/One.qzp");
    writePreset ("Factory/Pads/Two.qzp");
    writePreset ("User/Three.qzp");
    openFully();

    auto& status = browser->statusLabel;
    EXPECT_EQ (status.getParentComponent(), browser.get());
    EXPECT_TRUE (status.isVisible());
    EXPECT_EQ (status.getText(), "3 presets");
    EXPECT_EQ (status.getText(), browser->getLibrary().getStatusText());

    const auto panel = browser->getPanelBounds();
    const auto bounds = status.getBounds();
    EXPECT_GE (bounds.getY(), panel.getY());
    // The title bar's rule is at panel.getY() + 42, where the light picture test finds the
    // separator colour, so the label must end above it.
    EXPECT_LE (bounds.getBottom(), panel.getY() + 42) << "above the title bar's rule";
    // The label keeps at least 8 pixels from the search field, and it starts no earlier than the
    // end of the title's text.
    EXPECT_LE (bounds.getRight(), browser->searchEditor.getX() - 8);
    EXPECT_GE (bounds.getX(), browser->titleLabel.getX()
                                  + (int) browser->titleLabel.getFont().getStringWidthFloat ("Preset Browser"));
    EXPECT_GT (bounds.getWidth(), 300);

    // It is drawn: ink in the dim colour inside it.
    auto image = paintToImage (*browser);
    // countInk counts pixels that differ from the panel background by more than 40 inside a
    // rectangle; the label must hold some.
    EXPECT_GT (countInk (image, browser->getTheme().panelBackground, 40, bounds), 20);
    // With the rightmost 70 pixels cut off, no ink is left: the short count text sits entirely at
    // the right end.
    EXPECT_EQ (countInk (image, browser->getTheme().panelBackground, 40,
                         bounds.withRight (bounds.getRight() - 70)), 0) << "right-aligned";

    browser->getLibrary().showStatusMessage ("Could not write the preset's tags");
    EXPECT_EQ (status.getText(), "Could not write the preset's tags");

    // A message too long for the room stays on one line inside its bounds.
    browser->getLibrary().showStatusMessage (juce::String::repeatedString ("Could not write the preset's tags ", 6));
    image = paintToImage (*browser);
    // The title bar's inside, one pixel in from the outline and 40 high. The scan starts 130
    // pixels right of the title's left edge, past its letters, and stops at the search field.
    const auto titleBar = juce::Rectangle<int> (panel.getX() + 1, panel.getY() + 1, panel.getWidth() - 2, 40);
    juce::Rectangle<int> ink;
    for (int y = titleBar.getY(); y < titleBar.getBottom(); ++y)
        for (int x = browser->titleLabel.getX() + 130; x < browser->searchEditor.getX(); ++x)
            if (! coloursMatch (image.getPixelAt (x, y), browser->getTheme().panelBackground, 40))
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    // The ink fits the label's bounds, stays on one line (under 16 high) and reaches within 40
    // pixels of the label's left edge, so the long text fills the room.
    EXPECT_TRUE (bounds.contains (ink)) << ink.toString() << " in " << bounds.toString();
    EXPECT_LT (ink.getHeight(), 16);
    EXPECT_GT (ink.getWidth(), bounds.getWidth() - 40) << "filled to the left";
    // Clearing the message brings the count back.
    browser->getLibrary().clearStatusMessage();
    EXPECT_EQ (status.getText(), "3 presets");
}

TEST_F (BrowserFrameTest, StatusNeverReachesTheSearchField)
{
    const juce::Point<int> parents[] = { { 960, 530 }, { 400, 250 }, { 300, 200 } };

    // For each size, including those below the minimum panel, the label ends at or before the
    // field and never has a negative width.
    for (auto size : parents)
    {
        SCOPED_TRACE (size.toString());
        parent.setSize (size.x, size.y);
        browser->open ({});
        EXPECT_LE (browser->statusLabel.getRight(), browser->searchEditor.getX());
        EXPECT_GE (browser->statusLabel.getWidth(), 0);
    }
}

//==============================================================================
// Pictures of the open panel, light and dark, against references
// (KELVANE_WRITE_SNAPSHOTS=1 rewrites them).
class BrowserFramePictureTest : public BrowserFrameTest
{
protected:
    void SetUp() override
    {
        BrowserFrameTest::SetUp();
        // The pictures are drawn with TavricLookAndFeel on the parent, so the references depend on
        // it.
        parent.setLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        BrowserFrameTest::TearDown();
        // After the base tear-down, the parent's pointer to lookAndFeel is cleared; lookAndFeel is
        // a member of this class and goes away with it.
        parent.setLookAndFeel (nullptr);
    }

    static juce::File referenceFile (const juce::String& name)
    {
        return juce::File (KELVANE_BROWSER_TEST_DATA).getChildFile (name);
    }

    static void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // JUCE's FileOutputStream writes on from the end of an existing file, so the old picture
        // is deleted first; createDirectory makes the folder if it is missing.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // Each channel within 8, at most 0.2 % of the pixels beyond.
    void compareWithReference (const juce::Image& image, const juce::String& name)
    {
        // This run's picture is written every time, pass or fail, so a failed comparison can point
        // at it.
        const juce::File outputFolder (KELVANE_BROWSER_SNAPSHOT_OUTPUT);
        writePng (image, outputFolder.getChildFile (name));
        const auto file = referenceFile (name);

        // Any non-empty value overwrites the reference with this picture and skips the comparison.
        if (juce::SystemStats::getEnvironmentVariable ("KELVANE_WRITE_SNAPSHOTS", {}).isNotEmpty())
        {
            writePng (image, file);
            GTEST_SKIP() << "wrote " << file.getFullPathName();
        }

        const auto expected = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (expected.isValid()) << file.getFullPathName();
        // Sizes must match before the pixel-by-pixel comparison.
        ASSERT_EQ (expected.getBounds(), image.getBounds());

        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! coloursMatch (image.getPixelAt (x, y), expected.getPixelAt (x, y), 8))
                    ++differing;

        // At 960 x 530 this allows 508800 / 500 = 1017 pixels beyond the per-channel tolerance of
        // 8.
        EXPECT_LE (differing, image.getWidth() * image.getHeight() / 500)
            << name << ": this run's picture is in " << outputFolder.getFullPathName();
    }

    juce::Image pictureOfTheOpenPanel()
    {
        writePreset ("Factory/Pads/Warm Pad.qzp");
        writePreset ("Factory/Bass/Deep.qzp");
        openFully();
        // Two presets keep the lists from being empty. The opaque 0xff3a4450 background at scale 1
        // makes the shade's blend predictable.
        return paintToImage (parent, 1.0f, juce::Colour (0xff3a4450));
    }

    tavric::TavricLookAndFeel lookAndFeel;
};

TEST_F (BrowserFramePictureTest, LightPanelMatchesItsReference)
{
    const auto image = pictureOfTheOpenPanel();

    // The shade over the window, the panel's fill and the title bar's rule.
    const auto background = juce::Colour (0xff3a4450);
    // The shade over the window is 0x47000000 blended onto the background.
    EXPECT_TRUE (pixelIs (image, 5, 5, background.overlaidWith (juce::Colour (0x47000000))));
    // (455, 504) lies inside the panel below the lists. (455, 62) is on the title bar's rule.
    // (212, 320) falls between the bank list, which ends at 55 + 14 + 137 = 206, and the category
    // list, which starts at 55 + 164 = 219, and shows the separator colour.
    EXPECT_TRUE (pixelIs (image, 55 + 400, 20 + 484, juce::Colour (0xfff7f7f4)));
    EXPECT_TRUE (pixelIs (image, 55 + 400, 20 + 42, juce::Colour (0xffd8d8d2)));
    EXPECT_TRUE (pixelIs (image, 55 + 157, 20 + 300, juce::Colour (0xffd8d8d2)));

    compareWithReference (image, "browser-panel-light-960x530.png");
}

TEST_F (BrowserFramePictureTest, DarkPanelMatchesItsReference)
{
    // Past the click's flash of the pressed look (which ends once it was painted).
    browser->darkModeButton.triggerClick();
    // The click is posted; painting the button once ends its pressed flash, and the wait then
    // ensures the picture shows the dark theme with the button not down.
    runMessageLoop (30);
    paintToImage (browser->darkModeButton);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return browser->isDarkMode() && ! browser->darkModeButton.isDown(); }));

    const auto image = pictureOfTheOpenPanel();
    const auto background = juce::Colour (0xff3a4450);
    // The dark shade is 0xb8000000 over the same background.
    EXPECT_TRUE (pixelIs (image, 5, 5, background.overlaidWith (juce::Colour (0xb8000000))));
    EXPECT_TRUE (pixelIs (image, 55 + 400, 20 + 484, juce::Colour (0xff17191e)));

    compareWithReference (image, "browser-panel-dark-960x530.png");
}
}
