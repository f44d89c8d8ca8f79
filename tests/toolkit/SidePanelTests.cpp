/*
 * Tests SettingsSidePanel through PanelOwner, inside a 1000 x 600 window that uses
 * TavricLookAndFeel. The cases cover the box's layout, row grouping and rounding, the value shown
 * for a submenu, toggles that flip at once, and clicks ignored while the panel is busy. They also
 * cover submenu navigation, rebuilding, the three kinds of closing item, an empty close function,
 * keys, clicks outside the box, and painted colours. Most actions finish on the message loop, so
 * tests wait for isBusy() to clear or for the path to change.
 */
#include "toolkit/TavricLookAndFeel.h"

#include "SidePanelSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using Behaviour = SettingsSidePanel::Behaviour;

    class SidePanelTest : public ::testing::Test
    {
    protected:
        SidePanelTest()
        {
            window.setLookAndFeel (&lookAndFeel);
            window.setSize (1000, 600);
        }

        // The panel is destroyed before the look-and-feel is detached, and that look-and-feel is a
        // member that is destroyed right after this destructor.
        ~SidePanelTest() override
        {
            owner.panel.reset();
            window.setLookAndFeel (nullptr);
        }

        TavricLookAndFeel lookAndFeel;
        juce::Component window;
        PanelOwner owner;
    };
}

TEST_F (SidePanelTest, BoxHugsTheRightEdge)
{
    // Six rows in two groups.
    owner.withOversampling = false;
    auto& panel = owner.open (window);

    ASSERT_EQ (panel.getRows().size(), 6u);
    EXPECT_EQ (panel.getBounds(), window.getLocalBounds());
    // Six rows of 38 pixels plus one 8-pixel gap between the two groups gives 236.
    EXPECT_EQ (panel.getRowsHeight(), 6 * 38 + 8);
    // The box's right edge is 665 + 325 = 990, which leaves 10 pixels of margin to the window's
    // 1000.
    EXPECT_EQ (panel.getPanelBounds(), juce::Rectangle<int> (665, 10, 325, 304));
    // The close button sits 14 pixels in from the box's right edge, at x = 944.
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (990 - 14 - 32, 22, 32, 32));
    // The back button sits 14 pixels in from the box's left edge: 665 + 14 = 679.
    EXPECT_EQ (panel.getBackButton().getBounds(), juce::Rectangle<int> (679, 22, 32, 32));
    // The viewport is inset by 12 pixels on each side (677 - 665 and 990 - 978). Its height equals
    // the 236-pixel rows height.
    EXPECT_EQ (panel.getViewport().getBounds(), juce::Rectangle<int> (677, 66, 301, 236));
    EXPECT_EQ (panel.getComponentID(), "settingsSidePanel");
    EXPECT_EQ (panel.getTitle(), "Settings");

    // It follows its parent; too narrow a parent leaves no box.
    window.setSize (15, 600);
    EXPECT_EQ (panel.getWidth(), 15);
    EXPECT_EQ (panel.getPanelBounds().getWidth(), 0);
}

TEST_F (SidePanelTest, RowsGapsAndRoundedEnds)
{
    auto& panel = owner.open (window);
    const auto& rows = panel.getRows();

    // Oversampling | Notifications, Swap | Graphics Controls, About, Visit, Nothing
    ASSERT_EQ (rows.size(), 7u);

    // The 8-pixel gaps fall before Notifications and before Graphics Controls, matching the menu's
    // two separators. Each group rounds the top of its first row and the bottom of its last row,
    // so the single Oversampling row rounds both.
    const int gaps[] = { 0, 8, 0, 8, 0, 0, 0 };
    const bool tops[] = { true, true, false, true, false, false, false };
    const bool bottoms[] = { true, false, true, false, false, false, true };

    int y = 0;
    // The rows are traced top to bottom: 0, 46, 84, 130, 168, 206 and 244. The total of 282 must
    // equal getRowsHeight().
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i]->getButtonText());
        EXPECT_EQ (rows[i]->gapBefore, gaps[i]);
        EXPECT_EQ (rows[i]->roundTop, tops[i]);
        EXPECT_EQ (rows[i]->roundBottom, bottoms[i]);
        EXPECT_EQ (rows[i]->getY(), y + gaps[i]);
        y += gaps[i] + 38;
    }

    EXPECT_EQ (panel.getRowsHeight(), y);
    EXPECT_EQ (rows[1]->kind, Behaviour::toggle);
    // The Oversampling row is classified closeAndRun even though clicking it opens its submenu.
    EXPECT_EQ (rows[0]->kind, Behaviour::closeAndRun);
}

