#pragma once

#include "ClapEditorWindow.h"
#include "ClapEvents.h"
#include "ClapExtensions.h"
#include "ClapMessageLoop.h"
#include "ClapParameters.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace kelvane::clap
{
    // One CLAP plug-in instance around one processor, which it owns: the CLAP
    // plug-in object, its extensions, and their translation to the processor.
    class ClapJuceWrapper : private juce::AudioProcessorListener,
                            private EventTarget
    {
    public:
        ClapJuceWrapper (const clap_plugin_descriptor_t& descriptor, const clap_host_t& host,
                         std::unique_ptr<juce::AudioProcessor> processor);
        ~ClapJuceWrapper() override;

        const clap_plugin_t* getPlugin() const noexcept { return &plugin; }

        // The largest block handed to the processor at once; longer host
        // blocks are processed in pieces.
        static constexpr uint32_t largestBlock = 8192;

        // JUCE's start-up count, its shared GUI state and its message thread
        // cannot be touched from several threads at once: every creation,
        // init and destruction of an instance holds this.
        static std::recursive_mutex& instanceLifetimeLock();

        // A state longer than this is not one of ours.
        static size_t largestState() noexcept;

    private:
        static ClapJuceWrapper* from (const clap_plugin_t* plugin) noexcept;
        static const void* extensionFor (const char* id, bool hasEditor);

        //==============================================================================
        bool init();
        bool activate (double sampleRate, uint32_t minimumFrames, uint32_t maximumFrames);
        void deactivate();
        bool startProcessing();
        void stopProcessing();
        void reset();
        clap_process_status process (const clap_process_t& process);
        void onMainThread();

        //==============================================================================
        uint32_t countAudioPorts (bool isInput) const;
        bool getAudioPort (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
        uint32_t countNotePorts (bool isInput) const;
        bool getNotePort (uint32_t index, bool isInput, clap_note_port_info_t& info) const;

        bool getParameterInfo (uint32_t index, clap_param_info_t& info) const;
        bool getParameterValue (clap_id id, double& value) const;
        bool parameterValueToText (clap_id id, double value, char* display, uint32_t size) const;
        bool parameterTextToValue (clap_id id, const char* display, double& value) const;
        void flushParameters (const clap_input_events_t* in, const clap_output_events_t* out);

        bool saveState (const clap_ostream_t* stream);
        bool loadState (const clap_istream_t* stream);

        uint32_t getLatency() const;
        uint32_t getTail() const;
        bool setRenderMode (clap_plugin_render_mode mode);

        bool isGuiApiSupported (const char* api, bool isFloating) const;
        bool createGui (const char* api, bool isFloating);
        void destroyGui();

        void onTimer (clap_id timerId);
        void onFd (int fd, clap_posix_fd_flags_t flags);

        //==============================================================================
        // From the processor: the editor's edits go to the host; a latency
        // change on the audio thread becomes a restart request.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

        // From the host's events.
        void parameterValue (clap_id id, double value) override;
        void transport (const clap_event_transport_t& transport) override;

        void setParameterFromHost (int index, double clapValue);
        void requestParameterFlush();
        void processChunk (const clap_process_t& process, uint32_t start, uint32_t numFrames, bool isLast);

        template <typename Extension>
        const Extension* hostExtension (const char* id) const
        {
            return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
        }

        //==============================================================================
        // JUCE stays up for the whole life of the instance; its message thread
        // (on Linux) stops before JUCE shuts down.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
       #if JUCE_LINUX || JUCE_BSD
        JuceMessageThreadReference messageThread;
        std::unique_ptr<HostDrivenMessageLoop> hostLoop;
       #endif

        const clap_host_t& host;
        const clap_host_params_t* hostParams = nullptr;
        const clap_host_latency_t* hostLatency = nullptr;

        std::unique_ptr<juce::AudioProcessor> processor;
        ParameterTable parameters;
        OutgoingParameterChanges outgoing;
        ClapPlayHead playHead;
        std::unique_ptr<ClapEditorWindow> editorWindow;

        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        uint32_t blockSize = 0;
        double activeSampleRate = 0.0;

        bool initialised = false;
        std::atomic<bool> active { false };
        uint32_t reportedLatency = 0;
        std::atomic<bool> restartRequested { false };

        clap_plugin_t plugin {};
    };
}
