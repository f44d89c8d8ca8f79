// The panel's parts together: presses and double-clicks through the real
// lists' row components reach the inline editors, presses on the panel
// commit them, the lists' scroll reports meet a rename, errors reach both the
// message box and the status line, and a theme change meets an open rename.
// Headless: the presses go to the component the hit test picks in a row.

#include "PresetBrowserListFixture.h"

#include "presets/PresetMetadata.h"

using namespace kelvane::testing;
using tavric::PresetColumns;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_flow_tests
{
    std::string flowPng (juce::Colour colour)
    {
        juce::Image picture (juce::Image::RGB, 8, 8, false, juce::SoftwareImageType());
        picture.clear (picture.getBounds(), colour);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (picture, png);
        return std::string (static_cast<const char*> (png.getData()), png.getDataSize());
    }

    class PanelFlowTest : public PresetBrowserListTest
    {
    protected:
        // A press and release with this click count at a point of the
        // component, sent to the part of it that the hit test picks (a
        // preset row's RATING cell is its hit component's, the rest the row's).
        static juce::Component& hitAt (juce::Component& c, juce::Point<int> at)
        {
            auto* target = c.getComponentAt (at);
            return target != nullptr ? *target : c;
        }

        static void pressAt (juce::Component& c, juce::Point<int> at, int clicks)
        {
            auto& target = hitAt (c, at);
            const auto local = target.getLocalPoint (&c, at).toFloat();
            {
                const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
                target.mouseDown (mouseEventAt (target, local, juce::ModifierKeys::leftButtonModifier, clicks));
            }
            const ScopedModifiers released ({});
            target.mouseUp (mouseEventAt (target, local, {}, clicks));
        }

        // A double click as the framework delivers it: two presses, then the
        // double click, each to the row component of that moment (a rebuild
        // between them may hand out another).
        static void doubleClickAt (const std::function<juce::Component*()>& component, juce::Point<int> at)
        {
            for (int clicks : { 1, 2 })
            {
                auto* c = component();
                ASSERT_NE (c, nullptr);
                pressAt (*c, at, clicks);
            }

            auto* c = component();
            ASSERT_NE (c, nullptr);
            auto& target = hitAt (*c, at);
            target.mouseDoubleClick (mouseEventAt (target, target.getLocalPoint (c, at).toFloat(),
                                                   juce::ModifierKeys::leftButtonModifier, 2));
        }

        juce::Point<int> cellPoint (int column) const
        {
            return { browser->getColumns().getColumnX (column) + 10, 15 };
        }

        void doubleClickCell (int row, int column)
        {
            doubleClickAt ([this, row] { return presetRow (row); }, cellPoint (column));
        }

        void clickCell (int row, int column)
        {
            auto* r = presetRow (row);
            ASSERT_NE (r, nullptr);
            pressAt (*r, cellPoint (column), 1);
        }

        void doubleClickSidebar (bool isBank, const juce::String& name)
        {
            doubleClickAt ([this, isBank, name]
            {
                const int row = isBank ? browser->getLibrary().findBankRow (name) : browser->getLibrary().findCategoryRow (name);
                return static_cast<juce::Component*> (sidebarRow (isBank, row));
            }, { 40, 15 });
        }

        // A press on the browser itself at a point of the browser (the
        // shade, the panel's background): only where no child takes it.
        void pressBrowser (juce::Point<int> at)
        {
            ASSERT_EQ (browser->getComponentAt (at), browser.get()) << at.toString();
            pressAt (*browser, at, 1);
        }

        // Opened and faded in (a browser still at alpha 0 is left as it is by a close).
        void openFully()
        {
            layOut();
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isFading() && browser->getAlpha() >= 1.0f; }));
        }

        void showBank (const juce::String& bank)
        {
            browser->getLibrary().getSelection().bank = bank;
            browser->getLibrary().getSelection().category = {};
            browser->getLibrary().updateListsAndStatus();
        }

        int rowOfPath (const juce::File& file) const  { return browser->findPresetRowOfPath (file.getFullPathName()); }
    };

