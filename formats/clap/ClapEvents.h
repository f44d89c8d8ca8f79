#pragma once

#include <clap/events.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kelvane::clap
{
    // The host's transport, as the processor's play head. Written and read on
    // the audio thread only: the processor asks for the position inside its
    // process call.
    class ClapPlayHead : public juce::AudioPlayHead
    {
    public:
        void setSampleRate (double rate) noexcept { sampleRate = rate; }

        // Null: a free-running host without a transport.
        void setTransport (const clap_event_transport_t* transport) noexcept;

        juce::Optional<PositionInfo> getPosition() const override { return position; }

    private:
        double sampleRate = 44100.0;
        juce::Optional<PositionInfo> position;
    };

    //==============================================================================
    // What a block's events turn into besides MIDI.
    class EventTarget
    {
    public:
        virtual ~EventTarget() = default;
        virtual void parameterValue (clap_id id, double value) = 0;
        virtual void transport (const clap_event_transport_t& transport) = 0;
    };

    // Reads the host's events whose times fall in [start, end) (the last chunk
    // of a block passes end = UINT32_MAX for everything after it). Notes and
    // MIDI go into midi at their time less start; parameter values and
    // transport changes go to the target. Malformed events (too short, not of
    // the core space, keys or channels out of range) are skipped.
    void readEvents (const clap_input_events_t* events, uint32_t start, uint32_t end,
                     juce::MidiBuffer* midi, EventTarget& target);
}
