/*
 * A memory-backed VST3 stream for handing state bytes to a plug-in as a host does. Each read
 * returns at most piece bytes, so a plug-in has to loop to read a larger block. The stream offers
 * ISizeableStream only when reportsSize is set. Tests fill bytes, pass the stream in, then inspect
 * bytes and position directly; reference counting does nothing.
 */
#pragma once

// An IBStream over memory the host owns, as hosts hand one to a plug-in:
// reads return at most a given number of bytes each, and the stream says how
// long it is (ISizeableStream) only when asked to.

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kelvane::testing
{
    class HostStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
    {
    public:
        using int32 = Steinberg::int32;
        using int64 = Steinberg::int64;
        using tresult = Steinberg::tresult;

        // The defaults give an empty stream with no limit on reads that hides its size.
        explicit HostStream (std::vector<uint8_t> content = {},
                             int32 largestPiece = std::numeric_limits<int32>::max(),
                             bool reportsSize = false)
            : bytes (std::move (content)), piece (largestPiece), sized (reportsSize) {}

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            const auto available = (int64) bytes.size() - position;
            // count is the smallest of the request, the piece limit and the bytes left, and never
            // below 0. For example, with 10 bytes, piece 4 and position 8, a request for 8 bytes
            // gives 2. Past the end, available is negative, so count is 0 and the call still
            // returns kResultOk.
            const auto count = (int32) std::max<int64> (0, std::min<int64> ({ (int64) numBytes, (int64) piece, available }));

            if (count > 0)
                std::memcpy (buffer, bytes.data() + position, (size_t) count);

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = count;

            return Steinberg::kResultOk;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
                return Steinberg::kInvalidArgument;

            const auto end = (size_t) position + (size_t) numBytes;

            // Writing past the end grows the vector; a gap left by seeking beyond the end is
            // zero-filled by resize.
            if (end > bytes.size())
                bytes.resize (end);

            if (numBytes > 0)
                std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);

            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return Steinberg::kResultOk;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // Any mode other than set or current is taken as relative to the end. Positions beyond
            // the end are allowed, and reads there return 0 bytes.
            const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();

            if (base + pos < 0)
                return Steinberg::kInvalidArgument;

            position = base + pos;

            if (result != nullptr)
                *result = position;

            return Steinberg::kResultOk;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos == nullptr)
                return Steinberg::kInvalidArgument;

            *pos = position;
            return Steinberg::kResultOk;
        }

        // Callers that reach this through queryInterface get it only when sized is true.
        tresult PLUGIN_API getStreamSize (int64& size) override
        {
            size = (int64) bytes.size();
            return Steinberg::kResultOk;
        }

        // The size changes only through writes.
        tresult PLUGIN_API setStreamSize (int64) override { return Steinberg::kResultFalse; }

        tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
        {
            const auto is = [&] (const Steinberg::TUID other) { return std::memcmp (iid, other, sizeof (Steinberg::TUID)) == 0; };

            // A request for FUnknown gets the IBStream base.
            if (is (Steinberg::IBStream_iid) || is (Steinberg::FUnknown_iid))
            {
                *obj = static_cast<Steinberg::IBStream*> (this);
                return Steinberg::kResultOk;
            }

            if (sized && is (Steinberg::ISizeableStream_iid))
            {
                *obj = static_cast<Steinberg::ISizeableStream*> (this);
                return Steinberg::kResultOk;
            }

            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        // Lives on the test's stack.
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        // Public so tests can set up the content and check how far a plug-in read or wrote.
        std::vector<uint8_t> bytes;
        int64 position = 0;

    private:
        // The most bytes a single read call returns.
        int32 piece;
        bool sized;
    };
}