//==============================================================================
// A double-click on a cell opens the field over it for NAME, TAGS and
// AUTHOR, with the cell's text and font; none for RATING.
TEST_F (PanelFlowTest, DoubleClickingAPresetCellOpensItsFieldOverItExceptOnRating)
{
    writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"2\" tags=\"warm\" author=\"Bea\"/>");
    writePreset ("Keys/b.qzp", "<PresetMetadata rating=\"1\" tags=\"dark\" author=\"Cy\"/>");
    layOut();
    showBank ("Keys");
    auto& b = *browser;

    const struct { int column; bool opens; const char* text; float height; bool bold; } cases[] = {
        { PresetColumns::name,   true,  "b",    13.0f, true },
        { PresetColumns::rating, false, "",     0.0f,  false },
        { PresetColumns::tags,   true,  "dark", 12.0f, false },
        { PresetColumns::author, true,  "Cy",   12.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.column);
        b.getInlineEditors().endCellEdit (false);
        const int row = rowOf ("b");
        ASSERT_EQ (row, 1);
        doubleClickCell (row, c.column);

        EXPECT_EQ (b.getInlineEditors().isCellEditOpen(), c.opens);
        EXPECT_EQ (b.cellEditor.isVisible(), c.opens);

        if (! c.opens)
            continue;

        const auto& cols = b.getColumns();
        EXPECT_EQ (b.cellEditor.getBounds(),
                   juce::Rectangle<int> (b.presetList->getX() + cols.getColumnX (c.column) + 3, b.presetList->getY() + 30 + 4,
                                         cols.columnWidths[(size_t) c.column] - 6, 22));
        EXPECT_EQ (b.cellEditor.getText(), c.text);
        EXPECT_FLOAT_EQ (b.cellEditor.getFont().getHeight(), c.height);
        EXPECT_EQ (b.cellEditor.getFont().isBold(), c.bold);
        EXPECT_EQ (b.getLibrary().getSelectedPresetRow(), row);
    }

    // Only the NAME double-click's first press loaded; the second did not.
    EXPECT_EQ (loads, 1);
    b.getInlineEditors().endCellEdit (false);
    EXPECT_EQ (metadataOf ("Keys/b.qzp").tags, "dark");
}

// A double-click on a bank or category row with an editable folder opens the
// rename over that row, which stops painting its name; the pseudo banks open
// none. Either way the first click's change of selection is undone.
TEST_F (PanelFlowTest, DoubleClickingASidebarRowOpensTheRenameOverItAndUndoesTheFirstClick)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/Hard/b.qzp");
    writePreset ("Bass/c.qzp");
    layOut();
    showBank ("Bass");
    auto& b = *browser;

    const struct { bool isBank; const char* name; bool opens; } cases[] = {
        { true,  "Keys",        true },
        { true,  "All Presets", false },
        { true,  "Favorites",   false },
        { false, "Soft",        true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        b.getInlineEditors().endFolderRename (false);
        showBank (c.isBank ? "Bass" : "Keys");
        const auto bankBefore = b.getLibrary().getShownBank();
        const auto categoryBefore = b.getLibrary().getShownCategory();

        doubleClickSidebar (c.isBank, c.name);

        EXPECT_EQ (b.getLibrary().getShownBank(), bankBefore);
        EXPECT_EQ (b.getLibrary().getShownCategory(), categoryBefore);
        EXPECT_EQ (b.getInlineEditors().isRenameOpen(), c.opens);
        EXPECT_EQ (b.renameEditor.isVisible(), c.opens);

        if (! c.opens)
            continue;

        const int row = c.isBank ? b.getLibrary().findBankRow (c.name) : b.getLibrary().findCategoryRow (c.name);
        EXPECT_EQ (b.getInlineEditors().isRenamingBank(), c.isBank);
        EXPECT_EQ (b.renameEditor.getText(), c.name);
        EXPECT_EQ (b.renameEditor.getBounds(), b.getInlineEditors().getRenameEditorBounds (c.isBank, row));
        EXPECT_TRUE (b.getLocalArea (c.isBank ? (juce::Component*) &b.bankList : b.categoryList.get(),
                                     (c.isBank ? (juce::Component*) &b.bankList : b.categoryList.get())->getLocalBounds())
                         .contains (b.renameEditor.getBounds().getCentre()));

        // The row under the field paints no name; closed, it paints it again.
        juce::Component* rowComponent = c.isBank ? b.bankList.getRowComponent (row)
                                                 : b.categoryList->getComponentForRowNumber (row)->getParentComponent();
        ASSERT_NE (rowComponent, nullptr);
        const juce::Rectangle<int> nameArea (9, 0, rowComponent->getWidth() - 44, rowComponent->getHeight());
        const auto open = paintToImage (*rowComponent, 1.0f, juce::Colours::white);
        EXPECT_EQ (countInk (open, juce::Colours::white, 24, nameArea), 0);

        b.getInlineEditors().endFolderRename (false);
        const auto closed = paintToImage (*rowComponent, 1.0f, juce::Colours::white);
        EXPECT_GT (countInk (closed, juce::Colours::white, 24, nameArea), 10);
    }
}

