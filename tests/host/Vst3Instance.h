/*
 * Drives one VST3 module the way a host does. Vst3Module loads the library, calls the platform's
 * entry function and fetches the plugin factory, and undoes those steps in reverse when destroyed.
 * Vst3Instance asks that factory for the first audio-effect class and the first controller class,
 * initialises both, connects them when each offers a connection point, and maps parameter titles
 * to IDs. Callers check isReady, call activate, then call process once per block, passing a
 * Vst3Events and a Vst3ParameterChanges for that block. The instance holds objects made by the
 * module's code, so it has to be destroyed before the Vst3Module it came from.
 */
#pragma once

// One instance of the VST3 module as a host drives it: component and edit
// controller, connected, processing stereo blocks with notes and parameter
// changes, saving and restoring state, and showing the editor.

#include "RawVst3Host.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::testing
{
    //==============================================================================
    // The module loaded and entered; left and unloaded on destruction.
    class Vst3Module
    {
    public:
        explicit Vst3Module (const char* path)
        {
            // When loading fails, the constructor stops here with entered false and no factory,
            // and the destructor returns at its null-handle check.
            handle = loadModule (path);

            if (handle == nullptr)
            {
                error = moduleError();
                return;
            }

           #if defined (_WIN32)
            // On Windows the entry function takes no argument; elsewhere ModuleEntry is given the
            // handle. The destructor calls the matching exit only when this entry succeeded.
            auto entry = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "InitDll"));
            entered = entry != nullptr && entry();
           #else
            auto entry = reinterpret_cast<bool (*) (void*)> (moduleSymbol (handle, "ModuleEntry"));
            entered = entry != nullptr && entry (handle);
           #endif

            using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();
            // The symbol is looked up even when entry failed, but it is called only after a
            // successful entry.
            auto getFactory = reinterpret_cast<GetFactoryFunction> (moduleSymbol (handle, "GetPluginFactory"));

            if (entered && getFactory != nullptr)
                factory = Ref<IPluginFactory> (getFactory());

            // Any failure leaves the factory empty: a missing or failing entry, a missing
            // GetPluginFactory, or a null factory. Callers test factory, or read error.
            if (! factory)
                error = "the module's entry or factory failed";
        }

        ~Vst3Module()
        {
            // The factory is released before the exit call and the unload, because its code lives
            // in the module.
            factory.reset();

            if (handle == nullptr)
                return;

           #if defined (_WIN32)
            auto exit = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "ExitDll"));
           #else
            auto exit = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "ModuleExit"));
           #endif

            if (entered && exit != nullptr)
                exit();

            unloadModule (handle);
        }

        // Copying is deleted because two copies would exit and unload the same handle twice.
        Vst3Module (const Vst3Module&) = delete;
        Vst3Module& operator= (const Vst3Module&) = delete;

        void* handle = nullptr;
        bool entered = false;
        Ref<IPluginFactory> factory;
        std::string error;
    };

    //==============================================================================
    // Note events for one block.
    class Vst3Events final : public Vst::IEventList
    {
    public:
        // Each call appends one event on bus 0, channel 0, with noteId -1. The velocity fills
        // noteOn or noteOff as the case may be. Events stay in the order they were added and are
        // never cleared here, so a list reused for another block keeps them until its vector is
        // cleared.
        void note (int32 sampleOffset, int16 pitch, bool on, float velocity = 0.8f)
        {
            Vst::Event event {};
            event.busIndex = 0;
            event.sampleOffset = sampleOffset;

            if (on)
            {
                event.type = Vst::Event::kNoteOnEvent;
                event.noteOn.channel = 0;
                event.noteOn.pitch = pitch;
                event.noteOn.velocity = velocity;
                event.noteOn.noteId = -1;
            }
            else
            {
                event.type = Vst::Event::kNoteOffEvent;
                event.noteOff.channel = 0;
                event.noteOff.pitch = pitch;
                event.noteOff.velocity = velocity;
                event.noteOff.noteId = -1;
            }

            events.push_back (event);
        }

        int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

        // An out-of-range index returns kResultFalse and leaves e untouched.
        tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
        {
            if (index < 0 || index >= (int32) events.size())
                return kResultFalse;

            e = events[(size_t) index];
            return kResultOk;
        }

        // The plugin cannot add events, so the list is read-only from its side.
        tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultFalse; }

        // Only IEventList and FUnknown are answered.
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameUid (iid, Vst::IEventList_iid) || sameUid (iid, FUnknown_iid))
            {
                *obj = this;
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        // These objects are not reference counted. The caller owns each one and must keep it alive
        // through the process call it is passed to.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        std::vector<Vst::Event> events;
    };

    // Parameters set at the start of one block, one queue each.
    class Vst3ParameterChanges final : public Vst::IParameterChanges
    {
    public:
        // Each call adds a separate queue, even for an ID already set.
        void set (Vst::ParamID id, Vst::ParamValue value)
        {
            queues.push_back (std::make_unique<SingleParameterChange> (id, value));
        }

        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

        // An out-of-range index gives nullptr rather than an error code.
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
        }

        // The plugin gets no queue back from this, so output changes cannot be written here.
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

        // Every interface request is refused, FUnknown included.
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        // Holding each queue through a unique_ptr keeps its address fixed as more are added, so
        // pointers from getParameterData stay valid.
        std::vector<std::unique_ptr<SingleParameterChange>> queues;
    };

    //==============================================================================
    class Vst3Instance
    {
    public:
        // Every failing step returns early with initialised still false, so isReady reports false
        // and the destructor skips terminate.
        explicit Vst3Instance (Vst3Module& module)
        {
            if (! module.factory)
                return;

            factory = queryAs<IPluginFactory3> (module.factory.get(), IPluginFactory3_iid);

            if (! factory)
                return;

            // createClass takes the first factory class of each category that creates an instance.
            component = createClass<Vst::IComponent> (kVstAudioEffectClass, Vst::IComponent_iid);
            controller = createClass<Vst::IEditController> (kVstComponentControllerClass, Vst::IEditController_iid);

            // Both are initialised with no host context. If either fails, neither one is
            // terminated later, even one whose initialize succeeded.
            if (! component || ! controller
                || component->initialize (nullptr) != kResultOk || controller->initialize (nullptr) != kResultOk)
                return;

            // initialised is set before the processor is queried, which is why isReady also checks
            // processor.
            initialised = true;
            processor = queryAs<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid);
            componentPoint = queryAs<Vst::IConnectionPoint> (component.get(), Vst::IConnectionPoint_iid);
            controllerPoint = queryAs<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid);

            // The connection is made both ways only when both sides support it. The destructor
            // disconnects under the same condition.
            if (componentPoint && controllerPoint)
            {
                componentPoint->connect (controllerPoint.get());
                controllerPoint->connect (componentPoint.get());
            }

            // Parameters whose info cannot be read are skipped. Each title unit is cast to char,
            // so plain ASCII titles come through unchanged. For duplicate titles, emplace keeps
            // the first ID.
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};

                if (controller->getParameterInfo (i, info) == kResultOk)
                {
                    std::string title;

                    for (const auto* c = info.title; *c != 0; ++c)
                        title += (char) *c;

                    parameterIds.emplace (title, info.id);
                }
            }
        }

        ~Vst3Instance()
        {
            // Processing stops before the connections are broken and both objects are terminated.
            deactivate();

            if (componentPoint && controllerPoint)
            {
                componentPoint->disconnect (controllerPoint.get());
                controllerPoint->disconnect (componentPoint.get());
            }

            if (initialised)
            {
                controller->terminate();
                component->terminate();
            }
        }

        Vst3Instance (const Vst3Instance&) = delete;
        Vst3Instance& operator= (const Vst3Instance&) = delete;

        bool isReady() const { return initialised && processor; }

        // This is the largest ParamID value, returned by parameterId as "not found".
        static constexpr Vst::ParamID noParameter = 0xffffffffu;

        // The parameter's ID by its name; noParameter when there is none.
        Vst::ParamID parameterId (const std::string& name) const
        {
            const auto found = parameterIds.find (name);
            return found != parameterIds.end() ? found->second : noParameter;
        }

        // Requires isReady. The first bus is activated for audio input, audio output and event
        // input, each only where the component reports one. If setup or setActive fails, the
        // result is false with active still false, while the buses stay activated. The result of
        // setProcessing is ignored.
        bool activate (double rate, int32 maximumBlock)
        {
            for (auto [type, direction] : { std::pair { Vst::kAudio, Vst::kInput }, std::pair { Vst::kAudio, Vst::kOutput },
                                            std::pair { Vst::kEvent, Vst::kInput } })
                if (component->getBusCount (type, direction) > 0)
                    component->activateBus (type, direction, 0, true);

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlock, rate };
            // Stored for the process context of every later block.
            sampleRate = rate;

            if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
                return false;

            active = true;
            processor->setProcessing (true);
            return true;
        }

        // Does nothing unless activate succeeded, so the destructor and repeated calls are
        // harmless.
        void deactivate()
        {
            if (! active)
                return;

            processor->setProcessing (false);
            component->setActive (false);
            active = false;
        }

        // Processes one stereo block in place in left and right.
        tresult process (float* left, float* right, int32 numSamples, Vst3Events* events, Vst3ParameterChanges* changes)
        {
            // The input is copied so the plugin reads unchanged samples while it writes its output
            // into the same left and right arrays. A numSamples of 0 gives empty copies.
            std::vector<float> inLeft (left, left + numSamples), inRight (right, right + numSamples);
            float* inputs[] = { inLeft.data(), inRight.data() };
            float* outputs[] = { left, right };

            Vst::AudioBusBuffers input {}, output {};
            input.numChannels = 2;
            input.channelBuffers32 = inputs;
            output.numChannels = 2;
            output.channelBuffers32 = outputs;

            // Reports playback at 120 BPM. The project time is the sample count of all earlier
            // blocks: after two 512-sample blocks, the third starts at 1024.
            Vst::ProcessContext context {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
            context.sampleRate = sampleRate;
            context.tempo = 120.0;
            context.projectTimeSamples = samplesProcessed;

            // One stereo bus in and one out. events and changes may be null when a block has none.
            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &input;
            data.outputs = &output;
            data.inputEvents = events;
            data.inputParameterChanges = changes;
            data.processContext = &context;

            // The counter advances before the call, whatever the call returns.
            samplesProcessed += numSamples;
            return processor->process (data);
        }

        // A failed getState gives an empty vector, which cannot be told apart from an empty state.
        std::vector<uint8_t> saveState()
        {
            MemoryStream stream;
            return component->getState (&stream) == kResultOk ? stream.bytes : std::vector<uint8_t> {};
        }

        // Only the component's result is returned; the controller's result is ignored.
        tresult loadState (const std::vector<uint8_t>& bytes)
        {
            MemoryStream stream;
            stream.bytes = bytes;
            const auto result = component->setState (&stream);

            // A host hands the same state to the controller.
            stream.position = 0;
            // setState has moved the stream's position, so it was rewound above before the
            // controller reads the same bytes.
            controller->setComponentState (&stream);
            return result;
        }

        Ref<IPlugView> createEditor()
        {
            return Ref<IPlugView> (controller->createView (Vst::ViewType::kEditor));
        }

        Ref<IPluginFactory3> factory;
        Ref<Vst::IComponent> component;
        Ref<Vst::IEditController> controller;
        Ref<Vst::IAudioProcessor> processor;

    private:
        // Classes whose info cannot be read, or whose category differs, are skipped. The first
        // class that creates an instance wins, and the result is an empty Ref when none does. The
        // static_cast relies on iid matching Interface.
        template <typename Interface>
        Ref<Interface> createClass (const char* category, const TUID iid)
        {
            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info;

                if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, category) != 0)
                    continue;

                void* object = nullptr;

                if (factory->createInstance (info.cid, iid, &object) == kResultOk && object != nullptr)
                    return Ref<Interface> (static_cast<Interface*> (object));
            }

            return {};
        }

        Ref<Vst::IConnectionPoint> componentPoint, controllerPoint;
        std::map<std::string, Vst::ParamID> parameterIds;
        // Stays at 44100 until activate sets it. samplesProcessed is never reset, so the project
        // time keeps counting across a deactivate and a later activate.
        double sampleRate = 44100.0;
        int64 samplesProcessed = 0;
        bool initialised = false, active = false;
    };
}
