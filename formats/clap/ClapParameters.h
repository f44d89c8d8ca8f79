#pragma once

#include <clap/events.h>
#include <clap/ext/params.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace kelvane::clap
{
    // Copies text as UTF-8 into a fixed buffer: cut at a character boundary
    // when it does not fit, and always ended by a zero.
    void copyText (char* destination, size_t capacity, const juce::String& text);

    // The processor's parameters as CLAP sees them. Ids are the hash of the
    // JUCE parameter ID, the ids a JUCE-based CLAP build gave them. A continuous
    // parameter runs from 0 to 1; a stepped one (a switch or a choice) from 0
    // to its number of steps less one, so that a host that rounds to whole
    // steps reaches every choice.
    class ParameterTable
    {
    public:
        explicit ParameterTable (juce::AudioProcessor& processor);

        static clap_id idFor (const juce::AudioProcessorParameter& parameter);

        int size() const noexcept { return (int) entries.size(); }
        juce::AudioProcessorParameter* parameter (int index) const noexcept;
        clap_id id (int index) const noexcept;

        // -1 for an id the table does not hold.
        int indexOf (clap_id id) const noexcept;

        bool fillInfo (int index, clap_param_info_t& info) const;

        // CLAP values and the parameter's own 0..1 values. A CLAP value out of
        // range clamps; not a number gives not a number.
        double toClapValue (int index, float normalised) const noexcept;
        float toNormalised (int index, double clapValue) const noexcept;

    private:
        struct Entry
        {
            juce::AudioProcessorParameter* parameter = nullptr;
            clap_id id = CLAP_INVALID_ID;
            int steps = 0; // 0 for a continuous parameter
        };

        std::vector<Entry> entries;
        std::vector<std::pair<clap_id, int>> indexById; // sorted by id
    };

    //==============================================================================
    // Changes the plug-in made itself (its editor, a preset it loaded), kept for
    // the host until the next process or flush call hands them out. Safe to
    // note from any thread; handed out on the audio thread (or the main thread
    // while inactive), which CLAP never runs twice at once.
    class OutgoingParameterChanges
    {
    public:
        explicit OutgoingParameterChanges (int numParameters);

        void noteValue (int index, float normalised) noexcept;
        void noteGestureBegin (int index) noexcept;
        void noteGestureEnd (int index) noexcept;

        bool hasPending() const noexcept { return pending.load (std::memory_order_acquire); }

        // Gesture begin, value and gesture end, in that order for each parameter.
        void pushTo (const clap_output_events_t& out, const ParameterTable& table);

    private:
        enum : uint32_t { beginBit = 1, valueBit = 2, endBit = 4 };

        struct Slot
        {
            std::atomic<float> value { 0.0f };
            std::atomic<uint32_t> flags { 0 };
            std::atomic<bool> gestureOpen { false };
            bool hostGestureOpen = false;   // only touched by pushTo
        };

        void mark (int index, uint32_t bit) noexcept;

        std::unique_ptr<Slot[]> slots;
        int numSlots = 0;
        std::atomic<bool> pending { false };
    };
}