// A press on another preset row while a cell is edited: the edit is written
// first, then the press acts (here: loads the other preset).
TEST_F (PanelFlowTest, ClickingAnotherPresetRowCommitsTheCellEditFirst)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Keys/c.qzp");
    layOut();
    showBank ("Keys");
    auto& b = *browser;

    // TAGS typed, then a press on another row's NAME.
    doubleClickCell (rowOf ("a"), PresetColumns::tags);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    b.cellEditor.setText ("bright", false);
    const int loadsBefore = loads;

    clickCell (rowOf ("b"), PresetColumns::name);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_FALSE (b.cellEditor.isVisible());
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "bright");
    EXPECT_EQ (currentName(), "b");
    EXPECT_EQ (loads, loadsBefore + 1);

    // A NAME typed, then a press on another row's AUTHOR: the file is
    // renamed and the pressed preset becomes current, unloaded.
    doubleClickCell (rowOf ("c"), PresetColumns::name);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    b.cellEditor.setText ("Cello", false);
    const int loadsThen = loads;

    clickCell (rowOf ("a"), PresetColumns::author);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Cello.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/c.qzp").exists());
    EXPECT_EQ (currentName(), "a");
    EXPECT_EQ (loads, loadsThen);
}

// A press on the shade closes the browser and writes what was being typed;
// one on the panel's background writes it and leaves the browser open.
TEST_F (PanelFlowTest, APressOnTheShadeClosesAndCommitsOneOnThePanelCommitsAndStaysOpen)
{
    writePreset ("Keys/a.qzp");
    const juce::Point<int> shade (20, 300), background (500, 503);

    enum Edit { cell, newBank, newCategory, rename };
    const struct { Edit edit; const char* text; const char* made; } cases[] = {
        { cell,        "airy",   nullptr },
        { newBank,     "Strings", "Strings" },
        { newCategory, "Plucks", "Keys/Plucks" },
        { rename,      "Organ",  "Organ" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        openFully();
        showBank (presetsRoot().getChildFile ("Keys").isDirectory() ? "Keys" : "Organ");
        auto& b = *browser;
        ASSERT_TRUE (b.isVisible());

        switch (c.edit)
        {
            case cell:        doubleClickCell (0, PresetColumns::tags); break;
            case newBank:     b.addBankButton.onClick(); break;
            case newCategory: b.addCategoryButton.onClick(); break;
            case rename:      doubleClickSidebar (true, "Keys"); break;
        }

        auto& field = c.edit == cell ? b.cellEditor : c.edit == rename ? b.renameEditor : b.newFolderEditor;
        ASSERT_TRUE (field.isVisible());
        field.setText (c.text, false);

        pressBrowser (shade);
        EXPECT_FALSE (b.isVisible());
        EXPECT_FALSE (field.isVisible());
        ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));

        if (c.made != nullptr)
            EXPECT_TRUE (presetsRoot().getChildFile (c.made).isDirectory()) << c.made;
        else
            EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, c.text);
    }

    // The panel's background: the cell edit is written, the panel stays.
    openFully();
    showBank ("Organ");
    auto& b = *browser;
    ASSERT_EQ (b.getLibrary().getPresetRows().size(), 1u);
    doubleClickCell (0, PresetColumns::author);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    b.cellEditor.setText ("Dee", false);
    pressBrowser (background);
    EXPECT_TRUE (b.isVisible());
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_EQ (metadataOf ("Organ/a.qzp").author, "Dee");
}

