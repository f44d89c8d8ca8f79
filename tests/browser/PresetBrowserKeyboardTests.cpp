// Keyboard: the panel on a virtual display of its own, with real keyboard
// focus and keys through the window's peer as the platform delivers them:
// Tab round the search field and the three lists, Down and Return from the
// search field to the preset list, Escape, and the fade on closing.

#include "PresetBrowserPanelFixture.h"

#include "browser/PresetBrowserListParts.h"

using namespace kelvane::testing;

// Named: the target builds several test files as one.
namespace browser_keyboard_tests
{
    class BrowserKeyboardTest : public PresetBrowserPanelTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserPanelTest::SetUp();

            // What the lists' own set-up does (added, shown, the bank list
            // taking the focus); without effect once it has done so.
            for (juce::Component* list : lists())
                if (list->getParentComponent() == nullptr)
                    browser->addAndMakeVisible (list);

            browser->bankList.setWantsKeyboardFocus (true);

            writePreset ("Factory/Pads/Warm Pad.qzp");
            desktop = std::make_unique<DesktopWindow> (parent, 960, 530);
        }

        void TearDown() override
        {
            desktop.reset();
            PresetBrowserPanelTest::TearDown();
        }

        std::vector<juce::Component*> lists() const
        {
            return { &browser->bankList, browser->categoryList.get(), browser->presetList.get() };
        }

        // Opened, faded in, and the focus on the browser.
        void openWithFocus()
        {
            openAndScan();
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isFading() && browser->hasKeyboardFocus (false); }));
        }

        bool press (int keyCode, juce::ModifierKeys modifiers = {}, juce::juce_wchar character = 0)
        {
            auto* peer = desktop->getWindow().getPeer();
            const bool used = peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode, modifiers, character));
            runMessageLoop (30);
            return used;
        }

        static juce::Component* focused()  { return juce::Component::getCurrentlyFocusedComponent(); }

        // The part of the panel that holds the focus: one of the four, or the browser.
        juce::Component* focusedPart() const
        {
            auto* f = focused();

            for (juce::Component* part : { (juce::Component*) &browser->searchEditor, (juce::Component*) &browser->bankList,
                                           (juce::Component*) browser->categoryList.get(),
                                           (juce::Component*) browser->presetList.get() })
                if (f != nullptr && (f == part || part->isParentOf (f)))
                    return part;

            return f;
        }

        std::unique_ptr<DesktopWindow> desktop;
    };

//==============================================================================
TEST_F (BrowserKeyboardTest, OpeningGivesTheBrowserTheFocus)
{
    openWithFocus();
    EXPECT_EQ (focused(), browser.get());
    EXPECT_TRUE (browser->isShowing());
}

// Tab: search field, bank list, category list, preset list, and round again;
// Shift+Tab the other way. The focus never leaves the panel.
TEST_F (BrowserKeyboardTest, TabGoesRoundTheSearchFieldAndTheThreeLists)
{
    openWithFocus();
    auto& b = *browser;
    const std::vector<juce::Component*> cycle { &b.searchEditor, &b.bankList, b.categoryList.get(), b.presetList.get() };

    for (size_t i = 0; i < 2 * cycle.size() + 1; ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress::tabKey));
        EXPECT_EQ (focusedPart(), cycle[i % cycle.size()]) << "after " << i + 1 << " tabs";
    }

    // Back on the search field (9 tabs); backwards round twice.
    for (size_t i = 0; i < 2 * cycle.size(); ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (focusedPart(), cycle[(cycle.size() - (i + 1) % cycle.size()) % cycle.size()]) << "after " << i + 1 << " back";
    }

    // From the browser itself, Shift+Tab goes to the last of them.
    b.grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (focusedPart(), b.presetList.get());

    // From a button, Tab starts at the search field.
    b.moveButton.grabKeyboardFocus();
    ASSERT_TRUE (b.moveButton.hasKeyboardFocus (false));
    EXPECT_TRUE (press (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedPart(), &b.searchEditor);
}

// A list that is not showing is passed over.
TEST_F (BrowserKeyboardTest, TabPassesOverAHiddenList)
{
    openWithFocus();
    browser->categoryList->setVisible (false);

    browser->bankList.grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedPart(), browser->presetList.get());
    EXPECT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (focusedPart(), &browser->bankList);
}

TEST_F (BrowserKeyboardTest, DownOrReturnInTheSearchFieldGoesToThePresetList)
{
    openWithFocus();

    const struct
    {
        int key;
        juce::juce_wchar character;
        const char* name;
    } keys[] = { { juce::KeyPress::downKey, 0, "down" }, { juce::KeyPress::returnKey, '\r', "return" } };

    for (const auto& k : keys)
    {
        browser->searchEditor.grabKeyboardFocus();
        ASSERT_EQ (focused(), &browser->searchEditor);
        EXPECT_TRUE (press (k.key, {}, k.character)) << k.name;
        EXPECT_EQ (focusedPart(), browser->presetList.get()) << k.name;
        EXPECT_TRUE (browser->isVisible());
    }

    // Down with shift held selects in the field as usual.
    browser->searchEditor.grabKeyboardFocus();
    press ('p', {}, 'p');
    press (juce::KeyPress::homeKey);
    press (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (focused(), &browser->searchEditor);
    EXPECT_EQ (browser->searchEditor.getHighlightedText(), "p");
}

TEST_F (BrowserKeyboardTest, TypingInTheSearchFieldFiltersAndEscapeEmptiesIt)
{
    writePreset ("User/Bass/Deep.qzp");
    openWithFocus();
    ASSERT_EQ (browser->getLibrary().getEntries().size(), 2u);

    browser->searchEditor.grabKeyboardFocus();
    for (auto c : juce::String ("pad"))
        press (c, {}, c);

    EXPECT_EQ (browser->searchEditor.getText(), "pad");
    EXPECT_EQ (browser->getLibrary().getSelection().search, "pad");
    EXPECT_EQ (browser->getLibrary().getPresetRows().size(), 1u);

    // Escape goes to the field: emptied, and the panel stays.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (browser->searchEditor.isEmpty());
    EXPECT_EQ (browser->getLibrary().getSelection().search, "");
    EXPECT_TRUE (browser->isVisible());
    EXPECT_EQ (focused(), &browser->searchEditor);
}

// Escape closes the panel from itself or from a list, with a fade that goes
// on after it is hidden; with shift held it stays.
TEST_F (BrowserKeyboardTest, EscapeClosesWithAFadeAndShiftEscapeKeepsItOpen)
{
    openWithFocus();

    EXPECT_FALSE (press (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (browser->isVisible());

    browser->presetList->grabKeyboardFocus();
    ASSERT_EQ (focusedPart(), browser->presetList.get());
    auto* peer = desktop->getWindow().getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser->isVisible());
    EXPECT_TRUE (browser->isFading()) << "the proxy fades out";
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! browser->isFading(); }));

    // Open again: the same panel, the focus back on it.
    openWithFocus();
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (browser->isVisible());
}

// At alpha 0 (the fade-in not begun) closing leaves it as it is.
TEST_F (BrowserKeyboardTest, ClosingAtAlphaZeroNeitherFadesNorHides)
{
    openWithFocus();
    browser->setAlpha (0.0f);
    browser->close();
    EXPECT_TRUE (browser->isVisible());
    EXPECT_FALSE (browser->isFading());
}
}
