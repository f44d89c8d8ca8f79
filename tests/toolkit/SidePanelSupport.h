/*
 * Provides a test owner for a settings side panel. The owner holds the settings that menu actions
 * change and rebuilds a popup menu from them whenever the panel asks for one. A static classifier
 * tells the panel whether each row, given its submenu path, is a toggle, a choice, a row that runs
 * and stays, or a row that closes and then runs. open() wires the menu builder, the classifier, an
 * id callback and a close callback into a new panel. That close callback may delete the panel
 * while the panel is still calling it. row() and clickRow() let tests find rows by their text and
 * drive them through the message loop.
 */
#pragma once

// An owner of a settings side panel, with a menu of the window's shape built
// from the shared item texts and the window's way of classifying the rows.

#include "toolkit/SettingsMenuTexts.h"
#include "toolkit/SettingsSidePanel.h"

#include "GuiTestSupport.h"

#include <memory>

namespace kelvane::testing
{
    struct PanelOwner
    {
        using Behaviour = tavric::SettingsSidePanel::Behaviour;

        // These fields are the state the menu actions change, and each new menu reads them back to
        // set its ticks.
        bool notifications = true, swapButtons = false;
        int oversampling = 0;
        float brightness = 0.0f;
        // These counters record how many times the Reset action, the About action and the close
        // callback have run.
        int resets = 0, abouts = 0, closes = 0;
        // These are the ids the panel passed to the owner's callback for items that have no action
        // of their own.
        juce::Array<int> chosen;
        // When this is false, the Oversampling submenu and the separator after it are left out,
        // giving six top-level rows instead of seven.
        bool withOversampling = true;
        // This decides whether the close callback deletes the panel from inside the panel's own
        // call.
        bool deleteOnClose = true;

        std::unique_ptr<tavric::SettingsSidePanel> panel;

        juce::PopupMenu buildMenu()
        {
            namespace Text = tavric::SettingsMenuText;
            juce::PopupMenu menu;

            if (withOversampling)
            {
                juce::PopupMenu choices;
                // There are five names, indexed by the oversampling value, so oversampling 3 ticks
                // "8x".
                const char* names[] = { "Off", "2x", "4x", "8x", "16x" };

                for (int i = 0; i < 5; ++i)
                {
                    choices.addItem (juce::PopupMenu::Item (names[i]).setTicked (i == oversampling).setAction ([this, i] { oversampling = i; }));

                    // The separator after "Off" puts it in a group of its own. The panel shows
                    // this as an 8-pixel gap before "2x".
                    if (i == 0)
                        choices.addSeparator();
                }

                menu.addSubMenu (Text::oversampling, choices);
                menu.addSeparator();
            }

            menu.addItem (juce::PopupMenu::Item (Text::notifications).setTicked (notifications)
                              .setAction ([this] { notifications = ! notifications; }));
            menu.addItem (juce::PopupMenu::Item (Text::swapMouseButtons).setTicked (swapButtons)
                              .setAction ([this] { swapButtons = ! swapButtons; }));
            menu.addSeparator();

            juce::PopupMenu graphics, levels;

            // There are thirteen levels from step -6 to 6. The value is step * 0.05 and the label
            // is step * 5 with a percent sign, plus a "+" sign for positive steps. For example,
            // step 2 gives value 0.1 and the label "+10%".
            for (int step = -6; step <= 6; ++step)
            {
                // The tick uses exact float equality. It holds because each action stores this
                // same computed value.
                const float value = (float) step * 0.05f;
                levels.addItem (juce::PopupMenu::Item ((step > 0 ? "+" : "") + juce::String (step * 5) + "%")
                                    .setTicked (value == brightness)
                                    .setAction ([this, value] { brightness = value; }));
            }

            graphics.addSubMenu (Text::brightness, levels);
            graphics.addSeparator();
            // Reset counts itself and sets brightness back to 0, which ticks the "0%" level.
            graphics.addItem (juce::PopupMenu::Item (Text::reset).setAction ([this] { ++resets; brightness = 0.0f; }));
            menu.addSubMenu (Text::graphicsControls, graphics);

            menu.addItem (juce::PopupMenu::Item ("About").setAction ([this] { ++abouts; }));
            // This item has an id (77) but no action, so choosing it must go to the owner's id
            // callback.
            menu.addItem (77, "Visit the maker");
            juce::PopupMenu::Item nothing ("Nothing at all");
            // This item has id 0 and no action, so choosing it neither runs an action nor reports
            // an id.
            nothing.itemID = 0;
            menu.addItem (nothing);
            return menu;
        }

        // As the window classifies its rows.
        static Behaviour behaviour (const juce::StringArray& path, const juce::PopupMenu::Item& item)
        {
            namespace Text = tavric::SettingsMenuText;

            // An empty path means the top level. There, only the four listed texts are toggles and
            // every other row, submenu rows included, is classified closeAndRun.
            if (path.isEmpty())
            {
                for (auto* text : { Text::notifications, Text::swapMouseButtons, Text::guiAcceleration, Text::crtDisplay })
                    if (item.text == text)
                        return Behaviour::toggle;

                return Behaviour::closeAndRun;
            }

            // Only the innermost submenu name on the path decides the classification.
            const auto inner = path[path.size() - 1];

            for (auto* text : { Text::oversampling, Text::brightness, Text::contrast, Text::windowSize })
                if (inner == text)
                    return Behaviour::choice;

            // Reset is the only row that runs without closing the panel or leaving the submenu.
            if (inner == Text::graphicsControls && item.text == Text::reset)
                return Behaviour::runAndStay;

            return Behaviour::closeAndRun;
        }

        tavric::SettingsSidePanel& open (juce::Component& parent)
        {
            // The arguments are, in order: the menu builder, the row classifier, the callback for
            // items with only an id, and the close function.
            panel = std::make_unique<tavric::SettingsSidePanel> (
                [this] { return buildMenu(); },
                &PanelOwner::behaviour,
                [this] (int id) { chosen.add (id); },
                [this]
                {
                    ++closes;

                    // This resets the unique_ptr while the panel is running its own close call.
                    // The tests check that the panel survives this.
                    if (deleteOnClose)
                        panel.reset();
                });

            panel->attachToParent (parent);
            return *panel;
        }

        // This is a linear search by button text. It returns nullptr when there is no panel or no
        // row matches.
        tavric::SettingsSidePanel::Row* row (const juce::String& text) const
        {
            if (panel != nullptr)
                for (auto& r : panel->getRows())
                    if (r->getButtonText() == text)
                        return r.get();

            return nullptr;
        }

        // A click on the row, then the message loop until the panel has handled it.
        void clickRow (const juce::String& text)
        {
            auto* r = row (text);
            ASSERT_NE (r, nullptr) << text;
            click (*r);
            // The wait condition also ends once the panel has been deleted, as happens for
            // closeAndRun rows when deleteOnClose is true.
            runMessageLoopUntil ([this] { return panel == nullptr || ! panel->isBusy(); });
            runMessageLoop (10);
        }
    };
}
