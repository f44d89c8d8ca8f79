#pragma once

// The panel fixture with what the list tests need: the panel laid out as its
// layout places the lists, the rows' components, presses on them, and the
// search typed into the panel's field.

#include "PresetBrowserPanelFixture.h"

#include "browser/PresetBrowserListParts.h"

namespace kelvane::testing
{
    class PresetBrowserListTest : public PresetBrowserPanelTest
    {
    protected:
        // The panel opened at this size in its 960 x 530 parent, as the
        // window opens it, and its scan done.
        void layOut (int panelWidth = 850, int panelHeight = 490)
        {
            browser->setPreferredPanelSize (panelWidth, panelHeight);
            openAndScan();
        }

        // The search typed into the panel's field (its change reaches the
        // lists through a message).
        void search (const juce::String& text)
        {
            browser->searchEditor.setText (text, true);
            ASSERT_TRUE (runMessageLoopUntil ([this, text] { return browser->getLibrary().getSelection().search == text; }));
        }

        // The rating hit component a preset row holds, and the list's row
        // component that holds it (a list box hands out the row's own component).
        tavric::PresetBrowser::PresetRatingHitComponent* ratingHit (int row) const
        {
            return dynamic_cast<tavric::PresetBrowser::PresetRatingHitComponent*> (browser->presetList->getComponentForRowNumber (row));
        }

        juce::Component* presetRow (int row) const
        {
            auto* hit = ratingHit (row);
            return hit != nullptr ? hit->getParentComponent() : nullptr;
        }

        tavric::PresetBrowser::SidebarRow* sidebarRow (bool isBank, int row) const
        {
            if (! isBank)
                return dynamic_cast<tavric::PresetBrowser::SidebarRow*> (browser->categoryList->getComponentForRowNumber (row));

            auto* holder = browser->bankList.getRowComponent (row);
            return holder == nullptr || holder->getNumChildComponents() == 0
                       ? nullptr
                       : dynamic_cast<tavric::PresetBrowser::SidebarRow*> (holder->getChildComponent (0));
        }

        // A left press and release at x (relative to the component), mid-height.
        static void press (juce::Component& c, int x, int clicks = 1)
        {
            const juce::Point<float> at ((float) x, (float) c.getHeight() / 2.0f);
            const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
            c.mouseDown (mouseEventAt (c, at, juce::ModifierKeys::leftButtonModifier, clicks));
            const ScopedModifiers released ({});
            c.mouseUp (mouseEventAt (c, at, {}, clicks));
        }

        int rowOf (const juce::String& presetName) const
        {
            const auto& rows = browser->getLibrary().getPresetRows();

            for (size_t i = 0; i < rows.size(); ++i)
                if (browser->getLibrary().getEntries()[(size_t) rows[i]].name == presetName)
                    return (int) i;

            return -1;
        }

        juce::String currentName() const  { return browser->getLibrary().getCurrentPresetName(); }
    };
}
