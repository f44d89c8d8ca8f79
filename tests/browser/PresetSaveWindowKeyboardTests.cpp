// Runs under a virtual display: real keyboard focus, keys through the
// window's peer as the platform delivers them.

#include "browser/PresetBrowserMetadataEditor.h"
#include "browser/PresetSaveWindow.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // A save window shown on a real desktop window, a scratch presets folder with one bank and
    // category, and message boxes recorded as text rather than shown.
    class SaveWindowKeyboardTest : public ::testing::Test
    {
    protected:
        SaveWindowKeyboardTest()
        {
            // getNonexistentSibling gives a folder name unused so far, so each run starts empty
            // and the destructor deletes only its own folder.
            sandbox = juce::File ("~").getChildFile ("save-window-keys").getNonexistentSibling();
            root = sandbox.getChildFile ("Presets");
            // createDirectory also makes the missing parents, so both Drums and Drums/Kicks exist.
            root.getChildFile ("Drums/Kicks").createDirectory();

            // The replacement opener only records title and message; it drops the close callback,
            // so no box here is ever answered, and the opener it replaced is kept to be restored.
            previousOpener = setMessageBoxOpener ([this] (MessageBoxKind, const juce::String& title, const juce::String& message,
                                                          juce::Component*, std::function<void (int)>)
                                                  { boxTexts.add (title + ": " + message); });

            // addChildComponent leaves the window hidden until open shows it.
            parent.addChildComponent (window);
            window.setPresetsRoot (root);
            // The desktop window is made last, once parent already holds the save window.
            desktop = std::make_unique<DesktopWindow> (parent, 960, 530);
        }

        ~SaveWindowKeyboardTest() override
        {
            // Torn down in reverse: the desktop window first, then the save window leaves parent,
            // then the opener is restored and the scratch folder removed.
            desktop.reset();
            parent.removeChildComponent (&window);
            setMessageBoxOpener (std::move (previousOpener));
            sandbox.deleteRecursively();
        }

        void open()
        {
            // An empty path, so the fields start at their defaults; the callback records each save
            // and reports success.
            window.open ({}, [this] (const PresetSaveWindow::SaveDetails& d)
            {
                saves.push_back (d);
                return juce::Result::ok();
            });
            // An ASSERT in a helper returns only from open, not from the test; keys are sent only
            // once something has focus.
            ASSERT_TRUE (runMessageLoopUntil ([] { return juce::Component::getCurrentlyFocusedComponent() != nullptr; }));
        }

        // Sends the key through the window's peer as the platform does, then runs the message loop
        // briefly so focus changes and queued work finish; returns whether some component used the
        // key.
        bool press (int keyCode, juce::ModifierKeys mods = {})
        {
            auto* peer = desktop->getWindow().getPeer();
            // A missing peer counts as the key not used.
            const bool used = peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
            runMessageLoop (20);
            return used;
        }

        static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

        // The focused part, or the part the focused child belongs to.
        juce::Component* focusedPart()
        {
            // Walks up from the focused component to the window's direct child, so focus on a
            // child inside a part counts as that part; null when focus is outside the window.
            for (auto* c = focused(); c != nullptr; c = c->getParentComponent())
                if (c->getParentComponent() == &window)
                    return c;
            return nullptr;
        }

        juce::File sandbox, root;
        juce::Component parent;
        PresetSaveWindow window;
        std::unique_ptr<DesktopWindow> desktop;
        std::vector<PresetSaveWindow::SaveDetails> saves;
        juce::StringArray boxTexts;
        MessageBoxOpener previousOpener;
    };
}

TEST_F (SaveWindowKeyboardTest, OpeningFocusesTheNameWithItsTextSelected)
{
    open();
    EXPECT_EQ (focused(), &window.getNameEditor());
    // With no path the name is "Custom Preset", all selected so typing replaces it.
    EXPECT_EQ (window.getNameEditor().getHighlightedText(), "Custom Preset");
}

