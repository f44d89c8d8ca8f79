// The inline editors: a preset's NAME, TAGS and AUTHOR cells, bank and
// category renames and new folders, opened and closed through the panel's
// own calls on a fresh presets root.

#include "PresetBrowserInlineEditorFixture.h"

#include "EastAsianNames.h"
#include "toolkit/TavricFonts.h"

using namespace kelvane::testing;

//==============================================================================
TEST_F (InlineEditorTest, CellTextsAreStoredTrimmedAndAnEmptiedCellStoresEmpty)
{
    // The preset starts with rating 2, tags "old" and author "Bea". Every case edits this same
    // preset, so each case starts from whatever the case before it stored.
    writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"2\" tags=\"old\" author=\"Bea\"/>");
    scanAndLayOut();
    const int row = rowOf ("Keys/a.qzp");
    ASSERT_GE (row, 0);

    // Column 2 is the TAGS cell and column 3 the AUTHOR cell. Tracing the cases: "  warm, dark  "
    // is stored as "warm, dark" while the author stays "Bea". The empty text clears the tags. "\t
    // Ann  " stores "Ann" and leaves the cleared tags alone. "   " trims to nothing and empties
    // the author. "soft" then fills the tags again.
    const struct { int column; const char* typed; const char* tags; const char* author; } cases[] = {
        { 2, "  warm, dark  ", "warm, dark", "Bea" },
        { 2, "",               "",           "Bea" },
        { 3, "\t Ann  ",       "",           "Ann" },
        { 3, "   ",            "",           "" },
        { 2, "soft",           "soft",       "" },
    };

    for (const auto& c : cases)
    {
        // ASSERT stops the test at the first field that fails to open. The typed text streamed
        // after it names the case that failed.
        browser->getInlineEditors().startCellEdit (row, c.column);
        ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen()) << c.typed;
        EXPECT_TRUE (browser->cellEditor.isVisible());
        // The false argument sets the text without sending a change message, just as if the user
        // had typed it before the field closed.
        browser->cellEditor.setText (c.typed, false);
        // Passing true commits the field's text. The checks below read the stored metadata back
        // through metadataOf.
        browser->getInlineEditors().endCellEdit (true);

        EXPECT_FALSE (browser->getInlineEditors().isCellEditOpen());
        EXPECT_FALSE (browser->cellEditor.isVisible());
        const auto stored = metadataOf ("Keys/a.qzp");
        EXPECT_EQ (stored.tags, c.tags) << c.typed;
        EXPECT_EQ (stored.author, c.author) << c.typed;
        // Only the text cells are edited, so the rating from the file must still be 2 after every
        // case.
        EXPECT_EQ (stored.rating, 2);
    }
}

TEST_F (InlineEditorTest, TheFieldOpensWithTheCellsTextOverTheCell)
{
    // The zero-padded names p00 to p19 keep name order the same as numeric order, so preset i sits
    // on row i. Each preset gets tags "tags i" and author "by i", so a field's text shows which
    // row it opened on.
    for (int i = 0; i < 20; ++i)
        writePreset ("Keys/p" + juce::String (i).paddedLeft ('0', 2) + ".qzp",
                     "<PresetMetadata tags=\"tags " + std::to_string (i) + "\" author=\"by " + std::to_string (i) + "\"/>");

    scanAndLayOut();
    auto& b = *browser;
    // The 20u literal matches the unsigned size() type.
    ASSERT_EQ (b.getLibrary().getPresetRows().size(), 20u);
    const auto& list = *b.presetList;

    // The current preset's row is the selected one: its name in bold.
    b.setCurrentPresetPath (path ("Keys/p03.qzp"));
    // Rebuilding the lists makes the selected row follow the current preset path, so p03 becomes
    // row 3.
    b.getLibrary().updateListsAndStatus();
    ASSERT_EQ (b.getLibrary().getSelectedPresetRow(), 3);

    // Scrolled by two rows: the field follows the row, not its unscrolled place.
    list.getViewport()->setViewPosition (0, 60);

    // Each x is a column's left edge in the list plus a 3 px inset, and each width is the column
    // width minus 6. The columns the cases encode are NAME 189 wide from x 30, RATING 56, TAGS 135
    // and AUTHOR 96. For example, row 5 in TAGS gives x = 30 + 189 + 56 + 3 = 278 and width 129.
    // Only the name column uses 13 px text, and only the selected row 3 is bold.
    const struct { int row, column; const char* text; float height; bool bold; int x, width; } cases[] = {
        { 3, 0, "p03",     13.0f, true,  30 + 3,                189 - 6 },
        { 4, 0, "p04",     13.0f, false, 30 + 3,                189 - 6 },
        { 5, 2, "tags 5",  12.0f, false, 30 + 189 + 56 + 3,     135 - 6 },
        { 6, 3, "by 6",    12.0f, false, 30 + 189 + 56 + 135 + 3, 96 - 6 },
    };

    for (const auto& c : cases)
    {
        b.getInlineEditors().startCellEdit (c.row, c.column);
        ASSERT_TRUE (b.getInlineEditors().isCellEditOpen()) << c.text;
        EXPECT_EQ (b.cellEditor.getText(), c.text);
        // Rows are 30 px high and the view is scrolled by 60. Row 5's field therefore starts at
        // 150 - 60 + 4 = 94 px below the list's top. Its 22 px height leaves 4 px free below it as
        // well.
        EXPECT_EQ (b.cellEditor.getBounds(), juce::Rectangle<int> (list.getX() + c.x, list.getY() + c.row * 30 - 60 + 4, c.width, 22))
            << c.text;
        EXPECT_FLOAT_EQ (b.cellEditor.getFont().getHeight(), c.height) << c.text;
        EXPECT_EQ (b.cellEditor.getFont().isBold(), c.bold) << c.text;
        EXPECT_TRUE (b.cellEditor.isVisible());
        // Closing without committing lets the next case open a fresh field on an untouched preset.
        b.getInlineEditors().endCellEdit (false);
    }

    // RATING and rows that are not there open nothing.
    const std::pair<int, int> closed[] = { { 2, 1 }, { 20, 0 }, { -1, 2 }, { 2, 4 }, { 2, -1 } };

    // The cases are column 1 (RATING), row 20 just past the last of the 20 rows, a negative row,
    // column 4 past AUTHOR, and column -1.
    for (const auto& [row, column] : closed)
    {
        b.getInlineEditors().startCellEdit (row, column);
        EXPECT_FALSE (b.getInlineEditors().isCellEditOpen()) << row << " " << column;
        EXPECT_FALSE (b.cellEditor.isVisible());
    }
}

