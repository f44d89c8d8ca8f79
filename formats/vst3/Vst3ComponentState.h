#pragma once

// What a host hands to the VST3 component's setState, taken apart before any
// of it reaches the processor. JUCE's client reads the same layouts (a VST2
// chunk bank, with or without its 'VstW' header, a whole .vstpreset body, or
// the processor's state alone, each with JUCE's private-data trailer) but
// trusts every length and offset in them. Here each one is checked against
// the bytes that are really there; a state that does not hold together is
// refused whole.
//
// Included into JUCE's VST3 client as well as our own files: standard
// headers only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvane::vst3
{
    struct ComponentState
    {
        // The processor's own state: never empty.
        const char* processorState = nullptr;
        size_t processorStateSize = 0;

        // JUCE's private data (its bypass flag), when the trailer carries any.
        const char* privateData = nullptr;
        size_t privateDataSize = 0;
    };

    // The parts of a state, pointing into the given bytes; nothing when a
    // header, length or offset does not fit the bytes, or no processor state is left.
    std::optional<ComponentState> decodeComponentState (const char* data, size_t size);

    // The most a state may hold: the processor reads at most a few MiB of
    // XML (Vst3StateRestore.cpp checks the two agree), and the headers and
    // JUCE's trailer around it are small.
    inline constexpr size_t maximumStateSize = 16 * 1024 * 1024;

    // Reads a host's stream from where it stands to its end, appending every
    // read: hosts may hand the bytes over in pieces of any size. Stream is the
    // SDK's IBStream (read (buffer, count, &countRead) returning 0 for success).
    // A host whose stream reports failure alongside good bytes is tolerated
    // when errorStatusMayCarryData is set. False when nothing could be read or
    // the stream runs past maximumStateSize.
    template <typename Stream>
    bool readWholeStream (Stream& stream, std::vector<char>& bytes, bool errorStatusMayCarryData)
    {
        constexpr size_t piece = 4096;
        bytes.clear();

        for (;;)
        {
            const auto used = bytes.size();
            bytes.resize (used + piece);

            int32_t count = 0;
            const auto status = stream.read (bytes.data() + used, (int32_t) piece, &count);

            if (count < 0 || (size_t) count > piece)
                count = 0;

            bytes.resize (used + (size_t) count);

            if (bytes.size() > maximumStateSize)
                return false;

            if (count == 0 || (status != 0 && ! errorStatusMayCarryData))
                break;
        }

        return ! bytes.empty();
    }
}

namespace juce { class AudioProcessor; }

namespace kelvane::vst3
{
    // Hands the processor's part of a state to the processor; true only when
    // the processor applied it.
    bool restoreProcessorState (juce::AudioProcessor& processor, const char* data, size_t size);
}
