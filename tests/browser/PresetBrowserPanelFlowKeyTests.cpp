// The panel's parts together under real keyboard focus, on a virtual display:
// keys typed into the inline fields reach the frame's listener, Escape ends
// an edit before it closes anything, and a whole session by keyboard alone.

#include "PresetBrowserListFixture.h"

#include "presets/PresetMetadata.h"

using namespace kelvane::testing;
using tavric::PresetColumns;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_flow_key_tests
{
    class PanelFlowKeyTest : public PresetBrowserListTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserListTest::SetUp();
            desktop = std::make_unique<DesktopWindow> (parent, 960, 530);
        }

        void TearDown() override
        {
            desktop.reset();
            PresetBrowserListTest::TearDown();
        }

        // Opened as the window opens it, faded in, the focus on the browser.
        void openWithFocus()
        {
            openAndScan();
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isFading() && browser->hasKeyboardFocus (false); }));
        }

        bool key (int keyCode, juce::ModifierKeys modifiers = {}, juce::juce_wchar character = 0)
        {
            auto* peer = desktop->getWindow().getPeer();
            const bool used = peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode, modifiers, character));
            runMessageLoop (30);
            return used;
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
                key ((int) c, {}, c);
        }

        static juce::Component* focused()  { return juce::Component::getCurrentlyFocusedComponent(); }

        bool hasFocus (juce::Component& c) const
        {
            return runMessageLoopUntil ([&c] { return c.hasKeyboardFocus (true); });
        }

        // A double click on a row component as the framework delivers it.
        static void doubleClick (juce::Component& c, juce::Point<float> at)
        {
            for (int clicks : { 1, 2 })
            {
                {
                    const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
                    c.mouseDown (mouseEventAt (c, at, juce::ModifierKeys::leftButtonModifier, clicks));
                }
                const ScopedModifiers released ({});
                c.mouseUp (mouseEventAt (c, at, {}, clicks));
            }

            c.mouseDoubleClick (mouseEventAt (c, at, juce::ModifierKeys::leftButtonModifier, 2));
        }

        void doubleClickCell (int row, int column)
        {
            auto* r = presetRow (row);
            ASSERT_NE (r, nullptr);
            doubleClick (*r, { (float) browser->getColumns().getColumnX (column) + 10.0f, 15.0f });
        }

        void showBank (const juce::String& bank)
        {
            browser->getLibrary().getSelection().bank = bank;
            browser->getLibrary().updateListsAndStatus();
        }

        // The mouse through the window's peer, as the platform delivers it:
        // JUCE counts the clicks and routes them to the component under it.
        void mouse (juce::Point<int> inBrowser, bool buttonDown)
        {
            auto* peer = desktop->getWindow().getPeer();
            ASSERT_NE (peer, nullptr);
            mouseTime = juce::jmax (mouseTime + 5, juce::Time::currentTimeMillis());
            const auto inPeer = peer->getComponent().getLocalPoint (browser.get(), inBrowser.toFloat());
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                                    buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, mouseTime);
        }

        void realClick (juce::Point<int> inBrowser, int times = 1)
        {
            for (int i = 0; i < times; ++i)
            {
                mouse (inBrowser, true);
                mouse (inBrowser, false);
            }

            runMessageLoop (30);
        }

        // Far enough apart that the next press is a first click again.
        static void pause()  { runMessageLoop (juce::MouseEvent::getDoubleClickTimeout() + 100); }

        juce::Point<int> cellInBrowser (int row, int column) const
        {
            return { browser->presetList->getX() + browser->getColumns().getColumnX (column) + 10,
                     browser->presetList->getY() + browser->presetList->getRowPosition (row, true).getY() + 15 };
        }

        juce::Point<int> bankInBrowser (const juce::String& bank) const
        {
            auto* row = browser->bankList.getRowComponent (browser->getLibrary().findBankRow (bank));
            return row == nullptr ? juce::Point<int>() : browser->getLocalArea (row, row->getLocalBounds()).getCentre();
        }

        std::unique_ptr<DesktopWindow> desktop;
        juce::int64 mouseTime = 0;
    };

