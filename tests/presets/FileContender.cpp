// A second plug-in instance in its own process, for the tests of files that
// several instances share: it stars presets or saves product settings, many
// rounds, as fast as it can. Exit code: the number of saves that failed.
//
//   kelvane_file_contender stars NAME ROUNDS
//   kelvane_file_contender settings NAME ROUNDS
//   kelvane_file_contender hold NAME MILLISECONDS   (holds the Settings folder's lock)

#include "presets/PresetLibrary.h"
#include "platform/PlatformFileLock.h"
#include "settings/GlobalSettings.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 4)
        return 255;

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode (argv[1]), name (argv[2]);
    const auto rounds = juce::String (argv[3]).getIntValue();
    int failures = 0;

    if (mode == "stars")
    {
        tavric::PresetLibrary library;

        for (int i = 0; i < rounds; ++i)
        {
            const auto key = "Keys/" + name + "-" + juce::String (i) + ".qzp";
            library.changeFavourites ([&key] (tavric::PresetFavourites& list) { list.add (key); });

            if (library.getFavouritesProblem().isNotEmpty())
                ++failures;
        }

        // Stars waiting for the lock are written in the background.
        // A problem the library reported may have moved on to its status line.
        if (! library.waitForFavouritesWritten (60000) || library.getFavouritesProblem().isNotEmpty()
            || library.getStatusText().containsIgnoreCase ("favourites"))
            ++failures;
    }
    else if (mode == "hold")
    {
        tavric::GlobalSettings settings;
        const tavric::platform::ScopedFileLock lock (settings.getSettingsFolder().getChildFile ("Kelvane.fav"));

        if (! lock.isLocked())
            return 254;

        std::cout << "locked" << std::endl;
        juce::Thread::sleep (rounds);
    }
    else if (mode == "settings")
    {
        tavric::GlobalSettings settings;

        for (int i = 0; i < rounds; ++i)
        {
            settings.reloadProductSettings();
            settings.setProductInt (name + "-" + juce::String (i), i);

            // A save that met another's lock is written in the background.
            if (! settings.saveProductSettings() && ! tavric::GlobalSettings::hasPendingWrites())
                ++failures;
        }

        if (! tavric::GlobalSettings::waitForPendingWrites (60000))
            ++failures;
    }
    else
    {
        return 255;
    }

    std::cout << failures << std::endl;
    return juce::jmin (failures, 254);
}
