#pragma once

#include <clap/stream.h>

#include <juce_core/juce_core.h>

#include <cstddef>

namespace kelvane::clap
{
    // A host's stream may move fewer bytes per call than asked for; these keep
    // calling until everything has moved, and fail on an error, on a call that
    // moves nothing (or claims more than it was given) and, when reading, on
    // more than maximumSize bytes.
    bool writeWholeStream (const clap_ostream_t* stream, const void* data, size_t size);
    bool readWholeStream (const clap_istream_t* stream, juce::MemoryBlock& destination, size_t maximumSize);
}
