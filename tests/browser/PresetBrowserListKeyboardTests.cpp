// The lists' keys with real keyboard focus, the keys sent through the
// window's peer as the platform delivers them; on a virtual display.

#include "PresetBrowserListFixture.h"

using namespace kelvane::testing;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_list_keyboard_tests
{
    // The lists' key fixture: the panel sits in a real desktop window, so keys travel through the
    // window's peer and focus is real keyboard focus rather than a direct keyPressed call on a
    // list.
    class ListKeyboardTest : public PresetBrowserListTest
    {
    protected:
        // The window is made after the base SetUp so it can hold `parent`, at the 960 x 530 size
        // the layout assumes; the browser is made visible because a component that is not showing
        // cannot take keyboard focus.
        void SetUp() override
        {
            PresetBrowserListTest::SetUp();
            desktop = std::make_unique<DesktopWindow> (parent, 960, 530);
            browser->setVisible (true);
        }

        // The window goes before the base TearDown, so nothing the base releases is still on
        // screen.
        void TearDown() override
        {
            desktop.reset();
            PresetBrowserListTest::TearDown();
        }

        // The bank is chosen straight in the selection and the lists are rebuilt, so each test
        // starts with that bank shown and no key pressed or preset loaded.
        void scanAndShow (const juce::String& bank)
        {
            layOut();
            rescan();
                    browser->getLibrary().getSelection().bank = bank;
            browser->getLibrary().updateListsAndStatus();
        }

        // The test waits until the focus is really held; hasKeyboardFocus (true) also counts a
        // focused child, so a list whose focus sits on an inner component passes too.
        void focus (juce::Component& list)
        {
            list.grabKeyboardFocus();
            ASSERT_TRUE (runMessageLoopUntil ([&list] { return list.hasKeyboardFocus (true); }));
        }

        // The key goes through the peer's handleKeyPress, which hands it to the focused component
        // and up its parents as the platform does; it returns whether any component used it, and
        // false when the window has no peer. The short message loop afterwards lets anything the
        // key posted run before the test checks.
        bool press (int keyCode, juce::ModifierKeys mods = {})
        {
            auto* peer = desktop->getWindow().getPeer();
            const bool used = peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
            runMessageLoop (10);
            return used;
        }

        std::unique_ptr<DesktopWindow> desktop;
    };

TEST_F (ListKeyboardTest, TheBankListsKeysChooseBanks)
{
    // Three banks with one preset each, all in a category "Warm", so the bank list holds the fixed
    // rows plus Bass, Keys and Pads.
    for (const auto* bank : { "Bass", "Keys", "Pads" })
        writePreset (juce::String (bank) + "/Warm/a.qzp");

    scanAndShow ("Keys");
    focus (browser->bankList);
    auto& banks = browser->bankList;
    const auto row = [this] (const char* name) { return browser->getLibrary().findBankRow (name); };

    // Down from Keys reaches Pads, the next bank row, and the list's selected row follows the bank
    // shown.
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Pads");
    EXPECT_EQ (banks.getSelectedRow(), row ("Pads"));

    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Keys");

    // Home goes to row 0, the "All Presets" row.
    EXPECT_TRUE (press (juce::KeyPress::homeKey));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "All Presets");
    EXPECT_EQ (banks.getSelectedRow(), 0);

    EXPECT_TRUE (press (juce::KeyPress::endKey));
    EXPECT_EQ (banks.getSelectedRow(), banks.getNumRows() - 1);

    // Up on the first row keeps it and still chooses it: the category
    // filter chosen meanwhile goes.
    EXPECT_TRUE (press (juce::KeyPress::homeKey));
    // A category filter is set straight in the selection, so the Up below can show that choosing
    // row 0 again still clears it.
    browser->getLibrary().getSelection().category = "Warm";
    browser->getLibrary().updateListsAndStatus();
    ASSERT_EQ (browser->getLibrary().getShownCategory(), "Warm");
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (banks.getSelectedRow(), 0);
    EXPECT_EQ (browser->getLibrary().getShownCategory(), "");

    // With a modifier the list leaves the key alone.
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    // Shift+Down's own result is not checked, only that the bank stays; `loads` counts preset
    // loads over the whole test, so zero here shows bank keys never load a preset.
    const auto before = browser->getLibrary().getShownBank();
    press (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (browser->getLibrary().getShownBank(), before);
    EXPECT_EQ (loads, 0);
}

TEST_F (ListKeyboardTest, TheCategoryListsKeysChooseCategoriesAsTheBankListChoosesBanks)
{
    // Three categories in one bank, one preset each, so every category filter leaves exactly one
    // preset row.
    for (const auto* category : { "Alpha", "Beta", "Gamma" })
        writePreset ("Keys/" + juce::String (category) + "/a.qzp");

    scanAndShow ("Keys");
    auto& categories = *browser->categoryList;
    focus (categories);

    // Each step pairs a key with the category expected afterwards; the first Down starts from no
    // filter and picks the first category.
    const std::pair<int, const char*> steps[] = {
        { juce::KeyPress::downKey, "Alpha" },       // from no filter to the first
        { juce::KeyPress::downKey, "Beta" },
        { juce::KeyPress::upKey, "Alpha" },
        { juce::KeyPress::upKey, "Alpha" },         // the first stays
        { juce::KeyPress::endKey, "Gamma" },
        { juce::KeyPress::downKey, "Gamma" },
        { juce::KeyPress::homeKey, "Alpha" },
        { juce::KeyPress::returnKey, "Alpha" },     // chosen again, never cleared
    };

    for (const auto& [key, expected] : steps)
    {
        EXPECT_TRUE (press (key)) << expected;
        EXPECT_EQ (browser->getLibrary().getShownCategory(), expected);
        EXPECT_EQ (categories.getSelectedRow(), browser->getLibrary().findCategoryRow (expected)) << expected;
        // One preset row shows that the chosen category's filter was applied, not just selected in
        // the list.
        EXPECT_EQ (browser->presetList->getModel()->getNumRows(), 1) << expected;
    }

    // Alt+Down is not used at all: press returns false and the category stays.
    EXPECT_FALSE (press (juce::KeyPress::downKey, juce::ModifierKeys::altModifier));
    EXPECT_EQ (browser->getLibrary().getShownCategory(), "Alpha");
    EXPECT_EQ (loads, 0);
}

TEST_F (ListKeyboardTest, PresetListMovesLoadOncePerMoveAndReturnLoads)
{
    for (const auto* name : { "a", "b", "c", "d" })
        writePreset ("Keys/" + juce::String (name) + ".qzp");

    scanAndShow ("Keys");
    auto& presets = *browser->presetList;
    focus (presets);

    // A key, the preset expected to be current after it, and the running total of loads, which
    // rises only when the selected row changes or on Return.
    struct Step { int key; const char* current; int loads; };
    const Step steps[] = {
        { juce::KeyPress::downKey, "a", 1 },        // from no selection to the first row
        { juce::KeyPress::downKey, "b", 2 },
        { juce::KeyPress::upKey, "a", 3 },
        { juce::KeyPress::upKey, "a", 3 },          // no move, no load
        { juce::KeyPress::endKey, "d", 4 },
        { juce::KeyPress::downKey, "d", 4 },
        { juce::KeyPress::homeKey, "a", 5 },
        { juce::KeyPress::returnKey, "a", 6 },      // Return loads the selected row
        { juce::KeyPress::returnKey, "a", 7 },
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (press (step.key)) << step.current;
        EXPECT_EQ (currentName(), step.current);
        EXPECT_EQ (loads, step.loads) << step.current;
        // After every key the list's selected row and the library's selected preset row agree.
        EXPECT_EQ (presets.getSelectedRow(), browser->getLibrary().getSelectedPresetRow());
    }
}

TEST_F (ListKeyboardTest, APressOnABankRowFocusesTheBankList)
{
    writePreset ("Keys/a.qzp");
    scanAndShow ("Keys");
    focus (*browser->presetList);

    auto* allPresets = sidebarRow (true, 0);
    ASSERT_NE (allPresets, nullptr);
    // Qualified because this fixture's own press (int, mods) hides the base class's press
    // (Component&, x).
    PresetBrowserListTest::press (*allPresets, 20);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return browser->bankList.hasKeyboardFocus (true); }));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "All Presets");
}

TEST_F (ListKeyboardTest, TheFocusedListShowsAMark)
{
    writePreset ("Keys/Warm/a.qzp");
    scanAndShow ("Keys");


    // The focus mark is drawn in the theme's editorFocus colour; each list is painted and its left
    // edge sampled at mid-height, and the colour must match within 40 on the focused list only.
    const auto mark = browser->getTheme().editorFocus;
    std::vector<juce::Component*> lists { &browser->bankList, browser->categoryList.get(), browser->presetList.get() };

    for (auto* focused : lists)
    {
        focus (*focused);

        for (auto* list : lists)
        {
            const auto image = paintToImage (*list);
            const auto edge = image.getPixelAt (0, image.getHeight() / 2);
            EXPECT_EQ (coloursMatch (edge, mark, 40), list == focused)
                << focused->getName() << " focused, " << list->getName() << " " << edge.toDisplayString (true);
        }
    }
}
}