//==============================================================================
// The category list's scroll bar appearing (more categories arrive) reports
// a scroll without moving a row: the rename stays with its text. A real
// scroll commits it, in the category list and in the bank list alike.
TEST_F (PanelFlowTest, AScrollBarAppearingKeepsTheRenameARealScrollCommitsIt)
{
    writePreset ("Keys/Cat00/a.qzp");
    writePreset ("Keys/Cat01/a.qzp");

    for (int i = 0; i < 16; ++i)
        writePreset ("Bank" + juce::String (i).paddedLeft ('0', 2) + "/a.qzp");

    layOut();
    showBank ("Keys");
    auto& b = *browser;
    auto& view = *b.categoryList->getViewport();
    ASSERT_FALSE (view.getVerticalScrollBar().isVisible());

    doubleClickSidebar (false, "Cat01");
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    b.renameEditor.setText ("Brass", false);

    for (int i = 2; i < 30; ++i)
        ASSERT_TRUE (presetsRoot().getChildFile ("Keys/Cat" + juce::String (i).paddedLeft ('0', 2)).createDirectory());

    rescan();
    ASSERT_EQ (b.getLibrary().getCategoryRows().size(), 30u);
    ASSERT_TRUE (view.getVerticalScrollBar().isVisible());
    EXPECT_EQ (view.getViewPositionY(), 0);
    EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_TRUE (b.renameEditor.isVisible());
    EXPECT_EQ (b.renameEditor.getText(), "Brass");
    EXPECT_EQ (b.renameEditor.getBounds(), b.getInlineEditors().getRenameEditorBounds (false, b.getLibrary().findCategoryRow ("Cat01")));

    // The list really scrolls: the rename is written.
    view.setViewPosition (0, 90);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Brass/a.qzp").existsAsFile());

    // A double-click on a category while the chosen one lies far below: its
    // first click is taken back without scrolling the row from under the field.
    b.getLibrary().getSelection().category = "Cat29";
    b.getLibrary().updateListsAndStatus();
    view.setViewPosition (0, 0);
    doubleClickSidebar (false, "Cat03");
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.getLibrary().getShownCategory(), "Cat29");
    EXPECT_EQ (view.getViewPositionY(), 0);
    EXPECT_EQ (b.renameEditor.getBounds(), b.getInlineEditors().getRenameEditorBounds (false, b.getLibrary().findCategoryRow ("Cat03")));
    EXPECT_TRUE (b.getLocalArea (b.categoryList.get(), b.categoryList->getLocalBounds()).contains (b.renameEditor.getBounds()));
    b.getInlineEditors().endFolderRename (false);

    // A bank's rename, and the bank list scrolled.
    auto& banks = b.bankList.getViewport();
    ASSERT_TRUE (banks.getVerticalScrollBar().isVisible());
    banks.setViewPosition (0, 0);
    doubleClickSidebar (true, "Bank01");
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());

    // Over the row that was double-clicked, inside the list (the first
    // click's undo chose a bank far below, and must not scroll it away).
    EXPECT_EQ (banks.getViewPositionY(), 0);
    EXPECT_TRUE (b.getLocalArea (&b.bankList, b.bankList.getLocalBounds()).contains (b.renameEditor.getBounds()));
    b.renameEditor.setText ("Winds", false);
    banks.setViewPosition (0, 60);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Winds/a.qzp").existsAsFile());
}