// Tab and Shift+Tab go through the dialog's parts in the order they show,
// the new-name fields only while they show, and round again.
TEST_F (SaveWindowKeyboardTest, TabGoesThroughThePartsInVisualOrder)
{
    open();
    auto& w = window;

    const std::vector<juce::Component*> plain { &w.getNameEditor(), &w.getBankChooser(), &w.getCategoryChooser(),
                                                &w.getRatingSelector(), &w.getTagsEditor(), &w.getAuthorEditor(),
                                                &w.getCancelButton(), &w.getSaveButton() };

    // i runs from 1 to the part count and wraps with i % size, so the last Tab, from Save, must
    // land on the name again.
    for (size_t i = 1; i <= plain.size(); ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress::tabKey));
        EXPECT_EQ (focusedPart(), plain[i % plain.size()]) << "after " << i << " tabs";
    }

    // i-- > 0 counts down from size - 1 to 0: from the name, Shift+Tab goes to Save, then Cancel
    // and so on back to the name.
    for (size_t i = plain.size(); i-- > 0;)
    {
        EXPECT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (focusedPart(), plain[i]) << "back to " << i;
    }

    // With both new-name fields showing, each follows its chooser.
    w.getBankChooser().setSelectedId (PresetSaveWindow::newBankItemId, juce::sendNotificationSync);
    w.getCategoryChooser().setSelectedId (PresetSaveWindow::newCategoryItemId, juce::sendNotificationSync);
    w.getNewBankEditor().setText ("B", false);
    w.getNewCategoryEditor().setText ("C", false);
    // setText with false sends no change message, so Save's state is recomputed by hand.
    w.updateSaveEnabled();
    // The second walk starts again from the name.
    w.getNameEditor().grabKeyboardFocus();

    const std::vector<juce::Component*> withNew { &w.getNameEditor(), &w.getBankChooser(), &w.getNewBankEditor(),
                                                  &w.getCategoryChooser(), &w.getNewCategoryEditor(),
                                                  &w.getRatingSelector(), &w.getTagsEditor(), &w.getAuthorEditor(),
                                                  &w.getCancelButton(), &w.getSaveButton() };
    for (size_t i = 1; i <= withNew.size(); ++i)
    {
        press (juce::KeyPress::tabKey);
        EXPECT_EQ (focusedPart(), withNew[i % withNew.size()]) << "after " << i << " tabs";
    }

    // A disabled Save is skipped: Cancel leads round to the name.
    w.getNewBankEditor().setText ({}, false);
    w.updateSaveEnabled();
    ASSERT_FALSE (w.getSaveButton().isEnabled());
    w.getCancelButton().grabKeyboardFocus();
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focusedPart(), &w.getNameEditor());
}

TEST_F (SaveWindowKeyboardTest, ReturnInTheNameFieldsSavesWhenSaveIsEnabled)
{
    struct Case
    {
        const char* what;
        bool newBank, newCategory;
        int focusIndex;   // 0 name, 1 new bank, 2 new category, 3 tags
        juce::String name;
        bool saves;
    };

    // Return must save from the name and the new-name fields while Save is enabled, but not from
    // the tags field, and not with a blank name, which leaves Save disabled.
    const Case cases[] = {
        { "name", false, false, 0, "Kick", true },
        { "new bank", true, false, 1, "Kick", true },
        { "new category", false, true, 2, "Kick", true },
        { "tags", false, false, 3, "Kick", false },
        { "name, Save disabled", false, false, 0, "  ", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The window is reused: saves are cleared, it is opened at the start of each case and
        // closed at its end.
        saves.clear();
        open();
        auto& w = window;
        w.getNameEditor().setText (c.name, false);
        if (c.newBank)
        {
            w.getBankChooser().setSelectedId (PresetSaveWindow::newBankItemId, juce::sendNotificationSync);
            w.getNewBankEditor().setText ("Mine", false);
        }
        if (c.newCategory)
        {
            w.getCategoryChooser().setSelectedId (PresetSaveWindow::newCategoryItemId, juce::sendNotificationSync);
            w.getNewCategoryEditor().setText ("Soft", false);
        }
        w.updateSaveEnabled();

        // Indexed by focusIndex: 0 name, 1 new bank, 2 new category, 3 tags.
        PresetBrowserMetadataEditor* fields[] = { &w.getNameEditor(), &w.getNewBankEditor(), &w.getNewCategoryEditor(),
                                                  &w.getTagsEditor() };
        fields[c.focusIndex]->grabKeyboardFocus();
        // Stops the whole test if focus did not arrive, since the key would then go elsewhere.
        ASSERT_EQ (focused(), fields[c.focusIndex]);

        press (juce::KeyPress::returnKey);
        // Waits up to 5000 when a save is expected, but only 200 when none is, long enough to see
        // that none arrives.
        runMessageLoopUntil ([&] { return ! saves.empty(); }, c.saves ? 5000 : 200);

        EXPECT_EQ (saves.size(), c.saves ? 1u : 0u);
        // A successful save closes the window; a refused one leaves it open.
        EXPECT_EQ (w.isOpen(), ! c.saves);
        if (c.saves && ! saves.empty())
        {
            EXPECT_EQ (saves[0].name, "Kick");
        }
        w.close();
    }
    // No case may raise a message box.
    EXPECT_TRUE (boxTexts.isEmpty());
}

TEST_F (SaveWindowKeyboardTest, EscapeClosesFromAnyPart)
{
    for (int part = 0; part < 4; ++part)
    {
        SCOPED_TRACE (part);
        open();
        // An editor, a chooser, the rating and the author field: Escape must close from each kind
        // of part.
        juce::Component* targets[] = { &window.getNameEditor(), &window.getBankChooser(), &window.getRatingSelector(),
                                       &window.getAuthorEditor() };
        targets[part]->grabKeyboardFocus();

        // Shift+Escape is left alone on the dialog itself.
        if (part == 1)
        {
            press (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier);
            EXPECT_TRUE (window.isOpen());
        }

        press (juce::KeyPress::escapeKey);
        // Closing may happen after the key handler returns, so the test waits for it.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! window.isOpen(); }));
    }
    EXPECT_TRUE (saves.empty());
}

// The bank and category lists open under their box, as the header's preset
// drop-down does; not at the pointer, where they covered the box itself and
// could hang out of the dialog. Choosing from them still selects.
TEST_F (SaveWindowKeyboardTest, ChooserListsOpenUnderTheirBox)
{
    // The window's look, whose lists open at the pointer unless told otherwise.
    TavricLookAndFeel look;
    // Clears parent's look when the test ends; declared after look, it is destroyed first, so
    // parent never keeps a pointer to a destroyed look.
    struct LookInstalled
    {
        juce::Component& c;
        ~LookInstalled() { c.setLookAndFeel (nullptr); }
    } installed { parent };
    parent.setLookAndFeel (&look);

    open();

    struct Case
    {
        PresetSaveWindow::RoundedComboBox* chooser;
        int stepsDown, chosenId;
    };

    // For each chooser, stepsDown presses of Down and then Return in its list must select
    // chosenId.
    for (const auto& c : { Case { &window.getBankChooser(), 1, PresetSaveWindow::newBankItemId },
                           Case { &window.getCategoryChooser(), 2, PresetSaveWindow::newCategoryItemId } })
    {
        auto& chooser = *c.chooser;
        SCOPED_TRACE (chooser.getText());

        // The pointer rests on the box, as it does when the box is clicked.
        juce::Desktop::setMousePosition (chooser.getScreenBounds().getCentre());
        runMessageLoop (20);

        // The children before the click, so the list can be found as a new child that shows.
        const auto before = window.getChildren();
        click (chooser);

        juce::Component* list = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&]
        {
            for (auto* child : window.getChildren())
                if (! before.contains (child) && child->isShowing())
                    list = child;
            return list != nullptr;
        }));

        // The list must start at or below the box's bottom (one pixel of overlap allowed), overlap
        // it across, and lie wholly inside the window.
        const auto box = chooser.getBoundsInParent();
        const auto shown = list->getBounds();
        EXPECT_GE (shown.getY(), box.getBottom() - 1) << shown.toString() << " over " << box.toString();
        EXPECT_LT (shown.getX(), box.getRight());
        EXPECT_GT (shown.getRight(), box.getX());
        EXPECT_TRUE (window.getLocalBounds().contains (shown));

        // SafePointer becomes null when the list is deleted, which is how the wait below sees it
        // closed.
        juce::Component::SafePointer<juce::Component> watch (list);

        for (int i = 0; i < c.stepsDown; ++i)
            list->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        list->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr && chooser.getSelectedId() == c.chosenId; }));
        // The popup must also be over from the chooser's side.
        EXPECT_FALSE (chooser.isPopupActive());
    }
}

