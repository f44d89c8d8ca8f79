// The inline fields and the keyboard focus, on a virtual display: the
// framework reports a field's focus loss through a posted message, which
// may arrive after the field was opened again.

#include "PresetBrowserInlineEditorFixture.h"

using namespace kelvane::testing;

namespace
{
    class InlineEditorFocusTest : public InlineEditorTest
    {
    protected:
        void SetUp() override
        {
            InlineEditorTest::SetUp();
            parent.addAndMakeVisible (elsewhere);
            elsewhere.setBounds (0, 0, 40, 20);
            desktop = std::make_unique<DesktopWindow> (parent, 960, 530);
        }

        void TearDown() override
        {
            desktop.reset();
            parent.removeChildComponent (&elsewhere);
            InlineEditorTest::TearDown();
        }

        static bool focused (juce::Component& field)
        {
            return runMessageLoopUntil ([&] { return field.hasKeyboardFocus (true); });
        }

        // The focus goes to another field; the loss message stays unserved.
        void focusElsewhere()
        {
            elsewhere.grabKeyboardFocus();
            ASSERT_TRUE (elsewhere.hasKeyboardFocus (false));
        }

        // The late message reaches the panel as the framework routes it, and
        // as the panel hands it on.
        void deliverLateFocusLoss (juce::TextEditor& field)
        {
            runMessageLoop (50);
            browser->getInlineEditors().inlineEditorLostFocus (field);
        }

        juce::TextEditor elsewhere;
        std::unique_ptr<DesktopWindow> desktop;
    };
}

TEST_F (InlineEditorFocusTest, ALateFocusLossKeepsTheReopenedCellFieldOpen)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    scanAndLayOut();
    auto& b = *browser;

    b.getInlineEditors().startCellEdit (rowOf ("Keys/a.qzp"), 2);
    ASSERT_TRUE (focused (b.cellEditor));
    b.cellEditor.setText ("first", false);

    // The user clicks away and double-clicks the next cell before the loss
    // of the first is served: the first edit is committed, the second opens.
    focusElsewhere();
    b.getInlineEditors().startCellEdit (rowOf ("Keys/b.qzp"), 2);
    ASSERT_TRUE (focused (b.cellEditor));
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "first");

    deliverLateFocusLoss (b.cellEditor);
    EXPECT_TRUE (b.getInlineEditors().isCellEditOpen());
    EXPECT_TRUE (b.cellEditor.isVisible());
    EXPECT_TRUE (b.cellEditor.hasKeyboardFocus (true));

    b.cellEditor.setText ("second", false);
    b.getInlineEditors().endCellEdit (true);
    EXPECT_EQ (metadataOf ("Keys/b.qzp").tags, "second");
    EXPECT_EQ (metadataOf ("Keys/a.qzp").tags, "first");

    // A loss that is still true commits.
    b.getInlineEditors().startCellEdit (rowOf ("Keys/a.qzp"), 3);
    ASSERT_TRUE (focused (b.cellEditor));
    b.cellEditor.setText ("Ann", false);
    focusElsewhere();
    deliverLateFocusLoss (b.cellEditor);
    EXPECT_FALSE (b.getInlineEditors().isCellEditOpen());
    EXPECT_EQ (metadataOf ("Keys/a.qzp").author, "Ann");
}

TEST_F (InlineEditorFocusTest, ALateFocusLossKeepsTheReopenedRenameAndNewFolderFieldsOpen)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/Warm/b.qzp");
    scanAndLayOut();
    selectBank ("Keys");
    auto& b = *browser;

    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Soft"));
    ASSERT_TRUE (focused (b.renameEditor));
    focusElsewhere();
    b.getInlineEditors().startFolderRename (false, b.getLibrary().findCategoryRow ("Warm"));
    ASSERT_TRUE (focused (b.renameEditor));
    b.renameEditor.setText ("Hot", false);

    deliverLateFocusLoss (b.renameEditor);
    ASSERT_TRUE (b.getInlineEditors().isRenameOpen());
    EXPECT_EQ (b.getInlineEditors().getRenameTarget().folder, path ("Keys/Warm"));
    EXPECT_EQ (b.renameEditor.getText(), "Hot");

    // The focus on a part inside the field is the field's.
    juce::Component inside;
    inside.setWantsKeyboardFocus (true);
    b.renameEditor.addAndMakeVisible (inside);
    inside.setBounds (0, 0, 4, 4);
    inside.grabKeyboardFocus();
    ASSERT_TRUE (inside.hasKeyboardFocus (false));
    deliverLateFocusLoss (b.renameEditor);
    EXPECT_TRUE (b.getInlineEditors().isRenameOpen());
    b.renameEditor.removeChildComponent (&inside);

    focusElsewhere();
    deliverLateFocusLoss (b.renameEditor);
    EXPECT_FALSE (b.getInlineEditors().isRenameOpen());
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Hot/b.qzp").existsAsFile());

    // The new-folder field, reopened for a category after a bank's was left.
    layOut();
    b.getInlineEditors().startNewFolder (1);
    ASSERT_TRUE (focused (b.newFolderEditor));
    focusElsewhere();
    b.getInlineEditors().startNewFolder (2);
    ASSERT_TRUE (focused (b.newFolderEditor));
    b.newFolderEditor.setText ("Bright", false);
    deliverLateFocusLoss (b.newFolderEditor);
    EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 2);
    EXPECT_TRUE (b.newFolderEditor.isVisible());

    b.getInlineEditors().endNewFolder (true);
    ASSERT_TRUE (b.getLibrary().waitForScanAndApply (20000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Bright").isDirectory());
}
