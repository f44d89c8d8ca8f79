#include "FreshHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace kelvane::testing
{
namespace
{
    std::string makeFreshHome()
    {
        namespace fs = std::filesystem;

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
}
