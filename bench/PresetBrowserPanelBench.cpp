// The preset browser panel itself (not only its library) with a big library.
//   keystroke: 20 000 presets in 200 banks; each keystroke of a typed word
//   goes into the panel's search field, whose change filters and sorts the
//   rows and refreshes the panel's three lists (goal: under 50 ms each);
//   "keystroke, painted" also paints the whole panel once, as the screen would.
//   photo tile, panel paint with photos: one bank tile, and the whole panel.
//   open with photos: a panel opened on 50 banks with a photo of 20 MB each;
//   the longest single piece of message-thread work ("longest stall", goal:
//   under 10 ms) from the open through the scan and the photos' arrival, the
//   panel painted after every message. Building and destroying the panel
//   (the plug-in window's construction and teardown) are shown beside it.
//   On a busy machine pin it to one core and take the best of a few runs:
//   a single preemption shows up as a stall.
// Runs with HOME moved to a fresh temporary folder.

#include "browser/PresetBrowserListParts.h"

#include "BenchHome.h"
#include "BenchPresetLibrary.h"
#include "PresetBrowserProbe.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <time.h>

namespace juce
{
    // JUCE's own dispatch step, as its message loop runs it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace tavric;

namespace
{
    namespace fs = std::filesystem;

    using benchPresets::presetsRoot;
    using benchPresets::tinyPreset;

    void makeLibrary (int count, int banks)  { benchPresets::writeLibrary (count, banks); }

    // One photo of about 20 MB that no compression makes smaller, linked
    // into every bank folder (the disk holds it once; each bank decodes it).
    void makePhotoLibrary (int banks)
    {
        std::error_code ignored;
        fs::remove_all (presetsRoot(), ignored);
        const auto photo = presetsRoot().parent_path() / "photo.png";
        fs::create_directories (presetsRoot());

        if (! fs::exists (photo))
        {
            juce::Image image (juce::Image::ARGB, 2600, 2000, false);
            juce::Random random (3);

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

            juce::FileOutputStream out (juce::File (juce::String (photo.string())));
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        for (int i = 0; i < banks; ++i)
        {
            const auto folder = presetsRoot() / ("Bank " + std::to_string (i));
            fs::create_directories (folder);
            std::ofstream (folder / "a.qzp") << tinyPreset;
            fs::create_hard_link (photo, folder / "bank.png", ignored);
        }
    }

    // The panel as the plug-in window holds it: in a 960 x 530 parent, the
    // window's panel size, opened.
    struct Panel
    {
        // timings, when given, hears how long construction and opening took.
        explicit Panel (std::function<void (double, double)> timings = nullptr)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            browser = std::make_unique<PresetBrowser>();
            const auto built = juce::Time::getMillisecondCounterHiRes();
            auto& b = *browser;
            parent.setSize (960, 530);
            parent.addChildComponent (b);
            b.setPreferredPanelSize (850, 490);
            b.open ([] {});

            if (timings != nullptr)
                timings (built - start, juce::Time::getMillisecondCounterHiRes() - built);
        }

        // Into one image kept for the purpose, as a window's back buffer is.
        void paint()
        {
            screen.clear (screen.getBounds());
            juce::Graphics g (screen);
            browser->paintEntireComponent (g, true);
        }

        juce::Image screen { juce::Image::ARGB, 960, 530, true };

        juce::Component parent;
        std::unique_ptr<PresetBrowser> browser;
    };

    // Sets the field's text as typing does and serves the messages that
    // brings (the field tells the panel through one).
    void typeIntoSearch (PresetBrowser& browser, const juce::String& text)
    {
        browser.searchEditor.setText (text, true);

        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    void keystroke (benchmark::State& state, bool painted)
    {
        makeLibrary ((int) state.range (0), (int) state.range (1));
        Panel panel;
        auto& browser = *panel.browser;
        browser.getLibrary().waitForScanAndApply (600000);
        browser.getLibrary().getSelection().bank = "Bank 1";
        browser.getLibrary().updateListsAndStatus();

        const juce::String word ("preset 1234");
        int typed = 0;
        double slowest = 0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto length = typed % word.length() + 1;

            // Every fourth keystroke also sorts by another column.
            if (typed % 4 == 3)
                browser.getLibrary().setSortOrder ((typed / 4) % 4, (typed / 16) % 2 == 0);

            typeIntoSearch (browser, word.substring (0, length));

            if (browser.getLibrary().getSelection().search != word.substring (0, length))
                state.SkipWithError ("the search field did not reach the lists");

            if (painted)
                panel.paint();

            slowest = std::max (slowest, juce::Time::getMillisecondCounterHiRes() - start);
            ++typed;
        }

        state.counters["slowest keystroke ms"] = slowest;

        state.SetLabel (std::to_string (browser.getLibrary().getEntries().size()) + " presets, "
                        + std::to_string (browser.getLibrary().getBankRows().size() - 2) + " banks");
    }

