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
// button (0 for OK); the OK/Cancel call below maps OK to 1 everywhere.

void showWarningBoxAsync (const juce::String& title, const juce::String& message,
                          juce::Component* associatedComponent, std::function<void (int)> onClose)
{
    // JUCE reports its one button as 0, as it does Cancel. The box has no
    // other answer: however it closes, it was acknowledged.
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message,
                                                 associatedComponent,
                                                 closeCallback ([onClose = std::move (onClose)] (int)
                                                                {
                                                                    if (onClose)
                                                                        onClose (1);
                                                                }));
}

void showOkCancelBoxAsync (const juce::String& title, const juce::String& message,
                           juce::Component* associatedComponent, std::function<void (int)> onClose)
{
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                             associatedComponent,
                                             closeCallback (std::move (onClose)));
}
}
