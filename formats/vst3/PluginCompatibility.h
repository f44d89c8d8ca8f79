#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

// The SDK's plug-in compatibility interface, which the SDK copy we build
// against predates. A host creates the factory's "Plugin Compatibility Class"
// and asks it, through this interface, for a JSON array naming the classes
// the plug-in replaces.
namespace kelvane::vst3
{
    class IPluginCompatibility : public Steinberg::FUnknown
    {
    public:
        virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) = 0;
    };

    DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

    inline constexpr const char* compatibilityClassCategory = "Plugin Compatibility Class";
}
