#pragma once

// The bytes of a VST3 state as the module saves it, and as hosts hand it
// back: the 'VstW' header and chunk bank (176 bytes), the processor's binary
// XML, JUCE's private-data trailer, and a .vstpreset body around it all.
// For the host tests and the state fuzz target alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::testing
{
    inline constexpr size_t vst3StateHeaderSize = 176;

    inline uint32_t bigEndian32 (const std::vector<uint8_t>& bytes, size_t offset)
    {
        return (uint32_t (bytes[offset]) << 24) | (uint32_t (bytes[offset + 1]) << 16)
             | (uint32_t (bytes[offset + 2]) << 8) | uint32_t (bytes[offset + 3]);
    }

    inline uint32_t littleEndian32 (const std::vector<uint8_t>& bytes, size_t offset)
    {
        return (uint32_t (bytes[offset + 3]) << 24) | (uint32_t (bytes[offset + 2]) << 16)
             | (uint32_t (bytes[offset + 1]) << 8) | uint32_t (bytes[offset]);
    }

    constexpr uint32_t fourCC (const char (&code)[5])
    {
        return (uint32_t (uint8_t (code[0])) << 24) | (uint32_t (uint8_t (code[1])) << 16)
             | (uint32_t (uint8_t (code[2])) << 8) | uint32_t (uint8_t (code[3]));
    }

    inline void putBigEndian32 (std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        for (int b = 0; b < 4; ++b)
            bytes[offset + (size_t) b] = (uint8_t) (value >> (24 - 8 * b));
    }

    inline void appendBigEndian32 (std::vector<uint8_t>& bytes, uint32_t value)
    {
        for (int b = 0; b < 4; ++b)
            bytes.push_back ((uint8_t) (value >> (24 - 8 * b)));
    }

    inline void appendLittleEndian (std::vector<uint8_t>& bytes, uint64_t value, int size)
    {
        for (int b = 0; b < size; ++b)
            bytes.push_back ((uint8_t) (value >> (8 * b)));
    }

    inline void append (std::vector<uint8_t>& bytes, const std::string& text)
    {
        bytes.insert (bytes.end(), text.begin(), text.end());
    }

    inline std::vector<uint8_t> bytesOf (const std::string& text)
    {
        return { text.begin(), text.end() };
    }

    // JUCE's trailer as a saved state carries it: what follows the processor's binary XML.
    inline std::vector<uint8_t> trailerOf (const std::vector<uint8_t>& saved)
    {
        const auto start = vst3StateHeaderSize + 8 + (size_t) littleEndian32 (saved, vst3StateHeaderSize + 4) + 1;
        return { saved.begin() + (std::ptrdiff_t) start, saved.end() };
    }

    // JUCE's trailer around any private data.
    inline std::vector<uint8_t> trailerWith (const std::vector<uint8_t>& privateData)
    {
        std::vector<uint8_t> trailer;
        appendLittleEndian (trailer, 0, 8);
        trailer.insert (trailer.end(), privateData.begin(), privateData.end());
        appendLittleEndian (trailer, privateData.size(), 8);
        append (trailer, "JUCEPrivateData");
        return trailer;
    }

    // A saved state's header around other processor bytes and a trailer, its
    // two chunk sizes made to fit.
    inline std::vector<uint8_t> withProcessorBytes (const std::vector<uint8_t>& saved,
                                                    const std::vector<uint8_t>& processorBytes,
                                                    const std::vector<uint8_t>& trailer)
    {
        // Laid out in place: GCC 12 mistakes chained range inserts here for overreads.
        std::vector<uint8_t> state (vst3StateHeaderSize + processorBytes.size() + trailer.size());
        auto end = std::copy (saved.begin(), saved.begin() + (std::ptrdiff_t) vst3StateHeaderSize, state.begin());
        end = std::copy (processorBytes.begin(), processorBytes.end(), end);
        std::copy (trailer.begin(), trailer.end(), end);

        const auto chunkSize = (uint32_t) (state.size() - vst3StateHeaderSize);
        putBigEndian32 (state, 172, chunkSize);
        putBigEndian32 (state, 20, chunkSize + 152);
        return state;
    }

    // The processor's binary XML around a text.
    inline std::vector<uint8_t> processorStateOf (const std::string& text)
    {
        std::vector<uint8_t> bytes;
        appendLittleEndian (bytes, 0x21324356u, 4);
        appendLittleEndian (bytes, text.size(), 4);
        append (bytes, text);
        bytes.push_back (0);
        return bytes;
    }

    // What a host keeps in a .vstpreset file: a header naming the class, the
    // component's state, and a list of chunks at the offset the header names.
    inline std::vector<uint8_t> presetFileAround (const std::vector<uint8_t>& componentState, const std::string& classId)
    {
        std::vector<uint8_t> file;
        append (file, "VST3");
        appendLittleEndian (file, 1, 4);
        append (file, classId);
        appendLittleEndian (file, 48 + componentState.size(), 8);
        file.insert (file.end(), componentState.begin(), componentState.end());
        append (file, "List");
        appendLittleEndian (file, 1, 4);
        append (file, "Comp");
        appendLittleEndian (file, 48, 8);
        appendLittleEndian (file, componentState.size(), 8);
        return file;
    }
}
