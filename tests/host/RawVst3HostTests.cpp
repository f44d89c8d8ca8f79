// A bare VST3 host on the SDK's interface headers alone: loads the built
// module with dlopen and checks, byte for byte, what a host reads from it.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;

// The SDK's IPluginCompatibility (3.7.5 on); the SDK copy here predates it.
// Not in an anonymous namespace: with no implementation in this file, the
// optimiser would take every call through it for a pure virtual call.
namespace kelvane::testing
{
    class IPluginCompatibility : public FUnknown
    {
    public:
        virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
    };

    DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
}

using kelvane::testing::IPluginCompatibility;
using kelvane::testing::IPluginCompatibility_iid;

namespace
{
    //==============================================================================
    // Releases one reference on destruction.
    template <typename Interface>
    class Ref
    {
    public:
        Ref() = default;
        explicit Ref (Interface* p) : ptr (p) {}
        Ref (Ref&& other) noexcept : ptr (std::exchange (other.ptr, nullptr)) {}
        Ref& operator= (Ref&& other) noexcept { reset(); ptr = std::exchange (other.ptr, nullptr); return *this; }
        Ref (const Ref&) = delete;
        Ref& operator= (const Ref&) = delete;
        ~Ref() { reset(); }

        void reset()
        {
            if (ptr != nullptr)
                ptr->release();

            ptr = nullptr;
        }

        Interface* get() const { return ptr; }
        Interface* operator->() const { return ptr; }
        Interface& operator*() const { return *ptr; }
        explicit operator bool() const { return ptr != nullptr; }

    private:
        Interface* ptr = nullptr;
    };

    template <typename Interface>
    Ref<Interface> queryAs (FUnknown* object, const TUID iid)
    {
        void* result = nullptr;

        if (object != nullptr && object->queryInterface (iid, &result) == kResultOk && result != nullptr)
            return Ref<Interface> (static_cast<Interface*> (result));

        return {};
    }

    bool sameUid (const void* a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    // The SDK's text form of a class ID (FUID::toString).
    std::string uidText (const TUID uid)
    {
        unsigned char bytes[16];
        std::memcpy (bytes, uid, 16);

       #if COM_COMPATIBLE
        std::reverse (bytes, bytes + 4);
        std::reverse (bytes + 4, bytes + 6);
        std::reverse (bytes + 6, bytes + 8);
       #endif

        static constexpr char digits[] = "0123456789ABCDEF";
        std::string text;

        for (auto b : bytes)
        {
            text += digits[b >> 4];
            text += digits[b & 15];
        }

        return text;
    }

    std::u16string utf16 (const char16* text)
    {
        std::u16string result;

        for (; *text != 0; ++text)
            result += (char16_t) *text;

        return result;
    }

    std::u16string utf16 (const char* ascii)
    {
        return { ascii, ascii + std::strlen (ascii) };
    }

    //==============================================================================
    // An IBStream over memory that the host owns.
    class MemoryStream final : public IBStream
    {
    public:
        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            const auto available = (int64) bytes.size() - position;
            const auto count = (int32) std::max<int64> (0, std::min<int64> (numBytes, available));

            if (count > 0)
                std::memcpy (buffer, bytes.data() + position, (size_t) count);

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = count;

            return kResultOk;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            if (numBytes < 0)
                return kInvalidArgument;

            const auto end = (size_t) position + (size_t) numBytes;

            if (end > bytes.size())
                bytes.resize (end);

            std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return kResultOk;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();

            if (base + pos < 0)
                return kInvalidArgument;

            position = base + pos;

            if (result != nullptr)
                *result = position;

            return kResultOk;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos == nullptr)
                return kInvalidArgument;

            *pos = position;
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameUid (iid, IBStream_iid) || sameUid (iid, FUnknown_iid))
            {
                *obj = this;
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        // Lives on the test's stack.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        std::vector<uint8_t> bytes;
        int64 position = 0;
    };

    // One parameter set to one value at the start of a block.
    class SingleParameterChange final : public Vst::IParameterChanges, public Vst::IParamValueQueue
    {
    public:
        SingleParameterChange (Vst::ParamID idToSet, Vst::ParamValue valueToSet) : id (idToSet), value (valueToSet) {}

