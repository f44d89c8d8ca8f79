#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace kelvane::clap
{
    struct EditorSize
    {
        int width = 0, height = 0;

        bool operator== (const EditorSize& other) const noexcept { return width == other.width && height == other.height; }
        bool operator!= (const EditorSize& other) const noexcept { return ! operator== (other); }
    };

    // The size an editor kept by `constrainer` takes when a host proposes
    // width x height: within its limits and, when it has a fixed aspect ratio,
    // the largest size on that ratio that fits inside the proposal (never below
    // the minimum). A size already within a pixel of the ratio is kept, so the
    // answer is its own answer. Without a constrainer only 1 .. INT_MAX holds.
    EditorSize fitToConstrainer (uint32_t width, uint32_t height,
                                 const juce::ComponentBoundsConstrainer* constrainer) noexcept;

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

        const clap_host_t& host;
        const clap_host_gui_t* hostGui = nullptr;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool settingSizeForHost = false;
    };
}