TEST_F (InlineEditorTest, EscapeLeavesTheFileByteIdentical)
{
    // The bytes are compared in full, so any rewrite counts as a change, even one that stores the
    // same values.
    writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"3\" tags=\"old\" author=\"Bea\"/>");
    scanAndLayOut();
    const auto file = presetsRoot().getChildFile ("Keys/a.qzp");
    const auto before = readBytes (file);

    for (int column : { 0, 2, 3 })
    {
        browser->getInlineEditors().startCellEdit (rowOf ("Keys/a.qzp"), column);
        ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen());
        browser->cellEditor.setText ("changed", false);
        browser->getInlineEditors().endCellEdit (false);

        EXPECT_FALSE (browser->getInlineEditors().isCellEditOpen());
        EXPECT_FALSE (browser->cellEditor.isVisible());
        EXPECT_EQ (readBytes (file), before) << column;
        EXPECT_FALSE (presetsRoot().getChildFile ("Keys/changed.qzp").exists());
    }

    // A second close does nothing either.
    browser->getInlineEditors().endCellEdit (true);
    // With no field open, a commit finds no pending edit and writes nothing.
    EXPECT_EQ (readBytes (file), before);
}

TEST_F (InlineEditorTest, AnEditOpenAcrossAReorderingRescanCommitsToItsOwnPreset)
{
    writePreset ("Keys/b.qzp");
    writePreset ("Keys/c.qzp");
    scanAndLayOut();
    // Before the rescan the order is b then c.
    ASSERT_EQ (rowOf ("Keys/c.qzp"), 1);

    // Opened on "c"; a rescan then lists "a" first, and "c" moves down a row.
    browser->getInlineEditors().startCellEdit (rowOf ("Keys/c.qzp"), 2);
    // The new preset "a" sorts first, so after the rescan c sits on row 2 and b on row 1. An edit
    // that remembered only its row number would then write to b.
    writePreset ("Keys/a.qzp");
    scanAndLayOut();
    ASSERT_EQ (rowOf ("Keys/c.qzp"), 2);
    ASSERT_EQ (rowOf ("Keys/b.qzp"), 1);
    // The field stays open across the rescan.
    ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen());

    browser->cellEditor.setText ("  warm  ", false);
    browser->getInlineEditors().endCellEdit (true);
    // The trimmed text reaches c, the preset the field was opened on. b and a keep their empty
    // tags.
    EXPECT_EQ (metadataOf ("Keys/c.qzp").tags, "warm");
    EXPECT_EQ (metadataOf ("Keys/b.qzp").tags, "");
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "");

    // A name edit renames its own file too.
    browser->getInlineEditors().startCellEdit (rowOf ("Keys/b.qzp"), 0);
    // "0" sorts before "a", so this rescan shifts b down a row while its name edit is open.
    writePreset ("Keys/0.qzp");
    scanAndLayOut();
    browser->cellEditor.setText ("bee", false);
    browser->getInlineEditors().endCellEdit (true);
    // A name commit renames the file on disk. The checks wait until the rescan that follows has
    // been applied.
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/bee.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/b.qzp").exists());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/0.qzp").existsAsFile());
}

