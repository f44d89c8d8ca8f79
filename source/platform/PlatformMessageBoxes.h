#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavric::platform
{
    // Asynchronous message boxes of the operating system (JUCE draws them where
    // the system has none). Both return at once; onClose runs on the message
    // thread when the box closes: 1 after OK and 0 after Cancel or closing the
    // box, on every platform.
    void showWarningBoxAsync (const juce::String& title, const juce::String& message,
                              juce::Component* associatedComponent, std::function<void (int)> onClose);

    void showOkCancelBoxAsync (const juce::String& title, const juce::String& message,
                               juce::Component* associatedComponent, std::function<void (int)> onClose);
}
