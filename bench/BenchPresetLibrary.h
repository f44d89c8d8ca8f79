#pragma once

#include "settings/GlobalSettings.h"

#include <filesystem>
#include <fstream>
#include <string>

// The presets folder of the benchmarks' fresh home, and a library of tiny
// presets written into it.
namespace benchPresets
{
    namespace fs = std::filesystem;

    inline const std::string tinyPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kelvane_SETTINGS Mix=\"0.5\"/>\r\n";

    inline fs::path presetsRoot()
    {
        tavric::GlobalSettings settings;
        return fs::path (settings.getPresetsFolder().getFullPathName().toStdString());
    }

    // count presets spread over banks banks of ten categories each (what
    // was there before goes).
    inline void writeLibrary (int count, int banks)
    {
        std::error_code ignored;
        fs::remove_all (presetsRoot(), ignored);

        for (int i = 0; i < count; ++i)
        {
            const auto folder = presetsRoot() / ("Bank " + std::to_string (i % banks)) / ("Category " + std::to_string (i % 10));
            fs::create_directories (folder);
            std::ofstream (folder / ("Preset " + std::to_string (i) + ".qzp")) << tinyPreset;
        }
    }
}
