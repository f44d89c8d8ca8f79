// Presses that land while an inline edit is open: the edit is committed
// first, and the press then acts on what it landed on, even when that commit
// rebuilt the rows under it.

#include "PresetBrowserListFixture.h"

#include "presets/PresetMetadata.h"
#include "toolkit/TavricFonts.h"

using namespace kelvane::testing;
using tavric::PresetColumns;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_review_tests
{
    class PresetBrowserReviewTest : public PresetBrowserListTest
    {
    protected:
        void showBank (const juce::String& bank)
        {
            browser->getLibrary().getSelection().bank = bank;
            browser->getLibrary().updateListsAndStatus();
        }

        int ratingOf (const juce::String& relative) const
        {
            return tavric::readPresetMetadata (presetsRoot().getChildFile (relative)).rating;
        }

        // x of the k-th rating dot (from 1) in a preset row.
        int dotX (int k) const  { return browser->getColumns().getFirstDotX() + 10 * (k - 1) + 2; }
    };

//==============================================================================
TEST_F (PresetBrowserReviewTest, ARatingPressOverAnOpenNameEditRatesThePresetItLandedOn)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    layOut();
    showBank ("Keys");
    ASSERT_EQ (rowOf ("a"), 0);

    // "a" becomes "z" and sorts below "b" the moment the edit is committed,
    // which the press on the first row's third dot does before it rates.
    browser->getInlineEditors().startCellEdit (0, PresetColumns::name);
    ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen());
    browser->cellEditor.setText ("z", false);

    auto* hit = ratingHit (0);
    ASSERT_NE (hit, nullptr);
    press (*hit, dotX (3));

    ASSERT_TRUE (presetsRoot().getChildFile ("Keys/z.qzp").existsAsFile());
    EXPECT_EQ (ratingOf ("Keys/z.qzp"), 3);
    EXPECT_EQ (ratingOf ("Keys/b.qzp"), 0);
    EXPECT_EQ (currentName(), "z");
    EXPECT_EQ (browser->getLibrary().getSelectedPresetRow(), rowOf ("z"));
    EXPECT_EQ (loads, 0);
}

// A double click on the TAGS cell of the preset whose name is being edited:
// the rename is committed and the tags field opens on the renamed preset.
TEST_F (PresetBrowserReviewTest, ACellEditOpenedOverTheRenamedPresetOpensOnIt)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    layOut();
    showBank ("Keys");

    browser->getInlineEditors().startCellEdit (rowOf ("a"), PresetColumns::name);
    browser->cellEditor.setText ("z", false);
    browser->getInlineEditors().startCellEdit (rowOf ("a"), PresetColumns::tags);

    ASSERT_TRUE (presetsRoot().getChildFile ("Keys/z.qzp").existsAsFile());
    ASSERT_TRUE (browser->getInlineEditors().isCellEditOpen());
    EXPECT_EQ (browser->cellEditor.getY(), browser->presetList->getY() + 30 * rowOf ("z") + 4);

    browser->cellEditor.setText ("warm", false);
    browser->getInlineEditors().endCellEdit (true);
    EXPECT_EQ (tavric::readPresetMetadata (presetsRoot().getChildFile ("Keys/z.qzp")).tags, "warm");
    EXPECT_EQ (tavric::readPresetMetadata (presetsRoot().getChildFile ("Keys/b.qzp")).tags, "");
}

TEST_F (PresetBrowserReviewTest, APressOnARowCommitsTheNewFolderNameBeingTyped)
{
    writePreset ("Keys/a.qzp");
    layOut();
    showBank ("Keys");

    struct Case { const char* typed; bool onRating; };
    const Case cases[] = { { "Strings", false }, { "Brass", true } };

    for (const auto& c : cases)
    {
        browser->getInlineEditors().startNewFolder (1);
        ASSERT_EQ (browser->getInlineEditors().getNewFolderKind(), 1) << c.typed;
        browser->newFolderEditor.setText (c.typed, false);

        if (c.onRating)
        {
            auto* hit = ratingHit (rowOf ("a"));
            ASSERT_NE (hit, nullptr);
            press (*hit, dotX (2));
            EXPECT_EQ (ratingOf ("Keys/a.qzp"), 2);
        }
        else
        {
            auto* row = sidebarRow (true, browser->getLibrary().findBankRow ("Keys"));
            ASSERT_NE (row, nullptr);
            press (*row, 20);
            EXPECT_EQ (browser->getLibrary().getSelection().bank, "Keys") << c.typed;
        }

        EXPECT_EQ (browser->getInlineEditors().getNewFolderKind(), 0) << c.typed;
        EXPECT_FALSE (browser->newFolderEditor.isVisible()) << c.typed;
        EXPECT_TRUE (presetsRoot().getChildFile (c.typed).isDirectory()) << c.typed;
    }
}

TEST_F (PresetBrowserReviewTest, APressOnARowCommitsTheRenameBeingTyped)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Bass/b.qzp");
    layOut();
    showBank ("Keys");

    browser->getInlineEditors().startFolderRename (false, browser->getLibrary().findCategoryRow ("Soft"));
    ASSERT_TRUE (browser->getInlineEditors().isRenameOpen());
    browser->renameEditor.setText ("Velvet", false);

    auto* row = sidebarRow (true, browser->getLibrary().findBankRow ("Bass"));
    ASSERT_NE (row, nullptr);
    press (*row, 20);

    EXPECT_FALSE (browser->getInlineEditors().isRenameOpen());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Velvet/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Soft").exists());
    EXPECT_EQ (browser->getLibrary().getSelection().bank, "Bass");
}

//==============================================================================
// The rows paint in the embedded face; the labels and fields over them are in
// it too, so a rename or cell field shows its text as the row showed it.
TEST_F (PresetBrowserReviewTest, TheLabelsAndFieldsUseTheFaceTheRowsPaintIn)
{
    writePreset ("Keys/Soft/a.qzp");
    layOut();
    showBank ("Keys");

    auto& b = *browser;
    b.getInlineEditors().startCellEdit (rowOf ("a"), PresetColumns::name);
    ASSERT_TRUE (b.getInlineEditors().isCellEditOpen());
    const auto cellFont = b.cellEditor.getFont();
    b.getInlineEditors().endCellEdit (false);

    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Soft"));
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());

    struct Case { const char* what; juce::Font font; float height; bool bold; };
    const Case cases[] = {
        { "title", b.titleLabel.getFont(), 16.0f, true },
        { "status", b.statusLabel.getFont(), 12.0f, false },
        { "banks", b.banksLabel.getFont(), 13.0f, true },
        { "categories", b.categoriesLabel.getFont(), 13.0f, true },
        { "presets", b.presetsLabel.getFont(), 13.0f, true },
        { "search", b.searchEditor.getFont(), 12.0f, false },
        { "new folder", b.newFolderEditor.getFont(), 12.0f, false },
        { "cell", cellFont, 13.0f, b.getLibrary().getSelectedPresetRow() == rowOf ("a") },
        { "rename", b.renameEditor.getFont(), 13.0f, false },
    };

    for (const auto& c : cases)
    {
        auto font = c.font;
        EXPECT_EQ (font.getTypefacePtr(), c.bold ? tavric::getOpenSansBold() : tavric::getOpenSansRegular()) << c.what;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.what;
    }
}
}
