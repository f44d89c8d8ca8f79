/*
 * Sets up a preset browser panel over a fresh presets root for tests. SetUp swaps in a message-box
 * opener and a file-chooser launcher that push each request into boxes and choosers instead of
 * showing anything. It then sizes the parent and adds the browser to it as a child that is not yet
 * visible. Tests call openAndScan or rescan, which block until the library's scan has been
 * applied, and answer, which runs the close callback of the most recent box. TearDown destroys the
 * browser before restoring the previous opener.
 */
#pragma once

// A browser panel on a fresh presets root, inside a 960 x 530 parent as the
// plug-in window holds it, with every message box and file dialog recorded
// instead of shown.

#include "../presets/PresetFixture.h"

#include "browser/PresetBrowser.h"
#include "toolkit/MessageBoxes.h"

#include "GuiTestSupport.h"

namespace kelvane::testing
{
    class PresetBrowserPanelTest : public PresetTest
    {
    protected:
        struct Box
        {
            tavric::MessageBoxKind kind;
            juce::String title, text;
            std::function<void (int)> onClose;
        };

        struct Chooser
        {
            tavric::PresetBrowser::ChooserRequest request;
            tavric::PresetBrowser::FileChosen chosen;
        };

        void SetUp() override
        {
            PresetTest::SetUp();

            // The opener being replaced is kept so TearDown can put it back; the recording lambda
            // captures this, so it must not outlive the fixture.
            previousOpener = tavric::setMessageBoxOpener ([this] (tavric::MessageBoxKind kind, const juce::String& title,
                                                                  const juce::String& text, juce::Component*,
                                                                  std::function<void (int)> onClose)
            {
                boxes.push_back ({ kind, title, text, std::move (onClose) });
            });

            parent.setSize (960, 530);
            browser = std::make_unique<tavric::PresetBrowser>();
            browser->getActions().setChooserLauncher ([this] (const tavric::PresetBrowser::ChooserRequest& request,
                                                 tavric::PresetBrowser::FileChosen chosen)
            {
                choosers.push_back ({ request, std::move (chosen) });
            });
            browser->setPreferredPanelSize (850, 490);
            parent.addChildComponent (*browser);
        }

        void TearDown() override
        {
            // The browser goes first, while the recording opener is still installed, and only then
            // is the previous opener restored.
            browser.reset();
            tavric::setMessageBoxOpener (previousOpener);
            PresetTest::TearDown();
        }

        // Opens the panel as the window does and waits for its scan.
        void openAndScan()
        {
            browser->open ([this] { ++loads; });
            // Waits up to 20000 ms; a timeout fails the test here and stops it.
            ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
        }

        void rescan()
        {
            browser->getLibrary().rescanPresets();
            ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
        }

        // Answers the last box: 1 is OK, 0 Cancel or closed.
        void answer (int result)
        {
            ASSERT_FALSE (boxes.empty());
            // Copied rather than referenced, because the callback may record a new box and
            // reallocate the vector under it.
            auto onClose = boxes.back().onClose;

            // A box recorded without a callback is answered by doing nothing.
            if (onClose != nullptr)
                onClose (result);
        }

        static juce::String path (const juce::String& relative)  { return presetsRoot().getChildFile (relative).getFullPathName(); }

        static tavric::PresetInfo metadataOf (const juce::String& relative)
        {
            return tavric::readPresetMetadata (presetsRoot().getChildFile (relative));
        }

        // A read-only bank "Vendor" (with one preset, Pads/v) beside the presets root.
        void addReadOnlyBank()
        {
            const auto vendor = makerFolder().getChildFile ("Vendor");
            writeBytes (vendor.getChildFile ("Pads/v.qzp"), presetText());
            tavric::PresetLibraryProbe::locations (browser->getLibrary()).setDefault (presetsRoot().getFullPathName());
            // The presets root is made the default location first, then the Vendor folder is added
            // alongside it as a second location.
            tavric::PresetLibraryProbe::locations (browser->getLibrary()).add ({ vendor.getFullPathName(), "Vendor", "", true, false });
        }

        juce::Component parent;
        std::unique_ptr<tavric::PresetBrowser> browser;
        std::vector<Box> boxes;
        std::vector<Chooser> choosers;
        // Counts each call of the load callback that openAndScan passes to open.
        int loads = 0;

    private:
        tavric::MessageBoxOpener previousOpener;
    };
}
