#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The small red badge with the count of new notifications beside the
    // header's Notifications button. It lets clicks through.
    class TavricTopNotificationAmount : public juce::Component
    {
    public:
        TavricTopNotificationAmount();
        ~TavricTopNotificationAmount() override;

        // Keeps the position; the badge is 11 x 16.
        void setAmount (int n);
        int getAmount() const noexcept { return count; }

        void paint (juce::Graphics& g) override;

    private:
        int cornerRadius = 1;
        int count = 0;
        juce::Colour fillColour { 0xffe74f47 };
        juce::Colour textColour { 0xfff2f2f2 };

        JUCE_DECLARE_NON_COPYABLE (TavricTopNotificationAmount)
    };
}
