/*
 * Checks how readEvents turns a host's clap_input_events list into JUCE MIDI and EventTarget calls
 * for one chunk of samples. Events keeps each event in 8-byte-aligned storage and serves it
 * through the list's size and get callbacks, so a test can forge short sizes or foreign event
 * spaces. Notes and raw MIDI must land in the MidiBuffer at times measured from the chunk's start,
 * while parameter values and transport go to the Recorder. ClapPlayHead is checked separately: it
 * turns a transport event into a JUCE position and drops fields the host did not flag or could not
 * mean.
 */
#include "ClapEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace kelvane::clap;

namespace
{
    // Events laid out as a host would hand them over.
    struct Events
    {
        // uint64_t words keep each event 8-byte aligned for the reinterpret_cast in add and get.
        std::vector<std::vector<uint64_t>> storage;
        // ctx is this, so an Events must stay where it was built.
        clap_input_events_t list { this, size, get };

        template <typename Event>
        Event& add (uint16_t type, uint32_t time, uint32_t size = sizeof (Event))
        {
            // At least sizeof(Event) is allocated, rounded up to whole words, even when
            // header.size claims less. Tests can then write every field and still tell readEvents
            // the event is short.
            storage.emplace_back ((std::max<size_t> (size, sizeof (Event)) + 7) / 8);
            auto& event = *reinterpret_cast<Event*> (storage.back().data());
            event.header.size = size;
            event.header.time = time;
            event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            event.header.type = type;
            return event;
        }

        // note_id -1 means the event names no particular note; the channel and key decide.
        clap_event_note_t& note (uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity = 1.0)
        {
            auto& e = add<clap_event_note_t> (type, time);
            e.note_id = -1;
            e.channel = channel;
            e.key = key;
            e.velocity = velocity;
            return e;
        }

        // The callbacks reach the storage through ctx.
        static uint32_t size (const clap_input_events_t* l) { return (uint32_t) static_cast<Events*> (l->ctx)->storage.size(); }

        static const clap_event_header_t* get (const clap_input_events_t* l, uint32_t i)
        {
            return reinterpret_cast<const clap_event_header_t*> (static_cast<Events*> (l->ctx)->storage[i].data());
        }
    };

    // Records each call so a test can see what reached the target and in what order.
    struct Recorder : EventTarget
    {
        void parameterValue (clap_id id, double value) override { values.emplace_back (id, value); }
        void transport (const clap_event_transport_t& t) override { tempos.push_back (t.tempo); }

        std::vector<std::pair<clap_id, double>> values;
        std::vector<double> tempos;
    };

    std::vector<juce::MidiMessage> messages (const juce::MidiBuffer& midi)
    {
        std::vector<juce::MidiMessage> result;

        for (const auto m : midi)
            result.push_back (m.getMessage());

        return result;
    }
}

// All events are read in one chunk from 0 to 64; only the first four are valid.
TEST (ClapEvents, NotesBecomeMidiAtTheirTimeWithinTheChunk)
{
    Events events;
    events.note (CLAP_EVENT_NOTE_ON, 3, 0, 69, 1.0);
    // Channel 15 arrives as JUCE's 1-based channel 16, and velocity 0 as MIDI velocity 1, so it is
    // not read as a note off.
    events.note (CLAP_EVENT_NOTE_ON, 10, 15, 0, 0.0);      // velocity 0 is still a note on
    events.note (CLAP_EVENT_NOTE_OFF, 20, 2, 127);
    // Key -1 on channel 4 becomes all-notes-off on JUCE channel 5.
    events.note (CLAP_EVENT_NOTE_CHOKE, 30, 4, -1);        // every key of channel 5
    events.note (CLAP_EVENT_NOTE_ON, 40, 16, 60);          // channel out of range
    events.note (CLAP_EVENT_NOTE_ON, 41, 0, 128);          // key out of range
    events.note (CLAP_EVENT_NOTE_ON, 42, -1, 60);          // a note on needs a channel and key
    events.note (CLAP_EVENT_NOTE_ON, 43, 0, 60, std::nan (""));

    juce::MidiBuffer midi;
    Recorder recorder;
    readEvents (&events.list, 0, 64, &midi, recorder);
    const auto m = messages (midi);
    ASSERT_EQ (m.size(), 4u);

    EXPECT_TRUE (m[0].isNoteOn());
    EXPECT_EQ (m[0].getNoteNumber(), 69);
    EXPECT_EQ (m[0].getVelocity(), 127);
    EXPECT_EQ (m[0].getTimeStamp(), 3.0);

    EXPECT_TRUE (m[1].isNoteOn());
    EXPECT_EQ (m[1].getChannel(), 16);
    EXPECT_EQ (m[1].getVelocity(), 1);

    EXPECT_TRUE (m[2].isNoteOff());
    EXPECT_EQ (m[2].getNoteNumber(), 127);
    EXPECT_EQ (m[2].getChannel(), 3);

    EXPECT_TRUE (m[3].isAllNotesOff());
    EXPECT_EQ (m[3].getChannel(), 5);

    // A later chunk sees only its own events, at times from its start.
    midi.clear();
    // Only events at 20 and 30 fall in the chunk from 16 to 32, and their times are shifted to 20
    // - 16 = 4 and 30 - 16 = 14.
    readEvents (&events.list, 16, 32, &midi, recorder);
    const auto later = messages (midi);
    ASSERT_EQ (later.size(), 2u);
    EXPECT_EQ (later[0].getTimeStamp(), 4.0);
    EXPECT_EQ (later[1].getTimeStamp(), 14.0);
}

