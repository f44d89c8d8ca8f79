// Reading settings files back: the sorted copy of an element with N
// attributes (linear after sorting, where it used to be quadratic), a whole
// reload of a product settings file of N attributes, and JUCE's own parser on
// N distinct attribute names (quadratic: it interns every name in one sorted
// global pool, which is why the safe reader caps distinct names).
// Runs with HOME moved to a fresh temporary folder.

#include "settings/GlobalSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
    // Names that do not come in sorted order, as in a hand-edited file.
    std::string attributeText (int count, const std::string& prefix)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " " + prefix + std::to_string ((i * 7919) % count) + "=\"" + std::to_string (i) + ".5\"";
        return text;
    }

    void sortedCopy (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        const auto source = juce::parseXML ("<Kelvane_GLOBAL_SETTINGS" + attributeText (count, "Key") + "/>");

        for (auto _ : state)
            benchmark::DoNotOptimize (copyWithSortedAttributes (*source));

        state.SetComplexityN (count);
    }

    void productReload (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        GlobalSettings settings;
        juce::File (settings.getProductSettingsFile())
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kelvane_GLOBAL_SETTINGS"
                              + attributeText (count, "Key") + "/>\r\n");

        for (auto _ : state)
            benchmark::DoNotOptimize (settings.reloadProductSettings());

        state.SetComplexityN (count);
    }

    void juceParserDistinctNames (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        int round = 0;

        for (auto _ : state)
        {
            // Fresh names each round, as a new file would bring, in falling
            // order: each lands at the front of the pool.
            state.PauseTiming();
            std::string text = "<r";
            for (int i = count; i > 0; --i)
                text += " _" + std::to_string (round) + "_" + std::to_string (10000000 + i) + "=\"1\"";
            ++round;
            const juce::String xml (text + "/>");
            state.ResumeTiming();
            const auto parsed = juce::parseXML (xml);
            state.counters["attributes"] = parsed != nullptr ? parsed->getNumAttributes() : 0;
        }

        state.SetComplexityN (count);
    }
}

BENCHMARK (sortedCopy)->RangeMultiplier (2)->Range (10000, 80000)->Complexity()->Unit (benchmark::kMillisecond);
BENCHMARK (productReload)->Arg (76)->Arg (1000)->Arg (4000)->Unit (benchmark::kMillisecond);
BENCHMARK (juceParserDistinctNames)->RangeMultiplier (5)->Range (10000, 250000)->Complexity()->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    std::string home = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (mkdtemp (home.data()) == nullptr)
        return 1;

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