//==============================================================================
// An editor's error shows twice: a message box titled "Preset Browser" and
// the status line in the title bar.
TEST_F (PanelFlowTest, AnEditorsErrorShowsInAMessageBoxAndInTheVisibleStatusLine)
{
    addReadOnlyBank();
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    layOut();
    showBank ("All Presets");
    auto& b = *browser;

    const auto vendorPreset = makerFolder().getChildFile ("Vendor/Pads/v.qzp");
    const auto before = readBytes (vendorPreset);

    const auto expectShown = [&] (const juce::String& text)
    {
        ASSERT_FALSE (boxes.empty());
        EXPECT_EQ (boxes.back().title, "Preset Browser");
        EXPECT_EQ (boxes.back().text, text);
        EXPECT_EQ (b.statusLabel.getText(), text);
        EXPECT_TRUE (b.statusLabel.isVisible());
        EXPECT_EQ (b.statusLabel.getParentComponent(), &b);
        EXPECT_FALSE (b.statusLabel.getBounds().isEmpty());
        EXPECT_TRUE (b.getPanelBounds().contains (b.statusLabel.getBounds()));
        EXPECT_FALSE (b.statusLabel.getBounds().intersects (b.searchEditor.getBounds()));

        // Whole, not cut to an ellipsis.
        EXPECT_LE (b.statusLabel.getFont().getStringWidthFloat (text),
                   (float) b.statusLabel.getBorderSize().subtractedFrom (b.statusLabel.getLocalBounds()).getWidth());
    };

    // The read-only preset's NAME, double-clicked.
    const int row = rowOfPath (vendorPreset);
    ASSERT_GE (row, 0);
    doubleClickCell (row, PresetColumns::name);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    expectShown ("Factory presets cannot be edited");
    EXPECT_EQ (readBytes (vendorPreset), before);

    // A rename onto a name already taken: the file operation's own text.
    const auto boxesBefore = boxes.size();
    doubleClickCell (rowOf ("a"), PresetColumns::name);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    b.cellEditor.setText ("b", false);
    b.getInlineEditors().endCellEdit (true);
    ASSERT_EQ (boxes.size(), boxesBefore + 1);
    EXPECT_TRUE (boxes.back().text.isNotEmpty());
    expectShown (boxes.back().text);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
}

//==============================================================================
// The dark-mode toggle during a rename over a photo tile keeps it white on
// the photo; a plain tile's rename afterwards takes the theme's colours.
TEST_F (PanelFlowTest, ATurnOfTheThemeKeepsAPhotoRenameWhiteAndAPlainOneTakesTheTheme)
{
    writeBytes (presetsRoot().getChildFile ("Keys/bank.png"), flowPng (juce::Colours::red));
    writePreset ("Keys/a.qzp");
    writePreset ("Pads/b.qzp");
    layOut();
    auto& b = *browser;
    ASSERT_TRUE (b.getLibrary().waitForPhotosAndApply (20000));
    ASSERT_TRUE (b.getLibrary().getBankRows()[(size_t) b.getLibrary().findBankRow ("Keys")].hasPhoto);
    ASSERT_FALSE (b.isDarkMode());

    const auto expectWhiteOnPhoto = [&b]
    {
        EXPECT_EQ (b.renameEditor.fillColour, juce::Colours::transparentBlack);
        EXPECT_EQ (b.renameEditor.outlineColour, juce::Colours::transparentBlack);
        EXPECT_EQ (b.renameEditor.focusOutlineColour, juce::Colour (0x99ffffff));
        EXPECT_EQ (b.renameEditor.findColour (juce::TextEditor::textColourId), juce::Colours::white);
        EXPECT_EQ (b.renameEditor.findColour (juce::CaretComponent::caretColourId), juce::Colours::white);
    };

    doubleClickSidebar (true, "Keys");
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    b.renameEditor.insertTextAtCaret ("Hot");
    expectWhiteOnPhoto();

    // Dark, and back to light: still white on the photo, the text kept.
    for (bool dark : { true, false })
    {
        SCOPED_TRACE (dark);
        b.darkModeButton.setToggleState (dark, juce::dontSendNotification);
        b.darkModeButton.onClick();
        ASSERT_EQ (b.isDarkMode(), dark);
        EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
        expectWhiteOnPhoto();
        EXPECT_EQ (b.renameEditor.getText(), "Hot");
    }

    b.getInlineEditors().endFolderRename (false);

    // Dark again, then a plain bank's rename: the theme's field.
    b.darkModeButton.setToggleState (true, juce::dontSendNotification);
    b.darkModeButton.onClick();
    doubleClickSidebar (true, "Pads");
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    const auto& theme = b.getTheme();
    EXPECT_EQ (b.renameEditor.fillColour, theme.editorBackground);
    EXPECT_EQ (b.renameEditor.outlineColour, theme.editorOutline);
    EXPECT_EQ (b.renameEditor.focusOutlineColour, theme.editorFocus);
    EXPECT_EQ (b.renameEditor.findColour (juce::TextEditor::textColourId), theme.text);
    EXPECT_EQ (b.renameEditor.findColour (juce::CaretComponent::caretColourId), theme.text);
    b.getInlineEditors().endFolderRename (false);
}
}