TEST_F (SaveWindowKeyboardTest, ArrowKeysStepTheRating)
{
    // Opened with no path, the rating starts at 0, so two Right presses give 2.
    open();
    window.getRatingSelector().grabKeyboardFocus();
    press (juce::KeyPress::rightKey);
    press (juce::KeyPress::rightKey);
    EXPECT_EQ (window.getRatingSelector().getRating(), 2);
    press (juce::KeyPress::leftKey);
    EXPECT_EQ (window.getRatingSelector().getRating(), 1);
}

//==============================================================================
// The search field hides its placeholder while it has the focus; the other
// fields show theirs whenever they are empty.
TEST (PresetBrowserMetadataEditorFocus, SearchPlaceholderHidesWhileFocused)
{
    juce::Component content;
    PresetBrowserMetadataEditor search, tags;
    // Only the search field hides its placeholder while focused; tags shows its own whenever it is
    // empty.
    search.placeholderOnlyWhenUnfocused = true;
    const juce::Colour red (0xffff0000);
    for (auto* f : { &search, &tags })
    {
        f->setColour (juce::TextEditor::backgroundColourId, transparent);
        f->setPlaceholder ("Placeholder", red);
        content.addAndMakeVisible (*f);
    }
    search.setBounds (10, 10, 150, 24);
    tags.setBounds (10, 50, 150, 24);

    // A real desktop window, since focus must really move for the placeholders to change.
    DesktopWindow desktop (content, 200, 100);

    const auto redPixels = [] (juce::Component& c)
    {
        const auto image = paintToImage (c);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += (p.getRed() > 200 && p.getGreen() < 120 && p.getBlue() < 120) ? 1 : 0;
            }
        return n;
    };

    search.grabKeyboardFocus();
    // Focus arrives through the message loop, so the test waits for it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return search.hasKeyboardFocus (true); }));
    EXPECT_FALSE (search.isPlaceholderShown());
    EXPECT_EQ (redPixels (search), 0);
    // The tags field is empty and unfocused, so its placeholder shows while search has focus.
    EXPECT_GT (redPixels (tags), 10);

    tags.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return tags.hasKeyboardFocus (true); }));
    // Once focus moves to tags, search shows its placeholder again, and tags, not flagged, keeps
    // its own though it now has focus.
    EXPECT_TRUE (search.isPlaceholderShown());
    EXPECT_GT (redPixels (search), 10);
    EXPECT_TRUE (tags.isPlaceholderShown());
    EXPECT_GT (redPixels (tags), 10);
}
