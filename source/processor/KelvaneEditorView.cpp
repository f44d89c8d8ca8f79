/*
 * Forwards each editor action to the processor one for one. It also holds the processor's two
 * links to the editor layer: the view of references it hands out and the editor it asks that layer
 * to build.
 */
#include "KelvaneEditorView.h"

#include "Kelvane.h"

namespace kelvane
{
void KelvaneEditorActions::loadPresetFile (const juce::String& path)
{
    processor.loadPresetFile (path);
}

juce::Result KelvaneEditorActions::savePresetFile (const juce::File& file, const std::function<void (juce::XmlElement&)>& amend)
{
    return processor.savePresetFile (file, amend);
}

void KelvaneEditorActions::copySettingsToClipboard()
{
    processor.copySettingsToClipboard();
}

void KelvaneEditorActions::pasteSettingsFromClipboard()
{
    processor.pasteSettingsFromClipboard();
}

void KelvaneEditorActions::setRingModBands (uint64_t mask)
{
    processor.setRingModBands (mask);
}

juce::MidiKeyboardState& KelvaneEditorActions::getKeyboardState() noexcept
{
    return processor.getKeyboardState();
}

tavric::PluginNotifications& KelvaneEditorActions::getNotifications() noexcept
{
    return processor.getNotifications();
}

tavric::SharedData& KelvaneEditorActions::getDisplayWorker() noexcept
{
    return processor.getDisplayWorker();
}

//==============================================================================
KelvaneEditorView Kelvane::getEditorView() noexcept
{
    // The view holds only references, so it stays valid only while the processor and the members
    // it names exist.
    return { parameters, displaySnapshot, getViewSettings(), editorActions };
}

juce::AudioProcessorEditor* Kelvane::createEditor()
{
    // The editor itself comes from the editor layer, given this processor and a fresh view of it.
    return createKelvaneEditor (*this, getEditorView());
}
}
