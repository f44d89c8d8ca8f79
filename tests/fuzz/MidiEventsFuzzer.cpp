// Kelvane::processBlock with any MIDI a host may send: short and long
// messages, any status, positions before, inside and past the block, many at
// one sample, in MIDI Mode or not, at any oversampling, bypassed or not. One
// processor for the whole run; the output must stay finite and in range.

#include "FuzzSupport.h"

#include "processor/Kelvane.h"

#include <cmath>

using namespace kelvane;
using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    processor();
    return 0;
}

// Byte 0: MIDI Mode (bit 0), the steep slope (bit 1), the DSP bypass (bit 2),
// the oversampling choice (bits 3 to 5). Byte 1: the block length. Then the
// events: a 16-bit position, a length (0 to 3 bytes, or a long message of up
// to 64), and the bytes.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    auto& p = processor();
    const int blockSize = 1 + data[1] * 2;

    p.getKelvaneParameters().midiModeParameter->setValue ((data[0] & 1) != 0 ? 1.0f : 0.0f);
    p.getKelvaneParameters().slopeParameter->setValue ((data[0] & 2) != 0 ? 1.0f : 0.0f);
    p.getKelvaneParameters().dspBypassParameter->setValue ((data[0] & 4) != 0 ? 0.0f : 1.0f);
    p.getKelvaneParameters().oversamplingParameter->setValue ((float) ((data[0] >> 3) % 5) / 4.0f);
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);

    juce::MidiBuffer midi;
    size_t at = 2;

    while (at + 3 <= size)
    {
        const int position = (data[at] | (data[at + 1] << 8)) - 1024;
        const int kind = data[at + 2];
        at += 3;

        const size_t length = kind < 4 ? (size_t) kind : (size_t) (4 + kind % 61);
        if (at + length > size)
            break;

        if (length > 0)
            midi.addEvent (data + at, (int) length, position);

        at += length;
    }

    juce::AudioBuffer<float> block (2, blockSize);

    // Several blocks, so notes held and changes waiting carry over.
    for (int round = 0; round < 3; ++round)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + round * blockSize)));

        juce::MidiBuffer copy (midi);
        p.processBlock (block, copy);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                require (std::abs (block.getSample (c, i)) <= 4.0f, "the output is finite and bounded");
    }

    return 0;
}