TEST_F (InlineEditorTest, AnEditWhosePresetVanishedCommitsNowhere)
{
    writePreset ("Keys/a.qzp", "<PresetMetadata tags=\"a\"/>");
    writePreset ("Keys/b.qzp", "<PresetMetadata tags=\"b\"/>");
    writePreset ("Keys/c.qzp", "<PresetMetadata tags=\"c\"/>");
    scanAndLayOut();

    // The test covers both a name edit and a tags edit on a preset that is deleted while its field
    // is open.
    for (int column : { 0, 2 })
    {
        browser->getInlineEditors().startCellEdit (rowOf ("Keys/b.qzp"), column);
        ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen());

        // "b" goes; its row now holds "c".
        const auto others = readBytes (presetsRoot().getChildFile ("Keys/a.qzp")) + readBytes (presetsRoot().getChildFile ("Keys/c.qzp"));
        ASSERT_TRUE (presetsRoot().getChildFile ("Keys/b.qzp").deleteFile());
        scanAndLayOut();
        ASSERT_EQ (rowOf ("Keys/c.qzp"), 1);

        browser->cellEditor.setText ("renamed", false);
        browser->getInlineEditors().endCellEdit (true);
        EXPECT_FALSE (browser->getInlineEditors().isCellEditOpen());
        // The two remaining files are byte-identical to before. The edit was neither applied to c
        // nor written as a new file.
        EXPECT_EQ (readBytes (presetsRoot().getChildFile ("Keys/a.qzp")) + readBytes (presetsRoot().getChildFile ("Keys/c.qzp")), others);
        EXPECT_FALSE (presetsRoot().getChildFile ("Keys/renamed.qzp").exists());
        // The edit is dropped silently, with no status message.
        EXPECT_FALSE (browser->getLibrary().isStatusMessage()) << browser->getLibrary().getStatusText();

        // b is restored, so the second pass starts again from three presets.
        writePreset ("Keys/b.qzp", "<PresetMetadata tags=\"b\"/>");
        scanAndLayOut();
    }
}

TEST_F (InlineEditorTest, AReadOnlyPresetOpensNoEditorAndShowsTheError)
{
    addReadOnlyBank();
    writePreset ("Keys/a.qzp");
    scanAndLayOut();
    // The read-only bank's preset lies under makerFolder, not presetsRoot. That is why it is
    // located by its full path with rowOfPath.
    const auto vendorPreset = makerFolder().getChildFile ("Vendor/Pads/v.qzp");
    const auto before = readBytes (vendorPreset);
    const int row = rowOfPath (vendorPreset.getFullPathName());
    ASSERT_GE (row, 0);

    for (int column : { 0, 2, 3 })
    {
        browser->getLibrary().clearStatusMessage();
        browser->getInlineEditors().startCellEdit (row, column);
        EXPECT_FALSE (browser->getInlineEditors().isCellEditOpen());
        EXPECT_FALSE (browser->cellEditor.isVisible());
        EXPECT_EQ (browser->getLibrary().getStatusText(), "Factory presets cannot be edited");
    }

    EXPECT_EQ (readBytes (vendorPreset), before);

    // An editable preset's field opens, and closes again at the refusal.
    browser->getInlineEditors().startCellEdit (rowOf ("Keys/a.qzp"), 2);
    ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen());
    browser->cellEditor.setText ("kept", false);
    browser->getInlineEditors().startCellEdit (row, 2);
    EXPECT_FALSE (browser->getInlineEditors().isCellEditOpen());
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "kept");
}

