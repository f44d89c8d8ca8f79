/*
 * Loads the built VST3 module once per test suite, calls its entry function, and gives each test a
 * fresh factory reference plus small helpers for reading what a host sees. SetUpTestSuite loads
 * the module and looks up GetPluginFactory and the entry function. Each test's SetUp asserts that
 * these steps worked, then holds an IPluginFactory and its IPluginFactory3 view in Ref wrappers.
 * TearDown releases both before TearDownTestSuite calls the exit function and unloads the module.
 * queryAs and create return Refs, or empty ones on any failure. uidText and utf16 turn class IDs
 * and names into strings that can be compared.
 */
#pragma once

// A bare VST3 host on the SDK's interface headers alone: loads the built
// module as the platform's hosts do and reads, byte for byte, what a host
// reads from it.

#include "HostStream.h"
#include "ModuleLibrary.h"
#include "Vst3StateBytes.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kelvane::testing
{
    using namespace Steinberg;

    // The SDK's IPluginCompatibility (3.7.5 on); the SDK copy here predates it.
    // Not in an anonymous namespace: with no implementation in the test program,
    // the optimiser would take every call through it for a pure virtual call.
    class IPluginCompatibility : public FUnknown
    {
    public:
        // Writes the class's compatibility description into the given stream; the tests read the
        // result back from a MemoryStream.
        virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
    };

    // Defines IPluginCompatibility_iid, the ID that queryAs and createInstance use to ask for this
    // interface.
    DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

    //==============================================================================
    // Releases one reference on destruction.
    template <typename Interface>
    class Ref
    {
    public:
        Ref() = default;
        // Takes over a reference the caller already owns, such as one returned by createInstance
        // or queryInterface, without adding another.
        explicit Ref (Interface* p) : ptr (p) {}
        // Moving leaves the source empty, so only one Ref ever releases a given pointer.
        Ref (Ref&& other) noexcept : ptr (std::exchange (other.ptr, nullptr)) {}
        // Drops the currently held reference first, so assigning over a non-empty Ref does not
        // leak it.
        Ref& operator= (Ref&& other) noexcept { reset(); ptr = std::exchange (other.ptr, nullptr); return *this; }
        // Copying is removed because two copies would each release the same single reference.
        Ref (const Ref&) = delete;
        Ref& operator= (const Ref&) = delete;
        ~Ref() { reset(); }

        // Clearing the pointer after the release makes a second reset, or the destructor after a
        // reset, do nothing.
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

    // Asks object for iid and wraps the answer. A null object, a failing query or a null result
    // all give an empty Ref, which callers test with ASSERT_TRUE or EXPECT_FALSE. The caller must
    // pass the iid that matches Interface, because the cast is unchecked.
    template <typename Interface>
    Ref<Interface> queryAs (FUnknown* object, const TUID iid)
    {
        void* result = nullptr;

        if (object != nullptr && object->queryInterface (iid, &result) == kResultOk && result != nullptr)
            return Ref<Interface> (static_cast<Interface*> (result));

        return {};
    }

    // Compares the 16 raw bytes of two class IDs; a can be any buffer of that size, such as a
    // std::array's data.
    inline bool sameUid (const void* a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    // The SDK's text form of a class ID (FUID::toString).
    inline std::string uidText (const TUID uid)
    {
        // Works on a copy, so the caller's ID is left unchanged.
        unsigned char bytes[16];
        std::memcpy (bytes, uid, 16);

       #if COM_COMPATIBLE
        // In COM-compatible layout the first three fields (4, 2 and 2 bytes) are stored
        // little-endian. Reversing them prints the digits most significant first, so stored bytes
        // 78 56 34 12 print as 12345678.
        std::reverse (bytes, bytes + 4);
        std::reverse (bytes + 4, bytes + 6);
        std::reverse (bytes + 6, bytes + 8);
       #endif

        // Each byte becomes two upper-case hex digits, high nibble first. That always gives 32
        // characters, which compare directly with the classId strings in expectedClasses.
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string text;

        for (auto b : bytes)
        {
            text += digits[b >> 4];
            text += digits[b & 15];
        }

        return text;
    }

    // Copies up to the terminating zero, so the fixed-size char16 fields of PClassInfoW compare as
    // plain strings.
    inline std::u16string utf16 (const char16* text)
    {
        std::u16string result;

        for (; *text != 0; ++text)
            result += (char16_t) *text;

        return result;
    }

    // Widens each ASCII byte to one UTF-16 unit, so literals can be compared with the char16
    // fields.
    inline std::u16string utf16 (const char* ascii)
    {
        return { ascii, ascii + std::strlen (ascii) };
    }

    //==============================================================================
    // Whole, in one read, and without saying its size.
    using MemoryStream = HostStream;

    // One parameter set to one value at the start of a block.
    class SingleParameterChange final : public Vst::IParameterChanges, public Vst::IParamValueQueue
    {
    public:
        // The object is both the change list and its one queue: a single point at sample offset 0.
        SingleParameterChange (Vst::ParamID idToSet, Vst::ParamValue valueToSet) : id (idToSet), value (valueToSet) {}

        int32 PLUGIN_API getParameterCount() override { return 1; }
        // The object is its own only queue, so index 0 returns this and any other index returns
        // null.
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
        // Adding is refused; the plug-in only reads this input.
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

        // Offers no interface; it is only ever handed over as the IParameterChanges pointer in
        // ProcessData.
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }

        // Counting is a no-op because the object lives on the test's stack and outlives the
        // process() call that reads it.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        Vst::ParamID id;
        Vst::ParamValue value;
    };

    //==============================================================================
    struct ExpectedClass
    {
        const char* category;
        const char* subCategories;
        // 32 hex digits, compared with uidText of the class's cid.
        const char* classId;
    };

    // "VST" or "VSE" as hex, the VST2 ID 'Klvn', then "kelvane" padded to nine bytes.
    inline const ExpectedClass expectedClasses[] = {
        { "Audio Module Class",         "Fx|Filter", "565354" "4B6C766E" "6B656C76616E650000" },
        { "Component Controller Class", "Fx|Filter", "565345" "4B6C766E" "6B656C76616E650000" },
        { "Plugin Compatibility Class", "",          "ABCDEF01" "C0DEF00D" "4F765478" "4B6C766E" },
    };

    // The cardinality every listed class must report: the largest int32, the value the SDK calls
    // kManyInstances.
    inline constexpr int32 manyInstances = 0x7FFFFFFF;

    //==============================================================================
    class RawVst3Host : public ::testing::Test
    {
    protected:
        using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();

        // The module's own entry and exit, by the platform's names.
       #if defined (_WIN32)
        static constexpr const char* entryNames[] = { "GetPluginFactory", "InitDll", "ExitDll" };

        // The Windows entry takes no argument, so the module pointer is unused here.
        static bool enter (void*)
        {
            auto entry = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "InitDll"));
            return entry != nullptr && entry();
        }

        static void leave()
        {
            if (auto exit = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "ExitDll")))
                exit();
        }
       #else
        // Entry and exit names on every platform other than Windows.
        static constexpr const char* entryNames[] = { "GetPluginFactory", "ModuleEntry", "ModuleExit" };

        // Here the entry function receives the loaded module's handle.
        static bool enter (void* module)
        {
            auto entry = reinterpret_cast<bool (*) (void*)> (moduleSymbol (handle, "ModuleEntry"));
            return entry != nullptr && entry (module);
        }

        static void leave()
        {
            if (auto exit = reinterpret_cast<bool (*)()> (moduleSymbol (handle, "ModuleExit")))
                exit();
        }
       #endif

        // Runs once for the whole suite. On a load failure it keeps the loader's message and
        // leaves handle null, so each test's SetUp fails with that message. The factory lookup and
        // entry call happen only after a successful load.
        static void SetUpTestSuite()
        {
            handle = loadModule (KELVANE_VST3_BINARY);

            if (handle == nullptr)
            {
                loadError = moduleError();
                return;
            }

            getFactory = reinterpret_cast<GetFactoryFunction> (moduleSymbol (handle, "GetPluginFactory"));
            // entered records whether the entry function succeeded, so leave runs only after a
            // successful enter.
            entered = enter (handle);
        }

        // Calls exit before unloading, then resets the statics so a later suite in the same
        // process starts from nothing.
        static void TearDownTestSuite()
        {
            if (handle == nullptr)
                return;

            if (entered)
                leave();

            unloadModule (handle);
            handle = nullptr;
            getFactory = nullptr;
            entered = false;
        }

        // A failed ASSERT here skips the test body, so test bodies can use factory and factory3
        // without null checks.
        void SetUp() override
        {
            ASSERT_NE (handle, nullptr) << loadError;
            ASSERT_TRUE (entered);
            ASSERT_NE (getFactory, nullptr);

            // Each test takes its own reference; Ref releases it in TearDown.
            factory = Ref<IPluginFactory> (getFactory());
            ASSERT_TRUE (factory);
            factory3 = queryAs<IPluginFactory3> (factory.get(), IPluginFactory3_iid);
            ASSERT_TRUE (factory3);
        }

        // Releases the derived view first, then the factory, and both before TearDownTestSuite
        // unloads the module whose code the release calls run.
        void TearDown() override
        {
            factory3.reset();
            factory.reset();
        }

        // Copies the cid out of a temporary PClassInfo2 into an array that outlives it. A failing
        // lookup is recorded as a non-fatal failure.
        std::array<char, sizeof (TUID)> classIdAt (int32 index)
        {
            PClassInfo2 info;
            EXPECT_EQ (factory3->getClassInfo2 (index, &info), kResultOk);
            std::array<char, sizeof (TUID)> cid;
            std::memcpy (cid.data(), info.cid, sizeof (TUID));
            return cid;
        }

        // Finds the class ID by table index and creates the object for iid. Any failure gives an
        // empty Ref. On success the Ref takes over the reference that createInstance returned.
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

        // Has the component write its state into an in-memory stream and returns the bytes. A
        // failing getState is recorded without stopping the test.
        std::vector<uint8_t> saveState (Vst::IComponent& component)
        {
            MemoryStream stream;
            EXPECT_EQ (component.getState (&stream), kResultOk);
            return stream.bytes;
        }

        // Shared by every test in the suite; set in SetUpTestSuite and cleared in
        // TearDownTestSuite.
        static inline void* handle = nullptr;
        static inline std::string loadError;
        static inline GetFactoryFunction getFactory = nullptr;
        static inline bool entered = false;

        Ref<IPluginFactory> factory;
        Ref<IPluginFactory3> factory3;
    };
}
