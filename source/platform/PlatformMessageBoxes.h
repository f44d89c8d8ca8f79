#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavric::platform
{
    // Asynchronous message boxes of the operating system. Where the system
    // has none (Linux), JUCE's box is drawn with the associated component's
    // look, centred over the component as the screen shows it and kept over
    // the window that holds it (transient for it). Both return
    // at once; onClose runs on the message thread when the box closes, on
    // every platform: the warning box's one button is OK, so it reports 1
    // however it closes; the OK/Cancel box reports 1 after OK and 0 after
    // Cancel or closing the box.
    void showWarningBoxAsync (const juce::String& title, const juce::String& message,
                              juce::Component* associatedComponent, std::function<void (int)> onClose);

    void showOkCancelBoxAsync (const juce::String& title, const juce::String& message,
                               juce::Component* associatedComponent, std::function<void (int)> onClose);
}
