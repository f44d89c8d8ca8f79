#pragma once

#include "processor/Kelvane.h"

namespace kelvane
{
// What the tests read and call inside the processor, which hosts and the
// editor never need.
struct KelvaneProbe
{
    static std::atomic<uint64_t>& dirtyBands (Kelvane& p) noexcept        { return p.dirtyBands; }
    static std::atomic<uint32_t>& dirtyFlags (Kelvane& p) noexcept        { return p.dirtyFlags; }
    static std::atomic<uint8_t>& fadeInRequested (Kelvane& p) noexcept    { return p.fadeInRequested; }
    static std::atomic<uint8_t>& noteResetRequested (Kelvane& p) noexcept { return p.noteResetRequested; }

    // The parameters by name, writable: a test may take one away.
    static KelvaneParameters& parameters (Kelvane& p) noexcept            { return p.parameters; }
    static std::shared_ptr<tavric::SharedData>& displayWorker (Kelvane& p) noexcept { return p.displayWorker; }

    static BandFilterEngine& engine (Kelvane& p) noexcept                 { return p.engine; }
    static const BandFilterEngine& engine (const Kelvane& p) noexcept     { return p.engine; }
    static BypassCrossfade& bypassCrossfade (Kelvane& p) noexcept         { return p.bypassCrossfade; }
    static std::atomic<uint8_t>& parametersChanged (Kelvane& p) noexcept  { return p.parametersChanged; }
    static uint8_t& circuitView (Kelvane& p) noexcept                     { return p.circuitView; }
    static tavric::Playback& playback (Kelvane& p) noexcept               { return p.playback; }

    static int oversamplingIndex (const Kelvane& p) noexcept              { return p.oversamplingIndex; }
    static int maximumChunk (const Kelvane& p) noexcept                   { return p.maximumChunk; }

    static void processCore (Kelvane& p, float* left, float* right, int numSamples) { p.processCore (left, right, numSamples); }
    static bool handleMidiEvent (Kelvane& p, const uint8_t* data, int size)         { return p.handleMidiEvent (data, size); }

    // The value a band's engine level follows: the notes' or the parameter's.
    static float bandValue (const Kelvane& p, int band) noexcept                     { return p.bandValue (band); }

    // The mask of held-note words agrees with the words themselves.
    static bool heldWordsAgree (const Kelvane& p) noexcept
    {
        for (int channel = 0; channel < 16; ++channel)
            for (int word = 0; word < 2; ++word)
                if (((p.heldWords >> (channel * 2 + word)) & 1u) != (p.heldNotes[channel][word] != 0 ? 1u : 0u))
                    return false;

        return true;
    }
};
}
