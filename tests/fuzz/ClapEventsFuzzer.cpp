// The CLAP wrapper's readers of what a host hands over: event lists of any
// shape (sizes that lie, unknown types, times out of order) read in chunks,
// and streams that move any number of bytes per call.

#include "FuzzSupport.h"

#include "ClapEvents.h"
#include "ClapStreams.h"

#include <cstring>
#include <vector>

using namespace kelvane::clap;
using namespace kelvane::fuzzing;

namespace
{
    // Each event: type (1 byte), declared size (2), time (2), then its bytes.
    // Its memory is exactly the declared size, so reading past it is caught.
    struct Events
    {
        std::vector<std::vector<uint8_t>> storage;
        clap_input_events_t list { this, size, get };

        static uint32_t size (const clap_input_events_t* l) { return (uint32_t) static_cast<Events*> (l->ctx)->storage.size(); }

        static const clap_event_header_t* get (const clap_input_events_t* l, uint32_t i)
        {
            return reinterpret_cast<const clap_event_header_t*> (static_cast<Events*> (l->ctx)->storage[i].data());
        }
    };

    struct Target : EventTarget
    {
        void parameterValue (clap_id, double) override { ++values; }
        void transport (const clap_event_transport_t& t) override { head.setTransport (&t); }

        ClapPlayHead head;
        int values = 0;
    };

    struct Source
    {
        const uint8_t* data;
        size_t size, position = 0;
        int64_t chunk = 1;
        clap_istream_t stream { this, read };

        static int64_t read (const clap_istream_t* s, void* buffer, uint64_t asked)
        {
            auto& self = *static_cast<Source*> (s->ctx);
            const auto n = std::min<uint64_t> ({ asked, (uint64_t) self.chunk, self.size - self.position });
            if (n > 0)
                std::memcpy (buffer, self.data + self.position, (size_t) n);

            self.position += (size_t) n;
            self.chunk = self.chunk % 4093 + 1 + (n > 0 ? self.data[self.position - 1] : 0);
            return (int64_t) n;
        }
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Events events;
    size_t at = 0;

    while (at + 5 <= size && events.storage.size() < 256)
    {
        const auto type = data[at];
        const auto declared = (uint32_t) (data[at + 1] | (data[at + 2] << 8)) % 160;
        const auto time = (uint32_t) (data[at + 3] | (data[at + 4] << 8));
        at += 5;

        std::vector<uint8_t> event (std::max<size_t> (declared, sizeof (clap_event_header_t)));
        const auto payload = std::min (event.size() - sizeof (clap_event_header_t), size - at);
        if (payload > 0)
            std::memcpy (event.data() + sizeof (clap_event_header_t), data + at, payload);

        at += payload;

        clap_event_header_t header {};
        header.size = declared;
        header.time = time;
        header.space_id = (type & 0x80) != 0 ? 1 : CLAP_CORE_EVENT_SPACE_ID;
        header.type = type & 0x7f;
        std::memcpy (event.data(), &header, sizeof (header));
        events.storage.push_back (std::move (event));
    }

    // Read in chunks the way a block is processed, the last one open-ended.
    const uint32_t chunk = size > 0 ? 1u + data[0] * 4u : 64u;
    juce::MidiBuffer midi;
    Target target;

    for (uint32_t start = 0; start < 2048; start += chunk)
    {
        midi.clear();
        const bool last = start + chunk >= 2048;
        readEvents (&events.list, start, last ? 0xffffffffu : start + chunk, &midi, target);

        for (const auto m : midi)
        {
            require (m.numBytes >= 1 && m.numBytes <= 3 && m.data[0] >= 0x80 && m.data[0] != 0xf0, "only complete short messages");
            require (m.samplePosition >= 0 && (last || m.samplePosition < (int) chunk), "inside the chunk");
        }
    }

    (void) target.head.getPosition();

    // The same bytes through the stream loop, a few at a time: all of them arrive.
    Source source { data, size };
    juce::MemoryBlock block;
    require (readWholeStream (&source.stream, block, 1u << 20), "a well-behaved stream reads");
    require (block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0), "every byte arrives once");
    return 0;
}
