// The preset library with a big library: rebuilding the lists, one star,
// scans, and importing an archive of many tiny presets. The arguments are
// the presets, then the banks they are spread over (ten categories each) or
// the stars already stored; 100 000 presets come in two shapes, 100 banks
// and a single bank.
//   list rebuild: All Presets shown (goal at 100 000: 8 ms)
//   keystroke: each keystroke of a typed word filters, sorts and refreshes
//   the lists; "worst ms" is the slowest one (goal at 100 000: 16 ms, the
//   slowest 50 ms)
//   star with N stars already stored: the message thread's part (goal at
//   100 000: 5 ms); the file is written on the favourites writer's thread
//   rescan unchanged: a rescan that finds nothing changed on disk, until its
//   result is applied (goal at 100 000: 1 s)
//   full scan: a new browser's first scan, the files in the page cache
//   (goal at 100 000: 4 s)
//   import: an archive of N tiny presets (goal: 65 000 in under 10 s)
//   open with photos: 50 banks with a photo of 20 MB each; the longest
//   single piece of message-thread work while the scan and the photos
//   arrive ("longest stall", goal: under 10 ms)
// Runs with HOME moved to a fresh temporary folder.

#include "presets/PresetArchives.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetText.h"

#include "BenchHome.h"
#include "BenchPresetLibrary.h"
#include "PresetBrowserProbe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace tavric;

namespace
{
    namespace fs = std::filesystem;

    using benchPresets::presetsRoot;
    using benchPresets::tinyPreset;

    void makeLibrary (int count, int banks = 4)
    {
        static int made = -1, madeBanks = -1;

        if (made == count && madeBanks == banks)
            return;

        benchPresets::writeLibrary (count, banks);
        made = count;
        madeBanks = banks;
    }

    std::unique_ptr<PresetLibrary> scannedBrowser (int count, int banks = 4)
    {
        makeLibrary (count, banks);
        auto browser = std::make_unique<PresetLibrary>();
        browser->rescanPresets();
        browser->waitForScanAndApply (600000);
        browser->getSelection().bank = "Bank 1";
        return browser;
    }

    void listRebuild (benchmark::State& state)
    {
        const auto browser = scannedBrowser ((int) state.range (0), (int) state.range (1));
        browser->getSelection().bank = presetNames::allPresets;

        for (auto _ : state)
            browser->updateListsAndStatus();

        state.SetLabel (std::to_string (browser->getEntries().size()) + " presets");
    }

    // One keystroke of a typed word at a time, as the search field hands
    // them on: the filter with the new text, every fourth one also a new
    // sort column, then the lists refreshed for the panel.
    void keystroke (benchmark::State& state)
    {
        const auto browser = scannedBrowser ((int) state.range (0), (int) state.range (1));
        const juce::String word ("preset 1234");
        int typed = 0;
        double worst = 0;

        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            const auto length = typed % word.length() + 1;
            browser->getSelection().search = word.substring (0, length);

            if (typed % 4 == 3)
                browser->setSortOrder ((typed / 4) % 4, (typed / 16) % 2 == 0);

            browser->updateListsAndStatus();
            ++typed;
            worst = std::max (worst, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
        }

        state.counters["worst ms"] = worst;

        state.SetLabel (std::to_string (browser->getEntries().size()) + " presets, "
                        + std::to_string (browser->getBankRows().size() - 2) + " banks");
    }

    // One photo of about 20 MB that no compression makes smaller, linked
    // into every bank folder (the disk holds it once; each bank decodes it).
    void makePhotoLibrary (int banks)
    {
        std::error_code ignored;
        fs::remove_all (presetsRoot(), ignored);
        const auto photo = presetsRoot().parent_path() / "photo.png";
        fs::create_directories (presetsRoot());

        {
            juce::Image image (juce::Image::ARGB, 2600, 2000, false);
            juce::Random random (3);

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

            juce::PNGImageFormat png;
            juce::FileOutputStream out (juce::File (juce::String (photo.string())));
            out.setPosition (0);
            out.truncate();
            png.writeImageToStream (image, out);
        }

        for (int i = 0; i < banks; ++i)
        {
            const auto folder = presetsRoot() / ("Bank " + std::to_string (i));
            fs::create_directories (folder);
            std::ofstream (folder / "a.qzp") << tinyPreset;
            fs::create_hard_link (photo, folder / "bank.png", ignored);
        }
    }