TEST_F (SidePanelTest, RowsWithSubmenusShowTheirTickedChild)
{
    owner.oversampling = 3;
    owner.open (window);

    // Oversampling 3 selects names[3], "8x", from the ticked child.
    EXPECT_EQ (owner.row ("Oversampling")->valueText, "8x");
    EXPECT_TRUE (owner.row ("Oversampling")->hasSubMenu);
    // The ticked brightness level lies one submenu deeper, under Brightness, so Graphics Controls
    // shows no value.
    EXPECT_EQ (owner.row ("Graphics Controls")->valueText, "");
    EXPECT_EQ (owner.row ("Notifications")->valueText, "");
}

TEST_F (SidePanelTest, ASwitchFlipsAtOnceAndThePanelStays)
{
    owner.open (window);
    auto* notifications = owner.row ("Notifications");
    ASSERT_TRUE (notifications->getToggleState());

    // The switch changes before the menu action runs, and the panel reports busy until that action
    // has been handled.
    click (*notifications);
    EXPECT_FALSE (notifications->getToggleState()); // before the item has run
    EXPECT_TRUE (owner.panel->isBusy());

    runMessageLoopUntil ([&] { return ! owner.panel->isBusy(); });
    EXPECT_FALSE (owner.notifications);
    ASSERT_NE (owner.panel, nullptr);
    EXPECT_EQ (owner.closes, 0);

    // Rebuilt from a fresh menu: the new row shows the new state.
    EXPECT_FALSE (owner.row ("Notifications")->getToggleState());
}

TEST_F (SidePanelTest, ASecondClickBeforeTheFirstIsHandledIsIgnored)
{
    owner.open (window);
    auto* swap = owner.row ("Swap Mouse Buttons");

    click (*swap);
    click (*swap);
    runMessageLoopUntil ([&] { return ! owner.panel->isBusy(); });
    runMessageLoop (20);

    // swapButtons started false. A true value shows the second click, made while the panel was
    // busy, was dropped.
    EXPECT_TRUE (owner.swapButtons); // flipped once
}

TEST_F (SidePanelTest, SubmenusInAndBack)
{
    auto& panel = owner.open (window);
    EXPECT_FALSE (panel.getBackButton().isVisible());

    owner.clickRow ("Oversampling");
    ASSERT_NE (owner.panel, nullptr);
    EXPECT_EQ (panel.getPath(), juce::StringArray ("Oversampling"));
    EXPECT_TRUE (panel.getBackButton().isVisible());
    ASSERT_EQ (panel.getRows().size(), 5u);
    EXPECT_EQ (panel.getRows()[0]->kind, Behaviour::choice);
    // The separator after "Off" becomes an 8-pixel gap before the second choice.
    EXPECT_EQ (panel.getRows()[1]->gapBefore, 8);

    // A choice runs and the level is shown again with the new tick.
    owner.clickRow ("4x");
    // "4x" is index 2 in the owner's names.
    EXPECT_EQ (owner.oversampling, 2);
    ASSERT_NE (owner.panel, nullptr);
    EXPECT_EQ (panel.getPath(), juce::StringArray ("Oversampling"));
    EXPECT_TRUE (owner.row ("4x")->getToggleState());
    EXPECT_FALSE (owner.row ("Off")->getToggleState());

    // goBack finishes on the message loop, hence the wait for an empty path.
    panel.goBack();
    runMessageLoopUntil ([&] { return panel.getPath().isEmpty(); });
    EXPECT_EQ (panel.getRows().size(), 7u);
    EXPECT_EQ (owner.row ("Oversampling")->valueText, "4x");

    // Two levels down and back.
    owner.clickRow ("Graphics Controls");
    owner.clickRow ("Brightness");
    EXPECT_EQ (panel.getPath(), juce::StringArray ({ "Graphics Controls", "Brightness" }));
    // "+10%" is step 2, which is 0.1.
    owner.clickRow ("+10%");
    EXPECT_FLOAT_EQ (owner.brightness, 0.1f);
    EXPECT_TRUE (owner.row ("+10%")->getToggleState());

    panel.goBack();
    runMessageLoopUntil ([&] { return panel.getPath().size() == 1; });
    // Reset is runAndStay, so the path stays at Graphics Controls and the panel is not closed.
    owner.clickRow ("Reset"); // runs and stays
    EXPECT_EQ (owner.resets, 1);
    ASSERT_NE (owner.panel, nullptr);
    EXPECT_EQ (panel.getPath(), juce::StringArray ("Graphics Controls"));
}

