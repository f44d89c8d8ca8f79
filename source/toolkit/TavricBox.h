#pragma once

#include "ParameterLock.h"
#include "ParameterMenus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tavric
{
    // The toolkit's drop-down for a choice parameter: wheel stepping, optional
    // previous/next zones at its sides, disabled items skipped, an optional
    // picture per item, the shared lock and MIDI-learn menu, and a cooldown
    // that lets at most one change per 100 ms through to listeners (the last
    // request always wins).
    class TavricBox : public juce::ComboBox,
                      public juce::ActionBroadcaster,
                      public juce::MultiTimer
    {
    public:
        enum TimerId
        {
            arrowHighlightTimer = 0,
            popupWatchTimer = 1,
            recentInteractionTimer = 2,
            cooldownTimer = 10,
            deferredSelectionTimer = 11
        };

        TavricBox();
        ~TavricBox() override;

        // The parameter the window keeps the box in step with (not owned).
        void setParameter (juce::RangedAudioParameter* parameterToShow) { parameter = parameterToShow; }
        juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
        void syncFromParameter();

        // The same for a value of the parameter read elsewhere (its attachment).
        void showParameterValue (float normalisedValue);

        void selectIndex (int index);
        void selectNext();
        void selectPrevious();
        int findEnabledIndex (int start, int direction) const;

        // By index, unlike ComboBox::isItemEnabled, which takes an item id:
        // false past the end and for an item without id, else the enabled
        // flag of the menu item (true when there is none).
        bool isItemEnabled (int index) const;

        void setArrowsEnabled (bool shouldStepAtTheSides, bool atOuterFifths);
        void setArrowsOpacity (float opacity);
        void setItemImages (const juce::Array<juce::Image>& images);
        void updateItemImage();

        void setLockable (bool shouldBeLockable);
        void setLocked (bool shouldBeLocked);
        void setRandomLockable (bool shouldBeRandomLockable);
        bool isLockable() const noexcept { return parameterLock.isLockable(); }
        bool isLocked() const noexcept { return parameterLock.isLocked(); }
        bool isRandomLocked() const noexcept { return parameterLock.isRandomLocked(); }
        const juce::ImageComponent& getLockIcon() const noexcept { return parameterLock.getLockIcon(); }

        void setSwapMouseButtons (bool shouldSwap) { swapMouseButtons = shouldSwap; }
        void addListeners (juce::ComboBox::Listener* boxListener, juce::ActionListener* actionListener);

        void buildContextMenu();
        void showContextMenu();
        void handleMenuResult (int itemId);
        const juce::PopupMenu& getContextMenu() const noexcept { return contextMenu; }
        void addParameterLockMenu (juce::PopupMenu& menu) const;
        void addMidiLearnMenu (juce::PopupMenu& menu) const;

        juce::Component& getLeftArrow() noexcept;
        juce::Component& getRightArrow() noexcept;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void visibilityChanged() override;
        void lookAndFeelChanged() override;
        juce::MouseCursor getMouseCursor() override;
        void resized() override;
        void timerCallback (int timerId) override;

        bool midiLearnable = false;
        int midiLearnState = 0;
        bool midiLearnRemoved = false;
        int learnedController = -1;
        int pendingIndex = -1;
        bool skipLastItem = false;
        bool imageMode = false;
        bool wheelEnabled = true;
        int lastSyncedId = 0;

    private:
        class Arrow;

        void nudge (int direction);
        void noteUserChoice (int index);
        void fadeArrows (float opacity);
        void keepTextClearOfArrowsAndPadlock();

        bool swapMouseButtons = false;
        ParameterLock parameterLock { *this };
        juce::PopupMenu contextMenu;
        juce::Array<juce::Image> itemImages;
        juce::ImageComponent itemImage;
        std::unique_ptr<Arrow> leftArrow, rightArrow;
        bool arrowsEnabled = false;
        bool arrowsAtEdges = false;
        juce::ComponentAnimator animator;
        float wheelAccumulator = 0.0f;
        juce::RangedAudioParameter* parameter = nullptr;
        const ParameterMenu menuItems { ParameterMenu::boxIdBase };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricBox)
    };
}
