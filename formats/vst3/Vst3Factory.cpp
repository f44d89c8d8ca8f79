// The module's VST3 entry: JUCE's factory (processor component and edit
// controller) with the plug-in compatibility class appended as a third class.
// JUCE's own entry is compiled under the name juceGetPluginFactory (see
// CMakeLists.txt) and is not exported.

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wshadow"
#endif

#include "PluginCompatibility.h"
#include "Vst3InstanceLock.h"
#include "platform/PlatformDisplay.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

#include <juce_events/juce_events.h>

#if defined (__linux__) || defined (__FreeBSD__)
 // JUCE's plug-in message thread runs the X11 window system.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#endif

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

// The state header JUCE writes relies on this layout (see vstfxstore.h).
namespace vst2layout
{
   #include "pluginterfaces/vst2.x/vstfxstore.h"
}

static_assert (offsetof (vst2layout::fxBank, future) == 32);
static_assert (offsetof (vst2layout::fxBank, content) == 156);
static_assert (sizeof (vst2layout::fxBank) >= 160);

namespace
{
    using namespace Steinberg;

    bool isUid (const void* candidate, const TUID uid)
    {
        return candidate != nullptr && std::memcmp (candidate, uid, sizeof (TUID)) == 0;
    }

    // JUCE's scheme for its own class IDs: a fixed pair of words, then the
    // maker and product codes.
    const TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D,
                                                  JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

    // The reference count both of our objects keep.
    template <typename Interface>
    class RefCounted : public Interface
    {
    public:
        uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }

        uint32 PLUGIN_API release() override
        {
            const auto remaining = --refCount;

            if (remaining == 0)
                delete this;

            return (uint32) remaining;
        }

    protected:
        virtual ~RefCounted() = default;