TEST_F (SidePanelTest, APathTheMenuNoLongerHasLeadsBackToTheTop)
{
    auto& panel = owner.open (window);
    owner.clickRow ("Oversampling");
    ASSERT_EQ (panel.getPath().size(), 1);

    owner.withOversampling = false;
    // The current path leads to Oversampling, which the fresh menu no longer has, so the panel
    // falls back to the top level.
    panel.rebuild ({});

    EXPECT_TRUE (panel.getPath().isEmpty());
    EXPECT_EQ (panel.getRows().size(), 6u);
    EXPECT_FALSE (panel.getBackButton().isVisible());
}

TEST_F (SidePanelTest, CloseAndRunItems)
{
    struct Case
    {
        const char* row;
        int abouts;
        juce::Array<int> chosen;
    };

    const Case cases[] = {
        { "About", 1, {} },               // its own action
        { "Visit the maker", 0, { 77 } }, // no action: the owner's callback with the id
        { "Nothing at all", 0, {} },      // neither: only closes
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        // This resets every counter and flag for each case. It includes deleteOnClose, so each
        // case's panel is deleted when it closes.
        owner = {};
        owner.open (window);

        // The owner deletes the panel when asked to close; the item still runs.
        owner.clickRow (c.row);

        EXPECT_EQ (owner.panel, nullptr);
        EXPECT_EQ (owner.closes, 1);
        EXPECT_EQ (owner.abouts, c.abouts);
        EXPECT_EQ (owner.chosen, c.chosen);
    }
}

TEST_F (SidePanelTest, ClosingWithoutACloseFunctionDoesNothing)
{
    // The panel is built with empty classifier, id and close functions.
    SettingsSidePanel panel ([] { return juce::PopupMenu(); }, {}, {}, {});
    panel.attachToParent (window);

    panel.close();
    // Escape is still reported as handled even though there is nothing to call.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    runMessageLoop (30);
    EXPECT_TRUE (panel.isVisible());
    window.removeChildComponent (&panel);
}

TEST_F (SidePanelTest, KeysThePanelTakes)
{
    owner.deleteOnClose = false;
    auto& panel = owner.open (window);

    // At the top level there is nowhere to go back to, so Left is not consumed.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::leftKey))); // at the top level
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The close call is asynchronous, so the test waits for the callback to run.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return owner.closes == 1; }));

    // Escape with a modifier is not the panel's.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));

    owner.clickRow ("Oversampling");
    // Inside a submenu, Left goes back to the level above.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getPath().isEmpty(); }));
}

TEST_F (SidePanelTest, AClickOutsideTheBoxCloses)
{
    owner.deleteOnClose = false;
    auto& panel = owner.open (window);

    // (700, 100) lies inside the box, which spans x 665 to 990 and y 10 to 314.
    panel.mouseDown (mouseEventAt (panel, { 700.0f, 100.0f }));   // inside the box
    runMessageLoop (20);
    EXPECT_EQ (owner.closes, 0);

    // (100, 100) lies on the dimmed area left of the box.
    panel.mouseDown (mouseEventAt (panel, { 100.0f, 100.0f }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return owner.closes == 1; }));
}

TEST_F (SidePanelTest, DimLayerBoxAndSwitchColours)
{
    owner.swapButtons = false;
    auto& panel = owner.open (window);
    const auto image = paintToImage (panel);

    EXPECT_TRUE (pixelIs (image, 100, 300, juce::Colour (0xb8000000), 3));           // the dimmed window
    EXPECT_TRUE (pixelIs (image, 830, 14, juce::Colour (0xff17191e), 3));            // the box above its header

    auto probe = [&] (const juce::String& text, float x, float y)
    {
        auto* row = owner.row (text);
        const auto point = panel.getLocalPoint (row, juce::Point<float> (x, y)).roundToInt();
        return image.getPixelAt (point.x, point.y);
    };

    const float w = (float) owner.row ("Notifications")->getWidth();
    const auto rowBody = juce::Colour (0xff202329);

    // On: the accent track, the thumb at the right. Off: the grey track, the thumb at the left.
    EXPECT_TRUE (coloursMatch (probe ("Notifications", w - 58.0f, 19.0f), rowBody.overlaidWith (juce::Colour (0xeb62bfdc)), 4));
    EXPECT_TRUE (coloursMatch (probe ("Notifications", w - 30.0f, 19.0f), juce::Colours::white, 4));
    EXPECT_TRUE (coloursMatch (probe ("Swap Mouse Buttons", w - 18.0f, 19.0f), juce::Colour (0xff59595d), 4));
    EXPECT_TRUE (coloursMatch (probe ("Swap Mouse Buttons", w - 46.0f, 19.0f), juce::Colours::white, 4));

    // Row body and text.
    EXPECT_TRUE (coloursMatch (probe ("About", 6.0f, 19.0f), rowBody, 4));
}
