#pragma once

#include "NotificationsOffSettings.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Benchmarks build processors, which read and write the maker's files below
// HOME: they get a fresh temporary home, removed again on the way out.
struct BenchHome
{
    BenchHome()
    {
        path = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();

        if (mkdtemp (path.data()) == nullptr)
            std::abort();

        setenv ("HOME", path.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);

        // Notifications off: a benchmark asks no server.
        kelvane::testing::writeNotificationsOffSettingsBelow (std::filesystem::path (path) / "Documents");
    }

    ~BenchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    std::string path;
};
