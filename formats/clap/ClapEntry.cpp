// The module's CLAP entry: one factory with one plug-in.

#include "ClapJuceWrapper.h"

#include "PluginIdentity.h"
#include "platform/PlatformDisplay.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace kelvane::clap
{
namespace
{
    // The CLAP version the plug-in declares, newer than the headers it is built on.
    constexpr clap_version_t declaredVersion { 1, 2, 7 };

    const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr };

    const clap_plugin_descriptor_t descriptor {
        declaredVersion,
        identity::pluginId,
        identity::productName,
        identity::makerName,
        "",
        identity::makerWebsite,
        identity::makerWebsite,
        identity::versionString,
        "",
        features
    };

    uint32_t getPluginCount (const clap_plugin_factory_t*)
    {
        return 1;
    }

    const clap_plugin_descriptor_t* getPluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
    {
        return index == 0 ? &descriptor : nullptr;
    }

    // JUCE stays up, and its message thread with it, from the first instance
    // until the host is done with the module: instances come and go without
    // shutting JUCE down or stopping and restarting the thread between them.
    struct JuceLifetime
    {
        tavric::platform::WindowManagerAtoms windowManagerAtoms; // before JUCE looks them up
        juce::ScopedJuceInitialiser_GUI initialiser;
       #if JUCE_LINUX || JUCE_BSD
        JuceMessageThreadReference messageThread;
       #endif
    };

    // Under the instances' lifetime lock. Only deinit takes JUCE down: a
    // host may quit without it, and by the time a static destructor of the
    // module ran at exit, JUCE's own statics made since would be gone.
    JuceLifetime* juceLifetime = nullptr;

    // Set by an exit handler registered just before JUCE comes up. Exit
    // handlers run newest first, so it is set before the handlers of any host
    // object that held the module already (a static module cache whose
    // destructor calls deinit), and after JUCE's statics have gone.
    std::atomic<bool> processEnding { false };

    void noteProcessEnding()
    {
        processEnding = true;
    }

    // JUCE stays up when the process is ending, and its threads with it, so
    // the module must stay mapped under them even if the host unloads it.
    void keepModuleLoaded()
    {
       #if JUCE_LINUX || JUCE_BSD
        Dl_info info {};

        if (dladdr (&processEnding, &info) != 0 && info.dli_fname != nullptr)
            dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
       #endif
    }

    const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
    {
        // Hosts may not be called back from inside the factory, not even for
        // their log, and scanners read standard output: a wrong id is met
        // with null alone.
        if (pluginId == nullptr || host == nullptr || std::strcmp (pluginId, identity::pluginId) != 0)
            return nullptr;

        // Hosts may create instances from several threads at once.
        const std::lock_guard<std::recursive_mutex> lifetime (ClapJuceWrapper::instanceLifetimeLock());

        if (juceLifetime == nullptr)
        {
            std::atexit (noteProcessEnding);
            juceLifetime = new JuceLifetime();
        }

        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

        if (processor == nullptr)
            return nullptr;

        auto* wrapper = new ClapJuceWrapper (descriptor, *host, std::move (processor));
        return wrapper->getPlugin();
    }

    const clap_plugin_factory_t factory { getPluginCount, getPluginDescriptor, createPlugin };

    bool entryInit (const char*)
    {
        return true;
    }

    void entryDeinit()
    {
        const std::lock_guard<std::recursive_mutex> lifetime (ClapJuceWrapper::instanceLifetimeLock());

        if (juceLifetime == nullptr)
            return;

        if (processEnding)
        {
            keepModuleLoaded();
            return;
        }

        delete std::exchange (juceLifetime, nullptr);
    }

    const void* entryGetFactory (const char* factoryId)
    {
        return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }
}
}

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    kelvane::clap::declaredVersion,
    kelvane::clap::entryInit,
    kelvane::clap::entryDeinit,
    kelvane::clap::entryGetFactory
};
