// One poll of the plug-in window (the 55 ms timer's work) over a real editor
// with all its controls: with nothing changed since the last poll, which is
// what nearly every poll of an idle window sees (goal: under 0.5 ms), and
// with every band level moved by the host between polls.

#include "BenchHome.h"

#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "processor/Kelvane.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace kelvane;

namespace
{
    struct OpenWindow
    {
        OpenWindow()
            : editor (processor.createEditor()),
              window (dynamic_cast<KelvaneEditor&> (*editor).getWindow())
        {
        }

        Kelvane processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        KelvanePluginWindow* window = nullptr;
    };

    void pollUnchanged (benchmark::State& state, bool midiMode)
    {
        OpenWindow open;
        if (open.window == nullptr)
        {
            state.SkipWithError ("no plug-in window");
            return;
        }

        open.processor.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (midiMode ? 1.0f : 0.0f);

        // The first polls take up what the build left to them.
        for (int i = 0; i < 3; ++i)
            open.window->pollProcessor();

        for (auto _ : state)
        {
            open.window->pollProcessor();
            benchmark::ClobberMemory();
        }
    }

    void pollBandsMoved (benchmark::State& state)
    {
        OpenWindow open;
        if (open.window == nullptr)
        {
            state.SkipWithError ("no plug-in window");
            return;
        }

        open.window->pollProcessor();
        float level = 0.25f;

        for (auto _ : state)
        {
            level = level > 0.7f ? 0.25f : level + 0.01f;
            for (auto* band : open.processor.getKelvaneParameters().bandLevelParameters)
                band->setValueNotifyingHost (level);

            open.window->pollProcessor();
            benchmark::ClobberMemory();
        }
    }
}

int main (int argc, char** argv)
{
    BenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("windowPoll/nothing changed", pollUnchanged, false)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("windowPoll/nothing changed/MIDI Mode", pollUnchanged, true)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("windowPoll/48 bands moved", pollBandsMoved)->Unit (benchmark::kMicrosecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