//==============================================================================
TEST_F (InlineEditorTest, RenamingABankAndACategory)
{
    // Keys has one category, Soft. Pads has two, Warm and Cold, which the later rename steps use.
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Pads/Warm/b.qzp");
    writePreset ("Pads/Cold/c.qzp");
    scanAndLayOut();
    selectBank ("Keys");
    auto& b = *browser;

    // The bank: its name, bold when it is the selected bank.
    b.getInlineEditors().startFolderRename (true, b.getLibrary().findBankRow ("Keys"));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_TRUE (b.getInlineEditors().isRenamingBank());
    EXPECT_EQ (b.getInlineEditors().getRenameTarget().folder, path ("Keys"));
    EXPECT_TRUE (b.renameEditor.isVisible());
    EXPECT_EQ (b.renameEditor.getText(), "Keys");
    // The text is bold because Keys is the selected bank. Its height matches the 13 px preset-name
    // field.
    EXPECT_TRUE (b.renameEditor.getFont().isBold());
    EXPECT_FLOAT_EQ (b.renameEditor.getFont().getHeight(), 13.0f);

    b.renameEditor.setText ("Ivory", false);
    b.getInlineEditors().endFolderRename (true);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    EXPECT_FALSE (b.renameEditor.isVisible());
    // The file checks run only after the rescan that follows the move has been applied.
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Ivory/Soft/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys").exists());
    // The selection follows the renamed bank to its new name.
    EXPECT_EQ (b.getLibrary().getSelection().bank, "Ivory");

    // A category of the selected bank, not itself selected: plain, over its row.
    selectBank ("Pads");
    // Selecting Pads makes its categories the rows of the category list.
    const int row = b.getLibrary().findCategoryRow ("Warm");
    ASSERT_GE (row, 0);
    b.getInlineEditors().startFolderRename (false, row);
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_FALSE (b.getInlineEditors().isRenamingBank());
    EXPECT_EQ (b.getInlineEditors().getRenameTarget().folder, path ("Pads/Warm"));
    EXPECT_FALSE (b.renameEditor.getFont().isBold());
    EXPECT_EQ (b.renameEditor.getBounds(), b.getInlineEditors().getRenameEditorBounds (false, row));
    EXPECT_FALSE (b.renameEditor.getBounds().isEmpty());

    b.renameEditor.setText ("Hot", false);
    b.getInlineEditors().endFolderRename (true);
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Pads/Hot/b.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Pads/Warm").exists());

    // Escape: nothing renamed; a refused name shows its error.
    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Cold"));
    b.renameEditor.setText ("Frozen", false);
    b.getInlineEditors().endFolderRename (false);
    EXPECT_TRUE (presetsRoot().getChildFile ("Pads/Cold/c.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Pads/Frozen").exists());

    // Cold cannot be renamed to Hot, because the earlier step already made Pads/Hot.
    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Cold"));
    b.renameEditor.setText ("Hot", false);
    b.getInlineEditors().endFolderRename (true);
    EXPECT_EQ (b.getLibrary().getStatusText(), "A folder with this name already exists");
    EXPECT_TRUE (presetsRoot().getChildFile ("Pads/Cold/c.qzp").existsAsFile());
}

TEST_F (InlineEditorTest, PseudoBanksReadOnlyBanksAndAmbiguousCategoriesOpenNoRename)
{
    addReadOnlyBank();
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Pads/Soft/b.qzp");
    writePreset ("Pads/Warm/c.qzp");
    scanAndLayOut();
    auto& b = *browser;

    // A favourite gives "Favorites" a category row.
    const auto& entries = b.getLibrary().getEntries();
    // The entry for c is looked up in getEntries, because toggleFavourite takes its index in that
    // vector.
    const auto warm = std::find_if (entries.begin(), entries.end(), [] (const auto& e) { return e.path == path ("Pads/Warm/c.qzp"); });
    ASSERT_NE (warm, entries.end());
    b.getLibrary().toggleFavourite ((int) std::distance (entries.begin(), warm));

    // "All Presets" and "Favorites" are pseudo banks and Vendor is the read-only bank, so none of
    // their names opens a rename. Soft exists in both Keys and Pads, so under All Presets its row
    // is ambiguous. Warm belongs only to Pads. The category Pads shown under Vendor comes from
    // Vendor/Pads/v.qzp and is read-only.
    const struct { const char* selected; bool isBank; const char* name; bool opens; } cases[] = {
        { "All Presets", true,  "All Presets", false },
        { "All Presets", true,  "Favorites",   false },
        { "All Presets", true,  "Vendor",      false },
        { "All Presets", true,  "Pads",        true },
        { "All Presets", false, "Soft",        false },    // in two banks
        { "All Presets", false, "Warm",        true },     // in one editable bank
        { "Favorites",   false, "Warm",        false },
        { "Keys",        false, "Soft",        true },
        { "Vendor",      false, "Pads",        false },
    };

    for (const auto& c : cases)
    {
        selectBank (c.selected);
        const int row = c.isBank ? b.getLibrary().findBankRow (c.name) : b.getLibrary().findCategoryRow (c.name);
        const auto describe = juce::String (c.selected) + " / " + c.name;

        // Each name must have a row in the list chosen by isBank, or the case would test nothing.
        ASSERT_GE (row, 0) << describe;
        // The field's visibility must match the editor's own open state in every case.
        b.getInlineEditors().startFolderRename (c.isBank, row);
        EXPECT_EQ (b.getInlineEditors().isRenameOpen(), c.opens) << describe;
        EXPECT_EQ (b.renameEditor.isVisible(), c.opens) << describe;
        // Each case is closed without renaming, so the next one starts with no field open.
        b.getInlineEditors().endFolderRename (false);
    }

    // Rows that are not there open nothing.
    const std::pair<bool, int> missing[] = { { true, -1 }, { true, 99 }, { false, 99 } };

    for (const auto& [isBank, row] : missing)
    {
        // Row -1 and row 99 both lie outside the lists.
        b.getInlineEditors().startFolderRename (isBank, row);
        EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    }
}

