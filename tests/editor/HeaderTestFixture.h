#pragma once

// A plug-in window over a real processor for the tests of its header and
// settings menu: a stand-in for the editor shell, a recorder of what the
// host hears, and helpers to find and run menu items.

#include "editor/KelvanePluginWindow.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvane::testing::header
{
    using Parts = WindowParts;

    // Gesture brackets and value changes, per parameter index.
    struct GestureRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

        std::map<int, int> changes, begins, ends;
    };

    // The shared window set-up, as is: the header's tests run on the real clock.
    class HeaderTest : public WindowTest
    {
    };

    // The item with this text on the menu's top level, or null.
    inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    // The item at the end of the path of texts (submenus, then the item).
    inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::StringArray& path)
    {
        const juce::PopupMenu* level = &menu;
        const juce::PopupMenu::Item* found = nullptr;

        for (int i = 0; i < path.size(); ++i)
        {
            if (level == nullptr || (found = findItem (*level, path[i])) == nullptr)
                return nullptr;

            level = found->subMenu.get();
        }

        return found;
    }

    // The texts of a menu level, separators as "-".
    inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);

        return texts;
    }

    // The texts of the ticked items of a menu level.
    inline juce::StringArray tickedTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                texts.add (it.getItem().text);

        return texts;
    }

    // Runs the item's own action, as the menu or the side panel does.
    inline ::testing::AssertionResult runItem (const juce::PopupMenu& menu, const juce::StringArray& path)
    {
        const auto* item = findItem (menu, path);

        if (item == nullptr)
            return ::testing::AssertionFailure() << "no item " << path.joinIntoString (" > ");

        if (item->action == nullptr)
            return ::testing::AssertionFailure() << "no action for " << path.joinIntoString (" > ");

        const auto action = item->action; // the action may rebuild the menu it came from
        action();
        return ::testing::AssertionSuccess();
    }

    // Pixels of the area painted exactly in the colour (alpha ignored).
    inline int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += data.getPixelColour (x, y).withAlpha ((juce::uint8) 255) == colour.withAlpha ((juce::uint8) 255) ? 1 : 0;

        return count;
    }
}
