/*
 * Calls a host's CLAP stream callbacks repeatedly until a whole buffer is written, or the stream
 * is read to its end, growing a MemoryBlock. A negative count, or a count above what was asked,
 * fails. Writing also fails on zero; reading stops on zero and fails beyond maximumSize bytes.
 */
#include "ClapStreams.h"

#include <algorithm>
#include <cstdint>

namespace kelvane::clap
{
namespace
{
    // Asked of the host at a time, so a huge state does not need one huge call.
    constexpr size_t chunkSize = 64 * 1024;
}

bool writeWholeStream (const clap_ostream_t* stream, const void* data, size_t size)
{
    if (stream == nullptr || stream->write == nullptr || (data == nullptr && size > 0))
        return false;

    const auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto asked = std::min (size, chunkSize);
        const auto written = stream->write (stream, bytes, (uint64_t) asked);

        // Zero counts as failure rather than a retry, so a stream that stalls cannot keep this
        // loop spinning.
        if (written <= 0 || (uint64_t) written > asked)
            return false;

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

bool readWholeStream (const clap_istream_t* stream, juce::MemoryBlock& destination, size_t maximumSize)
{
    destination.reset();

    if (stream == nullptr || stream->read == nullptr)
        return false;

    char chunk[4096];
    juce::MemoryOutputStream collected (destination, false);

    for (;;)
    {
        const auto read = stream->read (stream, chunk, (uint64_t) sizeof (chunk));

        if (read == 0)
            break;

        if (read < 0 || (uint64_t) read > sizeof (chunk))
            return false;

        // Room left under maximumSize; the min keeps the subtraction from wrapping. With
        // maximumSize 10000 and 8192 collected, a read of 4096 exceeds 1808 and fails.
        if ((size_t) read > maximumSize - std::min (maximumSize, (size_t) collected.getDataSize()))
            return false;

        collected.write (chunk, (size_t) read);
    }

    collected.flush();
    destination.setSize (collected.getDataSize());
    return true;
}
}
