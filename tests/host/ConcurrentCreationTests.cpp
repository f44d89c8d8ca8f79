// Hosts create and destroy instances from several threads at once (CLAP's
// create_plugin is thread-safe; VST3 hosts scan in parallel). Both modules,
// with and without a display, for many rounds; a hang fails the test
// instead of stalling it.

#include "ClapHost.h"
#include "RawVst3Host.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kelvane::testing;

namespace
{
    // Fewer rounds where every access is watched (the thread sanitizer's build).
    int rounds()
    {
        if (const char* text = std::getenv ("KELVANE_CREATION_ROUNDS"))
            return std::max (1, std::atoi (text));

        return 600;
    }

    constexpr int numThreads = 6;

    // Lets every thread start a round at the same moment.
    class Barrier
    {
    public:
        explicit Barrier (int count) : expected (count) {}

        void arriveAndWait()
        {
            std::unique_lock<std::mutex> lock (mutex);
            const auto generation = phase;

            if (++arrived == expected)
            {
                arrived = 0;
                ++phase;
                changed.notify_all();
                return;
            }

            changed.wait (lock, [&] { return phase != generation; });
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        const int expected;
        int arrived = 0;
        uint64_t phase = 0;
    };

    // Runs work on numThreads threads, every round started together; gives up
    // (and ends the program, as a hang can't be joined) after the limit.
    void runTogether (const std::function<void (int thread, int round)>& work)
    {
        const int count = rounds();
        Barrier barrier (numThreads);

        auto all = std::async (std::launch::async, [&]
        {
            std::vector<std::thread> threads;

            for (int t = 0; t < numThreads; ++t)
                threads.emplace_back ([&, t]
                {
                    for (int round = 0; round < count; ++round)
                    {
                        barrier.arriveAndWait();
                        work (t, round);
                    }
                });

            for (auto& thread : threads)
                thread.join();
        });

        if (all.wait_for (std::chrono::minutes (4)) != std::future_status::ready)
        {
            std::fprintf (stderr, "Creating instances on %d threads at once hung\n", numThreads);
            std::fflush (stderr);
            std::_Exit (1);
        }
    }

    //==============================================================================
    void createClapInstancesOnManyThreads()
    {
        ClapModule module;
        ASSERT_NE (module.factory, nullptr);
        std::atomic<int> created { 0 }, failed { 0 };

        runTogether ([&] (int thread, int round)
        {
            // Hosts of both kinds at once: one drives JUCE's loop with its
            // timer, the other leaves it to JUCE's own message thread.
            ClapTestHost host (thread % 2 == 0 ? HostOffers {} : HostOffers::none());
            ClapInstance instance (module, host);

            if (instance.plugin == nullptr)
            {
                ++failed;
                return;
            }

            ++created;

            if (round % 8 == thread % 8 && instance.activate (48000.0, 64))
            {
                StereoBlock block (64);
                InputEvents events;
                OutputEvents sent;
                events.note (CLAP_EVENT_NOTE_ON, 0, 60);
                block.run (instance.plugin, events, sent);
                instance.deactivate();
            }

            if (thread % 2 == 0)
                host.tickTimers (instance.plugin);
        });

        EXPECT_EQ (failed.load(), 0);
        EXPECT_EQ (created.load(), numThreads * rounds());

        // JUCE is still sound afterwards: a new instance works.
        ClapTestHost host;
        ClapInstance last (module, host);
        ASSERT_NE (last.plugin, nullptr);
        ASSERT_NE (last.params, nullptr);
        EXPECT_EQ (last.params->count (last.plugin), 70u);
        EXPECT_DOUBLE_EQ (last.value (last.info (48).id), 1.0) << "Mix at its default";
    }

