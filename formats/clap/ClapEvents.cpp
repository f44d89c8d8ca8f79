/*
 * Turns the events of a CLAP process or flush call into what the JUCE processor consumes. Note and
 * raw MIDI events become MidiBuffer messages timed from a chunk's start, while parameter values
 * and transport changes go out through the EventTarget interface. Transport data also becomes the
 * PositionInfo that the play head hands back. readEvents filters each event by core space, time
 * window and declared size before casting its header to the full struct. addNote and addMidi then
 * drop out-of-range or malformed data instead of passing it on.
 */
#include "ClapEvents.h"

#include <algorithm>
#include <cmath>

namespace kelvane::clap
{
namespace
{
    // CLAP beat and second times are fixed-point counts of CLAP_BEATTIME_FACTOR or
    // CLAP_SECTIME_FACTOR units; dividing in double gives fractional beats or seconds.
    double beatsFrom (clap_beattime time) noexcept    { return (double) time / (double) CLAP_BEATTIME_FACTOR; }
    double secondsFrom (clap_sectime time) noexcept   { return (double) time / (double) CLAP_SECTIME_FACTOR; }

    bool isNoteEvent (uint16_t type) noexcept
    {
        return type == CLAP_EVENT_NOTE_ON || type == CLAP_EVENT_NOTE_OFF || type == CLAP_EVENT_NOTE_CHOKE;
    }

    void addNote (const clap_event_note_t& note, int time, juce::MidiBuffer& midi)
    {
        // -1 is CLAP's wildcard for channel or key; any other value must be a real MIDI channel
        // 0..15 or key 0..127, or the whole event is dropped.
        const bool anyChannel = note.channel == -1;
        const bool anyKey = note.key == -1;

        if ((! anyChannel && ! juce::isPositiveAndBelow ((int) note.channel, 16))
            || (! anyKey && ! juce::isPositiveAndBelow ((int) note.key, 128)))
            return;

        if (note.header.type == CLAP_EVENT_NOTE_ON)
        {
            // A note on needs one concrete channel and key, and a NaN velocity cannot be scaled,
            // so such events produce nothing.
            if (anyChannel || anyKey || std::isnan (note.velocity))
                return;

            // Clamped before scaling so a wild velocity cannot overflow the rounding;
            // a note on with velocity 0 is still a note on in CLAP.
            const auto scaled = juce::jlimit (0.0, 1.0, note.velocity) * 127.0;
            // Example: velocity 0.0 scales to 0 and is raised to 1; 0.5 gives 63.5, which lround
            // makes 64. JUCE channels are 1-based, hence channel + 1.
            const auto velocity = (juce::uint8) juce::jlimit (1, 127, (int) std::lround (scaled));
            midi.addEvent (juce::MidiMessage::noteOn (note.channel + 1, note.key, velocity), time);
            return;
        }

        // Off and choke: -1 matches every key or channel.
        for (int channel = 0; channel < 16; ++channel)
        {
            // A concrete channel gets one message, a wildcard channel all 16. A wildcard key
            // becomes all-notes-off, a concrete key a note off; choke is handled exactly like off.
            if (! anyChannel && channel != note.channel)
                continue;

            if (anyKey)
                midi.addEvent (juce::MidiMessage::allNotesOff (channel + 1), time);
            else
                midi.addEvent (juce::MidiMessage::noteOff (channel + 1, note.key), time);
        }
    }

    void addMidi (const clap_event_midi_t& event, int time, juce::MidiBuffer& midi)
    {
        const auto status = event.data[0];

        // No running status and no system exclusive in a three-byte event.
        if (status < 0x80 || status == 0xf0 || status == 0xf7)
            return;

        // Only the bytes the status uses are checked and copied: 3 for a note on such as 0x90, 2
        // for a program change such as 0xC0.
        const int length = juce::MidiMessage::getMessageLengthFromFirstByte (status);

        // A data byte with the top bit set would be read as a status byte, so the event is
        // malformed and dropped.
        for (int i = 1; i < length; ++i)
            if (event.data[i] >= 0x80)
                return;

        midi.addEvent (event.data, length, time);
    }
}

//==============================================================================
void ClapPlayHead::setTransport (const clap_event_transport_t* transport) noexcept
{
    // Clearing makes getPosition return an empty Optional rather than the last transport seen.
    if (transport == nullptr)
    {
        position = {};
        return;
    }

    // Each field is set only when its flag says the host filled it and the value is usable;
    // anything else stays absent from PositionInfo.
    PositionInfo info;
    const auto flags = transport->flags;

    if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (transport->tempo) && transport->tempo > 0.0)
        info.setBpm (transport->tempo);

    // Both parts must be positive, so a zero denominator never reaches the processor.
    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && transport->tsig_num > 0 && transport->tsig_denom > 0)
        info.setTimeSignature (TimeSignature { transport->tsig_num, transport->tsig_denom });

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        info.setPpqPosition (beatsFrom (transport->song_pos_beats));
        info.setPpqPositionOfLastBarStart (beatsFrom (transport->bar_start));
        info.setBarCount (transport->bar_number);

        // Loop points are in beats, so they are read only when the beats timeline is present.
        if ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            info.setLoopPoints (LoopPoints { beatsFrom (transport->loop_start_beats), beatsFrom (transport->loop_end_beats) });
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto seconds = secondsFrom (transport->song_pos_seconds);
        info.setTimeInSeconds (seconds);
        // The sample position is derived from seconds and the rate given to setSampleRate, 44100
        // until then: 2.5 s at 48000 Hz gives 120000.
        info.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }

    // Playing, recording and looping are always set, true or false, whatever the other flags say.
    info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
    position = info;
}

//==============================================================================
void readEvents (const clap_input_events_t* events, uint32_t start, uint32_t end,
                 juce::MidiBuffer* midi, EventTarget& target)
{
    // A missing list or callback means there is nothing to read; the call has no effect.
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;

    const auto count = events->size (events);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = events->get (events, i);

        // Events outside [start, end) belong to another chunk's call with the same list.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID
            || header->time < start || header->time >= end)
            continue;

        // Far beyond the block it still lands at its end.
        const int time = (int) std::min<uint32_t> (header->time - start, 0x7fffffff);

        if (isNoteEvent (header->type))
        {
            // The declared size must cover the whole struct before the cast, so a short event is
            // never read past its end. With midi null, notes and MIDI are dropped while parameters
            // and transport still apply.
            if (midi != nullptr && header->size >= sizeof (clap_event_note_t))
                addNote (*reinterpret_cast<const clap_event_note_t*> (header), time, *midi);
        }
        else if (header->type == CLAP_EVENT_MIDI)
        {
            if (midi != nullptr && header->size >= sizeof (clap_event_midi_t))
                addMidi (*reinterpret_cast<const clap_event_midi_t*> (header), time, *midi);
        }
        else if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            if (header->size >= sizeof (clap_event_param_value_t))
            {
                const auto& change = *reinterpret_cast<const clap_event_param_value_t*> (header);
                // The target receives the raw CLAP id and value; mapping them to a processor
                // parameter is left to it.
                target.parameterValue (change.param_id, change.value);
            }
        }
        else if (header->type == CLAP_EVENT_TRANSPORT)
        {
            if (header->size >= sizeof (clap_event_transport_t))
                target.transport (*reinterpret_cast<const clap_event_transport_t*> (header));
        }
    }
}
}