        int32 PLUGIN_API getParameterCount() override { return 1; }
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return 1; }

        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
        {
            if (index != 0)
                return kResultFalse;

            sampleOffset = 0;
            pointValue = value;
            return kResultTrue;
        }

        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

        tresult PLUGIN_API queryInterface (const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        Vst::ParamID id;
        Vst::ParamValue value;
    };

    //==============================================================================
    uint32_t bigEndian32 (const std::vector<uint8_t>& bytes, size_t offset)
    {
        return (uint32_t (bytes[offset]) << 24) | (uint32_t (bytes[offset + 1]) << 16)
             | (uint32_t (bytes[offset + 2]) << 8) | uint32_t (bytes[offset + 3]);
    }

    uint32_t littleEndian32 (const std::vector<uint8_t>& bytes, size_t offset)
    {
        return (uint32_t (bytes[offset + 3]) << 24) | (uint32_t (bytes[offset + 2]) << 16)
             | (uint32_t (bytes[offset + 1]) << 8) | uint32_t (bytes[offset]);
    }

    constexpr uint32_t fourCC (const char (&code)[5])
    {
        return (uint32_t (uint8_t (code[0])) << 24) | (uint32_t (uint8_t (code[1])) << 16)
             | (uint32_t (uint8_t (code[2])) << 8) | uint32_t (uint8_t (code[3]));
    }

    //==============================================================================
    struct ExpectedClass
    {
        const char* category;
        const char* subCategories;
        const char* classId;
    };

    // "VST" or "VSE" as hex, the VST2 ID 'Klvn', then "kelvane" padded to nine bytes.
    const ExpectedClass expectedClasses[] = {
        { "Audio Module Class",         "Fx|Filter", "565354" "4B6C766E" "6B656C76616E650000" },
        { "Component Controller Class", "Fx|Filter", "565345" "4B6C766E" "6B656C76616E650000" },
        { "Plugin Compatibility Class", "",          "ABCDEF01" "C0DEF00D" "4F765478" "4B6C766E" },
    };

    constexpr int32 manyInstances = 0x7FFFFFFF;
}

//==============================================================================
class RawVst3Host : public ::testing::Test
{
protected:
    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
    using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();

    static void SetUpTestSuite()
    {
        handle = dlopen (KELVANE_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
        getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));
        entered = entry != nullptr && entry (handle);
    }

    static void TearDownTestSuite()
    {
        if (handle == nullptr)
            return;

        if (entered)
            if (auto exit = reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit")))
                exit();

        dlclose (handle);
        handle = nullptr;
        getFactory = nullptr;
        entered = false;
    }

    void SetUp() override
    {
        ASSERT_NE (handle, nullptr) << dlerror();
        ASSERT_TRUE (entered);
        ASSERT_NE (getFactory, nullptr);

        factory = Ref<IPluginFactory> (getFactory());
        ASSERT_TRUE (factory);
        factory3 = queryAs<IPluginFactory3> (factory.get(), IPluginFactory3_iid);
        ASSERT_TRUE (factory3);
    }

    void TearDown() override
    {
        factory3.reset();
        factory.reset();
    }

    std::array<char, sizeof (TUID)> classIdAt (int32 index)
    {
        PClassInfo2 info;
        EXPECT_EQ (factory3->getClassInfo2 (index, &info), kResultOk);
        std::array<char, sizeof (TUID)> cid;
        std::memcpy (cid.data(), info.cid, sizeof (TUID));
        return cid;
    }

    template <typename Interface>
    Ref<Interface> create (int32 classIndex, const TUID iid)
    {
        PClassInfo2 info;

        if (factory3->getClassInfo2 (classIndex, &info) != kResultOk)
            return {};

        void* object = nullptr;

        if (factory3->createInstance (info.cid, iid, &object) != kResultOk || object == nullptr)
            return {};

        return Ref<Interface> (static_cast<Interface*> (object));
    }

    std::vector<uint8_t> saveState (Vst::IComponent& component)
    {
        MemoryStream stream;
        EXPECT_EQ (component.getState (&stream), kResultOk);
        return stream.bytes;
    }

    static inline void* handle = nullptr;
    static inline GetFactoryFunction getFactory = nullptr;
    static inline bool entered = false;

    Ref<IPluginFactory> factory;
    Ref<IPluginFactory3> factory3;
};