// Velocity is scaled to 127 and clamped to 1..127; for example 0.5 * 127 = 63.5 gives 64. A NaN
// velocity drops the note.
TEST (ClapEvents, NoteOnVelocitiesAreClampedIntoMidiRange)
{
    const auto infinity = std::numeric_limits<double>::infinity();

    struct Case { double velocity; int expected; };   // expected -1: no note
    const Case cases[] = {
        { 1.0,          127 },
        { 0.5,          64 },
        { 0.0,          1 },
        { 1.0e300,      127 },
        { -1.0,         1 },
        { -1.0e300,     1 },
        { infinity,     127 },
        { -infinity,    1 },
        { std::nan (""), -1 },
    };

    for (const auto& c : cases)
    {
        Events events;
        events.note (CLAP_EVENT_NOTE_ON, 0, 0, 60, c.velocity);

        juce::MidiBuffer midi;
        Recorder recorder;
        readEvents (&events.list, 0, 64, &midi, recorder);
        const auto m = messages (midi);

        if (c.expected < 0)
        {
            EXPECT_TRUE (m.empty()) << c.velocity;
            continue;
        }

        ASSERT_EQ (m.size(), 1u) << c.velocity;
        EXPECT_TRUE (m[0].isNoteOn()) << c.velocity;
        EXPECT_EQ (m[0].getVelocity(), c.expected) << c.velocity;
    }
}

// Of the seven raw MIDI events, only note on, controller, pitch bend and the two-byte program
// change pass; none of the forged events reach the target.
TEST (ClapEvents, RawMidiIsCheckedAndMalformedEventsAreSkipped)
{
    Events events;

    auto midiEvent = [&] (uint32_t time, uint8_t a, uint8_t b, uint8_t c)
    {
        auto& e = events.add<clap_event_midi_t> (CLAP_EVENT_MIDI, time);
        e.data[0] = a;
        e.data[1] = b;
        e.data[2] = c;
    };

    midiEvent (0, 0x90, 60, 100);   // note on
    midiEvent (1, 0xb0, 1, 64);     // modulation wheel
    midiEvent (2, 0xe0, 0, 64);     // pitch bend
    midiEvent (3, 0x40, 60, 100);   // running status: no status byte
    midiEvent (4, 0xf0, 1, 2);      // system exclusive does not fit
    midiEvent (5, 0x90, 0x80, 1);   // a data byte with the top bit set
    midiEvent (6, 0xc0, 5, 0);      // program change: two bytes

    // Shorter than its type, or of another event space.
    events.add<clap_event_note_t> (CLAP_EVENT_NOTE_ON, 7, sizeof (clap_event_note_t) - 1);
    events.add<clap_event_param_value_t> (CLAP_EVENT_PARAM_VALUE, 8, sizeof (clap_event_header_t));
    events.add<clap_event_transport_t> (CLAP_EVENT_TRANSPORT, 9, sizeof (clap_event_transport_t) - 8);
    // A full note in another event space must be ignored.
    events.add<clap_event_note_t> (CLAP_EVENT_NOTE_ON, 10).header.space_id = 7;

    juce::MidiBuffer midi;
    Recorder recorder;
    readEvents (&events.list, 0, 64, &midi, recorder);
    const auto m = messages (midi);

    ASSERT_EQ (m.size(), 4u);
    EXPECT_TRUE (m[0].isNoteOn());
    EXPECT_TRUE (m[1].isController());
    EXPECT_TRUE (m[2].isPitchWheel());
    EXPECT_TRUE (m[3].isProgramChange());
    // Program change carries one data byte, so the third byte of data is not copied.
    EXPECT_EQ (m[3].getRawDataSize(), 2);
    EXPECT_TRUE (recorder.values.empty());
    EXPECT_TRUE (recorder.tempos.empty());

    // No list at all.
    readEvents (nullptr, 0, 64, &midi, recorder);
    clap_input_events_t empty { nullptr, nullptr, nullptr };
    readEvents (&empty, 0, 64, &midi, recorder);
}

