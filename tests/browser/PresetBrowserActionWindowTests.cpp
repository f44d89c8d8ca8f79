// The panel's Move To menu and file dialogs as the framework shows them, on
// a virtual display: no launcher set, real menus and dialogs.

#include "PresetBrowserPanelFixture.h"

using namespace kelvane::testing;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_action_window_tests
{
    // Walks the modal stack in index order and returns the first component of the wanted type that
    // is visible and, when a predicate is given, passes it; nullptr when none does. With no
    // predicate, the first visible one of the type is taken, so a test with two dialogs of one
    // type up gets the one nearer index 0.
    template <typename Wanted>
    Wanted* findModal (const std::function<bool (Wanted&)>& matches = nullptr)
    {
        auto& modals = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* c = dynamic_cast<Wanted*> (modals.getModalComponent (i)))
                if (c->isVisible() && (matches == nullptr || matches (*c)))
                    return c;

        return nullptr;
    }

    // A popup menu is recognised by its component name "menu". The result is nullptr while no menu
    // is up, so the tests poll it both ways: for opening and for closing.
    juce::Component* openMenu()
    {
        return findModal<juce::Component> ([] (juce::Component& c) { return c.getName() == "menu"; });
    }

    // Counts by name alone, visible or not. This lets a test see a dialog leave the modal stack,
    // and see two dialogs of one title at once.
    int countModal (const juce::String& name)
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        int count = 0;

        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* c = modals.getModalComponent (i); c != nullptr && c->getName() == name)
                ++count;

        return count;
    }

    // Runs the panel inside a real desktop window. The actions' choosers then open as framework
    // dialogs on the modal stack, where the helpers above find them.
    class PresetBrowserActionWindowTest : public PresetBrowserPanelTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserPanelTest::SetUp();
            // The launcher is cleared so that the dialogs the tests look for are the framework's
            // own and not recorded callbacks.
            browser->getActions().setChooserLauncher (nullptr);
            // The window comes before showBrowser, which sizes the browser from parent's local
            // bounds.
            window = std::make_unique<DesktopWindow> (parent, 960, 530);
            showBrowser();
        }

        void TearDown() override
        {
            // Menus are dismissed and the browser destroyed while the window still exists. The
            // message loop then runs so that callbacks queued by the closing menus and dialogs
            // fire before the window and the fixture go.
            juce::PopupMenu::dismissAllActiveMenus();
            browser.reset();
            runMessageLoop (50);
            window.reset();
            PresetBrowserPanelTest::TearDown();
        }

        // Shown over the parent; the buttons where the frame puts them, or
        // a place of their own until it does.
        void showBrowser()
        {
            browser->setBounds (parent.getLocalBounds());
            browser->setVisible (true);

            // A button with no parent is added to the browser, and one with empty bounds gets a
            // 24-pixel square at y 100, 30 pixels apart by child index. Child index 2 gives x 160,
            // for example. This way each button has screen bounds that a menu can open below.
            for (auto* button : { &browser->moveButton, &browser->importButton, &browser->bankPhotoButton })
            {
                if (button->getParentComponent() == nullptr)
                    browser->addAndMakeVisible (*button);

                if (button->getBounds().isEmpty())
                    button->setBounds (100 + 30 * browser->getIndexOfChildComponent (button), 100, 24, 24);
            }
        }

        std::unique_ptr<DesktopWindow> window;
    };

