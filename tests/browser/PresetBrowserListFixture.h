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
        // The panel at the preferred size, laid out as before its first open
        // (at (1, 1) in the parent).
        void layOut (int panelWidth = 850, int panelHeight = 490)
        {
            browser->setPreferredPanelSize (panelWidth, panelHeight);
            browser->setBounds (parent.getLocalBounds());
            browser->presetList->setBounds ({});
            browser->resized();

            if (browser->presetList->getBounds().isEmpty())
                placeListsAsThePanelDoes (panelWidth, panelHeight);
        }

        // Where the panel's layout puts the lists, for a panel whose own
        // layout is not there (it comes with the panel's frame).
        void placeListsAsThePanelDoes (int w, int h)
        {
            const int x0 = 1, y0 = 1;
            const auto iw = juce::jmax (w - 28, 0), ih = juce::jmax (h - 28, 0);
            const auto titleGap = juce::jmin (ih, 44), top = y0 + titleGap + 14, lh = juce::jmin (ih - titleGap, 24);
            const auto bw = juce::jmin (iw, 131);
            const auto rest = ih - titleGap - lh, hh = juce::jmin (rest, 24);
            const auto listHeight = rest - hh, listTop = top + lh;
            const auto gap1 = juce::jmin (iw - bw, 19), cx = x0 + 14 + bw + gap1, r = iw - bw - gap1;
            const auto cw = juce::jmin (r, 148), gap2 = juce::jmin (r - cw, 18);
            const auto px = cx + cw + gap2, pw = r - cw - gap2;

            browser->presetsLabel.setBounds (px, top, juce::jmax (pw - 68, 0), lh);
            browser->bankList.setBounds (x0 + 14, listTop, juce::jmax (bw + 6, 0), listHeight - juce::jmin (listHeight, 4));
            browser->categoryList->setBounds (cx, listTop, cw, rest);
            browser->presetList->setBounds (px, listTop + hh, pw, listHeight);
            browser->getColumns().fitTo (browser->presetList->getWidth());
        }

        // The search typed into the panel's field. The field hands its text
        // to the lists once the panel's frame routes it; without that, the
        // text is handed on here as the frame would.
        void search (const juce::String& text)
        {
            browser->searchEditor.setText (text, true);

            for (int i = 0; i < 20 && dispatchPendingMessage(); ++i) {}

            if (browser->getSelection().search != text)
            {
                browser->getSelection().search = text;
                browser->updateListsAndStatus();
            }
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
            const auto& rows = browser->getPresetRows();

            for (size_t i = 0; i < rows.size(); ++i)
                if (browser->getEntries()[(size_t) rows[i]].name == presetName)
                    return (int) i;

            return -1;
        }

        juce::String currentName() const  { return browser->getCurrentPresetName(); }

        // The theme's colours come with the panel's frame: painting checks of
        // theme colours wait for it.
        bool themeIsThere() const  { return ! browser->getTheme().text.isTransparent(); }
    };
}
