/*
 * Provides the setup and checks the fuzz targets share. useFreshHome points HOME, the XDG folders
 * and the proxy variables into a temporary folder that is removed at exit, while initialiseJuce
 * and processor make single heap objects that are never destroyed. The rest turn input bytes into
 * text or a file, compare XML trees by elements and attributes, and abort on a failed expectation.
 */
#include "FuzzSupport.h"
#include "NotificationsOffSettings.h"
#include "processor/Kelvane.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>


namespace kelvane::fuzzing
{
namespace
{
    std::string& homePath()
    {
        // An empty path means no home has been made yet.
        static std::string path;
        return path;
    }

    void removeHome()
    {
        // The error_code overload keeps remove_all from throwing while running from atexit.
        std::error_code ignored;

        if (! homePath().empty())
            std::filesystem::remove_all (homePath(), ignored);
    }
}

void useFreshHome()
{
    // Later calls return here, so each process gets one folder and one atexit registration.
    if (! homePath().empty())
        return;

    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-fuzz-XXXXXX").string();

    // mkdtemp fills in the XXXXXX in place, so the string holds the real path afterwards.
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::abort();
    }

    homePath() = pattern;
    std::atexit (removeHome);

    const std::filesystem::path home (pattern);
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);

    // Nothing here should reach the network; should anything try, it gets a refused local port.
    for (auto* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        setenv (name, "http://127.0.0.1:9", 1);

    // Unset so that no host is exempted from the proxy.
    unsetenv ("no_proxy");
    unsetenv ("NO_PROXY");

    // Targets that build processors are not about notifications: switched off.
    kelvane::testing::writeNotificationsOffSettingsBelow (home / "Documents");
}

void initialiseJuce()
{
    // Lives until the process ends; libFuzzer exits without unwinding.
    [[maybe_unused]] static auto* const initialiser = new juce::ScopedJuceInitialiser_GUI();
}

kelvane::Kelvane& processor()
{
    // Leaked on purpose, like the initialiser above, so it is never destroyed at exit.
    static auto* const instance = new kelvane::Kelvane();
    return *instance;
}

juce::String asText (const uint8_t* data, size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
}

void writeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);

    if (out.openedOk())
    {
        // JUCE's FileOutputStream opens an existing file at its end, so this rewinds and truncates
        // to replace the old contents.
        out.setPosition (0);
        out.truncate();
        out.write (data, size);
    }
}

bool sameElements (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
        return false;

    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            return false;

    const auto* childA = a.getFirstChildElement();
    const auto* childB = b.getFirstChildElement();

    // Text children are skipped on both sides, so only element children are compared, pairwise and
    // in order.
    for (;; childA = childA->getNextElement(), childB = childB->getNextElement())
    {
        while (childA != nullptr && childA->isTextElement())  childA = childA->getNextElement();
        while (childB != nullptr && childB->isTextElement())  childB = childB->getNextElement();

        // The trees match only when both lists end together: a has children X, Y and b only X, so
        // after X childA is Y, childB null, and the result is false.
        if (childA == nullptr || childB == nullptr)
            return childA == childB;

        if (! sameElements (*childA, *childB))
            return false;
    }
}

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz expectation failed: %s\n", what);
        // Aborting rather than returning makes libFuzzer record the input as a crash.
        std::abort();
    }
}
}