    void openWithPhotos (benchmark::State& state)
    {
        const auto banks = (int) state.range (0);
        makePhotoLibrary (banks);
        double longest = 0;

        const auto timed = [&longest] (const std::function<void()>& work)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            work();
            longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - start);
        };

        for (auto _ : state)
        {
            PresetLibrary browser;
            timed ([&] { browser.rescanPresets(); });

            // The message thread's turns while the scan and then the photos arrive.
            while (browser.isScanInProgress() || browser.getBankPhotoCache().getQueuedCount() > 0)
            {
                timed ([&] { PresetBrowserProbe::applyPendingBlock (browser); });
                timed ([&] { browser.applyArrivedPhotos(); });
                juce::Thread::sleep (5);
            }

            timed ([&] { browser.applyArrivedPhotos(); });
            int withPhoto = 0;

            for (const auto& row : browser.getBankRows())
                withPhoto += row.photo.isValid() ? 1 : 0;

            state.SetLabel (std::to_string (withPhoto) + " photos shown");
        }

        state.counters["longest stall ms"] = longest;
        std::error_code ignored;
        fs::remove_all (presetsRoot(), ignored);
    }

    // A rescan of a scanned library where nothing changed on disk.
    void rescanUnchanged (benchmark::State& state)
    {
        const auto browser = scannedBrowser ((int) state.range (0), (int) state.range (1));

        for (auto _ : state)
        {
            browser->rescanPresets();
            browser->waitForScanAndApply (600000);
        }

        state.SetLabel (std::to_string (browser->getEntries().size()) + " presets");
    }

    // A new browser's first scan: every file read, from the page cache.
    void fullScan (benchmark::State& state)
    {
        makeLibrary ((int) state.range (0), (int) state.range (1));
        scannedBrowser ((int) state.range (0), (int) state.range (1)); // warms the cache
        size_t found = 0;

        for (auto _ : state)
        {
            PresetLibrary browser;
            browser.rescanPresets();
            browser.waitForScanAndApply (600000);
            found = browser.getEntries().size();
        }

        state.SetLabel (std::to_string (found) + " presets");
    }

    void star (benchmark::State& state)
    {
        const auto presets = (int) state.range (0);
        const auto browser = scannedBrowser (presets, presets >= 100000 ? 100 : 4);

        // Stars already stored.
        const auto stored = (int) state.range (1);
        browser->changeFavourites ([&] (PresetFavourites& list)
        {
            for (int i = 0; i < stored; ++i)
                list.add ("Bank 0/Category 0/Stored " + juce::String (i) + ".qzp");
        });

        for (auto _ : state)
            browser->toggleFavourite (7);

        // The file is written on the writer's thread; the next benchmark starts without it.
        if (! browser->waitForFavouritesWritten (600000) || browser->getFavouritesProblem().isNotEmpty())
            state.SkipWithError ("the stars were not stored");

        state.SetLabel (std::to_string (stored) + " stars stored");
    }

    void import (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        makeLibrary (0);
        const auto archive = juce::File (juce::String ((fs::temp_directory_path() / "kelvane-bench-import.zip").string()));

        {
            juce::ZipFile::Builder builder;

            for (int i = 0; i < count; ++i)
                builder.addEntry (new juce::MemoryInputStream (tinyPreset.data(), tinyPreset.size(), false), 9,
                                  "Tiny/Folder " + juce::String (i % 50) + "/Preset " + juce::String (i) + ".qzp",
                                  juce::Time (2023, 4, 5, 6, 7, 8));

            archive.deleteFile();
            juce::FileOutputStream out (archive);
            builder.writeToStream (out, nullptr);
        }

        PresetLibrary browser;

        for (auto _ : state)
        {
            const auto plan = planPresetImport (archive, juce::File (juce::String (presetsRoot().string())));
            const auto error = browser.importPresetArchive (archive, plan, true);

            if (error.isNotEmpty())
                state.SkipWithError (error.toRawUTF8());

            // The rescan the import starts is not the import's.
            state.PauseTiming();
            browser.stopScanner();
            state.ResumeTiming();
        }

        archive.deleteFile();
    }
}

int main (int argc, char** argv)
{
    BenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    // Each shape's library is written once, so the benchmarks of one shape stand together.
    for (const auto& [presets, banks] : { std::pair { 20000, 200 }, std::pair { 100000, 100 }, std::pair { 100000, 1 } })
    {
        benchmark::RegisterBenchmark ("list rebuild", listRebuild)->Args ({ presets, banks })->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("keystroke", keystroke)->Args ({ presets, banks })->Unit (benchmark::kMillisecond);

        if (presets == 100000)
        {
            benchmark::RegisterBenchmark ("rescan unchanged", rescanUnchanged)->Args ({ presets, banks })
                ->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations (3);
            benchmark::RegisterBenchmark ("full scan", fullScan)->Args ({ presets, banks })
                ->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations (2);
        }
    }

    benchmark::RegisterBenchmark ("open with photos", openWithPhotos)->Arg (50)->Unit (benchmark::kMillisecond)->Iterations (1);
    benchmark::RegisterBenchmark ("star", star)->Args ({ 20000, 0 })->Args ({ 20000, 20000 })->Args ({ 100000, 100000 })->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("import", import)->Arg (65000)->Unit (benchmark::kMillisecond)->Iterations (1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
