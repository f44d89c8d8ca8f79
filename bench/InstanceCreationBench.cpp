// What an instance costs a host: the built modules loaded as hosts load them,
// and 64 instances made and activated in one process (48 kHz, blocks of up
// to 512), as a project with many tracks opens. The instances are taken
// down again outside the timing, and the freed memory handed back to the
// system, so that every round meets fresh pages as a host opening a project
// does. The CPU time is the whole process's, threads the modules start
// included. Notifications are off in the benchmark's own home.

#include "BenchHome.h"
#include "ClapHost.h"
#include "ModuleLibrary.h"

#include <benchmark/benchmark.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
    constexpr int instancesPerProject = 64;
    constexpr double sampleRate = 48000.0;
    constexpr int32 maximumBlock = 512;

    const BenchHome home;

    // Wall and whole-process CPU time of the timed part, shown per instance.
    struct PerInstance
    {
        static double processSeconds()
        {
            timespec t {};
            clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
            return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
        }

        void start()
        {
            wallStart = std::chrono::steady_clock::now();
            cpuStart = processSeconds();
        }

        void stop()
        {
            wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
            cpu += processSeconds() - cpuStart;
            instances += instancesPerProject;
        }

        void report (benchmark::State& state) const
        {
            state.counters["ms_per_instance"] = 1000.0 * wall / (double) instances;
            state.counters["cpu_ms_per_instance"] = 1000.0 * cpu / (double) instances;
        }

        std::chrono::steady_clock::time_point wallStart;
        double cpuStart = 0.0, wall = 0.0, cpu = 0.0;
        int64_t instances = 0;
    };

    //==============================================================================
    struct Vst3Module
    {
        Vst3Module()
        {
            handle = kelvane::testing::loadModule (KELVANE_VST3_BINARY);
            auto enter = reinterpret_cast<bool (*) (void*)> (kelvane::testing::moduleSymbol (handle, "ModuleEntry"));
            auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*)()> (kelvane::testing::moduleSymbol (handle, "GetPluginFactory"));

            if (enter == nullptr || getFactory == nullptr || ! enter (handle) || (factory = getFactory()) == nullptr)
                std::abort();

            PClassInfo info;

            for (int32 i = 0; i < factory->countClasses(); ++i)
                if (factory->getClassInfo (i, &info) == kResultOk)
                {
                    if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                        std::memcpy (componentClass, info.cid, sizeof (TUID));
                    else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                        std::memcpy (controllerClass, info.cid, sizeof (TUID));
                }
        }

        template <typename Interface>
        Interface* create (const TUID cid, const TUID iid) const
        {
            void* object = nullptr;
            return factory->createInstance (cid, iid, &object) == kResultOk ? static_cast<Interface*> (object) : nullptr;
        }

        void* handle = nullptr;
        IPluginFactory* factory = nullptr;
        TUID componentClass {}, controllerClass {};
    };

    // A host's instance: component and controller made and initialised, the
    // buses on, processing set up and the component active.
    struct Vst3Instance
    {
        explicit Vst3Instance (const Vst3Module& module)
        {
            component = module.create<Vst::IComponent> (module.componentClass, Vst::IComponent_iid);
            controller = module.create<Vst::IEditController> (module.controllerClass, Vst::IEditController_iid);

            if (component == nullptr || controller == nullptr
                || component->initialize (nullptr) != kResultOk || controller->initialize (nullptr) != kResultOk)
                std::abort();

            void* object = nullptr;
            if (component->queryInterface (Vst::IAudioProcessor_iid, &object) != kResultOk)
                std::abort();

            processor = static_cast<Vst::IAudioProcessor*> (object);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlock, sampleRate };

            if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
                std::abort();
        }

        ~Vst3Instance()
        {
            component->setActive (false);
            processor->release();
            controller->terminate();
            component->terminate();
            controller->release();
            component->release();
        }

        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
    };

    // Loaded once for the whole run, as a host keeps it.
    const Vst3Module& vst3Module()
    {
        static const Vst3Module module;
        return module;
    }

    void vst3CreateAndActivate (benchmark::State& state)
    {
        const auto& module = vst3Module();
        delete new Vst3Instance (module); // JUCE and its message thread start with the first

        // ...and that thread then makes the editor's faces, once per process.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        malloc_trim (0);
        PerInstance cost;

        for (auto _ : state)
        {
            std::vector<std::unique_ptr<Vst3Instance>> instances;
            cost.start();

            for (int i = 0; i < instancesPerProject; ++i)
                instances.push_back (std::make_unique<Vst3Instance> (module));

            cost.stop();
            state.PauseTiming();
            instances.clear();
            malloc_trim (0);
            state.ResumeTiming();
        }

        cost.report (state);
    }

    //==============================================================================
    const kelvane::testing::ClapModule& clapModule()
    {
        static const kelvane::testing::ClapModule module;

        if (module.factory == nullptr)
            std::abort();

        return module;
    }

    const clap_plugin_t* clapInstance (const kelvane::testing::ClapModule& module, kelvane::testing::ClapTestHost& host)
    {
        const auto* plugin = module.factory->create_plugin (module.factory, host.get(), "com.Ovaltrix.Kelvane");

        if (plugin == nullptr || ! plugin->init (plugin) || ! plugin->activate (plugin, sampleRate, 1, (uint32_t) maximumBlock))
            std::abort();

        return plugin;
    }

    void clapDestroy (const clap_plugin_t* plugin)
    {
        plugin->deactivate (plugin);
        plugin->destroy (plugin);
    }

    void clapCreateAndActivate (benchmark::State& state)
    {
        const auto& module = clapModule();
        kelvane::testing::ClapTestHost host;
        clapDestroy (clapInstance (module, host));
        malloc_trim (0);
        PerInstance cost;

        for (auto _ : state)
        {
            std::vector<const clap_plugin_t*> instances;
            cost.start();

            for (int i = 0; i < instancesPerProject; ++i)
                instances.push_back (clapInstance (module, host));

            cost.stop();
            state.PauseTiming();
            for (auto* plugin : instances)
                clapDestroy (plugin);
            malloc_trim (0);
            state.ResumeTiming();
        }

        cost.report (state);
    }
}

// The time is for 64 instances; the counters show one.
BENCHMARK (vst3CreateAndActivate)->Name ("VST3 create and activate 64 instances")->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime()->Iterations (5);
BENCHMARK (clapCreateAndActivate)->Name ("CLAP create and activate 64 instances")->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime()->Iterations (5);

BENCHMARK_MAIN();
