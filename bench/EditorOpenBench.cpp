// Opening the editor the way a host does: createEditor on a real processor,
// then its first paint at 960 x 530 with the CRT look on. Measured until the
// last child of the editor has painted, with the editor's own destruction
// outside the timing (a host closes it later).
//
//  - "into an image": the editor paints itself into an image of its size;
//  - "window": a host window on an Xvfb this program starts is already on
//    screen; the editor becomes its child and the message loop runs until
//    the first paint reaches it;
//  - "window/GUI acceleration": the same with "QZ-AccelerateGUI" on, where
//    the OpenGL context attaches and its thread paints (Mesa's software
//    renderer under Xvfb); the first opening in the process is reported on
//    its own, as are quick open/close rounds that close before a paint.
//
// The "first" benchmarks run first, in a process that has opened no editor
// yet, and time one opening each. Run without filters to get them. The
// processor is made as the module makes it, and the host's message loop
// runs for a moment before the opening, as in a host where an instance is
// made before its editor is asked for: what the module prepares on the
// message thread for the first editor is then done.

#include "BenchHome.h"
#include "TestDisplay.h"

#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "processor/Kelvane.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace juce
{
    // JUCE's own dispatch step: the plug-in's code has no modal loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace kelvane;

namespace
{
    constexpr int width = 960, height = 530;

    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    // One message, or a short nap when none is waiting.
    void dispatchOrNap()
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    void runMessageLoop (double milliseconds)
    {
        const auto start = Clock::now();

        do
            dispatchOrNap();
        while (millisecondsSince (start) < milliseconds);
    }

    BenchHome* benchHome = nullptr;

    void writeGlobalSettings (bool accelerate)
    {
        const auto folder = std::filesystem::path (benchHome->path) / "Documents" / "Ovaltrix" / "Settings";
        std::filesystem::create_directories (folder);
        std::ofstream (folder / "Ovaltrix.qzs", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OVALTRIX_GLOBAL_SETTINGS QZ-pn1=\"0\""
            << (accelerate ? " QZ-AccelerateGUI=\"1\"" : "") << "/>\r\n";
    }

    // The last child of the editor: its paint marks the end of a whole paint
    // of the editor, on whichever thread paints it.
    struct PaintProbe : juce::Component
    {
        PaintProbe()
        {
            setInterceptsMouseClicks (false, false);
            setOpaque (false);
        }

        void paint (juce::Graphics&) override { painted = true; }

        std::atomic<bool> painted { false };
    };

    // A host's window, already on screen, that the editor goes into.
    struct HostWindow : juce::Component
    {
        HostWindow()
        {
            setOpaque (true);
            setSize (width, height);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
            settle (200);
        }

        ~HostWindow() override { removeFromDesktop(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        static void settle (int milliseconds)
        {
            runMessageLoop (milliseconds);
        }
    };

    // The host's processor, made once and gone before JUCE shuts down.
    Kelvane* hostProcessor = nullptr;

    Kelvane& processor() { return *hostProcessor; }

    std::unique_ptr<juce::AudioProcessorEditor> makeEditor (PaintProbe& probe)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor().createEditor());
        probe.setBounds (0, 0, 1, 1);
        editor->addAndMakeVisible (probe);
        probe.setAlwaysOnTop (true);
        return editor;
    }

    bool isReady (juce::AudioProcessorEditor& editor)
    {
        auto* window = dynamic_cast<KelvaneEditor&> (editor).getWindow();
        return window != nullptr && window->isCrtOn() && window->getWidth() == width && window->getHeight() == height
            && editor.getWidth() == width && editor.getHeight() == height;
    }


    //==============================================================================
    void openIntoImage (benchmark::State& state)
    {
        writeGlobalSettings (false);

        for (auto _ : state)
        {
            PaintProbe probe;
            auto editor = makeEditor (probe);
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true,
                               juce::SoftwareImageType());
            {
                juce::Graphics g (image);
                editor->paintEntireComponent (g, true);
            }

            state.PauseTiming();

            if (! probe.painted || ! isReady (*editor))
                state.SkipWithError ("no 960 x 530 editor with the CRT look painted");

            editor = nullptr;
            state.ResumeTiming();
        }
    }

    // Opens the editor in the host window and runs the message loop until it
    // has painted, or the time runs out; returns the milliseconds it took, or
    // a negative number when nothing was painted.
    double openInWindow (HostWindow& host, std::unique_ptr<juce::AudioProcessorEditor>& editor, PaintProbe& probe,
                         double limitMilliseconds)
    {
        const auto start = Clock::now();
        editor = makeEditor (probe);
        host.addAndMakeVisible (*editor);

        while (! probe.painted && millisecondsSince (start) < limitMilliseconds)
            dispatchOrNap();

        return probe.painted ? millisecondsSince (start) : -1.0;
    }

    // As hosts do: the editor goes while still in the host's window.
    void closeInWindow (HostWindow&, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        editor = nullptr;
    }

    void openInWindowLoop (benchmark::State& state, bool accelerate)
    {
        writeGlobalSettings (accelerate);
        HostWindow host;

        for (auto _ : state)
        {
            PaintProbe probe;
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            const auto took = openInWindow (host, editor, probe, 10000.0);

            state.PauseTiming();

            if (took < 0.0 || ! isReady (*editor))
                state.SkipWithError ("the editor did not paint in 10 s");

            closeInWindow (host, editor);
            HostWindow::settle (20);
            state.ResumeTiming();
        }

        writeGlobalSettings (false);
    }

    void openFirstInWindow (benchmark::State& state, bool accelerate)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            writeGlobalSettings (accelerate);
            HostWindow host;
            PaintProbe probe;
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            state.ResumeTiming();

            const auto took = openInWindow (host, editor, probe, 10000.0);

            state.PauseTiming();

            if (took < 0.0)
                state.SkipWithError ("the editor did not paint in 10 s");

            closeInWindow (host, editor);
            HostWindow::settle (20);
            writeGlobalSettings (false);
            state.ResumeTiming();
        }
    }

    // A user clicking the editor open and shut again: each round gives the
    // editor a fixed time to paint before closing it.
    void quickOpenClose (benchmark::State& state, bool accelerate)
    {
        writeGlobalSettings (accelerate);
        HostWindow host;
        const double openFor = (double) state.range (0);
        int rounds = 0, unpainted = 0;

        for (auto _ : state)
        {
            PaintProbe probe;
            std::unique_ptr<juce::AudioProcessorEditor> editor;

            if (openInWindow (host, editor, probe, openFor) < 0.0)
                ++unpainted;

            closeInWindow (host, editor);
            ++rounds;
        }

        HostWindow::settle (50);
        state.counters["closed unpainted"] = benchmark::Counter ((double) unpainted);
        state.counters["rounds"] = benchmark::Counter ((double) rounds);
        writeGlobalSettings (false);
    }
}