//==============================================================================
// Typed into the cell field, Return writes through the frame's listener;
// Escape ends the edit without a byte changed and leaves the browser open,
// a second Escape (the browser has the focus again) closes it.
TEST_F (PanelFlowKeyTest, ReturnWritesTheCellAndEscapeEndsItBeforeItClosesTheBrowser)
{
    writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"1\" tags=\"old\" author=\"Bea\"/>");
    writePreset ("Keys/b.qzp");
    openWithFocus();
    showBank ("Keys");
    auto& b = *browser;

    doubleClickCell (rowOf ("a"), PresetColumns::tags);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    ASSERT_TRUE (hasFocus (b.cellEditor));

    // The field selected its text: typing replaces it.
    type ("glassy");
    EXPECT_EQ (b.cellEditor.getText(), "glassy");
    key (juce::KeyPress::returnKey);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_FALSE (b.cellEditor.isVisible());
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "glassy");
    EXPECT_TRUE (b.isVisible());

    // Escape: nothing written, the browser stays.
    const auto before = readBytes (presetsRoot().getChildFile ("Keys/a.qzp"));
    doubleClickCell (rowOf ("a"), PresetColumns::author);
    ASSERT_TRUE (hasFocus (b.cellEditor));
    type ("Zed");
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_FALSE (b.cellEditor.isVisible());
    EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Keys/a.qzp")), before);
    EXPECT_TRUE (b.isVisible());

    // The focus is the browser's again: the next Escape closes it.
    EXPECT_TRUE (hasFocus (b));
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (b.isVisible());
    EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Keys/a.qzp")), before);
}

// Return in the rename field renames the folder, in the new-bank field makes
// one; Escape in either makes nothing and leaves the browser open.
TEST_F (PanelFlowKeyTest, ReturnInTheRenameAndNewFolderFieldsMakesTheFolderEscapeNone)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Bass/b.qzp");
    openWithFocus();
    showBank ("Bass");
    auto& b = *browser;

    auto* keys = sidebarRow (true, b.getLibrary().findBankRow ("Keys"));
    ASSERT_NE (keys, nullptr);
    doubleClick (*keys, { 40.0f, 15.0f });
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (hasFocus (b.renameEditor));
    EXPECT_EQ (b.getLibrary().getShownBank(), "Bass");

    type ("Piano");
    key (juce::KeyPress::returnKey);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    EXPECT_FALSE (b.renameEditor.isVisible());
    EXPECT_TRUE (b.isVisible());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Piano/Soft/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys").exists());
    EXPECT_GE (b.getLibrary().findBankRow ("Piano"), 0);

    // Escape in it keeps the name and the browser.
    auto* piano = sidebarRow (true, b.getLibrary().findBankRow ("Piano"));
    ASSERT_NE (piano, nullptr);
    doubleClick (*piano, { 40.0f, 15.0f });
    ASSERT_TRUE (hasFocus (b.renameEditor));
    type ("Organ");
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    EXPECT_TRUE (b.isVisible());
    EXPECT_TRUE (presetsRoot().getChildFile ("Piano").isDirectory());
    EXPECT_FALSE (presetsRoot().getChildFile ("Organ").exists());

    // The new-bank field the same way: Return makes the folder, Escape none.
    b.addBankButton.onClick();
    ASSERT_TRUE (hasFocus (b.newFolderEditor));
    type ("Strings");
    key (juce::KeyPress::returnKey);
    EXPECT_FALSE (b.newFolderEditor.isVisible());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Strings").isDirectory());

    b.addBankButton.onClick();
    ASSERT_TRUE (hasFocus (b.newFolderEditor));
    type ("Winds");
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (b.newFolderEditor.isVisible());
    EXPECT_TRUE (b.isVisible());
    EXPECT_FALSE (presetsRoot().getChildFile ("Winds").exists());

    // The focus is the browser's again: Escape now closes it.
    EXPECT_TRUE (hasFocus (b));
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (b.isVisible());
}