    // One photo tile of the bank list, drawn from a photo as the worker
    // leaves it (at most 768 px a side).
    void photoTile (benchmark::State& state)
    {
        makePhotoLibrary (1);
        Panel panel;
        auto& browser = *panel.browser;
        browser.getLibrary().waitForScanAndApply (60000);
        browser.getLibrary().waitForPhotosAndApply (60000);
        const auto row = browser.getLibrary().findBankRow ("Bank 0");
        const auto item = browser.getLibrary().getBankRows()[(size_t) row];
        juce::Image image (juce::Image::ARGB, 131, 60, true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            browser.paintPhotoBankRow (g, item, 131, 60, false);
        }

        state.SetLabel (std::to_string (item.photo.getWidth()) + " x " + std::to_string (item.photo.getHeight()) + " photo");
    }

    // The whole panel painted once its photos are there.
    void paintWithPhotos (benchmark::State& state)
    {
        makePhotoLibrary ((int) state.range (0));
        Panel panel;
        auto& browser = *panel.browser;
        browser.getLibrary().waitForScanAndApply (60000);
        browser.getLibrary().waitForPhotosAndApply (120000);

        for (auto _ : state)
            panel.paint();
    }

    void openWithPhotos (benchmark::State& state)
    {
        makePhotoLibrary ((int) state.range (0));

        // As in the plug-in, the window has drawn its texts before the
        // panel opens: the typefaces are loaded.
        {
            Panel warm;
            warm.browser->getLibrary().waitForScanAndApply (60000);
            warm.paint();
        }

        double constructing = 0, opening = 0, firstPaint = 0, longestMessage = 0, longestPaint = 0, closing = 0;
        double longestWork = 0;
        int turns = 0, slowTurns = 0;

        // The time the message thread itself ran, apart from the time it
        // waited for a core (on a busy machine the two differ a lot).
        const auto threadMilliseconds = []
        {
            timespec t {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
            return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
        };

        const auto timed = [&] (double& worst, const std::function<void()>& work)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto startWork = threadMilliseconds();
            work();
            const auto took = juce::Time::getMillisecondCounterHiRes() - start;
            worst = std::max (worst, took);
            longestWork = std::max (longestWork, threadMilliseconds() - startWork);
            ++turns;
            slowTurns += took > 10.0 ? 1 : 0;
        };

        for (auto _ : state)
        {
            std::unique_ptr<Panel> panel;
            panel = std::make_unique<Panel> ([&] (double built, double opened)
            {
                // Building the panel belongs to the window's construction;
                // opening it (and the scan's start) is what the user waits on.
                constructing = std::max (constructing, built);
                opening = std::max (opening, opened);
            });

            auto& browser = *panel->browser;
            timed (firstPaint, [&] { panel->paint(); });

            // The message thread's turns while the scan and then the photos
            // arrive: one message at a time, the panel painted after each.
            const auto deadline = juce::Time::getMillisecondCounter() + 120000;

            while ((browser.getLibrary().isScanInProgress() || browser.getLibrary().getBankPhotoCache().getQueuedCount() > 0)
                   && juce::Time::getMillisecondCounter() < deadline)
            {
                bool served = false;
                timed (longestMessage, [&] { served = juce::dispatchNextMessageOnSystemQueue (true); });

                if (served)
                    timed (longestPaint, [&] { panel->paint(); });
                else
                    juce::Thread::sleep (2);
            }

            browser.getLibrary().getBankPhotoCache().waitUntilIdle (60000);

            for (bool served = true; served;)
                timed (longestMessage, [&] { served = juce::dispatchNextMessageOnSystemQueue (true); });

            timed (longestPaint, [&] { panel->paint(); });

            int withPhoto = 0;

            for (const auto& row : browser.getLibrary().getBankRows())
                withPhoto += row.photo.isValid() ? 1 : 0;

            state.SetLabel (std::to_string (withPhoto) + " photos shown, " + std::to_string (slowTurns) + " of "
                            + std::to_string (turns) + " turns over 10 ms");

            const auto start = juce::Time::getMillisecondCounterHiRes();
            panel.reset();
            closing = std::max (closing, juce::Time::getMillisecondCounterHiRes() - start);
        }

        state.counters["longest stall ms"] = std::max ({ opening, firstPaint, longestMessage, longestPaint });
        state.counters["longest stall, own work ms"] = longestWork;
        state.counters["opening ms"] = opening;
        state.counters["first paint ms"] = firstPaint;
        state.counters["longest message ms"] = longestMessage;
        state.counters["longest paint ms"] = longestPaint;
        state.counters["building ms"] = constructing;
        state.counters["destroying ms"] = closing;
        std::error_code ignored;
        fs::remove_all (presetsRoot(), ignored);
    }
}

int main (int argc, char** argv)
{
    BenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::RegisterBenchmark ("keystroke", keystroke, false)->Args ({ 20000, 200 })->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("keystroke, painted", keystroke, true)->Args ({ 20000, 200 })->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("photo tile", photoTile)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("panel paint with photos", paintWithPhotos)->Arg (50)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("open with photos", openWithPhotos)->Arg (50)->Unit (benchmark::kMillisecond)->Iterations (1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
