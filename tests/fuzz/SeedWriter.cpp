// Writes seed inputs for every fuzz target from the plug-in's own output:
// host states, a saved preset, the clipboard text, both settings files and
// the parameters' value texts, and notices. Usage: kelvane_fuzz_seeds <folder>

#include "FuzzSupport.h"

#include "presets/PresetLibrary.h"
#include "presets/PresetFavourites.h"
#include "presets/PresetMetadata.h"
#include "processor/Kelvane.h"
#include "settings/GlobalSettings.h"
#include "settings/NoticeNames.h"

#include "PluginIdentity.h"

#include <iostream>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    // Casts to bytes so `writeFile` can take the raw block of a memory block or a string.
    void write (const juce::File& file, const void* data, size_t size)
    {
        writeFile (file, static_cast<const uint8_t*> (data), size);
    }

    // Writes the text's UTF-8 bytes only, with no terminating zero, so a seed holds exactly the
    // text.
    void write (const juce::File& file, const juce::String& text)
    {
        write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Writes one processor's seeds under the given name suffix: its host state, its settings XML,
    // a saved preset copied to four targets, a rated copy for two targets, each parameter's value
    // text and a preset path pair.
    void writeProcessorSeeds (const juce::File& out, Kelvane& processor, const juce::String& name)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        write (out.getChildFile ("host_state/" + name + ".bin"), state.getData(), state.getSize());
        // Only the state with its first 8 bytes and last byte dropped goes to the XML reader's
        // folder; the state is taken to hold at least nine bytes.
        write (out.getChildFile ("xml_reader/state-" + name + ".xml"), static_cast<const char*> (state.getData()) + 8, state.getSize() - 9);

        const auto clipboard = processor.createSettingsXml()->toString();
        write (out.getChildFile ("clipboard/" + name + ".xml"), clipboard);
        write (out.getChildFile ("xml_reader/clipboard-" + name + ".xml"), clipboard);

        // This file is also the source of the bank presets in `main`, so it still holds the last
        // processor's rated preset when they are copied.
        const auto preset = juce::File ("~").getChildFile ("seed.qzp");
        processor.savePresetFile (preset);
        // The folders are made first because `copyFileTo` below writes straight into them.
        for (auto* target : { "preset_file", "init_preset", "xml_reader", "preset_metadata" })
            out.getChildFile (target).createDirectory();

        for (auto* target : { "preset_file", "init_preset", "xml_reader", "preset_metadata" })
            preset.copyFileTo (out.getChildFile (juce::String (target) + "/preset-" + name + ".qzp"));

        // Rated after the four plain copies, so those stay unrated. The tags carry quotes and XML
        // special characters, and the author carries non-ASCII UTF-8, to seed escaping paths.
        writePresetMetadata (preset, { 4, "warm \"pad\" <&>", juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac") });
        for (auto* target : { "preset_file", "preset_metadata" })
            preset.copyFileTo (out.getChildFile (juce::String (target) + "/rated-" + name + ".qzp"));

        // Spaces are removed from names of at most 50 characters to form file names; each file
        // holds the parameter's current value text.
        for (auto* parameter : processor.getParameters())
            write (out.getChildFile ("number_text/" + parameter->getName (50).removeCharacters (" ") + "-" + name + ".txt"),
                   parameter->getCurrentValueAsText());

        // Two lines, matching the preset path fuzzer's split at the first newline: the view's
        // preset path, then a full file path.
        write (out.getChildFile ("preset_path/" + name + ".txt"), processor.getViewSettings().presetPath + "\n" + preset.getFullPathName());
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
        // Scoped so the processor is gone before the settings are reloaded and saved.
        Kelvane processor;
        writeProcessorSeeds (out, processor, "new");

        // A fixed seed makes the "changed" seeds the same on every run.
        juce::Random random (7);
        for (auto* parameter : processor.getParameters())
            parameter->setValue (random.nextFloat());

        processor.setRingModBands (0x123456789abcULL);
        // A path with UTF-8 `ä`, an ampersand and quotes, so the state and clipboard seeds
        // exercise escaping.
        processor.getViewSettings().presetPath = "Bank/Category/N\xc3\xa4me & \"more\".qzp";
        processor.getViewSettings().lockedParameterList = "Mix|Band 3";
        writeProcessorSeeds (out, processor, "changed");
    }

    // Both files are loaded before the values are set, so the saved files keep anything already in
    // them.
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
        out.getChildFile (target).createDirectory();
        juce::File (settings.getGlobalSettingsFile()).copyFileTo (out.getChildFile (juce::String (target) + "/Ovaltrix.qzs"));
        juce::File (settings.getProductSettingsFile()).copyFileTo (out.getChildFile (juce::String (target) + "/Kelvane.qzs"));
    }

    // Notices under the product's own names, as the maker's server sends them.
    const auto notice = [] (const juce::String& version, const juce::String& id)
    {
        // Builds a notice with CRLF line ends from the shared notice names, the version and id
        // attributes quoted as given.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + notice::rootName() + " " + notice::versionAttribute()
             + "=\"" + version + "\" " + notice::idAttribute() + "=\"" + id + "\"/>\r\n";
    };

    write (out.getChildFile ("notice_cache/newer.qzn"), notice ("1.2.0", notice::downloadIconMarker() + "-" + notice::newMarker()));
    write (out.getChildFile ("notice_cache/same.qzn"), notice (kelvane::identity::versionString, notice::faceIconMarker()));
    // The same kind of notice with its root element name in lower case.
    write (out.getChildFile ("notice_cache/lower-case-root.qzn"),
           notice ("2", "x").replace (notice::rootName(), notice::rootName().toLowerCase()));

    // Favourites mix a relative path, a full path below home, and one with non-ASCII, `&` and
    // quotes.
    PresetFavourites favourites;
    favourites.add ("Keys/Soft/a.qzp");
    favourites.add (juce::File ("~").getChildFile ("Documents/Ovaltrix/Presets/Kelvane/Init.qzp").getFullPathName());
    favourites.add (juce::CharPointer_UTF8 ("Caf\xc3\xa9 & \"Bar\"/b.qzp"));
    favourites.save (out.getChildFile ("favourites/Kelvane.fav"));

    // A bank exported by the browser.
    {
        const auto presets = settings.getPresetsFolder();
        juce::StringArray paths;

        for (auto* name : { "Keys/Pads/a.qzp", "Keys/b.qzp" })
        {
            const auto preset = presets.getChildFile (name);
            preset.getParentDirectory().createDirectory();
            // Copies the preset saved last by `writeProcessorSeeds`, so that call must come first.
            juce::File ("~").getChildFile ("seed.qzp").copyFileTo (preset);
            paths.add (preset.getFullPathName());
        }

        PresetLibrary browser;
        browser.rescanPresets();
        // The scan must finish before export; up to 10000 ms is waited.
        browser.waitForScanAndApply (10000);
        browser.getSelection().bank = "Keys";
        out.getChildFile ("archive_plan").createDirectory();
        browser.exportPresetArchive (paths, out.getChildFile ("archive_plan/exported.zip"));
    }

    // Pictures as JUCE writes them.
    {
        // A 7 by 5 transparent picture whose left four columns are orange, so the encoders see
        // both opaque and clear pixels.
        juce::Image picture (juce::Image::ARGB, 7, 5, true);
        picture.clear ({ 0, 0, 4, 5 }, juce::Colours::orange);
        out.getChildFile ("picture_header").createDirectory();

        for (auto format : { std::pair<const char*, juce::ImageFileFormat*> ("picture.png", new juce::PNGImageFormat()),
                             std::pair<const char*, juce::ImageFileFormat*> ("picture.jpg", new juce::JPEGImageFormat()) })
        {
            // Owns each format from the moment its loop pass starts, so both are freed.
            std::unique_ptr<juce::ImageFileFormat> writer (format.second);
            juce::FileOutputStream stream (out.getChildFile ("picture_header").getChildFile (format.first));

            // A stream that fails to open leaves that picture unwritten, with no error shown.
            if (stream.openedOk())
                writer->writeImageToStream (picture, stream);
        }
    }
    // Done after the favourites are saved; the `xml_reader` folder already exists from the earlier
    // copies.
    out.getChildFile ("favourites/Kelvane.fav").copyFileTo (out.getChildFile ("xml_reader/Kelvane.fav"));

    return 0;
}