// Parameter values and transport are read at their times inside a chunk reaching 0xffffffff, with
// no MidiBuffer given.
TEST (ClapEvents, ParameterValuesAndTransportReachTheTarget)
{
    Events events;
    auto& value = events.add<clap_event_param_value_t> (CLAP_EVENT_PARAM_VALUE, 5);
    value.param_id = 42;
    value.value = 0.5;
    auto& transport = events.add<clap_event_transport_t> (CLAP_EVENT_TRANSPORT, 6);
    transport.tempo = 98.0;

    // An event far beyond the block still belongs to the last chunk.
    auto& late = events.add<clap_event_param_value_t> (CLAP_EVENT_PARAM_VALUE, 0xfffffff0u);
    late.param_id = 43;
    // A NaN value is still passed on; the test expects both ids to arrive.
    late.value = std::nan ("");

    Recorder recorder;
    readEvents (&events.list, 0, 0xffffffffu, nullptr, recorder);
    ASSERT_EQ (recorder.values.size(), 2u);
    EXPECT_EQ (recorder.values[0].first, 42u);
    EXPECT_EQ (recorder.values[1].first, 43u);
    ASSERT_EQ (recorder.tempos.size(), 1u);
    EXPECT_EQ (recorder.tempos[0], 98.0);

    juce::MidiBuffer midi;
    // The note is added to the same list, so this pass reads all events again, and only the note
    // makes MIDI.
    events.note (CLAP_EVENT_NOTE_ON, 0xfffffff0u, 0, 60);
    readEvents (&events.list, 100, 0xffffffffu, &midi, recorder);
    ASSERT_EQ (midi.getNumEvents(), 1);
    // 0xfffffff0 - 100 does not fit an int, so the sample position is clamped to INT_MAX.
    EXPECT_EQ ((*midi.begin()).samplePosition, 0x7fffffff);
}

TEST (ClapPlayHead, TransportFieldsBecomeThePosition)
{
    ClapPlayHead head;
    head.setSampleRate (48000.0);
    // Before any transport is set there is no position at all.
    EXPECT_FALSE (head.getPosition().hasValue()) << "a free-running host";

    clap_event_transport_t transport {};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                    | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_LOOP_ACTIVE;
    transport.tempo = 140.0;
    // Beat time is fixed-point: 6.5 beats is 6.5 * CLAP_BEATTIME_FACTOR, which must come back as
    // PPQ 6.5.
    transport.song_pos_beats = 6 * CLAP_BEATTIME_FACTOR + CLAP_BEATTIME_FACTOR / 2;
    transport.song_pos_seconds = 2 * CLAP_SECTIME_FACTOR;
    transport.bar_start = 4 * CLAP_BEATTIME_FACTOR;
    transport.bar_number = 1;
    transport.loop_start_beats = 0;
    transport.loop_end_beats = 16 * CLAP_BEATTIME_FACTOR;
    transport.tsig_num = 3;
    transport.tsig_denom = 4;
    head.setTransport (&transport);

    const auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 140.0);
    EXPECT_EQ (*position->getPpqPosition(), 6.5);
    EXPECT_EQ (*position->getPpqPositionOfLastBarStart(), 4.0);
    EXPECT_EQ (*position->getTimeInSeconds(), 2.0);
    // 2.0 seconds at the 48000 Hz set above gives 96000 samples.
    EXPECT_EQ (*position->getTimeInSamples(), 96000);
    EXPECT_EQ (position->getTimeSignature()->numerator, 3);
    EXPECT_EQ (position->getLoopPoints()->ppqEnd, 16.0);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_TRUE (position->getIsLooping());
    EXPECT_FALSE (position->getIsRecording());

    // Tempi no host could mean, and fields the host did not flag, are left out.
    for (double tempo : { 0.0, -120.0, std::nan (""), HUGE_VAL })
    {
        transport.tempo = tempo;
        // Only the tempo flag is set, so position and play state must be absent even though their
        // fields still hold values.
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
        head.setTransport (&transport);
        EXPECT_FALSE (head.getPosition()->getBpm().hasValue()) << tempo;
        EXPECT_FALSE (head.getPosition()->getPpqPosition().hasValue());
        EXPECT_FALSE (head.getPosition()->getIsPlaying());
    }

    // A null transport clears the position again.
    head.setTransport (nullptr);
    EXPECT_FALSE (head.getPosition().hasValue());
}
