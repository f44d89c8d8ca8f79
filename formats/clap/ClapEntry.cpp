// The module's CLAP entry: one factory with one plug-in.

#include "ClapJuceWrapper.h"

#include "PluginIdentity.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstdio>
#include <cstring>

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

    // There is only one plug-in, whatever the index.
    const clap_plugin_descriptor_t* getPluginDescriptor (const clap_plugin_factory_t*, uint32_t)
    {
        return &descriptor;
    }

    const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
    {
        const juce::ScopedJuceInitialiser_GUI juceForThisCall;

        if (pluginId == nullptr || host == nullptr || std::strcmp (pluginId, identity::pluginId) != 0)
        {
            std::printf ("Warning: CLAP asked for plugin_id '%s' and JuceCLAPWrapper ID is '%s'\n",
                         pluginId != nullptr ? pluginId : "", identity::pluginId);
            std::fflush (stdout);
            return nullptr;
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
