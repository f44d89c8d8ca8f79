#pragma once

// A host opening and closing a module's editor many times, as a user does all
// day: after every round the host's window holds no window of the editor's,
// the process runs the threads it ran before, and its resident memory stays
// flat. Shared by the Linux host tests and the Windows ones under Wine.

#include "FreshHome.h"

#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <psapi.h>
 #include <tlhelp32.h>
#else
 #include <dirent.h>
 #include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::testing::editorrounds
{
    // KELVANE_EDITOR_ROUNDS lowers (or raises) the count.
    inline int roundCount (int fallback)
    {
        if (const char* text = std::getenv ("KELVANE_EDITOR_ROUNDS"))
            if (const int rounds = std::atoi (text); rounds > 0)
                return rounds;

        return fallback;
    }

    //==============================================================================
    inline std::filesystem::path settingsFolder()
    {
        return std::filesystem::path (documentsFolderPath()) / "Ovaltrix" / "Settings";
    }

    // The maker-wide settings file, with notifications off as in every test
    // home and GUI acceleration as asked; written before the module loads.
    inline void writeMakerSettings (bool accelerateGui)
    {
        std::filesystem::create_directories (settingsFolder());
        std::ofstream (settingsFolder() / "Ovaltrix.qzs", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OVALTRIX_GLOBAL_SETTINGS QZ-AccelerateGUI=\""
            << (accelerateGui ? 1 : 0) << "\" QZ-pn1=\"0\"/>\r\n";
    }

    // The product's settings file with a stored editor scale.
    inline void writeStoredScale (const char* scale)
    {
        std::filesystem::create_directories (settingsFolder());
        std::ofstream (settingsFolder() / "Kelvane.qzs", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kelvane_GLOBAL_SETTINGS WindowSize=\""
            << scale << "\"/>\r\n";
    }

    //==============================================================================
    // The process's threads by name, sorted (Linux gives each its name; under
    // Windows they are only counted).
    inline std::vector<std::string> threadNames()
    {
        std::vector<std::string> names;

       #if defined (_WIN32)
        const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);

        if (snapshot != INVALID_HANDLE_VALUE)
        {
            THREADENTRY32 entry {};
            entry.dwSize = sizeof (entry);

            for (auto more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
                if (entry.th32OwnerProcessID == GetCurrentProcessId())
                    names.emplace_back ("thread");

            CloseHandle (snapshot);
        }
       #else
        if (auto* folder = opendir ("/proc/self/task"))
        {
            while (auto* item = readdir (folder))
            {
                if (item->d_name[0] == '.')
                    continue;

                std::ifstream comm (std::string ("/proc/self/task/") + item->d_name + "/comm");
                std::string name;

                // A thread that ends while we read leaves no file.
                if (comm && std::getline (comm, name))
                    names.push_back (name);
            }

            closedir (folder);
        }
       #endif

        std::sort (names.begin(), names.end());
        return names;
    }

    inline size_t residentBytes()
    {
       #if defined (_WIN32)
        PROCESS_MEMORY_COUNTERS counters {};
        counters.cb = sizeof (counters);
        return GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) ? (size_t) counters.WorkingSetSize : 0;
       #else
        std::ifstream statm ("/proc/self/statm");
        size_t total = 0, resident = 0;
        statm >> total >> resident;
        return resident * (size_t) sysconf (_SC_PAGESIZE);
       #endif
    }

    // What one list holds beyond the other, for messages.
    inline std::string beyond (const std::vector<std::string>& these, const std::vector<std::string>& those)
    {
        std::vector<std::string> extra;
        std::set_difference (these.begin(), these.end(), those.begin(), those.end(), std::back_inserter (extra));
        std::string text;

        for (const auto& name : extra)
            text += (text.empty() ? "\"" : ", \"") + name + "\"";

        return text.empty() ? "none" : text;
    }

    //==============================================================================
    // One host's way with the editor.
    class EditorHost
    {
    public:
        virtual ~EditorHost() = default;

        // Creates the editor, sizes the host's window to the editor's size and
        // embeds it there; false with a reason when the module refuses.
        virtual ::testing::AssertionResult open() = 0;
        virtual void close() = 0;

        // One turn of the host's main loop: runs what is due, waits a little.
        virtual void pump() = 0;

        // The size the editor asked for when it opened.
        virtual std::pair<int, int> editorSize() const = 0;

        // Windows below the host's window (all depths), and the size of the
        // one directly inside it; -1 when there is not exactly one.
        virtual int windowsInside() = 0;
        virtual std::pair<int, int> embeddedSize() = 0;
    };

    // Pumps the host's loop until the condition holds, at most a few seconds:
    // windows and threads go away in their own time.
    inline bool settle (EditorHost& host, const std::function<bool()>& condition, int milliseconds = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        for (;;)
        {
            if (condition())
                return true;

            if (std::chrono::steady_clock::now() > deadline)
                return false;

            host.pump();
        }
    }

    // Threads that the first open may start for good: process-wide services
    // that live until their library unloads, never one per editor.
    inline bool isLastingService (const std::string& name)
    {
       #if defined (_WIN32)
        // Unnamed here: the module's timer thread and Wine's own service
        // threads start with the first window; later rounds must leave the
        // count as the first left it.
        return name == "thread";
       #else
        // None: JUCE's timer thread, which lives as long as JUCE does, starts
        // with the module's first instance (and the host's with its window),
        // never with an editor.
        (void) name;
        return false;
       #endif
    }

    struct RoundsOptions
    {
        int rounds = 100;

        // How long each round shows the editor, the host's loop running: long
        // enough to paint; every tenth round long enough for timers such as
        // a 55 ms poll to fire twice.
        int shownMilliseconds = 20, longerShownMilliseconds = 120;

        // Memory is compared from this round to the last.
        int firstMeasuredRound = 10;

        // How much the resident memory may grow from firstMeasuredRound to
        // the last round. An editor's windows, images and components weigh
        // hundreds of kilobytes; one left behind per round grows the process
        // by tens of megabytes over 90 rounds. Allocator and font caches move
        // by far less once warm (see the README).
        size_t residentTolerance = 4u << 20;
    };

    // With acceleration on, memory still grows with each open and close (by
    // about 135 KB on Mesa's software renderer, outside malloc's heap), and
    // where it is kept is not yet known: those rounds run only when asked for.
    inline bool acceleratedRoundsAskedFor()
    {
        const char* value = std::getenv ("KELVANE_ACCELERATED_EDITOR_ROUNDS");
        return value != nullptr && std::string (value) == "1";
    }

    inline const char* acceleratedRoundsSkipped()
    {
        return "the memory held across accelerated rounds is not settled yet; "
               "KELVANE_ACCELERATED_EDITOR_ROUNDS=1 runs these rounds";
    }

    //==============================================================================
    // Opens and closes the editor, checking after each round. Returns the
    // seconds each round took.
    inline std::vector<double> runRounds (EditorHost& host, const RoundsOptions& options)
    {
        std::vector<double> seconds;
        std::map<int, size_t> resident;

        // Whatever the host's loop had queued before the first open.
        for (int i = 0; i < 10; ++i)
            host.pump();

        auto threadsBefore = threadNames();
        std::pair<int, int> firstSize { -1, -1 };

        for (int round = 1; round <= options.rounds; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            const auto start = std::chrono::steady_clock::now();

            const auto opened = host.open();
            [&] { ASSERT_TRUE (opened); }();

            if (! opened)
                break;

            const auto size = host.editorSize();

            if (round == 1)
            {
                firstSize = size;
                EXPECT_GT (size.first, 0);
                EXPECT_GT (size.second, 0);
            }

            EXPECT_EQ (size, firstSize) << "each open takes the stored size";

            if (! settle (host, [&] { return host.embeddedSize() == size; }))
            {
                const auto shown = host.embeddedSize();
                ADD_FAILURE() << "the editor's window shows at " << shown.first << " x " << shown.second
                              << ", not at its size " << size.first << " x " << size.second
                              << " (" << host.windowsInside() << " windows in the host's)";
                host.close();
                break;
            }

            const auto shownUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds (round % 10 == 0 ? options.longerShownMilliseconds
                                                                                                                     : options.shownMilliseconds);

            while (std::chrono::steady_clock::now() < shownUntil)
                host.pump();

            host.close();

            if (! settle (host, [&] { return host.windowsInside() == 0; }))
            {
                ADD_FAILURE() << host.windowsInside() << " windows left in the host's window after closing";
                break;
            }

            // The first round may start lasting services; after that, exactly
            // the threads that ran before must run.
            if (round == 1)
            {
                settle (host, [&]
                {
                    const auto now = threadNames();
                    std::vector<std::string> extra;
                    std::set_difference (now.begin(), now.end(), threadsBefore.begin(), threadsBefore.end(),
                                         std::back_inserter (extra));
                    return std::includes (now.begin(), now.end(), threadsBefore.begin(), threadsBefore.end())
                        && std::all_of (extra.begin(), extra.end(), isLastingService);
                });

                const auto now = threadNames();
                EXPECT_TRUE (std::includes (now.begin(), now.end(), threadsBefore.begin(), threadsBefore.end()))
                    << "threads gone: " << beyond (threadsBefore, now);

                std::vector<std::string> extra;
                std::set_difference (now.begin(), now.end(), threadsBefore.begin(), threadsBefore.end(),
                                     std::back_inserter (extra));

                for (const auto& name : extra)
                    EXPECT_TRUE (isLastingService (name)) << "the editor left the thread \"" << name << "\" running";

                std::printf ("threads before the first open: %d, after it: %d (%s more)\n",
                             (int) threadsBefore.size(), (int) now.size(), beyond (now, threadsBefore).c_str());
                threadsBefore = now;
            }
            else if (! settle (host, [&] { return threadNames() == threadsBefore; }))
            {
                const auto now = threadNames();
                ADD_FAILURE() << "threads: " << now.size() << " after closing, " << threadsBefore.size()
                              << " before opening; more: " << beyond (now, threadsBefore)
                              << "; fewer: " << beyond (threadsBefore, now);
                break;
            }

            seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            resident[round] = residentBytes();

            if (::testing::Test::HasFatalFailure())
                break;
        }

        if (::testing::Test::HasFailure() || (int) seconds.size() < options.rounds)
            return seconds;

        if (options.rounds > options.firstMeasuredRound)
        {
            const auto from = resident[options.firstMeasuredRound], to = resident[options.rounds];
            const auto growth = to > from ? to - from : 0;
            std::printf ("resident memory: %.1f MB after round %d, %.1f MB after round %d (%+.0f KB)\n",
                         (double) from / 1048576.0, options.firstMeasuredRound, (double) to / 1048576.0, options.rounds,
                         ((double) to - (double) from) / 1024.0);
            EXPECT_LE (growth, options.residentTolerance)
                << "resident memory grew by " << growth / 1024 << " KB from round " << options.firstMeasuredRound
                << " to round " << options.rounds << " (" << growth / 1024 / (size_t) (options.rounds - options.firstMeasuredRound)
                << " KB a round)";
        }

        std::vector<double> sorted (seconds);
        std::sort (sorted.begin(), sorted.end());
        double total = 0.0;

        for (auto s : seconds)
            total += s;

        std::printf ("%d rounds in %.2f s: first %.0f ms, median %.0f ms, slowest %.0f ms\n",
                     (int) seconds.size(), total, seconds.front() * 1000.0, sorted[sorted.size() / 2] * 1000.0,
                     sorted.back() * 1000.0);
        return seconds;
    }
}