TEST_F (InlineEditorTest, ARenameOverAPhotoTileIsWhiteOnThePhoto)
{
    // A 4 by 4 red image, written as Keys/bank.png, gives the Keys bank a photo tile.
    juce::Image picture (juce::Image::RGB, 4, 4, false, juce::SoftwareImageType());
    picture.clear (picture.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    writeBytes (presetsRoot().getChildFile ("Keys/bank.png"), std::string (static_cast<const char*> (png.getData()), png.getDataSize()));
    writePreset ("Keys/a.qzp");
    writePreset ("Pads/b.qzp");
    scanAndLayOut();
    auto& b = *browser;
    // Photos are loaded separately from the scan, so the test waits for them before checking
    // hasPhoto.
    ASSERT_TRUE (b.getLibrary().waitForPhotosAndApply (20000));
    ASSERT_TRUE (b.getLibrary().getBankRows()[(size_t) b.getLibrary().findBankRow ("Keys")].hasPhoto);
    const auto theme = b.getTheme();

    b.getInlineEditors().startFolderRename (true, b.getLibrary().findBankRow ("Keys"));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    // Over a photo the field has no fill and no outline, so the picture shows through. Its text
    // and caret are white.
    EXPECT_EQ (b.renameEditor.fillColour, juce::Colours::transparentBlack);
    EXPECT_EQ (b.renameEditor.outlineColour, juce::Colours::transparentBlack);
    EXPECT_EQ (b.renameEditor.focusOutlineColour, juce::Colour (0x99ffffff));
    EXPECT_EQ (b.renameEditor.findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (b.renameEditor.findColour (juce::CaretComponent::caretColourId), juce::Colours::white);

    // A plain tile's rename takes the theme's caret again.
    b.getInlineEditors().startFolderRename (true, b.getLibrary().findBankRow ("Pads"));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.renameEditor.findColour (juce::CaretComponent::caretColourId), theme.text);
    b.getInlineEditors().endFolderRename (false);
}

//==============================================================================
TEST_F (InlineEditorTest, NewBanksAndCategories)
{
    writePreset ("Keys/a.qzp");
    scanAndLayOut();
    auto& b = *browser;
    // The directories are counted recursively, so the blank-name step can prove that no folder
    // appeared anywhere.
    const auto foldersBefore = presetsRoot().findChildFiles (juce::File::findDirectories, true).size();

    // A bank: the field over the column's label up to 4 px left of the add button.
    b.getInlineEditors().startNewFolder (1);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 1);
    EXPECT_TRUE (b.newFolderEditor.isVisible());
    EXPECT_EQ (b.newFolderEditor.getPlaceholder(), "New Bank");
    EXPECT_TRUE (b.newFolderEditor.isEmpty());
    EXPECT_EQ (b.newFolderEditor.getBounds(), juce::Rectangle<int> (69, 79, 158 - 69 - 4, 22));

    // Only blanks: nothing made, nothing said.
    b.newFolderEditor.setText ("   ", false);
    b.getInlineEditors().endNewFolder (true);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 0);
    EXPECT_FALSE (b.newFolderEditor.isVisible());
    EXPECT_EQ (presetsRoot().findChildFiles (juce::File::findDirectories, true).size(), foldersBefore);
    EXPECT_FALSE (b.getLibrary().isStatusMessage()) << b.getLibrary().getStatusText();
    // The fixture's boxes stay empty, so the blank name also raised nothing there.
    EXPECT_TRUE (boxes.empty());

    b.getInlineEditors().startNewFolder (1);
    // The surrounding blanks are trimmed, so the folder is named "Strings" and becomes the
    // selected bank.
    b.newFolderEditor.setText (" Strings ", false);
    b.getInlineEditors().endNewFolder (true);
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Strings").isDirectory());
    EXPECT_EQ (b.getLibrary().getSelection().bank, "Strings");

    // Escape makes nothing.
    b.getInlineEditors().startNewFolder (1);
    b.newFolderEditor.setText ("Brass", false);
    b.getInlineEditors().endNewFolder (false);
    EXPECT_FALSE (presetsRoot().getChildFile ("Brass").exists());

    // A category needs an editable bank.
    selectBank ("All Presets");
    b.getInlineEditors().startNewFolder (2);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 0);
    EXPECT_FALSE (b.newFolderEditor.isVisible());
    EXPECT_EQ (b.getLibrary().getStatusText(), "Select an editable bank first");

    selectBank ("Keys");
    b.getInlineEditors().startNewFolder (2);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 2);
    EXPECT_EQ (b.newFolderEditor.getPlaceholder(), "New Category");
    // The category field starts at x 219, and its width is 325 - 219 - 4 = 102.
    EXPECT_EQ (b.newFolderEditor.getBounds(), juce::Rectangle<int> (219, 79, 325 - 219 - 4, 22));
    b.newFolderEditor.setText ("Bright", false);

    // Opening a new bank's field throws the unfinished category away.
    b.getInlineEditors().startNewFolder (1);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 1);
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Bright").exists());
    b.getInlineEditors().endNewFolder (false);

    // This time the category field is committed, so Keys/Bright is made and selected.
    b.getInlineEditors().startNewFolder (2);
    b.newFolderEditor.setText ("Bright", false);
    b.getInlineEditors().endNewFolder (true);
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Bright").isDirectory());
    EXPECT_EQ (b.getLibrary().getSelection().category, "Bright");
}