//==============================================================================
// A whole session by keyboard: to the banks, a bank, its categories, the
// presets (a move loads once, Return loads), back to the search field, a
// word typed, down into the found presets, and Escape closes.
TEST_F (PanelFlowKeyTest, AWholeSessionByKeyboardAlone)
{
    writePreset ("Factory/Pads/Warm Pad.qzp");
    writePreset ("Factory/Pads/Cold Pad.qzp");
    writePreset ("Factory/Leads/Saw Lead.qzp");
    writePreset ("Keys/Bells/Glass Bell.qzp");
    writePreset ("Keys/Bells/Tin Bell.qzp");
    openWithFocus();
    auto& b = *browser;
    EXPECT_EQ (b.getLibrary().getShownBank(), "Factory");

    // Tab: the search field, then the bank list.
    EXPECT_TRUE (key (juce::KeyPress::tabKey));
    EXPECT_TRUE (b.searchEditor.hasKeyboardFocus (true));
    EXPECT_TRUE (key (juce::KeyPress::tabKey));
    EXPECT_TRUE (b.bankList.hasKeyboardFocus (true));

    // Home and Down: "Favorites"; Down again to the bank after it.
    EXPECT_TRUE (key (juce::KeyPress::homeKey));
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (b.getLibrary().getShownBank(), "Favorites");
    EXPECT_EQ (b.bankList.getSelectedRow(), b.getLibrary().findBankRow ("Favorites"));
    EXPECT_EQ (b.getLibrary().getPresetRows().size(), 0u);

    while (b.getLibrary().getShownBank() != "Keys" && b.bankList.getSelectedRow() < b.bankList.getNumRows() - 1)
        ASSERT_TRUE (key (juce::KeyPress::downKey));

    ASSERT_EQ (b.getLibrary().getShownBank(), "Keys");
    EXPECT_EQ (b.getLibrary().getPresetRows().size(), 2u);
    EXPECT_EQ (loads, 0);

    // The category list: Down chooses its first category.
    EXPECT_TRUE (key (juce::KeyPress::tabKey));
    EXPECT_TRUE (b.categoryList->hasKeyboardFocus (true));
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (b.getLibrary().getShownCategory(), "Bells");

    // The preset list: each Down loads the preset it lands on, once.
    EXPECT_TRUE (key (juce::KeyPress::tabKey));
    EXPECT_TRUE (b.presetList->hasKeyboardFocus (true));
    EXPECT_EQ (loads, 0);
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (currentName(), "Glass Bell");
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (currentName(), "Tin Bell");

    // At the end Down moves nothing and loads nothing; Return loads.
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (loads, 2);
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_EQ (loads, 3);
    EXPECT_EQ (currentName(), "Tin Bell");

    // Shift+Tab back round to the search field.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));

    EXPECT_TRUE (b.searchEditor.hasKeyboardFocus (true));

    // A word typed filters the presets of every bank.
    type ("pad");
    EXPECT_EQ (b.searchEditor.getText(), "pad");
    ASSERT_TRUE (runMessageLoopUntil ([&b] { return b.getLibrary().getSelection().search == "pad"; }));
    EXPECT_EQ (b.getLibrary().getPresetRows().size(), 2u);
    EXPECT_EQ (loads, 3);

    // Down goes on to the preset list, and loads nothing.
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_TRUE (b.presetList->hasKeyboardFocus (true));
    EXPECT_EQ (loads, 3);
    EXPECT_EQ (b.searchEditor.getText(), "pad");

    // Escape closes the browser.
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (b.isVisible());
    EXPECT_EQ (loads, 3);
}

//==============================================================================
// The real mouse: a double-click on a NAME cell opens the field in bold, one
// on a bank row the rename over it. Text typed in the cell, then a click on
// another row's NAME: the edit is written before that preset loads (the
// field's focus loss, which comes later, finds nothing left to do).
TEST_F (PanelFlowKeyTest, RealClicksOpenTheFieldsAndAClickElsewhereWritesBeforeItLoads)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Bass/c.qzp");

    juce::StringArray tagsAtLoad;
    browser->open ([this, &tagsAtLoad]
    {
        ++loads;
        tagsAtLoad.add (metadataOf ("Keys/a.qzp").tags);
    });
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isFading() && browser->getAlpha() >= 1.0f; }));
    showBank ("Keys");
    auto& b = *browser;

    // NAME: the first click loads, the double click opens the field in bold.
    realClick (cellInBrowser (rowOf ("a"), PresetColumns::name), 2);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    EXPECT_EQ (b.cellEditor.getText(), "a");
    EXPECT_TRUE (b.cellEditor.getFont().isBold());
    EXPECT_EQ (loads, 1);
    key (juce::KeyPress::escapeKey);
    ASSERT_FALSE (b.getInlineEditors().isCellEditOpen());
    pause();

    // TAGS typed, then a click on b's NAME.
    realClick (cellInBrowser (rowOf ("a"), PresetColumns::tags), 2);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    ASSERT_TRUE (hasFocus (b.cellEditor));
    EXPECT_FALSE (b.cellEditor.getFont().isBold());
    type ("bright");
    pause();

    realClick (cellInBrowser (rowOf ("b"), PresetColumns::name));
    runMessageLoop (100);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_FALSE (b.cellEditor.isVisible());
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (currentName(), "b");
    ASSERT_EQ (tagsAtLoad.size(), 2);
    EXPECT_EQ (tagsAtLoad[1], "bright");
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "bright");
    pause();

    // A bank row: the rename opens over it, the selection as it was.
    const auto bass = bankInBrowser ("Bass");
    ASSERT_FALSE (bass.isOrigin());
    realClick (bass, 2);
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.getLibrary().getShownBank(), "Keys");
    EXPECT_TRUE (b.renameEditor.getBounds().contains (bass.withX (b.renameEditor.getX() + 5)));
    ASSERT_TRUE (hasFocus (b.renameEditor));
    type ("Low");
    key (juce::KeyPress::returnKey);
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Low/c.qzp").existsAsFile());
}
}
