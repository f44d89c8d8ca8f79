#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavric
{
    // Shows a popup-menu tree as a touch- and keyboard-friendly panel over
    // its parent: one row per item, submenus entered in place with a Back
    // button, toggles as switches, choices with ticks. The owner supplies the
    // menu (asked again at every rebuild, so ticks stay current), says how
    // each row acts, and is asked to close the panel; it may delete the panel
    // from that call.
    class SettingsSidePanel : public juce::Component,
                              private juce::ComponentListener
    {
    public:
        enum class Behaviour
        {
            closeAndRun = 0,    // asks the owner to close the panel, then runs the item
            toggle = 1,         // a switch: flips at once, runs the item, stays open
            choice = 2,         // a tick: flips at once, runs the item, stays open
            runAndStay = 3      // runs the item, stays open
        };

        using MenuProvider = std::function<juce::PopupMenu()>;
        using BehaviourProvider = std::function<Behaviour (const juce::StringArray& path, const juce::PopupMenu::Item& item)>;

        // A button of the panel that remembers whether it was reached with the keyboard.
        class PanelButton : public juce::Button
        {
        public:
            explicit PanelButton (const juce::String& name);

            bool keyPressed (const juce::KeyPress&) override;
            void focusGained (FocusChangeType) override;
            void mouseDown (const juce::MouseEvent&) override;
            void mouseDrag (const juce::MouseEvent&) override;
            void mouseUp (const juce::MouseEvent&) override;

            bool showsFocusHighlight() const { return showFocus && hasKeyboardFocus (false); }

            bool showFocus = false;
            bool draggedSinceDown = false;
            std::function<void()> onFocus;
        };

        // Close (kind 0, "Close settings") and Back (kind 1, "Back").
        class HeaderButton : public PanelButton
        {
        public:
            explicit HeaderButton (int buttonKind);
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;

            const int kind;
        };

        // One menu item.
        class Row : public PanelButton
        {
        public:
            Row (const juce::PopupMenu::Item& menuItem, Behaviour rowKind);
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;

            juce::PopupMenu::Item item;
            int gapBefore = 0;
            Behaviour kind;
            bool hasSubMenu = false;
            bool ticked = false;
            bool roundTop = false, roundBottom = false;
            juce::String valueText;
        };

        SettingsSidePanel (MenuProvider menuProvider, BehaviourProvider behaviourProvider,
                           std::function<void (int)> onItemChosen, std::function<void()> onClose);
        ~SettingsSidePanel() override;

        // Covers the parent and follows its size.
        void attachToParent (juce::Component& newParent);

        // Builds the rows of the current level from a fresh menu; the row
        // with the text (when not empty) takes the keyboard focus.
        void rebuild (const juce::String& focusText);

        // Both run on the message loop, and not at all once the panel is gone.
        void goBack();
        void close();

        const std::vector<std::unique_ptr<Row>>& getRows() const noexcept { return rows; }
        const juce::StringArray& getPath() const noexcept { return path; }
        juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
        int getRowsHeight() const noexcept { return rowsHeight; }
        bool isBusy() const noexcept { return busy; }
        juce::Viewport& getViewport() noexcept { return viewport; }
        HeaderButton& getCloseButton() noexcept { return closeButton; }
        HeaderButton& getBackButton() noexcept { return backButton; }

        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;
        void mouseDown (const juce::MouseEvent&) override;

        MenuProvider menuProvider;
        BehaviourProvider behaviourProvider;
        std::function<void (int)> onItemChosen;
        std::function<void()> onClose;

        static constexpr int margin = 12;
        static constexpr int headerHeight = 32;
        static constexpr int rowHeight = 38;
        static constexpr int groupGap = 8;

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override;

        void rowClicked (Row& row);
        void handleRowClick (const juce::PopupMenu::Item& item, Behaviour kind);
        void moveFocus (bool backwards);
        void keepVisible (Row& row);

        juce::Component::SafePointer<juce::Component> parent;
        juce::StringArray path;
        juce::Array<int> scrollPositions;
        juce::Component content;
        juce::Viewport viewport;
        HeaderButton closeButton { 0 }, backButton { 1 };
        std::vector<std::unique_ptr<Row>> rows;
        juce::Rectangle<int> panelBounds;
        int rowsHeight = 0;
        bool busy = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSidePanel)
    };
}
