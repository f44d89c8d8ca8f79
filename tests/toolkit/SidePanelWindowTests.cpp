// Runs under a virtual display: keyboard focus needs a real window.

#include "toolkit/TavricLookAndFeel.h"

#include "SidePanelSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    class SidePanelWindowTest : public ::testing::Test
    {
    protected:
        SidePanelWindowTest()
        {
            content.setLookAndFeel (&lookAndFeel);
            owner.deleteOnClose = false;
        }

        ~SidePanelWindowTest() override
        {
            owner.panel.reset();
            content.setLookAndFeel (nullptr);
        }

        juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

        void press (int keyCode, juce::ModifierKeys mods = {})
        {
            owner.panel->keyPressed (juce::KeyPress (keyCode, mods, 0));
        }

        TavricLookAndFeel lookAndFeel;
        juce::Component content;
        DesktopWindow window { content, 1000, 600 };
        PanelOwner owner;
    };
}

TEST_F (SidePanelWindowTest, TabUpAndDownWalkTheFocusOrder)
{
    auto& panel = owner.open (content);
    runMessageLoop (30);
    const auto& rows = panel.getRows();

    // Nothing focused yet: forwards starts at the close button (no back button at the top).
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focused(), &panel.getCloseButton());
    EXPECT_TRUE (panel.getCloseButton().showFocus);

    press (juce::KeyPress::downKey);
    EXPECT_EQ (focused(), rows[0].get());

    // Backwards from the first row is the close button, and on round to the last row.
    press (juce::KeyPress::upKey);
    EXPECT_EQ (focused(), &panel.getCloseButton());
    press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (focused(), rows.back().get());

    // Tab from the last row wraps to the close button.
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focused(), &panel.getCloseButton());

    // Inside a submenu the back button comes first, and Tab from the last row reaches it.
    owner.clickRow ("Oversampling");
    EXPECT_EQ (focused(), &panel.getBackButton());
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focused(), &panel.getCloseButton());

    for (size_t i = 0; i < panel.getRows().size(); ++i)
        press (juce::KeyPress::tabKey);

    EXPECT_EQ (focused(), panel.getRows().back().get());
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focused(), &panel.getBackButton());
}

TEST_F (SidePanelWindowTest, BackReturnsToTheSubmenusRow)
{
    auto& panel = owner.open (content);
    runMessageLoop (30);

    press (juce::KeyPress::tabKey);
    press (juce::KeyPress::tabKey); // the Oversampling row
    ASSERT_EQ (focused(), owner.row ("Oversampling"));

    // Return on a row clicks it.
    owner.row ("Oversampling")->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getPath().size() == 1; }));
    EXPECT_EQ (focused(), &panel.getBackButton());

    press (juce::KeyPress::leftKey);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getPath().isEmpty(); }));
    EXPECT_EQ (focused(), owner.row ("Oversampling"));
}

TEST_F (SidePanelWindowTest, ASwitchKeepsItsFocusAndScrollPosition)
{
    window.getWindow().setSize (1000, 200);
    content.setSize (1000, 200);
    auto& panel = owner.open (content);
    runMessageLoop (30);

    // The rows do not fit: scrolled down to the switch.
    ASSERT_GT (panel.getRowsHeight(), panel.getViewport().getHeight());
    auto* swap = owner.row ("Swap Mouse Buttons");
    swap->grabKeyboardFocus();
    const int position = panel.getViewport().getViewPositionY();
    EXPECT_GT (position, 0);

    owner.clickRow ("Swap Mouse Buttons");
    EXPECT_TRUE (owner.swapButtons);
    EXPECT_EQ (panel.getViewport().getViewPositionY(), position);
    EXPECT_EQ (focused(), owner.row ("Swap Mouse Buttons"));
}

TEST_F (SidePanelWindowTest, CloseFromInsideTheCallbackDeletesThePanelSafely)
{
    owner.deleteOnClose = true;
    owner.open (content);
    runMessageLoop (30);

    owner.row ("About")->grabKeyboardFocus();
    owner.clickRow ("About");

    EXPECT_EQ (owner.panel, nullptr);
    EXPECT_EQ (owner.abouts, 1);
    EXPECT_EQ (content.getNumChildComponents(), 0);
}
