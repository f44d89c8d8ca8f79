#include "Vst3ComponentState.h"

#include <cstring>

namespace kelvane::vst3
{
namespace
{
    // Every number is read byte by byte: the layouts put them at any offset.
    uint32_t bigEndian32 (const char* p)
    {
        const auto* b = reinterpret_cast<const unsigned char*> (p);
        return (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | uint32_t (b[3]);
    }

    uint32_t littleEndian32 (const char* p)
    {
        const auto* b = reinterpret_cast<const unsigned char*> (p);
        return (uint32_t (b[3]) << 24) | (uint32_t (b[2]) << 16) | (uint32_t (b[1]) << 8) | uint32_t (b[0]);
    }

    uint64_t littleEndian64 (const char* p)
    {
        return uint64_t (littleEndian32 (p)) | (uint64_t (littleEndian32 (p + 4)) << 32);
    }

    bool hasTag (const char* p, const char (&tag)[5])
    {
        return std::memcmp (p, tag, 4) == 0;
    }

    // The chunk bank of the VST2 layout: its opaque chunk starts at byte 160,
    // its size stands at 156; the bank's own size (everything after that
    // field, so the chunk's size and 152) stands at 4.
    constexpr size_t bankChunkOffset = 160;
    constexpr size_t bankChunkSizeOffset = 156;
    constexpr size_t bankSizeOffset = 4;
    constexpr size_t bankSizeBeforeChunk = bankChunkOffset - 8;

    // JUCE's trailer: [state][int64 0][private data][int64 size of the private data]["JUCEPrivateData"].
    constexpr char privateDataTag[] = "JUCEPrivateData";
    constexpr size_t privateDataTagSize = sizeof (privateDataTag) - 1;

    // JUCE's private data is one of its ValueTrees in binary form, which its
    // reader takes on trust: a count of two billion properties keeps it
    // reading for minutes, one of two billion children allocates for them all.
    // Every count here must fit the bytes that follow, every string end inside
    // them, and the tree must fill the data exactly.
    class ValueTreeCheck
    {
    public:
        ValueTreeCheck (const char* start, size_t size) : p (start), end (start + size) {}

        bool isWholeTree() { return tree (0) && p == end; }

    private:
        static constexpr int deepest = 32;

        size_t left() const { return (size_t) (end - p); }

        bool skip (size_t count)
        {
            if (count > left())
                return false;

            p += count;
            return true;
        }

        // A non-empty text ending in a zero byte.
        bool name()
        {
            const auto* zero = static_cast<const char*> (std::memchr (p, 0, left()));

            if (zero == nullptr || zero == p)
                return false;

            p = zero + 1;
            return true;
        }

        // OutputStream::writeCompressedInt: a byte with the length (and the
        // sign in its top bit), then up to four bytes, little-endian.
        bool count (int64_t& value)
        {
            if (left() < 1)
                return false;

            const auto sizeByte = (uint8_t) *p++;
            const auto length = (size_t) (sizeByte & 0x7f);

            if (length > 4 || length > left())
                return false;

            uint32_t magnitude = 0;

            for (size_t i = 0; i < length; ++i)
                magnitude |= uint32_t ((uint8_t) p[i]) << (8 * i);

            p += length;

            // JUCE reads the four bytes as an int: past its range the two
            // readings part ways, and nothing JUCE writes goes there.
            if (magnitude > 0x7fffffffu)
                return false;

            value = (sizeByte & 0x80) != 0 ? -(int64_t) magnitude : (int64_t) magnitude;
            return true;
        }

        // A count of things that each take at least one byte.
        bool feasibleCount (int64_t& value)
        {
            return count (value) && value >= 0 && (uint64_t) value <= left();
        }

        bool variant (int depth)
        {
            int64_t size = 0;

            if (depth > deepest || ! count (size))
                return false;

            if (size <= 0)
                return true;

            if ((uint64_t) size > left())
                return false;

            const auto marker = (uint8_t) *p++;
            const auto payload = (size_t) size - 1;

            switch (marker)
            {
                case 1:  return skip (4);               // int
                case 2:                                 // true
                case 3:  return true;                   // false
                case 4:                                 // double
                case 6:  return skip (8);               // int64
                case 7:                                 // array
                {
                    int64_t elements = 0;

                    if (! feasibleCount (elements))
                        return false;

                    for (int64_t i = 0; i < elements; ++i)
                        if (! variant (depth + 1))
                            return false;

                    return true;
                }
                default: return skip (payload);         // string, binary, anything else
            }
        }

        bool tree (int depth)
        {
            int64_t properties = 0, children = 0;

            if (depth > deepest || ! name() || ! feasibleCount (properties))
                return false;

            for (int64_t i = 0; i < properties; ++i)
                if (! name() || ! variant (depth + 1))
                    return false;

            if (! feasibleCount (children))
                return false;

            for (int64_t i = 0; i < children; ++i)
                if (! tree (depth + 1))
                    return false;

            return true;
        }

        const char* p;
        const char* const end;
    };

    std::optional<ComponentState> decodeProcessorState (const char* data, size_t size)
    {
        ComponentState state { data, size, nullptr, 0 };

        if (size >= privateDataTagSize + sizeof (uint64_t)
             && std::memcmp (data + size - privateDataTagSize, privateDataTag, privateDataTagSize) == 0)
        {
            const auto privateSize = littleEndian64 (data + size - privateDataTagSize - sizeof (uint64_t));
            const auto trailerFixed = privateDataTagSize + 2 * sizeof (uint64_t);

            if (size < trailerFixed || privateSize > size - trailerFixed)
                return {};

            state.processorStateSize = size - trailerFixed - (size_t) privateSize;

            if (privateSize > 0)
            {
                state.privateData = data + state.processorStateSize + sizeof (uint64_t);
                state.privateDataSize = (size_t) privateSize;

                if (! ValueTreeCheck (state.privateData, state.privateDataSize).isWholeTree())
                    return {};
            }
        }

        if (state.processorStateSize == 0)
            return {};

        return state;
    }

    std::optional<ComponentState> decodeChunkBank (const char* data, size_t size)
    {
        if (size < bankChunkOffset || ! hasTag (data, "CcnK") || ! hasTag (data + 8, "FBCh"))
            return {};

        const auto chunkSize = (size_t) bigEndian32 (data + bankChunkSizeOffset);
        const auto bankSize = (size_t) bigEndian32 (data + bankSizeOffset);

        // The two sizes must tell the same story, and the chunk must be there.
        if (chunkSize > size - bankChunkOffset || bankSize != chunkSize + bankSizeBeforeChunk)
            return {};

        return decodeProcessorState (data + bankChunkOffset, chunkSize);
    }

    std::optional<ComponentState> decodeVstWBlock (const char* data, size_t size)
    {
        if (size < 8 || ! hasTag (data, "VstW"))
            return {};

        // The header's length counts from the end of the length field.
        const auto headerSize = (uint64_t) bigEndian32 (data + 4) + 8;

        if (headerSize > size)
            return {};

        return decodeChunkBank (data + headerSize, size - (size_t) headerSize);
    }

    // A whole .vstpreset: a header whose offset at 40 leads to a "List" of
    // entries; the first "Comp" entry holds the component's state.
    std::optional<ComponentState> decodePresetFile (const char* data, size_t size)
    {
        constexpr size_t headerSize = 48;
        constexpr size_t listHeaderSize = 8;
        constexpr size_t entrySize = 20;

        if (size < headerSize)
            return {};

        const auto listOffset = littleEndian64 (data + 40);

        if (listOffset > size || size - listOffset < listHeaderSize || ! hasTag (data + listOffset, "List"))
            return {};

        const auto entryCount = (size_t) littleEndian32 (data + (size_t) listOffset + 4);
        const auto entriesRoom = (size - listOffset - listHeaderSize) / entrySize;

        for (size_t i = 0; i < entryCount && i < entriesRoom; ++i)
        {
            const auto* entry = data + (size_t) listOffset + listHeaderSize + entrySize * i;

            if (! hasTag (entry, "Comp"))
                continue;

            const auto offset = littleEndian64 (entry + 4);
            const auto length = littleEndian64 (entry + 12);

            if (offset > size || length > size - offset)
                return {};

            return decodeVstWBlock (data + offset, (size_t) length);
        }

        return {};
    }
}

std::optional<ComponentState> decodeComponentState (const char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    if (size >= 4)
    {
        if (hasTag (data, "VstW"))
            return decodeVstWBlock (data, size);

        if (hasTag (data, "CcnK"))
            return decodeChunkBank (data, size);

        if (hasTag (data, "VST3"))
            return decodePresetFile (data, size);
    }

    return decodeProcessorState (data, size);
}
}
