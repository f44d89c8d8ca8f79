// Runs under a virtual display: real windows, menus and message boxes.

#include "toolkit/MessageBoxes.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricKnob.h"
#include "toolkit/TavricKnobPopups.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "TestDisplay.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    juce::AlertWindow* findOpenAlertWindow()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return alert;

        return nullptr;
    }

    class WindowTest : public ::testing::Test
    {
    protected:
        WindowTest()
        {
            panel.setLookAndFeel (&lookAndFeel);
            control.setBounds (20, 20, 60, 30);
            panel.addAndMakeVisible (control);
        }

        ~WindowTest() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoop (20);
            panel.setLookAndFeel (nullptr);
        }

        TavricLookAndFeel lookAndFeel;
        juce::Component panel, control;
    };
}

// The platform's own boxes report OK as 1 and Cancel as 0, whatever the button order.
TEST_F (WindowTest, PlatformOkCancelBoxReportsOkAsOne)
{
    DesktopWindow window (panel, 400, 300);

    for (auto button : { "OK", "Cancel" })
    {
        SCOPED_TRACE (button);
        int calls = 0, result = -1;

        showAsyncOkCancel (&panel, "Delete", "Delete the preset?", [&] (int r) { ++calls; result = r; });

        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));
        auto* alert = findOpenAlertWindow();
        EXPECT_EQ (alert->getNumButtons(), 2);

        bool closed = false;
        juce::Component::SafePointer<juce::Component> watch (alert);
        alert->triggerButtonClick (button);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr; }));
        closed = true;

        runMessageLoop (50);
        EXPECT_TRUE (closed);

        if (juce::String (button) == "OK")
        {
            EXPECT_EQ (calls, 1);
            EXPECT_EQ (result, 1);
        }
        else
        {
            EXPECT_EQ (calls, 0);
        }
    }
}

// The one-button box has no other answer than OK: its button, Return and
// Escape all report 1, as its header says.
TEST_F (WindowTest, PlatformMessageBoxReportsOkAsOneHoweverItCloses)
{
    DesktopWindow window (panel, 400, 300);

    for (auto way : { "button", "return", "escape" })
    {
        SCOPED_TRACE (way);
        int calls = 0, result = -1;

        showAsyncMessage (&panel, "Error", "The file could not be read.", [&] (int r) { ++calls; result = r; });

        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));
        auto* alert = findOpenAlertWindow();
        EXPECT_EQ (alert->getNumButtons(), 1);

        if (juce::String (way) == "button")
            alert->triggerButtonClick ("OK");
        else
            static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::String (way) == "return" ? juce::KeyPress::returnKey
                                                                                                               : juce::KeyPress::escapeKey));

        ASSERT_TRUE (runMessageLoopUntil ([&] { return calls > 0; }));
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (result, 1);
        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() == nullptr; }));
    }
}

// Where JUCE draws the box, it wears the toolkit's look: the light grey panel,
// Open Sans and the toolkit's buttons, not JUCE's dark default.
TEST_F (WindowTest, MessageBoxesWearTheToolkitsLook)
{
    DesktopWindow window (panel, 400, 300);

    for (const bool okCancel : { false, true })
    {
        SCOPED_TRACE (okCancel ? "OK/Cancel" : "message");

        if (okCancel)
            showAsyncOkCancel (&panel, "Delete Preset", "Are you sure you want to delete Bass?", [] (int) {});
        else
            showAsyncMessage (&panel, "Error", "The file could not be read.", [] (int) {});

        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));
        auto* alert = findOpenAlertWindow();

        EXPECT_EQ (&alert->getLookAndFeel(), &lookAndFeel);
        EXPECT_EQ (lookAndFeel.getAlertWindowMessageFont().getTypefacePtr(), getOpenSansRegular());
        EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getTypefacePtr(), getOpenSansBold());

        int buttons = 0;
        for (auto* child : alert->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                ++buttons;
                EXPECT_EQ (&button->getLookAndFeel(), &lookAndFeel);
                EXPECT_EQ (lookAndFeel.getTextButtonFont (*button, button->getHeight()).getTypefacePtr(), getOpenSansRegular());
            }
        }
        EXPECT_EQ (buttons, okCancel ? 2 : 1);

        // Most of the box is the toolkit's grey panel.
        const auto image = paintToImage (*alert);
        const int total = image.getWidth() * image.getHeight();
        const int grey = total - countInk (image, juce::Colour (0xffd2d2d2), 3);
        EXPECT_GT (grey, total / 2);

        // Its title, message and button draw.
        EXPECT_GT (countInk (image, juce::Colour (0xffd2d2d2), 24), 100);

        juce::Component::SafePointer<juce::Component> watch (alert);
        alert->exitModalState (0);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr; }));
    }
}

TEST_F (WindowTest, BoxForADeletedComponentRunsNoCallback)
{
    auto owner = std::make_unique<juce::Component>();
    panel.addAndMakeVisible (*owner);
    DesktopWindow window (panel, 400, 300);
    int calls = 0;

    showAsyncOkCancel (owner.get(), "Delete", "Delete the preset?", [&] (int) { ++calls; });
    ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));

    owner.reset();

    juce::Component::SafePointer<juce::Component> watch (findOpenAlertWindow());
    findOpenAlertWindow()->triggerButtonClick ("OK");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr; }));
    runMessageLoop (50);

    EXPECT_EQ (calls, 0);
}