//==============================================================================
TEST_F (RawVst3Host, ExportsTheLinuxEntryPointsOnly)
{
    for (auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (handle, name), nullptr) << name;

    // JUCE's own factory entry is compiled under another name and stays inside.
    EXPECT_EQ (dlsym (handle, "juceGetPluginFactory"), nullptr);
}

TEST_F (RawVst3Host, FactoryInformationNamesTheMaker)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Ovaltrix");
    EXPECT_STREQ (info.url, KELVANE_MAKER_WEBSITE);
    EXPECT_STREQ (info.email, KELVANE_MAKER_EMAIL);
    EXPECT_EQ (info.flags, 16); // Unicode class information
}

TEST_F (RawVst3Host, ClassTableListsComponentControllerAndCompatibilityClass)
{
    ASSERT_EQ (factory3->countClasses(), 3);

    for (int32 index = 0; index < 3; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        PClassInfo2 info2;
        ASSERT_EQ (factory3->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (uidText (info2.cid), expected.classId);
        EXPECT_EQ (info2.cardinality, manyInstances);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Kelvane");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.vendor, "Ovaltrix");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.8");

        PClassInfo info;
        ASSERT_EQ (factory3->getClassInfo (index, &info), kResultOk);
        EXPECT_TRUE (sameUid (info.cid, info2.cid));
        EXPECT_EQ (info.cardinality, manyInstances);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Kelvane");

        PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &infoW), kResultOk);
        EXPECT_TRUE (sameUid (infoW.cid, info2.cid));
        EXPECT_EQ (infoW.cardinality, manyInstances);
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_EQ (utf16 (infoW.name), utf16 ("Kelvane"));
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
        EXPECT_EQ (utf16 (infoW.vendor), utf16 ("Ovaltrix"));
        EXPECT_EQ (utf16 (infoW.version), utf16 ("1.0.0"));
        EXPECT_EQ (utf16 (infoW.sdkVersion), utf16 ("VST 3.7.8"));
    }
}

TEST_F (RawVst3Host, ClassIndicesOutsideTheTableAreRefused)
{
    for (int32 index : { -1, 3, 100 })
    {
        PClassInfo info;
        PClassInfo2 info2;
        PClassInfoW infoW;
        EXPECT_EQ (factory3->getClassInfo (index, &info), kInvalidArgument) << index;
        EXPECT_EQ (factory3->getClassInfo2 (index, &info2), kInvalidArgument) << index;
        EXPECT_EQ (factory3->getClassInfoUnicode (index, &infoW), kInvalidArgument) << index;
    }
}

TEST_F (RawVst3Host, FactoryIsSharedWhileHeldAndMadeAgainAfterwards)
{
    Ref<IPluginFactory> second (getFactory());
    EXPECT_EQ (second.get(), factory.get());

    second.reset();
    EXPECT_EQ (factory3->countClasses(), 3);

    factory3.reset();
    factory.reset();

    Ref<IPluginFactory> fresh (getFactory());
    ASSERT_TRUE (fresh);
    EXPECT_EQ (fresh->countClasses(), 3);

    PClassInfo info;
    ASSERT_EQ (fresh->getClassInfo (2, &info), kResultOk);
    EXPECT_STREQ (info.category, "Plugin Compatibility Class");
}

TEST_F (RawVst3Host, CompatibilityClassAnswersAnEmptyJsonArray)
{
    auto compatibility = create<IPluginCompatibility> (2, IPluginCompatibility_iid);
    ASSERT_TRUE (compatibility);

    MemoryStream stream;
    ASSERT_EQ (compatibility->getCompatibilityJSON (&stream), kResultOk);
    EXPECT_EQ (std::string (stream.bytes.begin(), stream.bytes.end()), "[]");

    auto unknown = queryAs<FUnknown> (compatibility.get(), FUnknown_iid);
    EXPECT_TRUE (unknown);
    EXPECT_FALSE (queryAs<Vst::IComponent> (compatibility.get(), Vst::IComponent_iid));
}

