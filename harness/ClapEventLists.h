/*
 * Backs the CLAP event-list callbacks with vectors, so a test can feed events to a plug-in and
 * inspect what it sends back. Each list's ctx points at the object that owns it, and the C
 * callbacks reach the stored events through that pointer. Each object must therefore stay at one
 * address while the plug-in holds its list. InputEvents keeps every event in word-aligned storage
 * ordered by header time. OutputEvents copies every pushed event by the size in its header.
 */
#pragma once

// Event lists as a CLAP host hands them over: one a test fills for the
// plug-in, and one that records what the plug-in sends the host. Plain C
// structures only.

#include <clap/events.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvane::testing
{
    // An input event list built by the test, sorted by time on the way in.
    class InputEvents
    {
    public:
        InputEvents()
        {
            list.ctx = this;
            list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); };
            list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
            {
                auto& stored = static_cast<InputEvents*> (l->ctx)->events;
                // An index past the end gives null instead of a read out of range.
                return index < stored.size() ? reinterpret_cast<const clap_event_header_t*> (stored[index].data()) : nullptr;
            };
        }

        template <typename Event>
        void add (const Event& event)
        {
            // Rounding up to whole 64-bit words keeps each stored header aligned for the casts in
            // get. For example, a 28-byte event takes (28 + 7) / 8 = 4 words, or 32 bytes.
            std::vector<uint64_t> storage ((sizeof (Event) + 7) / 8);
            std::memcpy (storage.data(), &event, sizeof (Event));
            const auto time = event.header.time;
            // upper_bound inserts a new event after every stored event with the same time, so
            // events at equal times keep the order they were added in. For example, adding times
            // 5, 2, 5 in that order stores 2, then the first 5, then the second 5.
            const auto at = std::upper_bound (events.begin(), events.end(), time, [] (uint32_t t, const std::vector<uint64_t>& e)
            {
                return t < reinterpret_cast<const clap_event_header_t*> (e.data())->time;
            });
            events.insert (at, std::move (storage));
        }

        void note (uint16_t type, uint32_t time, int16_t key, double velocity = 1.0, int16_t channel = 0)
        {
            clap_event_note_t event {};
            event.header = header (sizeof (event), time, type);
            // -1 leaves the note id unspecified, so the event is matched by port, channel and key.
            event.note_id = -1;
            event.port_index = 0;
            event.channel = channel;
            event.key = key;
            event.velocity = velocity;
            add (event);
        }

        void midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
        {
            clap_event_midi_t event {};
            event.header = header (sizeof (event), time, CLAP_EVENT_MIDI);
            event.port_index = 0;
            event.data[0] = status;
            event.data[1] = data1;
            event.data[2] = data2;
            add (event);
        }

        void parameter (uint32_t time, clap_id id, double value)
        {
            clap_event_param_value_t event {};
            event.header = header (sizeof (event), time, CLAP_EVENT_PARAM_VALUE);
            event.param_id = id;
            event.note_id = -1;
            // The -1 fields leave port, channel, key and note unspecified, so the value is set for
            // the parameter as a whole rather than for one note.
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = value;
            add (event);
        }

        void clear() { events.clear(); }

        static clap_event_header_t header (uint32_t size, uint32_t time, uint16_t type)
        {
            clap_event_header_t h {};
            h.size = size;
            h.time = time;
            h.space_id = CLAP_CORE_EVENT_SPACE_ID;
            h.type = type;
            return h;
        }

        // Pass &list to the plug-in; its callbacks reach this object through ctx.
        clap_input_events_t list {};

    private:
        std::vector<std::vector<uint64_t>> events;
    };

    // Collects what the plug-in sends to the host.
    class OutputEvents
    {
    public:
        OutputEvents()
        {
            list.ctx = this;
            list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* event)
            {
                auto* self = static_cast<OutputEvents*> (l->ctx);
                const auto* bytes = reinterpret_cast<const uint8_t*> (event);
                // The event is copied by its header's size, so the plug-in may reuse its own
                // buffer after the call. Every push is accepted.
                self->events.emplace_back (bytes, bytes + event->size);
                return true;
            };
        }

        const clap_event_header_t* at (size_t index) const
        {
            // There is no bounds check, so index must be below size().
            return reinterpret_cast<const clap_event_header_t*> (events[index].data());
        }

        size_t size() const { return events.size(); }
        void clear() { events.clear(); }

        clap_output_events_t list {};

    private:
        std::vector<std::vector<uint8_t>> events;
    };
}