TEST_F (InlineEditorTest, OpeningOneEditClosesTheOthers)
{
    writePreset ("Keys/Soft/a.qzp");
    scanAndLayOut();
    selectBank ("Keys");
    auto& b = *browser;
    const int row = rowOf ("Keys/Soft/a.qzp");

    // A cell edit is committed when a rename opens.
    b.getInlineEditors().startCellEdit (row, 2);
    b.cellEditor.setText ("warm", false);
    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Soft"));
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_EQ (metadataOf ("Keys/Soft/a.qzp").tags, "warm");
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());

    // Closing a new folder's field commits a rename open meanwhile.
    b.renameEditor.setText ("Velvet", false);
    // No new-folder field is open here, yet ending it still closes the open rename and commits
    // "Velvet". The move of Soft is checked after the rescan.
    b.getInlineEditors().endNewFolder (true);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Velvet/a.qzp").existsAsFile());

    // An action closes the open edits first: the cell commits, a new
    // folder's name is dropped.
    layOut();
    b.getInlineEditors().startCellEdit (rowOf ("Keys/Velvet/a.qzp"), 3);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    b.cellEditor.setText ("Ann", false);
    // Only the closing of the edit is checked here, not what the removal itself does.
    b.getActions().removeSelectedCategory();
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_EQ (metadataOf ("Keys/Velvet/a.qzp").author, "Ann");

    b.getInlineEditors().startNewFolder (1);
    b.newFolderEditor.setText ("Dropped", false);
    // The uncommitted new-folder name is discarded, so no "Dropped" folder exists afterwards.
    b.getActions().removeSelectedCategory();
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 0);
    EXPECT_FALSE (b.newFolderEditor.isVisible());
    EXPECT_FALSE (presetsRoot().getChildFile ("Dropped").exists());
}

//==============================================================================
TEST_F (InlineEditorTest, AFocusLossCommitsOnlyTheFieldsOwnEdit)
{
    writePreset ("Keys/Soft/a.qzp");
    scanAndLayOut();
    selectBank ("Keys");
    auto& b = *browser;

    // No display here: the fields never hold the focus, so a loss commits.
    b.getInlineEditors().startCellEdit (rowOf ("Keys/Soft/a.qzp"), 2);
    b.cellEditor.setText ("warm", false);
    // The test calls the loss handler directly, in place of the framework's message.
    b.getInlineEditors().inlineEditorLostFocus (b.cellEditor);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_EQ (metadataOf ("Keys/Soft/a.qzp").tags, "warm");

    // A late loss of the new-folder field, closed before a rename opened,
    // leaves the rename typing.
    b.getInlineEditors().startNewFolder (1);
    b.getInlineEditors().endNewFolder (false);
    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Soft"));
    b.renameEditor.setText ("Vel", false);
    // The new-folder field and the cell field are both closed, so losses reported for them leave
    // the open rename untouched.
    b.getInlineEditors().inlineEditorLostFocus (b.newFolderEditor);
    b.getInlineEditors().inlineEditorLostFocus (b.cellEditor);
    EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_TRUE (b.renameEditor.isVisible());

    // The rename field's own loss commits it, moving Soft to Vel.
    b.getInlineEditors().inlineEditorLostFocus (b.renameEditor);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Vel/a.qzp").existsAsFile());

    // The new folder's own loss names it.
    b.getInlineEditors().startNewFolder (1);
    b.newFolderEditor.setText ("Brass", false);
    // The loss commits the new bank and resets the kind to 0.
    b.getInlineEditors().inlineEditorLostFocus (b.newFolderEditor);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 0);
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Brass").isDirectory());
}

