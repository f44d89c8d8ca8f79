#pragma once

#include "KelvaneDisplaySnapshot.h"
#include "KelvaneParameters.h"
#include "settings/PluginNotifications.h"
#include "tavric/SharedData.h"
#include "tavric/TavricViewSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

namespace kelvane
{
    class Kelvane;

    // What the editor asks the processor to do beyond changing parameters:
    // preset files and the clipboard, the ring-mod set, the on-screen notes,
    // the maker's notices and the display worker. Message thread only.
    class KelvaneEditorActions
    {
    public:
        explicit KelvaneEditorActions (Kelvane& processorToAsk) noexcept : processor (processorToAsk) {}

        void loadPresetFile (const juce::String& path);
        juce::Result savePresetFile (const juce::File& file, const std::function<void (juce::XmlElement&)>& amend);
        void copySettingsToClipboard();
        void pasteSettingsFromClipboard();

        void setRingModBands (uint64_t mask);

        juce::MidiKeyboardState& getKeyboardState() noexcept;
        tavric::PluginNotifications& getNotifications() noexcept;
        tavric::SharedData& getDisplayWorker() noexcept;

    private:
        Kelvane& processor;

        JUCE_DECLARE_NON_COPYABLE (KelvaneEditorActions)
    };

    // The editor's whole view of the processor: the parameters (read, and
    // changed through gestures), the display snapshot the processor publishes,
    // the message-thread view settings, and the actions above. It never
    // names the processor's engine or its chain.
    struct KelvaneEditorView
    {
        const KelvaneParameters& parameters;
        const KelvaneDisplaySnapshot& display;
        tavric::TavricViewSettings& viewSettings;
        KelvaneEditorActions& actions;
    };

    // Defined by the editor layer, which the processor does not include: the
    // editor of a processor, built on its view.
    juce::AudioProcessorEditor* createKelvaneEditor (juce::AudioProcessor& processor, const KelvaneEditorView& view);

    // Also the editor layer's: asked as an instance is made, it readies on the
    // message thread what the first editor would otherwise wait for (its faces).
    void prepareKelvaneEditorSoon();
}
