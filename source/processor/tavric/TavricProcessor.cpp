#include "TavricProcessor.h"

#include "PluginIdentity.h"

namespace tavric
{
namespace
{
    // JUCE's timer thread, once started, runs until JUCE shuts down with the
    // module's last instance. The instance starts it, so that it is the
    // instances' service: started by the first editor's timers, it would
    // outlive that editor.
    struct TimerServiceStart final : juce::Timer
    {
        void timerCallback() override {}
    };

    void startTimerService()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        TimerServiceStart start;
        start.startTimer (1000);
        start.stopTimer();
    }
}

TavricProcessor::TavricProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
    fadeInRamp.sampleRate = 44100.0;
    fadeInRamp.length = 441;
    fadeInRamp.current = fadeInRamp.target = 0.01f;

    startTimerService();
}

TavricProcessor::~TavricProcessor() = default;

void TavricProcessor::setBypassed (bool bypassed)
{
    bypassCrossfade.setBypassed (bypassed);
}

const juce::String TavricProcessor::getName() const
{
    return kelvane::identity::productName;
}

bool TavricProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const int in = layout.inputBuses.isEmpty() ? 0 : layout.getMainInputChannels();
    const int out = layout.outputBuses.isEmpty() ? 0 : layout.getMainOutputChannels();

    return (in == 1 && (out == 1 || out == 2)) || (in == 2 && out == 2);
}
}