TEST_F (PresetBrowserActionWindowTest, TheMoveToMenuOpensBelowItsButtonAndItsChoiceMovesThePreset)
{
    writePreset ("Keys/Pads/a.qzp");
    writePreset ("Bass/b.qzp");
    rescan();
    browser->setCurrentPresetPath (path ("Keys/Pads/a.qzp"));

    // Dismissed: nothing moves.
    browser->moveButton.onClick();
    // Opening and then dismissing the menu must leave the preset where it was. The extra loop lets
    // any late result of the dismissal run before the file is checked.
    ASSERT_TRUE (runMessageLoopUntil ([] { return openMenu() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runMessageLoopUntil ([] { return openMenu() == nullptr; }));
    runMessageLoop (50);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Pads/a.qzp").existsAsFile());

    browser->moveButton.onClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return openMenu() != nullptr; }));
    auto* menu = openMenu();
    // The menu can be found on the modal stack before it is laid out, so its height is awaited
    // before its bounds are read.
    ASSERT_TRUE (runMessageLoopUntil ([menu] { return menu->getHeight() > 0; }));

    const auto button = browser->moveButton.getScreenBounds();
    const auto shown = menu->getScreenBounds();
    // The menu's top may sit from one pixel above the button's bottom to eight pixels below it.
    EXPECT_GE (shown.getY(), button.getBottom() - 1) << "below the button";
    EXPECT_LE (shown.getY(), button.getBottom() + 8);
    EXPECT_GE (shown.getWidth(), 150);

    // The header is skipped: the first item is the bank without categories.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([] { return presetsRoot().getChildFile ("Bass/a.qzp").existsAsFile(); }));
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Pads/a.qzp").exists());
    // Nothing here should raise a message box.
    EXPECT_TRUE (boxes.empty());
}

TEST_F (PresetBrowserActionWindowTest, AMenuChoiceOnceTheBrowserIsGoneMovesNothing)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Bass/b.qzp");
    rescan();
    browser->setCurrentPresetPath (path ("Keys/a.qzp"));

    browser->moveButton.onClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return openMenu() != nullptr; }));
    auto* menu = openMenu();
    // The highlight moves to an item, so the return key below would choose it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    // Chosen after the browser went: the choice finds nothing to act on.
    browser.reset();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([] { return openMenu() == nullptr; }));
    runMessageLoop (50);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Bass/a.qzp").exists());
}

TEST_F (PresetBrowserActionWindowTest, ANewFileDialogReplacesTheOldOneAndGoesWithTheBrowser)
{
    writePreset ("Keys/a.qzp");
    rescan();

    // Dialogs are counted by their title.
    const auto dialogs = [] { return countModal ("Import Presets"); };

    browser->importButton.onClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialogs() == 1; }));
    auto* first = findModal<juce::FileChooserDialogBox>();
    ASSERT_NE (first, nullptr);
    // The SafePointer turns null once the first dialog is deleted, which is how its closing is
    // seen.
    juce::Component::SafePointer<juce::Component> watchFirst (first);

    // A second import: the first dialog closes, one stays.
    browser->importButton.onClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return watchFirst == nullptr; }));
    runMessageLoop (50);
    EXPECT_EQ (dialogs(), 1);

    // The browser goes: its dialog with it, and nothing is answered.
    browser.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialogs() == 0; }));
    runMessageLoop (50);
    // Destroying the browser closes its dialog without raising a message box.
    EXPECT_TRUE (boxes.empty());
}

TEST_F (PresetBrowserActionWindowTest, ACancelledPhotoDialogEnablesThePhotoButtonAgain)
{
    writePreset ("Keys/a.qzp");
    rescan();
    // Picking an editable bank and refreshing the lists and buttons is what enables the photo
    // button. The ASSERT below guards that precondition.
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();
    browser->getActions().updateActionButtons();
    ASSERT_TRUE (browser->bankPhotoButton.isEnabled());

    browser->bankPhotoButton.onClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return countModal ("Choose Bank Photo") == 1; }));
    EXPECT_FALSE (browser->bankPhotoButton.isEnabled());

    auto* dialog = findModal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    // Leaving modal state with 0 stands for a cancelled dialog.
    dialog->exitModalState (0);

    // The button is enabled again only after the dialog's close has been handled, so the test
    // waits on the message loop for it.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return browser->bankPhotoButton.isEnabled(); }));
    EXPECT_EQ (countModal ("Choose Bank Photo"), 0);
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/bank.png").exists());
    EXPECT_TRUE (boxes.empty());
}

} // namespace browser_action_window_tests
