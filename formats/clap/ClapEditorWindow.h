#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace kelvane::clap
{
    // The processor's editor embedded in the host's window (x11 on Linux, win32
    // on Windows). Every call comes from the host's main thread; while JUCE's
    // own message thread runs the loop, each takes the message-thread lock.
    class ClapEditorWindow : private juce::ComponentListener
    {
    public:
        static const char* windowApi() noexcept;

        ClapEditorWindow (juce::AudioProcessor& processor, const clap_host_t& host);
        ~ClapEditorWindow() override;

        bool isValid() const noexcept { return editor != nullptr; }

        bool setParent (const clap_window_t& window);
        bool getSize (uint32_t& width, uint32_t& height) const;
        bool canResize() const;
        bool getResizeHints (clap_gui_resize_hints_t& hints) const;
        bool adjustSize (uint32_t& width, uint32_t& height) const;
        bool setSize (uint32_t width, uint32_t height);
        bool setVisible (bool shouldBeVisible);

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void constrain (int& width, int& height) const;

        const clap_host_t& host;
        const clap_host_gui_t* hostGui = nullptr;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool settingSizeForHost = false;
    };
}