TEST_F (InlineEditorTest, AScrollReportCommitsARenameOnlyWhenItsRowsMoved)
{
    // Thirty categories are enough rows for the category list to scroll to 60.
    for (int i = 0; i < 30; ++i)
        writePreset ("Keys/Cat" + juce::String (i).paddedLeft ('0', 2) + "/a.qzp");

    scanAndLayOut();
    selectBank ("Keys");
    auto& b = *browser;
    auto& view = *b.categoryList->getViewport();
    ASSERT_EQ (b.getLibrary().getCategoryRows().size(), 30u);
    const int row = b.getLibrary().findCategoryRow ("Cat02");

    b.getInlineEditors().startFolderRename (false, row);
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    b.renameEditor.setText ("Renamed", false);

    // Reports without movement (a scroll bar that comes, or a report of the
    // other list) leave the rename typing.
    b.getInlineEditors().sidebarListScrolled (false, view.getViewPositionY());
    b.getInlineEditors().sidebarListScrolled (false, view.getViewPositionY());
    b.getInlineEditors().sidebarListScrolled (true, 0);
    b.getInlineEditors().sidebarListScrolled (true, 90);
    EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.renameEditor.getText(), "Renamed");

    // The category list really moves: the field would float over another row.
    view.setViewPosition (0, 60);
    b.getInlineEditors().sidebarListScrolled (false, view.getViewPositionY());
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Renamed/a.qzp").existsAsFile());

    // Opened on the scrolled list, a report of where it already is keeps it.
    layOut();
    // The view is scrolled to 60 before the rename opens, so 60 becomes the position the rename
    // compares against.
    view.setViewPosition (0, 60);
    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Cat10"));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.renameEditor.getBounds(), b.getInlineEditors().getRenameEditorBounds (false, b.getLibrary().findCategoryRow ("Cat10")));
    b.getInlineEditors().sidebarListScrolled (false, 60);
    EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
    // A report of 0 differs from that position, so it closes the rename.
    b.getInlineEditors().sidebarListScrolled (false, 0);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());

    // The bank list's reports concern a bank rename only.
    b.getInlineEditors().startFolderRename (true, b.getLibrary().findBankRow ("Keys"));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    // A category-list report is ignored by a bank rename. A bank-list report at 30 closes it.
    b.getInlineEditors().sidebarListScrolled (false, 30);
    EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
    b.getInlineEditors().sidebarListScrolled (true, 30);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
}

//==============================================================================
TEST_F (InlineEditorTest, SidebarTextAndRenameFieldBounds)
{
    // A 30 px row and a 60 px photo tile, with 30 px preset rows.
    EXPECT_EQ (tavric::PresetBrowserInlineEditors::getSidebarTextBoundsInRow ({ 69, 132, 131, 30 }, false, 30), juce::Rectangle<int> (78, 136, 131 - 44, 22));
    // The arguments are the row, whether it has a photo, and the preset row height. Tracing the
    // plain row: x 69 + 9 = 78, y 132 + 4 = 136 and width 131 - 44 = 87. The 60 px photo tile puts
    // the text 4 px above its bottom, 132 + 60 - 4 - 22 = 166, and narrows it by only 18.
    EXPECT_EQ (tavric::PresetBrowserInlineEditors::getSidebarTextBoundsInRow ({ 69, 132, 131, 60 }, true, 30), juce::Rectangle<int> (78, 166, 131 - 18, 22));
    // A row 20 px wide would give a width of 20 - 44, which is negative. The width is kept at 1
    // instead.
    EXPECT_EQ (tavric::PresetBrowserInlineEditors::getSidebarTextBoundsInRow ({ 0, 0, 20, 30 }, false, 30).getWidth(), 1);
    // A 40 px plain row centres the 22 px text: (40 - 22) / 2 = 9.
    EXPECT_EQ (tavric::PresetBrowserInlineEditors::getSidebarTextBoundsInRow ({ 0, 0, 100, 40 }, false, 30), juce::Rectangle<int> (9, 9, 56, 22));

    // The rename field's text starts where the row paints its name.
    auto& b = *browser;
    // The rename field shares the cell field's left indent and border and has no top indent. Its
    // text therefore lines up with the name the row paints.
    EXPECT_EQ (b.renameEditor.getLeftIndent(), b.cellEditor.getLeftIndent());
    EXPECT_EQ (b.renameEditor.getTopIndent(), 0);
    EXPECT_EQ (b.renameEditor.getBorder(), b.cellEditor.getBorder());
    EXPECT_EQ (b.renameEditor.getJustificationType(), juce::Justification (juce::Justification::centredLeft));

    const int li = b.renameEditor.getLeftIndent();
    const auto border = b.renameEditor.getBorder();
    const juce::Rectangle<int> text (78, 136, 87, 22);

    for (bool photo : { false, true })
    {
        // The field starts left of the text by the left border plus one indent. Its width adds two
        // indents and both borders to the text width. Over a photo it moves 1 px lower.
        const auto field = b.getInlineEditors().getRenameEditorBoundsFor (text, photo);
        EXPECT_EQ (field.getX() + border.getLeft() + li, text.getX());
        EXPECT_EQ (field.getY(), text.getY() + (photo ? 1 : 0));
        EXPECT_EQ (field.getWidth(), li + li + border.getLeft() + text.getWidth() + border.getRight());
        EXPECT_EQ (field.getHeight(), 22);
    }

    // The category list's rows, scrolled.
    for (int i = 0; i < 30; ++i)
        writePreset ("Keys/Cat" + juce::String (i).paddedLeft ('0', 2) + "/a.qzp");

    scanAndLayOut();
    selectBank ("Keys");
    const auto& list = *b.categoryList;
    // The row width is read from the list, since the layout sets it. Text bounds take 44 px off
    // that width.
    const int rowWidth = list.getRowPosition (0, true).getWidth();
    ASSERT_GT (rowWidth, 100);
    // The category list's top is at y 102. Row 1's text is therefore at 102 + 30 + 4 = 136 and
    // starts at 219 + 9 = 228.
    EXPECT_EQ (b.getInlineEditors().getSidebarRowTextBounds (false, 1), juce::Rectangle<int> (219 + 9, 102 + 30 + 4, rowWidth - 44, 22));

    list.getViewport()->setViewPosition (0, 45);
    // The scroll of 45 is not a whole number of rows. Row 3 lands at 102 + 90 - 45 + 4 = 151.
    EXPECT_EQ (b.getInlineEditors().getSidebarRowTextBounds (false, 3), juce::Rectangle<int> (219 + 9, 102 + 90 - 45 + 4, rowWidth - 44, 22));
    EXPECT_EQ (b.getInlineEditors().getRenameEditorBounds (false, 3), b.getInlineEditors().getRenameEditorBoundsFor (b.getInlineEditors().getSidebarRowTextBounds (false, 3), false));
    EXPECT_TRUE (b.getInlineEditors().getSidebarRowTextBounds (false, 30).isEmpty());
    EXPECT_TRUE (b.getInlineEditors().getRenameEditorBounds (false, -1).isEmpty());

    // A rename whose row went with a rebuild ends without committing.
    b.getInlineEditors().startFolderRename (false, 3);
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    b.renameEditor.setText ("Gone", false);
    presetsRoot().getChildFile ("Keys/Cat03").deleteRecursively();
    scanAndLayOut();
    // Recomputing the bounds finds that the renamed folder's row is gone. It ends the rename
    // without creating Keys/Gone.
    b.getInlineEditors().updateRenameEditorBounds();
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Gone").exists());
}

