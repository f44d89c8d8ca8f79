/*
 * Renders one fixed test piece through a VST3 or a CLAP module and captures each module's saved
 * state, so results from different platforms can be compared. makeInput builds the same stereo
 * input for both renderers. Each renderer loads the module and checks that every parameter named
 * in firstValues exists. It then processes numBlocks blocks of blockSize samples, putting each
 * note at its block and offset and sending the first values with block 0 only. The state helpers
 * set stateValues on a fresh instance and return its saved bytes, and writeItems and readItems
 * move raw arrays to and from files.
 */
#pragma once

// One fixed piece of playing through a module, the same through the VST3 and
// the CLAP module: a stereo input, MIDI mode, the Trip modulator on the
// panning and 2X oversampling, notes played and released. The Windows modules' output is compared with
// the Linux modules' output of this piece.

#include "ClapHost.h"
#include "Vst3Instance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvane::testing::render
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int numBlocks = 64;
    // 256 × 64 = 16384 samples per channel, about 0.34 s at 48 kHz.
    constexpr int numSamples = blockSize * numBlocks;

    struct NoteEvent
    {
        // block picks the block an event falls in and offset the sample inside it; every offset in
        // notes is below blockSize (the largest is 255). For example, { 2, 17, ... } lands at
        // sample 2 × 256 + 17 = 529.
        int block, offset, key;
        bool on;
    };

    // Each renderer scans the whole table for every block, so the order of entries does not
    // matter. An on and a later off for the same key hold a note, for example key 60 from block 2
    // to block 30.
    inline constexpr NoteEvent notes[] = {
        { 2, 17, 60, true },
        { 8, 100, 64, true },
        { 30, 5, 60, false },
        { 40, 200, 72, true },
        { 52, 0, 64, false },
        { 60, 255, 72, false },
    };

    // Set at the start of the first block: a VST3 host's normalised value and
    // a CLAP host's plain one. Oversampling 2X brings in JUCE's oversampler,
    // whose filters are designed with the C runtime's maths.
    struct FirstValue
    {
        const char* name;
        double vst3Value, clapValue;
    };

    // Both renderers look each name up by its exact text and give up when one is missing; the CLAP
    // renderer pairs the ids it finds with these entries by position.
    inline constexpr FirstValue firstValues[] = {
        { "MIDI Mode", 1.0, 1.0 },
        { "Trip On", 1.0, 1.0 },
        { "Trip Intensity", 0.75, 0.75 },
        { "Trip To Pan", 0.5, 0.5 },
        { "Oversampling", 0.25, 1.0 },
    };

    // Two tones per channel and a little noise from an integer generator, so
    // that every platform's input is the same to the bit.
    inline void makeInput (std::vector<float>& left, std::vector<float>& right)
    {
        left.resize (numSamples);
        right.resize (numSamples);
        // A fixed seed gives the same sequence on every run.
        uint32_t state = 12345;

        for (int i = 0; i < numSamples; ++i)
        {
            // Unsigned overflow wraps modulo 2^32 as C++ defines it, so the sequence does not
            // depend on the platform.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 lie in [0, 1), and subtracting 0.5 centres the noise
            // in [-0.5, 0.5).
            const float noise = (float) (state >> 8) / 16777216.0f - 0.5f;
            // Time is computed from i rather than summed step by step, so rounding cannot build up
            // over the render.
            const float t = (float) i / (float) sampleRate;
            left[(size_t) i] = 0.25f * (float) std::sin (6.283185307179586 * 220.0 * t) + 0.05f * noise;
            // The right channel subtracts the same noise, so the noise is opposite in the two
            // channels. Its peak stays at or below 0.2 + 0.1 + 0.025 = 0.325.
            right[(size_t) i] = 0.2f * (float) std::sin (6.283185307179586 * 330.0 * t)
                                + 0.1f * (float) std::sin (6.283185307179586 * 2750.0 * t) - 0.05f * noise;
        }
    }

    // Both channels one after the other; empty when the module failed.
    struct Output
    {
        // On success this holds 2 × numSamples = 32768 values.
        std::vector<float> samples;
        // Empty on success; otherwise it names the step that failed.
        std::string error;
    };

    inline Output renderVst3 (const char* modulePath)
    {
        Vst3Module module (modulePath);
        // A null factory means the module did not load, and the module's own error text is
        // appended.
        if (! module.factory)
            return { {}, "cannot load " + std::string (modulePath) + ": " + module.error };

        Vst3Instance instance (module);
        if (! instance.isReady() || ! instance.activate (sampleRate, blockSize))
            return { {}, "the VST3 module did not start" };

        // Checked before any processing, so a missing name fails with that name instead of sending
        // changes to noParameter.
        for (const auto& v : firstValues)
            if (instance.parameterId (v.name) == Vst3Instance::noParameter)
                return { {}, std::string ("the VST3 module lacks the parameter ") + v.name };

        std::vector<float> left, right;
        makeInput (left, right);

        for (int block = 0; block < numBlocks; ++block)
        {
            // New event and change lists are made for each block, so nothing from an earlier block
            // is sent again.
            Vst3Events events;
            Vst3ParameterChanges changes;

            for (const auto& note : notes)
                if (note.block == block)
                    events.note (note.offset, (int16) note.key, note.on);

            // The values go only with the first block and then hold for the rest of the render.
            if (block == 0)
                for (const auto& v : firstValues)
                    changes.set (instance.parameterId (v.name), v.vst3Value);

            const auto start = (size_t) (block * blockSize);
            // left and right are passed here and later returned as the output, so each block's
            // result is read from these same buffers after the call.
            if (instance.process (left.data() + start, right.data() + start, blockSize, &events, &changes) != kResultOk)
                return { {}, "the VST3 module refused a block" };
        }

        // Appends right after left to give the layout Output describes.
        left.insert (left.end(), right.begin(), right.end());
        return { left, {} };
    }

    inline Output renderClap (const char* modulePath)
    {
        ClapModule module (modulePath);
        if (module.factory == nullptr)
            return { {}, "cannot load " + std::string (modulePath) };

        ClapTestHost host;
        ClapInstance instance (module, host);
        // The checks run in order and stop at the first failure: the plug-in exists, it offers
        // parameters, it activates, and it starts processing.
        if (instance.plugin == nullptr || instance.params == nullptr || ! instance.activate (sampleRate, blockSize)
            || ! instance.plugin->start_processing (instance.plugin))
            return { {}, "the CLAP module did not start" };

        // Ids are pushed in firstValues order, so firstIds[i] pairs with firstValues[i] when each
        // name is found.
        std::vector<clap_id> firstIds;
        for (const auto& v : firstValues)
            for (uint32_t i = 0; i < instance.params->count (instance.plugin); ++i)
                if (std::string (instance.info (i).name) == v.name)
                    firstIds.push_back (instance.info (i).id);

        // Here the expected count is 5.
        if (firstIds.size() != std::size (firstValues))
            return { {}, "the CLAP module lacks a parameter" };

        std::vector<float> left, right;
        makeInput (left, right);
        std::vector<float> outLeft (numSamples), outRight (numSamples);
        // One block buffer is reused: each block's input is copied into it and its output copied
        // out.
        StereoBlock io (blockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            InputEvents events;
            OutputEvents sent;

            for (const auto& note : notes)
                if (note.block == block)
                    events.note (note.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, (uint32_t) note.offset,
                                 (int16_t) note.key, 0.8);

            if (block == 0)
                for (size_t i = 0; i < firstIds.size(); ++i)
                    events.parameter (0, firstIds[i], firstValues[i].clapValue);

            const auto start = (size_t) (block * blockSize);
            std::copy_n (left.begin() + (long) start, blockSize, io.left.begin());
            std::copy_n (right.begin() + (long) start, blockSize, io.right.begin());
            // steady_time counts samples from the start of the render, for example 512 for block
            // 2.
            io.process.steady_time = (int64_t) start;

            if (io.run (instance.plugin, events, sent) == CLAP_PROCESS_ERROR)
                return { {}, "the CLAP module refused a block" };

            std::copy (io.outLeft.begin(), io.outLeft.end(), outLeft.begin() + (long) start);
            std::copy (io.outRight.begin(), io.outRight.end(), outRight.begin() + (long) start);
        }

        // Reached only after every block succeeded.
        instance.plugin->stop_processing (instance.plugin);
        outLeft.insert (outLeft.end(), outRight.begin(), outRight.end());
        return { outLeft, {} };
    }

    // Values a host sets before it saves its project; binary fractions, so
    // that every platform writes the same texts.
    struct StateValue
    {
        const char* name;
        double value;
    };

    inline constexpr StateValue stateValues[] = {
        { "Band 5", 0.8125 },
        { "Mix", 0.375 },
        { "Trip Intensity", 0.625 },
        { "Resonance", 0.25 },
    };

    // The VST3 module's state after a host set stateValues.
    inline std::vector<uint8_t> vst3StateWithValues (const char* modulePath)
    {
        Vst3Module module (modulePath);
        Vst3Instance instance (module);

        if (! instance.isReady())
            return {};

        Vst3ParameterChanges changes;
        for (const auto& v : stateValues)
        {
            if (instance.parameterId (v.name) == Vst3Instance::noParameter)
                return {};

            changes.set (instance.parameterId (v.name), v.value);
        }

        // A block without audio carries only the changes.
        Vst::ProcessData data;
        data.inputParameterChanges = &changes;
        // The processor's process is called directly, without activate, so the changes are applied
        // without any audio set up.
        if (instance.processor->process (data) != kResultOk)
            return {};

        return instance.saveState();
    }

    // Ids come out in stateValues order, one for each matching name, so a shorter result means a
    // name was not found.
    inline std::vector<clap_id> clapParameterIds (const ClapInstance& instance)
    {
        std::vector<clap_id> ids;

        for (const auto& v : stateValues)
            for (uint32_t i = 0; i < instance.params->count (instance.plugin); ++i)
                if (std::string (instance.info (i).name) == v.name)
                    ids.push_back (instance.info (i).id);

        return ids;
    }

    inline std::vector<uint8_t> clapStateWithValues (const char* modulePath)
    {
        ClapModule module (modulePath);
        ClapTestHost host;
        ClapInstance instance (module, host);

        // The state extension is needed for save.
        if (instance.plugin == nullptr || instance.params == nullptr || instance.state == nullptr)
            return {};

        const auto ids = clapParameterIds (instance);
        if (ids.size() != std::size (stateValues))
            return {};

        InputEvents events;
        for (size_t i = 0; i < ids.size(); ++i)
            events.parameter (0, ids[i], stateValues[i].value);

        // The instance is never activated, so the values go in through flush instead of a
        // processed block.
        instance.flush (events);
        return instance.save();
    }

    // Raw 32-bit floats in the machine's byte order (both are little-endian).
    template <typename Item>
    bool writeItems (const std::string& path, const std::vector<Item>& items)
    {
        // Binary mode keeps the bytes unchanged on Windows, where text mode would translate
        // newlines.
        auto* file = std::fopen (path.c_str(), "wb");
        if (file == nullptr)
            return false;

        const auto written = std::fwrite (items.data(), sizeof (Item), items.size(), file);
        // True only if every item was written and the file closed; fclose runs in either case.
        return std::fclose (file) == 0 && written == items.size();
    }

    template <typename Item>
    std::vector<Item> readItems (const std::string& path)
    {
        // A missing file gives an empty vector, just as an empty file does.
        std::vector<Item> items;
        auto* file = std::fopen (path.c_str(), "rb");
        if (file == nullptr)
            return items;

        // Reads 4096 items at a time; fread counts only whole items, so a trailing partial item is
        // dropped.
        Item chunk[4096];
        size_t n = 0;
        while ((n = std::fread (chunk, sizeof (Item), std::size (chunk), file)) > 0)
            items.insert (items.end(), chunk, chunk + n);

        std::fclose (file);
        return items;
    }
}
