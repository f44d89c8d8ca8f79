#include "FreshHome.h"
#include "NotificationsOffSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>
 #include <random>
#else
 #include <unistd.h>
#endif

namespace kelvane::testing
{
namespace
{
    namespace fs = std::filesystem;

   #if defined (_WIN32)
    // The shell's public documents folder: the Wine prefix's own when the tests
    // run under Wine, shared by every test program in that prefix.
    fs::path publicDocumentsFolder()
    {
        wchar_t buffer[MAX_PATH + 256] = {};

        if (! SHGetSpecialFolderPathW (nullptr, buffer, CSIDL_COMMON_DOCUMENTS, FALSE))
            throw std::runtime_error ("the public documents folder is unknown");

        return fs::path (buffer);
    }

    std::string makeFreshHome()
    {
        // CTest marks the Wine prefix made for the tests, which run in it one
        // program at a time. Anywhere else the maker's folder there may be a
        // real one, which the tests must not touch.
        const char* marker = std::getenv ("KELVANE_TEST_WINE_PREFIX");

        if (marker == nullptr || std::string (marker) != "1")
            throw std::runtime_error ("the Windows tests run only in the Wine prefix CTest makes for them");

        // Each program starts with the maker's folder holding only the
        // settings file with notifications off, as every test home does.
        std::error_code ignored;
        fs::remove_all (publicDocumentsFolder() / "Ovaltrix", ignored);
        writeNotificationsOffSettingsBelow (publicDocumentsFolder());

        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto folder = fs::temp_directory_path() / ("kelvane-home-" + std::to_string (random()));

            if (fs::create_directory (folder, ignored))
                return folder.string();
        }

        throw std::runtime_error ("cannot create a test folder below " + fs::temp_directory_path().string());
    }
   #else
    std::string makeFreshHome()
    {
        // Only a folder marked as the test homes is used as the base; a test
        // started by hand keeps away from the real home.
        const char* home = std::getenv ("HOME");
        std::error_code ignored;
        const bool isTestHomes = home != nullptr && fs::exists (fs::path (home) / ".kelvane-test-homes", ignored);
        const fs::path base = isTestHomes ? fs::path (home) : fs::temp_directory_path();

        std::string pattern = (base / "home-XXXXXX").string();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a test home below " + base.string());

        setenv ("HOME", pattern.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (fs::path (pattern) / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (fs::path (pattern) / ".local/share").c_str(), 1);

        // Tests talk only to servers they start on 127.0.0.1, directly; should
        // anything else be asked, a proxy on a closed local port refuses it.
        for (auto* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            setenv (name, "http://127.0.0.1:9", 1);

        setenv ("no_proxy", "127.0.0.1", 1);
        setenv ("NO_PROXY", "127.0.0.1", 1);
        return pattern;
    }
   #endif

    struct HomeRemover
    {
        std::string path;
        ~HomeRemover()
        {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }
    };
}

const std::string& freshHome()
{
    static const HomeRemover home { makeFreshHome() };
    return home.path;
}

std::string documentsFolderPath()
{
   #if defined (_WIN32)
    freshHome();
    return publicDocumentsFolder().string();
   #else
    return (fs::path (freshHome()) / "Documents").string();
   #endif
}

void writeNotificationsOffSettings()
{
    writeNotificationsOffSettingsBelow (documentsFolderPath());
}
}