TEST_F (InlineEditorTest, TheFieldsAreAddedHiddenAndListenedTo)
{
    auto& b = *browser;

    // All three fields are children of the browser panel itself and start hidden.
    for (auto* field : { &b.newFolderEditor, &b.cellEditor, &b.renameEditor })
    {
        EXPECT_EQ (field->getParentComponent(), &b);
        EXPECT_FALSE (field->isVisible());
    }

    // The cell and new-folder fields default to 12 px plain text. The name column and selected
    // bank switch to 13 px, or bold, only when they open.
    EXPECT_FLOAT_EQ (b.cellEditor.getFont().getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (b.newFolderEditor.getFont().getHeight(), 12.0f);
    EXPECT_FALSE (b.cellEditor.getFont().isBold());
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 0);
}

//==============================================================================
TEST_F (InlineEditorTest, EastAsianNamesAreEditedInAFaceThatDrawsThem)
{
    // The name from the first pair serves as bank, preset name and tags, and "Dee" is the author.
    // This makes the NAME and TAGS cells East Asian and the AUTHOR cell Latin.
    const auto name = eastAsianNames()[0].first;
    const auto file = writePreset (name + "/" + name + ".qzp");
    tavric::writePresetMetadata (file, { 0, name, "Dee" });
    writePreset ("Keys/a.qzp");
    scanAndLayOut();
    selectBank (name);
    auto& b = *browser;

    // A null typeface counts as not drawing the text, so a field without a face fails the check.
    const auto drawsAll = [] (const juce::Font& font, const juce::String& text)
    {
        auto* face = font.getTypefacePtr().get();
        return face != nullptr && tavric::typefaceCovers (*face, text);
    };

    // The row is found by the file's full path, because the preset's folder has the East Asian
    // name.
    const int row = b.findPresetRowOfPath (file.getFullPathName());
    ASSERT_GE (row, 0);

    for (const int column : { tavric::PresetColumns::name, tavric::PresetColumns::tags })
    {
        b.getInlineEditors().startCellEdit (row, column);
        ASSERT_TRUE (b.getInlineEditors().isCellEditOpen()) << column;
        EXPECT_EQ (b.cellEditor.getText(), name);
        EXPECT_TRUE (drawsAll (b.cellEditor.getFont(), name)) << column;
        b.getInlineEditors().endCellEdit (false);
    }

    // A Latin text keeps the embedded face.
    b.getInlineEditors().startCellEdit (row, tavric::PresetColumns::author);
    // This compares the typeface pointer itself, not merely the typeface's name.
    EXPECT_EQ (b.cellEditor.getFont().getTypefacePtr(), tavric::getOpenSansRegular());
    b.getInlineEditors().endCellEdit (false);

    // The bank row carrying the East Asian name gets a rename font that covers all of its
    // characters.
    b.getInlineEditors().startFolderRename (true, b.getLibrary().findBankRow (name));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_TRUE (drawsAll (b.renameEditor.getFont(), name));
    b.getInlineEditors().endFolderRename (false);
}
