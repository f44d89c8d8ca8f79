#pragma once

// The panel laid out as the window's 850 x 490 layout places it, for the
// tests of its inline editors.

#include "PresetBrowserPanelFixture.h"

#include "browser/PresetBrowserListParts.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetMetadata.h"

namespace kelvane::testing
{
    // The panel as the window's 850 x 490 layout places it: the lists and the
    // column labels where the frame puts them, with the preset columns fitted.
    class InlineEditorTest : public PresetBrowserPanelTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserPanelTest::SetUp();
            auto& b = *browser;
            b.setBounds (0, 0, 960, 530);
            b.setVisible (true);

            b.categoryList->setModel (b.categoryModel.get());
            b.presetList->setModel (b.presetModel.get());

            for (auto* list : { static_cast<juce::ListBox*> (b.categoryList.get()), static_cast<juce::ListBox*> (b.presetList.get()) })
            {
                if (list->getParentComponent() != &b)
                    b.addAndMakeVisible (*list);

                list->setRowHeight (30);
            }

            layOut();
        }

        void layOut()
        {
            auto& b = *browser;
            b.banksLabel.setBounds (69, 78, 85, 24);
            b.addBankButton.setBounds (158, 79, 20, 20);
            b.categoriesLabel.setBounds (219, 78, 102, 24);
            b.addCategoryButton.setBounds (325, 79, 20, 20);
            b.categoryList->setBounds (219, 102, 148, 394);
            b.presetList->setBounds (385, 126, 506, 370);
            b.getColumns().fitTo (506);
            b.categoryList->updateContent();
            b.presetList->updateContent();
        }

        void scanAndLayOut()
        {
            rescan();
            layOut();
        }

        // The preset list's row of the preset at the path below the root; -1 when unlisted.
        int rowOf (const juce::String& relative) const  { return browser->findPresetRowOfPath (path (relative)); }

        void selectBank (const juce::String& bank)
        {
            const int row = browser->getLibrary().findBankRow (bank);
            ASSERT_GE (row, 0) << bank;
            browser->getLibrary().selectBankRow (row);
            layOut();
        }

        int rowOfPath (const juce::String& fullPath) const  { return browser->findPresetRowOfPath (fullPath); }
    };
}

