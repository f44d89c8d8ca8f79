#pragma once

// JUCE's start-up count is a plain integer that every instance object of its
// VST3 client raises when made and lowers when it ends: instances made and
// destroyed on several threads at once must take turns. The module's factory
// and JUCE's client (its copy as the module compiles it) share this.

#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>

namespace kelvane::vst3
{
    // One per module; held only while JUCE's count changes (and JUCE starts or
    // ends with it), never while waiting for anything else, so the message
    // thread may take it when a view ends while an instance is being made.
    std::mutex& juceCountLock();

    // JUCE's ScopedJuceInitialiser_GUI, started and ended under that lock.
    class LockedJuceInitialiser
    {
    public:
        LockedJuceInitialiser()
        {
            const std::lock_guard<std::mutex> lock (juceCountLock());
            initialiser.emplace();
        }

        ~LockedJuceInitialiser()
        {
            const std::lock_guard<std::mutex> lock (juceCountLock());
            initialiser.reset();
        }

        LockedJuceInitialiser (const LockedJuceInitialiser&) = delete;
        LockedJuceInitialiser& operator= (const LockedJuceInitialiser&) = delete;

    private:
        std::optional<juce::ScopedJuceInitialiser_GUI> initialiser;
    };
}
