// Writes seed inputs for every fuzz target from the plug-in's own output:
// host states, a saved preset, the clipboard text, both settings files and
// the parameters' value texts. Usage: kelvane_fuzz_seeds <folder>

#include "FuzzSupport.h"

#include "processor/Kelvane.h"
#include "settings/GlobalSettings.h"

#include <iostream>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    void write (const juce::File& file, const void* data, size_t size)
    {
        writeFile (file, static_cast<const uint8_t*> (data), size);
    }

    void write (const juce::File& file, const juce::String& text)
    {
        write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    void writeProcessorSeeds (const juce::File& out, Kelvane& processor, const juce::String& name)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        write (out.getChildFile ("host_state/" + name + ".bin"), state.getData(), state.getSize());
        write (out.getChildFile ("xml_reader/state-" + name + ".xml"), static_cast<const char*> (state.getData()) + 8, state.getSize() - 9);

        const auto clipboard = processor.createSettingsXml()->toString();
        write (out.getChildFile ("clipboard/" + name + ".xml"), clipboard);
        write (out.getChildFile ("xml_reader/clipboard-" + name + ".xml"), clipboard);

        const auto preset = juce::File ("~").getChildFile ("seed.qzp");
        processor.savePresetFile (preset);
        for (auto* target : { "preset_file", "init_preset", "xml_reader" })
            preset.copyFileTo (out.getChildFile (juce::String (target) + "/preset-" + name + ".qzp"));

        for (auto* parameter : processor.getParameters())
            write (out.getChildFile ("number_text/" + parameter->getName (50).removeCharacters (" ") + "-" + name + ".txt"),
                   parameter->getCurrentValueAsText());

        write (out.getChildFile ("preset_path/" + name + ".txt"), processor.presetPath + "\n" + preset.getFullPathName());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvane_fuzz_seeds <folder>\n";
        return 2;
    }

    // Resolved before HOME moves.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    useFreshHome();
    initialiseJuce();

    {
        Kelvane processor;
        writeProcessorSeeds (out, processor, "new");

        juce::Random random (7);
        for (auto* parameter : processor.getParameters())
            parameter->setValue (random.nextFloat());

        processor.setRingModBands (0x123456789abcULL);
        processor.presetPath = "Bank/Category/N\xc3\xa4me & \"more\".qzp";
        processor.lockedParameterList = "Mix|Band 3";
        writeProcessorSeeds (out, processor, "changed");
    }

    GlobalSettings settings;
    settings.reloadGlobalSettings();
    settings.reloadProductSettings();

    for (auto* key : { "QZ-pn1", "QZ-LHMouse", "QZ-AccelerateGUI", "QZ-DarkMode" })
        settings.setGlobalInt (key, 1);

    settings.setProductInt ("QZ-KelvanePalette", 3);
    settings.setProductInt ("QZ-KelvaneCRT", 0);
    settings.setProductDouble ("WindowSize", 1.25);
    settings.setProductDouble ("Brightness", -0.1);
    settings.setProductDouble ("Contrast", 0.45);
    settings.saveGlobalSettings();
    settings.saveProductSettings();

    for (auto* target : { "settings_files", "xml_reader" })
    {
        juce::File (settings.getGlobalSettingsFile()).copyFileTo (out.getChildFile (juce::String (target) + "/Ovaltrix.qzs"));
        juce::File (settings.getProductSettingsFile()).copyFileTo (out.getChildFile (juce::String (target) + "/Kelvane.qzs"));
    }

    return 0;
}
