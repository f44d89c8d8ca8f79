#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kelvane::testing
{
    inline std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return { static_cast<const char*> (data.getData()), data.getSize() };
    }

    inline void writeBytes (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();

        // replaceWithData deletes the file when given nothing.
        if (bytes.empty())
        {
            file.deleteFile();
            file.create();
            return;
        }

        file.replaceWithData (bytes.data(), bytes.size());
    }

    inline juce::File homeFolder()                 { return juce::File ("~"); }
   #if JUCE_WINDOWS
    // The shell's public documents folder, as the product uses it.
    inline juce::File documentsFolder()            { return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory); }
   #else
    inline juce::File documentsFolder()            { return homeFolder().getChildFile ("Documents"); }
   #endif
    inline juce::File makerFolder()                { return documentsFolder().getChildFile ("Ovaltrix"); }
    inline juce::File settingsFolder()             { return makerFolder().getChildFile ("Settings"); }
    inline juce::File globalSettingsFile()         { return settingsFolder().getChildFile ("Ovaltrix.qzs"); }
    inline juce::File productSettingsFile()        { return settingsFolder().getChildFile ("Kelvane.qzs"); }
    inline juce::File newsCacheFile()              { return makerFolder().getChildFile ("Temp/News/Kelvane.qzn"); }

    // A settings file as the product writes it, with the given attributes on its root.
    inline void writeProductSettings (const std::string& attributes)
    {
        writeBytes (productSettingsFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kelvane_GLOBAL_SETTINGS "
                                               + attributes + "/>\r\n");
    }

    inline void writeGlobalSettings (const std::string& attributes)
    {
        writeBytes (globalSettingsFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OVALTRIX_GLOBAL_SETTINGS "
                                              + attributes + "/>\r\n");
    }

    // Removes everything the product may have written below the test's home.
    inline void clearMakerFolder()                 { makerFolder().deleteRecursively(); }

    // A processor built after this asks no notice server: for every test
    // that is not about notifications.
    inline void switchNotificationsOff()           { writeGlobalSettings ("QZ-pn1=\"0\""); }
}
