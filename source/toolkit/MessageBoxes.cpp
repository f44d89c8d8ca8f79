/*
 * Sends message boxes and OK/Cancel boxes through one opener shared by the whole process, or
 * through the platform's boxes while that opener is empty. Each caller's callback is wrapped so
 * that it runs only while the associated component still exists. setMessageBoxOpener swaps the
 * opener and hands back the previous one.
 */
#include "MessageBoxes.h"

#include "platform/PlatformMessageBoxes.h"

namespace tavric
{
namespace
{
    MessageBoxOpener& currentOpener()
    {
        // A function-local static, made on first use, holds the opener for the rest of the
        // process.
        static MessageBoxOpener opener;
        return opener;
    }

    void open (MessageBoxKind kind, juce::Component* component, const juce::String& title,
               const juce::String& message, std::function<void (int)> onClose)
    {
        // A non-empty opener takes every box. Otherwise okCancel goes to the platform's OK/Cancel
        // box and any other kind to its warning box.
        if (auto& opener = currentOpener())
            opener (kind, title, message, component, std::move (onClose));
        else if (kind == MessageBoxKind::okCancel)
            platform::showOkCancelBoxAsync (title, message, component, std::move (onClose));
        else
            platform::showWarningBoxAsync (title, message, component, std::move (onClose));
    }
}

void showAsyncMessage (juce::Component* component, const juce::String& title, const juce::String& message,
                       std::function<void (int)> callback)
{
    open (MessageBoxKind::message, component, title, message,
          [owner = juce::Component::SafePointer<juce::Component> (component), callback = std::move (callback)] (int result)
          {
              // The SafePointer turns null once the component is deleted, and it is null from the
              // start for a null component. In both cases the callback is skipped.
              if (owner != nullptr && callback)
                  callback (result);
          });
}

void showAsyncOkCancel (juce::Component* component, const juce::String& title, const juce::String& message,
                        std::function<void (int)> callback)
{
    open (MessageBoxKind::okCancel, component, title, message,
          [owner = juce::Component::SafePointer<juce::Component> (component), callback = std::move (callback)] (int result)
          {
              // A result of 0 (Cancel or a dismissed box) also skips the callback.
              if (owner != nullptr && callback && result != 0)
                  callback (result);
          });
}

MessageBoxOpener setMessageBoxOpener (MessageBoxOpener opener)
{
    // std::exchange installs the new opener and returns the old one, so passing the returned value
    // back restores the earlier state.
    return std::exchange (currentOpener(), std::move (opener));
}
}
