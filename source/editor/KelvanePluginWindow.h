#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane
{
    class Kelvane;
    class KelvaneEditor;

    // Stand-in for the plug-in window until the real one lands: an opaque
    // 960 x 530 component in the stored palette's background that hands the
    // palette's foreground to the editor's grip, as the real window does.
    class KelvanePluginWindow : public juce::Component
    {
    public:
        KelvanePluginWindow (Kelvane& processor, KelvaneEditor& editor);

        void paint (juce::Graphics&) override;

    private:
        juce::Colour background;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvanePluginWindow)
    };
}