int main (int argc, char** argv)
{
    BenchHome home;
    benchHome = &home;

    kelvane::testing::programNeedsDisplay() = true;
    kelvane::testing::settleDisplay();
    kelvane::testing::prepareVirtualDisplay();

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<Kelvane> kelvane (dynamic_cast<Kelvane*> (createPluginFilter()));
    hostProcessor = kelvane.get();

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark ("editor open/first in process/window", openFirstInWindow, false)
        ->Iterations (1)->UseRealTime()->MeasureProcessCPUTime()->Unit (ms);
    benchmark::RegisterBenchmark ("editor open/first in process/window/GUI acceleration", openFirstInWindow, true)
        ->Iterations (1)->UseRealTime()->MeasureProcessCPUTime()->Unit (ms);
    benchmark::RegisterBenchmark ("editor open/960x530/CRT on/into image", openIntoImage)
        ->UseRealTime()->MeasureProcessCPUTime()->Unit (ms);
    benchmark::RegisterBenchmark ("editor open/960x530/CRT on/window", openInWindowLoop, false)
        ->UseRealTime()->MeasureProcessCPUTime()->Unit (ms);
    benchmark::RegisterBenchmark ("editor open/960x530/CRT on/window/GUI acceleration", openInWindowLoop, true)
        ->Iterations (20)->UseRealTime()->MeasureProcessCPUTime()->Unit (ms);
    benchmark::RegisterBenchmark ("editor open/quick open and close/window/GUI acceleration", quickOpenClose, true)
        ->Arg (150)->Arg (300)->Iterations (100)->UseRealTime()->MeasureProcessCPUTime()->Unit (ms);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kelvane = nullptr;
    return 0;
}
