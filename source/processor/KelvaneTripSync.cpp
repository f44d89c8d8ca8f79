#include "Kelvane.h"

#include "engine/TripRate.h"

#include <cmath>

namespace kelvane
{
// The Trip modulator follows the host's tempo and position while Trip Sync is
// on: once per block, on the audio thread.

void Kelvane::syncTripToHost()
{
    double tempo = 120.0;
    bool playing = false;
    juce::Optional<double> quarterNotes, seconds;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            // Values a host could not have meant are left out.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
                tempo = *bpm;

            playing = position->getIsPlaying();

            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
                quarterNotes = ppq;

            if (const auto time = position->getTimeInSeconds(); time.hasValue() && std::isfinite (*time))
                seconds = time;
        }
    }

    const double bars = kelvane::trip::syncDivisionBars[kelvane::trip::syncDivisionIndex (parameters.tripSpeedParameter->getValue())];
    engine.setTripSpeedHz (juce::jmax (tempo / (240.0 * bars), 0.0));

    // While the host plays, the phase follows its position; stopped, it runs on freely.
    if (playing)
    {
        if (quarterNotes.hasValue())
            engine.setLfoPhase (*quarterNotes / (4.0 * bars));
        else if (seconds.hasValue())
            engine.setLfoPhase ((double) engine.tripSpeed() * *seconds);
    }
}
}
