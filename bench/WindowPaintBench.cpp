// The window's own painting at its design size, 960 x 530 at scale 1, into a
// software image as a repaint does: everything under the controls, then the
// CRT overlay (its image already made, as after the first paint) and the
// roll bar over them. Also the look off, and the overlay image being made,
// which happens once per size and palette. And the whole plug-in window of a
// real editor with all its controls, as the host's repaint of the full
// window does.

#include "BenchHome.h"

#include "editor/CrtOverlay.h"
#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "editor/Palettes.h"
#include "editor/WindowPainting.h"
#include "processor/Kelvane.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace kelvane;

namespace
{
    constexpr int width = 960, height = 530;

    WindowPaintInputs windowInputs (bool crtOn)
    {
        WindowPaintInputs inputs;
        inputs.colours = paletteColours (0, crtOn, 0.0f, 0.0f);
        inputs.bars = bandBarBounds (false);

        for (int band = 0; band < windowBandCount; ++band)
            inputs.bandFrequencies[(size_t) band] = bandFrequency (false, inputs.retunedFrequencies, 1, band);

        return inputs;
    }

    juce::Image softwareImage()
    {
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    void paintOnce (benchmark::State& state, bool crtOn)
    {
        const auto inputs = windowInputs (crtOn);
        auto image = softwareImage();
        juce::Image overlay;
        float rollBar = -62.0f;

        {
            juce::Graphics g (image);   // the first paint makes the overlay
            paintWindow (g, inputs);
            paintWindowOverChildren (g, overlay, crtOn, rollBar, inputs.colours.foreground, width, height);
        }

        for (auto _ : state)
        {
            juce::Graphics g (image);
            paintWindow (g, inputs);
            paintWindowOverChildren (g, overlay, crtOn, rollBar, inputs.colours.foreground, width, height);

            // The bar moves between repaints, as it does on screen.
            rollBar = rollBar > 592.0f ? -62.0f : rollBar + 13.0f;
            benchmark::ClobberMemory();
        }
    }

    // The window with every child, CRT on, at scale 1 into a software image;
    // the first paint makes the overlay, so the loop runs with it cached.
    void paintWholeWindow (benchmark::State& state)
    {
        Kelvane processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* window = dynamic_cast<KelvaneEditor&> (*editor).getWindow();

        if (window == nullptr || ! window->isCrtOn() || window->getWidth() != width || window->getHeight() != height)
        {
            state.SkipWithError ("no 960 x 530 window with the CRT look");
            return;
        }

        auto image = softwareImage();

        {
            juce::Graphics g (image);
            window->paintEntireComponent (g, true);
        }

        for (auto _ : state)
        {
            juce::Graphics g (image);
            window->paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }

    void makeOverlay (benchmark::State& state)
    {
        const auto foreground = paletteColours (0, true, 0.0f, 0.0f).foreground;

        for (auto _ : state)
        {
            auto overlay = makeCrtOverlay (width, height, foreground);
            benchmark::DoNotOptimize (overlay);
        }
    }
}

int main (int argc, char** argv)
{
    BenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("wholeWindowPaint/960x530/scale 1/CRT on", paintWholeWindow)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("windowPaint/960x530/CRT on", paintOnce, true)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("windowPaint/960x530/CRT off", paintOnce, false)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("crtOverlay/make/960x530", makeOverlay)->Unit (benchmark::kMicrosecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