TEST_F (RawVst3Host, CompatibilityClassOffersNoOtherInterface)
{
    void* object = reinterpret_cast<void*> (1);
    const auto cid = classIdAt (2);
    EXPECT_NE (factory3->createInstance (cid.data(), Vst::IComponent_iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

TEST_F (RawVst3Host, ComponentAndControllerAreCreatedByTheirClassIds)
{
    auto component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    ASSERT_TRUE (component);
    EXPECT_TRUE (queryAs<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid));

    auto controller = create<Vst::IEditController> (1, Vst::IEditController_iid);
    ASSERT_TRUE (controller);

    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    EXPECT_EQ (uidText (controllerId), expectedClasses[1].classId);
}

//==============================================================================
TEST_F (RawVst3Host, SavedStateCarriesTheVst2BankHeaderAndTheProcessorState)
{
    auto component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    ASSERT_TRUE (component);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    const auto state = saveState (*component);
    ASSERT_GT (state.size(), 184u);

    EXPECT_EQ (bigEndian32 (state, 0), fourCC ("VstW"));
    EXPECT_EQ (bigEndian32 (state, 4), 8u);
    EXPECT_EQ (bigEndian32 (state, 8), 1u);
    EXPECT_EQ (bigEndian32 (state, 12), 0u);
    EXPECT_EQ (bigEndian32 (state, 16), fourCC ("CcnK"));
    EXPECT_EQ (bigEndian32 (state, 24), fourCC ("FBCh"));
    EXPECT_EQ (bigEndian32 (state, 28), 2u);
    EXPECT_EQ (bigEndian32 (state, 32), fourCC ("Klvn"));
    EXPECT_EQ (bigEndian32 (state, 36), 0x10000u);
    EXPECT_TRUE (std::all_of (state.begin() + 40, state.begin() + 172, [] (uint8_t b) { return b == 0; }));

    const auto processorStateSize = bigEndian32 (state, 172);
    EXPECT_EQ (processorStateSize, state.size() - 176);
    EXPECT_EQ (bigEndian32 (state, 20), processorStateSize + 152);

    // The processor's binary XML: magic, text length, text, a terminating zero.
    EXPECT_EQ (littleEndian32 (state, 176), 0x21324356u);
    const auto textLength = littleEndian32 (state, 180);
    ASSERT_LE (184 + (size_t) textLength + 1, state.size());
    const std::string text (state.begin() + 184, state.begin() + 184 + textLength);
    EXPECT_EQ (state[184 + textLength], 0);
    EXPECT_NE (text.find ("<Kelvane_SETTINGS "), std::string::npos) << text.substr (0, 200);
    EXPECT_NE (text.find ("Preset=\"(Init)\""), std::string::npos);

    // JUCE's own trailer follows the processor's state.
    const std::string tail (state.end() - 15, state.end());
    EXPECT_EQ (tail, "JUCEPrivateData");

    EXPECT_EQ (component->terminate(), kResultOk);
}

TEST_F (RawVst3Host, SavedStateReportsTheFrameworkBypass)
{
    auto component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    auto controller = create<Vst::IEditController> (1, Vst::IEditController_iid);
    ASSERT_TRUE (component);
    ASSERT_TRUE (controller);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    auto componentPoint = queryAs<Vst::IConnectionPoint> (component.get(), Vst::IConnectionPoint_iid);
    auto controllerPoint = queryAs<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid);
    ASSERT_TRUE (componentPoint);
    ASSERT_TRUE (controllerPoint);
    componentPoint->connect (controllerPoint.get());
    controllerPoint->connect (componentPoint.get());

    Vst::ParamID bypassId = 0;
    int bypassParameters = 0;

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);

        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            bypassId = info.id;
            ++bypassParameters;
        }
    }

    ASSERT_EQ (bypassParameters, 1);

    auto processor = queryAs<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid);
    ASSERT_TRUE (processor);

    struct Case { double value; uint32_t flag; };

    for (auto c : { Case { 1.0, 1 }, Case { 0.0, 0 }, Case { 1.0, 1 } })
    {
        // A block without audio only carries parameter changes.
        SingleParameterChange change (bypassId, c.value);
        Vst::ProcessData data;
        data.inputParameterChanges = &change;
        ASSERT_EQ (processor->process (data), kResultOk);

        const auto state = saveState (*component);
        ASSERT_GT (state.size(), 184u);
        EXPECT_EQ (bigEndian32 (state, 12), c.flag) << c.value;
        EXPECT_EQ (littleEndian32 (state, 176), 0x21324356u);
    }

    componentPoint->disconnect (controllerPoint.get());
    controllerPoint->disconnect (componentPoint.get());
    controller->terminate();
    component->terminate();
}
