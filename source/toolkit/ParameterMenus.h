#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavric
{
    // The action messages the parameter widgets broadcast.
    namespace ActionMessage
    {
        inline constexpr const char* lockParameterUpdate = "LockParameterUpdate";
        inline constexpr const char* lockParameterAll = "LockParameterAll";
        inline constexpr const char* unlockParameterAll = "unLockParameterAll";
        inline constexpr const char* lockRandomUpdate = "LockRandomUpdate";
        inline constexpr const char* lockRandomAll = "LockRandomAll";
        inline constexpr const char* unlockRandomAll = "unLockRandomAll";
        inline constexpr const char* midiLearning = "midiLearning";
        inline constexpr const char* midiLearnCancel = "midiLearnCancel";
        inline constexpr const char* removeMidiLearned = "removeMidiLearned";
    }

    // The lock and MIDI-learn part of a widget's context menu, shared by the
    // knob, the image button and the choice box. The item numbers are the
    // same in all of them, moved up by the widget's id base: the knob and the
    // button use base 0 (Lock is 1), the box base 4, keeping 1 to 4 for its
    // random-lock items.
    class ParameterMenu
    {
    public:
        enum class Choice
        {
            none,
            randomLock,
            randomUnlock,
            randomLockAll,
            randomUnlockAll,
            lock,
            unlock,
            lockAll,
            unlockAll,
            learn,
            stopLearning,
            removeLearned
        };

        // 0: idle, 1: learning, 2: learned.
        enum MidiLearnState
        {
            idle = 0,
            learning = 1,
            learned = 2
        };

        static constexpr int knobAndButtonIdBase = 0;
        static constexpr int boxIdBase = 4;

        explicit ParameterMenu (int idBase) : base (idBase) {}

        int idOf (Choice choice) const;
        Choice choiceFor (int itemId) const;

        // The lock items: "Unlock" with the closed padlock while locked, else
        // "Lock" with the open one, a separator, "Lock All" and "Unlock All".
        // The padlocks take the given colour in place of black.
        void addLockItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour) const;
        juce::PopupMenu createLockMenu (bool locked, juce::Colour iconColour) const;

        // "Learn..." when idle; "Learning..." (disabled) and "Stop Learning"
        // while learning; "Remove CC(n)" once learned.
        juce::PopupMenu createMidiLearnMenu (int midiLearnState, int learnedController) const;

        // The message a choice broadcasts; empty for none.
        static juce::String messageFor (Choice choice);

        // What a knob, button or box does itself for a choice of its menu:
        // lock, unlock and the MIDI learn states (the window acts on the
        // others). False for none: there is nothing to broadcast.
        static bool applyOwnChoice (Choice choice, const std::function<void (bool)>& setLocked,
                                    int& midiLearnState, bool& midiLearnRemoved);

    private:
        int base;
    };

    // Shows a widget's context menu at the mouse position, targeted at the
    // given component (the widget or an ancestor), with items 24 high. The
    // handler runs for a chosen item (never for a dismissed menu) and only
    // while the widget exists.
    void showWidgetMenu (juce::PopupMenu menu, juce::Component& widget, juce::Component* target,
                         std::function<void (int itemId)> handler);

    // A mouse-down's modifiers with the left and right buttons traded when
    // the widget swaps them.
    juce::ModifierKeys mouseDownModifiers (const juce::MouseEvent& event, bool swapMouseButtons);

    // The event as it was, with other modifiers.
    juce::MouseEvent withModifiers (const juce::MouseEvent& event, juce::ModifierKeys mods);
}
