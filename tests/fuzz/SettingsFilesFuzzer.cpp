// Both settings files holding any bytes: load, read every key, set one, save.
// A second instance must then read back every attribute the first one held.

#include "FuzzSupport.h"

#include "settings/GlobalSettings.h"

using namespace kelvane::fuzzing;

namespace
{
    // Runs each typed getter over every key the settings read, so whatever was parsed from the
    // fuzzed files is converted to bool, int or double; the results are dropped and only a crash
    // or a failed check counts.
    void readEveryKey (GlobalSettings& settings)
    {
        for (auto* key : { "QZ-pn1", "QZ-LHMouse", "QZ-AccelerateGUI", "QZ-DarkMode" })
            settings.getGlobalBool (key, false);

        // These two product getters are called without a fallback argument, unlike the loops
        // around them.
        settings.getProductInt ("QZ-KelvanePalette");
        settings.getProductBool ("QZ-KelvaneCRT");

        for (auto* key : { "WindowSize", "Brightness", "Contrast" })
            settings.getProductDouble (key, 0.0);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Both files get the same input bytes before either is reloaded, so each reload parses the
    // fuzzed data.
    GlobalSettings settings;
    writeFile (juce::File (settings.getGlobalSettingsFile()), data, size);
    writeFile (juce::File (settings.getProductSettingsFile()), data, size);

    // The copies hold the roots as loaded and then receive by hand the same two changes the
    // setters make, so they become the expected state to compare with.
    const auto global = std::make_unique<juce::XmlElement> (*settings.reloadGlobalSettings());
    const auto product = std::make_unique<juce::XmlElement> (*settings.reloadProductSettings());
    readEveryKey (settings);

    settings.setGlobalInt ("QZ-pn1", 0);
    settings.setProductDouble ("WindowSize", 1.25);
    global->setAttribute ("QZ-pn1", 0);
    product->setAttribute ("WindowSize", 1.25);
    // Only the product save has to report success; the global save's result is not checked.
    settings.saveGlobalSettings();
    require (settings.saveProductSettings(), "the product file is saved");

    // A second instance reloads from disk, so the comparison goes through the saved files.
    GlobalSettings next;
    const auto* globalAgain = next.reloadGlobalSettings();
    const auto* productAgain = next.reloadProductSettings();
    readEveryKey (next);

    // The next load sorts again, so compare attribute by attribute.
    for (auto [before, after] : { std::pair (global.get(), globalAgain), std::pair (product.get(), productAgain) })
    {
        require (before->getTagName() == after->getTagName(), "the root keeps its name");
        // Matching counts let the loop below, which walks only the first element's attributes,
        // also catch an extra attribute in the reloaded one.
        require (before->getNumAttributes() == after->getNumAttributes(), "no attribute is lost or gained");

        // Values are compared as strings, so 1.25 must come back as the same text.
        for (int i = 0; i < before->getNumAttributes(); ++i)
            require (after->getStringAttribute (before->getAttributeName (i)) == before->getAttributeValue (i),
                     "every attribute reads back with its value");
    }

    return 0;
}
