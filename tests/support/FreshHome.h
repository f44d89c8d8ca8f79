#pragma once

#include <string>

namespace kelvane::testing
{
    // The private HOME folder this test process runs with. On Windows, where
    // the product keeps its files in the machine's public documents folder
    // instead, a fresh scratch folder of the process's own.
    const std::string& freshHome();

    // The documents folder the product writes below in this test process.
    std::string documentsFolderPath();

    // Writes the maker-wide settings file that switches notifications off.
    void writeNotificationsOffSettings();
}