//==============================================================================
TEST_F (WindowTest, MenusOpenInsideTheControlsParent)
{
    control.setLookAndFeel (&lookAndFeel);
    DesktopWindow window (panel, 400, 300);
    const int childrenBefore = panel.getNumChildComponents();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, "Lock");
    menu.addSeparator();
    menu.addItem (2, "Lock All");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control).withStandardItemHeight (24));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getNumChildComponents() > childrenBefore; }));

    auto* menuWindow = panel.getChildComponent (panel.getNumChildComponents() - 1);
    EXPECT_FALSE (menuWindow->isOnDesktop());
    EXPECT_TRUE (menuWindow->isVisible());

    // Painted with the toolkit's look: a light grey panel.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return menuWindow->getHeight() > 0; }));
    const auto image = paintToImage (*menuWindow);
    EXPECT_TRUE (pixelIs (image, image.getWidth() / 2, image.getHeight() - 4, juce::Colour (0xffd2d2d2), 6));

    // Two items of the standard height and a separator of a tenth of it, inside a border of 2.
    EXPECT_EQ (menuWindow->getHeight(), 24 + 2 + 24 + 2 * 2);

    control.setLookAndFeel (nullptr);
}

TEST_F (WindowTest, TextsDrawInOpenSansOnScreenToo)
{
    juce::Label label ({}, "INPUT");
    label.setLookAndFeel (&lookAndFeel);
    label.setBounds (100, 100, 120, 30);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    panel.addAndMakeVisible (label);

    DesktopWindow window (panel, 400, 300);

    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_GT (countInk (paintToImage (label), juce::Colours::white, 60), 40);

    panel.removeChildComponent (&label);
    label.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
    // The menu windows open inside the panel (the knob's parent), newest last.
    juce::Component* newestMenuWindow (juce::Component& panel, int childrenBefore)
    {
        if (panel.getNumChildComponents() <= childrenBefore)
            return nullptr;

        return panel.getChildComponent (panel.getNumChildComponents() - 1);
    }

    void press (juce::Component& menuWindow, int keyCode)
    {
        menuWindow.keyPressed (juce::KeyPress (keyCode));
    }
}

TEST_F (WindowTest, KnobMenuChoiceReachesTheKnob)
{
    kelvane::testing::ParameterHost host;
    auto& mix = host.add (kelvane::testing::makePercent ("Mix"));
    MessageLog messages;

    TavricKnob knob;
    knob.setBounds (100, 100, 70, 70);
    panel.addAndMakeVisible (knob);
    knob.setParameter (&mix);
    knob.addListeners (nullptr, &messages);
    knob.setSwapMouseButtons (true);

    DesktopWindow window (panel, 400, 300);
    const int childrenBefore = panel.getNumChildComponents();

    // Buttons swapped: the left button opens the menu.
    knob.mouseDown (mouseEventAt (knob, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return newestMenuWindow (panel, childrenBefore) != nullptr; }));
    auto* menu = newestMenuWindow (panel, childrenBefore);

    // Edit Value, then into Parameter Lock, and its first item: Lock.
    press (*menu, juce::KeyPress::downKey);
    press (*menu, juce::KeyPress::downKey);
    press (*menu, juce::KeyPress::rightKey);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getNumChildComponents() > childrenBefore + 1; }));
    auto* lockMenu = newestMenuWindow (panel, childrenBefore + 1);
    press (*lockMenu, juce::KeyPress::returnKey); // the submenu opens on its first item

    ASSERT_TRUE (runMessageLoopUntil ([&] { return messages.messages.size() == 1; }));
    EXPECT_EQ (messages.messages[0], "LockParameterUpdate");
    EXPECT_TRUE (knob.isLocked());
    EXPECT_TRUE (knob.getLockIcon().isVisible());

    panel.removeChildComponent (&knob);
}

TEST_F (WindowTest, AKnobDeletedWhileItsMenuIsOpenReceivesNothing)
{
    kelvane::testing::ParameterHost host;
    auto& mix = host.add (kelvane::testing::makePercent ("Mix"));
    MessageLog messages;

    auto knob = std::make_unique<TavricKnob>();
    knob->setBounds (100, 100, 70, 70);
    panel.addAndMakeVisible (*knob);
    knob->setParameter (&mix);
    knob->addListeners (nullptr, &messages);

    DesktopWindow window (panel, 400, 300);
    const int childrenBefore = panel.getNumChildComponents();

    knob->mouseDown (mouseEventAt (*knob, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return newestMenuWindow (panel, childrenBefore) != nullptr; }));
    juce::Component::SafePointer<juce::Component> menu (newestMenuWindow (panel, childrenBefore));

    knob.reset();

    // Edit Value would open the edit bubble of a knob that is gone.
    if (menu != nullptr)
    {
        press (*menu, juce::KeyPress::downKey);
        press (*menu, juce::KeyPress::returnKey);
    }

    runMessageLoop (100);
    EXPECT_TRUE (messages.messages.isEmpty());
    EXPECT_EQ (panel.getNumChildComponents(), childrenBefore - 2); // knob and padlock gone, no menu left
}

// A program that needs windows runs them on a display it started itself.
TEST (TestDisplay, AWindowProgramRunsOnItsOwnDisplay)
{
    ASSERT_FALSE (kelvane::testing::privateDisplayName().empty());
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr);
    EXPECT_EQ (std::string (std::getenv ("DISPLAY")), kelvane::testing::privateDisplayName());
    EXPECT_FALSE (juce::Desktop::getInstance().isHeadless());
}
