#include "PlatformMessageBoxes.h"

namespace tavric::platform
{
namespace
{
    juce::ModalComponentManager::Callback* closeCallback (std::function<void (int)> onClose)
    {
        return juce::ModalCallbackFunction::create ([onClose = std::move (onClose)] (int result)
                                                    {
                                                        if (onClose)
                                                            onClose (result);
                                                    });
    }
}

// JUCE 7.0.5's MessageBoxOptions path hands Windows callers the index of the
// button (0 for OK); the older calls below map OK to 1 everywhere.

void showWarningBoxAsync (const juce::String& title, const juce::String& message,
                          juce::Component* associatedComponent, std::function<void (int)> onClose)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message,
                                                 associatedComponent,
                                                 closeCallback (std::move (onClose)));
}

void showOkCancelBoxAsync (const juce::String& title, const juce::String& message,
                           juce::Component* associatedComponent, std::function<void (int)> onClose)
{
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                             associatedComponent,
                                             closeCallback (std::move (onClose)));
}
}