    //==============================================================================
    // The VST3 module as a host loads it, after the test chose its display.
    void createVst3InstancesOnManyThreads()
    {
        void* handle = loadModule (KELVANE_VST3_BINARY);
        ASSERT_NE (handle, nullptr) << moduleError();

        using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();
        const auto getFactory = reinterpret_cast<GetFactoryFunction> (moduleSymbol (handle, "GetPluginFactory"));
        const auto entry = reinterpret_cast<bool (*) (void*)> (moduleSymbol (handle, "ModuleEntry"));
        const auto exit = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "ModuleExit"));
        ASSERT_NE (getFactory, nullptr);
        ASSERT_TRUE (entry != nullptr && entry (handle));

        {
            Ref<IPluginFactory> factory (getFactory());
            ASSERT_TRUE (factory);
            std::atomic<int> created { 0 }, failed { 0 };

            runTogether ([&] (int thread, int round)
            {
                // Some threads ask for the factory themselves, as scanners do.
                Ref<IPluginFactory> ownFactory;
                IPluginFactory* useFactory = factory.get();

                if ((thread + round) % 3 == 0)
                {
                    ownFactory = Ref<IPluginFactory> (getFactory());
                    useFactory = ownFactory.get();
                }

                PClassInfo component, controller;

                if (useFactory == nullptr || useFactory->getClassInfo (0, &component) != kResultOk
                    || useFactory->getClassInfo (1, &controller) != kResultOk)
                {
                    ++failed;
                    return;
                }

                void* object = nullptr;

                if (useFactory->createInstance (component.cid, Vst::IComponent_iid, &object) != kResultOk || object == nullptr)
                {
                    ++failed;
                    return;
                }

                Ref<Vst::IComponent> instance (static_cast<Vst::IComponent*> (object));
                object = nullptr;

                if (useFactory->createInstance (controller.cid, Vst::IEditController_iid, &object) != kResultOk || object == nullptr)
                {
                    ++failed;
                    return;
                }

                Ref<Vst::IEditController> editController (static_cast<Vst::IEditController*> (object));

                if (instance->initialize (nullptr) == kResultOk && editController->initialize (nullptr) == kResultOk)
                    ++created;
                else
                    ++failed;

                editController->terminate();
                instance->terminate();
            });

            EXPECT_EQ (failed.load(), 0);
            EXPECT_EQ (created.load(), numThreads * rounds());

            // JUCE is still sound afterwards.
            PClassInfo component;
            void* object = nullptr;
            ASSERT_EQ (factory->getClassInfo (0, &component), kResultOk);
            ASSERT_EQ (factory->createInstance (component.cid, Vst::IComponent_iid, &object), kResultOk);
            Ref<Vst::IComponent> last (static_cast<Vst::IComponent*> (object));
            EXPECT_EQ (last->initialize (nullptr), kResultOk);
            EXPECT_EQ (last->terminate(), kResultOk);
        }

        if (exit != nullptr)
            exit();

        unloadModule (handle);
    }

    // Without a display JUCE's windowing has nothing to connect to (a name no
    // server answers: with none at all JUCE would try :0); with one (the test
    // program runs on its own virtual display) it connects.
    void withoutADisplay()
    {
        setenv ("DISPLAY", kelvane::testing::headlessDisplayName, 1);
    }

    bool hasADisplay()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && std::string (display) != kelvane::testing::headlessDisplayName;
    }
}

TEST (ConcurrentCreation, ClapInstancesOnManyThreadsWithoutADisplay)
{
    withoutADisplay();
    createClapInstancesOnManyThreads();
}

TEST (ConcurrentCreation, ClapInstancesOnManyThreadsWithADisplay)
{
    ASSERT_TRUE (hasADisplay());
    createClapInstancesOnManyThreads();
}

TEST (ConcurrentCreation, Vst3InstancesOnManyThreadsWithoutADisplay)
{
    withoutADisplay();
    createVst3InstancesOnManyThreads();
}

TEST (ConcurrentCreation, Vst3InstancesOnManyThreadsWithADisplay)
{
    ASSERT_TRUE (hasADisplay());
    createVst3InstancesOnManyThreads();
}
