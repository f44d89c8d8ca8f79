#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavric
{
    // Shows the platform's message box for a component and returns at once.
    // The callback runs when the box closes, and only while the component
    // still exists: callers may capture the component without keeping it
    // alive. A box opened without a component runs no callback. The one
    // button of this box is OK: it reports 1 however the box is closed.
    void showAsyncMessage (juce::Component* component, const juce::String& title, const juce::String& message,
                           std::function<void (int)> callback);

    // As above with OK and Cancel; the callback runs only after OK, with 1
    // (Cancel and a box closed otherwise report 0 and run nothing).
    void showAsyncOkCancel (juce::Component* component, const juce::String& title, const juce::String& message,
                            std::function<void (int)> callback);

    // What actually opens the boxes. Tests put in their own to answer OK,
    // Cancel or close; an empty opener restores the platform's.
    enum class MessageBoxKind
    {
        message,
        okCancel
    };

    using MessageBoxOpener = std::function<void (MessageBoxKind, const juce::String& title, const juce::String& message,
                                                 juce::Component* associatedComponent, std::function<void (int)> onClose)>;

    // Returns the opener that was in use (empty for the platform's).
    MessageBoxOpener setMessageBoxOpener (MessageBoxOpener opener);
}
