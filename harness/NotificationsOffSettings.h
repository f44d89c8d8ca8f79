#pragma once

#include <filesystem>
#include <fstream>

namespace kelvane::testing
{
    // Writes the maker-wide settings file, below the given documents folder,
    // that switches notifications off: programs that are not about them ask
    // no server. Needs no JUCE, so benchmarks and fuzz targets use it too.
    inline void writeNotificationsOffSettingsBelow (const std::filesystem::path& documents)
    {
        const auto folder = documents / "Ovaltrix" / "Settings";
        std::filesystem::create_directories (folder);
        std::ofstream (folder / "Ovaltrix.qzs", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OVALTRIX_GLOBAL_SETTINGS QZ-pn1=\"0\"/>\r\n";
    }
}