        std::atomic<int32> refCount { 1 };
    };

    // This plug-in replaces no other class: the answer is an empty array.
    class PluginCompatibility final : public RefCounted<kelvane::vst3::IPluginCompatibility>
    {
    public:
        tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
        {
            if (stream == nullptr)
                return kInvalidArgument;

            static constexpr char json[] = "[]";
            return stream->write (const_cast<char*> (json), (int32) (sizeof (json) - 1), nullptr);
        }

        tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;

            if (isUid (requested, kelvane::vst3::IPluginCompatibility_iid) || isUid (requested, FUnknown_iid))
            {
                addRef();
                *obj = this;
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }
    };

    PClassInfo2 makeCompatibilityClassInfo()
    {
        return PClassInfo2 (compatibilityClassId,
                            PClassInfo::kManyInstances,
                            kelvane::vst3::compatibilityClassCategory,
                            JucePlugin_Name,
                            0,
                            "",
                            JucePlugin_Manufacturer,
                            JucePlugin_VersionString,
                            kVstVersionString);
    }


    // Instances are made one at a time: JUCE's shared GUI state is built on
    // first use, inside a creation. JUCE's count itself has its own lock
    // (Vst3InstanceLock.h), which JUCE's instance objects take when they end.
    std::mutex creationLock;

    // JUCE stays up, and its message thread running, from a factory's first
    // instance until the factory goes: instances come and go without shutting
    // JUCE down or stopping and restarting the thread between them, and a
    // scan that only reads the class table starts neither.
    struct JuceLifetime
    {
        tavric::platform::WindowManagerAtoms windowManagerAtoms; // before JUCE looks them up
        kelvane::vst3::LockedJuceInitialiser initialiser;
       #if JUCE_LINUX || JUCE_BSD
        juce::SharedResourcePointer<juce::MessageThread> messageThread;
       #endif
    };

    class KelvaneFactory;

    // Guards currentFactory and every reference taken on or dropped from JUCE's factory.
    std::mutex factoryLock;
    KelvaneFactory* currentFactory = nullptr;

    // Everything but the appended class goes to JUCE's factory untouched.
    class KelvaneFactory final : public RefCounted<IPluginFactory3>
    {
    public:
        explicit KelvaneFactory (IPluginFactory3* juceFactoryToWrap)
            : juceFactory (juceFactoryToWrap),
              juceClassCount (juceFactory->countClasses()),
              compatibilityInfo (makeCompatibilityClassInfo())
        {
            compatibilityInfoW.fromAscii (compatibilityInfo);
        }

        // JUCE's GetPluginFactory reads and its factory's destructor clears an
        // unguarded global, so its last release must not overlap an acquire.
        // Nothing under factoryLock releases one of ours, so this never waits on itself.
        ~KelvaneFactory() override
        {
            const std::lock_guard<std::mutex> lock (factoryLock);

            if (currentFactory == this)
                currentFactory = nullptr;

            juceFactory->release();

            const std::lock_guard<std::mutex> creating (creationLock);
            juceLifetime.reset();
        }

        // A reference for a new caller, unless this factory is already on its way out.
        bool tryAddRef()
        {
            for (auto count = refCount.load(); count > 0;)
                if (refCount.compare_exchange_weak (count, count + 1))
                    return true;

            return false;
        }

        //==============================================================================
        tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;

            if (isUid (requested, IPluginFactory3_iid) || isUid (requested, IPluginFactory2_iid)
                || isUid (requested, IPluginFactory_iid) || isUid (requested, FUnknown_iid))
            {
                addRef();
                *obj = static_cast<IPluginFactory3*> (this);
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }


        //==============================================================================
        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
        {
            return juceFactory->getFactoryInfo (info);
        }

        int32 PLUGIN_API countClasses() override
        {
            return juceClassCount + 1;
        }

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            if (info == nullptr || ! isValidIndex (index))
                return kInvalidArgument;

            if (index < juceClassCount)
                return juceFactory->getClassInfo (index, info);

            *info = PClassInfo (compatibilityInfo.cid, compatibilityInfo.cardinality,
                                compatibilityInfo.category, compatibilityInfo.name);
            return kResultOk;
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            if (info == nullptr || ! isValidIndex (index))
                return kInvalidArgument;

            if (index < juceClassCount)
                return juceFactory->getClassInfo2 (index, info);

            *info = compatibilityInfo;
            return kResultOk;
        }

        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
        {
            if (info == nullptr || ! isValidIndex (index))
                return kInvalidArgument;

            if (index < juceClassCount)
                return juceFactory->getClassInfoUnicode (index, info);

            *info = compatibilityInfoW;
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;

            if (! isUid (cid, compatibilityClassId))
            {
                const std::lock_guard<std::mutex> creating (creationLock);

                if (juceLifetime == nullptr)
                    juceLifetime = std::make_unique<JuceLifetime>();

                return juceFactory->createInstance (cid, interfaceId, obj);
            }

            *obj = nullptr;

            if (interfaceId == nullptr)
                return kInvalidArgument;

            auto* instance = new PluginCompatibility();
            const auto result = instance->queryInterface (interfaceId, obj);
            instance->release();
            return result;
        }

        tresult PLUGIN_API setHostContext (FUnknown* context) override
        {
            return juceFactory->setHostContext (context);
        }

    private:
        bool isValidIndex (int32 index) const { return index >= 0 && index <= juceClassCount; }

        std::unique_ptr<JuceLifetime> juceLifetime; // under creationLock
        IPluginFactory3* const juceFactory;
        const int32 juceClassCount;
        PClassInfo2 compatibilityInfo;
        PClassInfoW compatibilityInfoW;
    };

    // Under factoryLock only.
    IPluginFactory3* acquireJuceFactory()
    {
        auto* factory = juceGetPluginFactory();

        if (factory == nullptr)
            return nullptr;

        void* factory3 = nullptr;
        const auto result = factory->queryInterface (IPluginFactory3_iid, &factory3);
        factory->release();
        return result == kResultOk ? static_cast<IPluginFactory3*> (factory3) : nullptr;
    }
}

std::mutex& kelvane::vst3::juceCountLock()
{
    static std::mutex lock;
    return lock;
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    const std::lock_guard<std::mutex> lock (factoryLock);

    if (currentFactory != nullptr && currentFactory->tryAddRef())
        return currentFactory;

    auto* juceFactory = acquireJuceFactory();

    if (juceFactory == nullptr)
        return nullptr;

    currentFactory = new KelvaneFactory (juceFactory);
    return currentFactory;
}
