// Checks, byte for byte, what a host reads from the built VST3 module.

#include "RawVst3Host.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>


using namespace kelvane::testing;

//==============================================================================
TEST_F (RawVst3Host, ExportsThePlatformsEntryPoints)
{
    // The factory, entry and exit names the platform's loader looks for; a missing one is reported
    // by its name.
    for (auto* name : entryNames)
        EXPECT_NE (moduleSymbol (handle, name), nullptr) << name;

    // JUCE's own factory entry is compiled under another name and stays inside.
    EXPECT_EQ (moduleSymbol (handle, "juceGetPluginFactory"), nullptr);
}

TEST_F (RawVst3Host, FactoryInformationNamesTheMaker)
{
    PFactoryInfo info;
    // The Unicode flag is checked so a host knows it may use getClassInfoUnicode.
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Ovaltrix");
    EXPECT_STREQ (info.url, KELVANE_MAKER_WEBSITE);
    EXPECT_STREQ (info.email, KELVANE_MAKER_EMAIL);
    EXPECT_EQ (info.flags, 16); // Unicode class information
}

TEST_F (RawVst3Host, ClassTableListsComponentControllerAndCompatibilityClass)
{
    // The count is fixed at three, matching expectedClasses, so the loop indexes that table
    // directly.
    ASSERT_EQ (factory3->countClasses(), 3);

    for (int32 index = 0; index < 3; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        // Reads each class through all three info calls a host may use. The older two must give
        // the same cid as PClassInfo2, compared byte for byte.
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
        // The Unicode names are char16 arrays, so they are widened and compared as u16strings
        // rather than with EXPECT_STREQ.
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
    // -1 is below the table, 3 is one past its last index and 100 is far beyond it; each of the
    // three lookups must return kInvalidArgument for each.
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
    // While the fixture still holds its factory, a second call must return the very same object.
    Ref<IPluginFactory> second (getFactory());
    EXPECT_EQ (second.get(), factory.get());

    second.reset();
    // Releasing the second reference must leave the fixture's factory working.
    EXPECT_EQ (factory3->countClasses(), 3);

    // With every reference gone, a fresh call must still produce a factory that answers the class
    // table.
    factory3.reset();
    factory.reset();

    Ref<IPluginFactory> fresh (getFactory());
    ASSERT_TRUE (fresh);
    EXPECT_EQ (fresh->countClasses(), 3);

    PClassInfo info;
    // Index 2 is the compatibility class in expectedClasses.
    ASSERT_EQ (fresh->getClassInfo (2, &info), kResultOk);
    EXPECT_STREQ (info.category, "Plugin Compatibility Class");
}

TEST_F (RawVst3Host, FactoryIsTakenAndReleasedFromManyThreadsAtOnce)
{
    // Without the fixture's references the factory comes and goes all the time.
    factory3.reset();
    factory.reset();

    // 8 threads times 50000 rounds gives 400000 take-and-release pairs racing on the factory's
    // lifetime.
    constexpr int threadCount = 8;
    constexpr int rounds = 50000;

    // Each thread decrements waiting and then spins until all have done so, so all eight start
    // their loops together.
    std::atomic<int> waiting { threadCount };
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
        {
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();

            for (int round = 0; round < rounds; ++round)
            {
                // Uneven pauses let the count drop to zero often, so that
                // last releases meet new acquires.
                for (int pause = (round + t) % 4; pause > 0; --pause)
                    std::this_thread::yield();

                // Ref's destructor drops the reference at the end of every round, including when
                // continue skips the rest.
                Ref<IPluginFactory> taken (getFactory());

                if (! taken)
                {
                    ++failures;
                    continue;
                }

                // Now and then a host reads the class table on the way.
                if (round % 64 == t)
                {
                    // round % 64 == t picks one round in 64 for each thread, at a different offset
                    // per thread; for example, thread 3 reads the table on rounds 3, 67, 131 and
                    // so on.
                    PClassInfo juceClass, ourClass;

                    // A wrong count or a wrong category for class 0 or class 2 adds to failures,
                    // which are checked once after all threads join.
                    if (taken->countClasses() != 3
                        || taken->getClassInfo (0, &juceClass) != kResultOk
                        || taken->getClassInfo (2, &ourClass) != kResultOk
                        || std::strcmp (juceClass.category, expectedClasses[0].category) != 0
                        || std::strcmp (ourClass.category, expectedClasses[2].category) != 0)
                        ++failures;
                }
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);

    // After the storm, a new factory must still be obtainable and intact.
    Ref<IPluginFactory> after (getFactory());
    ASSERT_TRUE (after);
    EXPECT_EQ (after->countClasses(), 3);
}

TEST_F (RawVst3Host, CompatibilityClassAnswersAnEmptyJsonArray)
{
    // Index 2 is the compatibility class.
    auto compatibility = create<IPluginCompatibility> (2, IPluginCompatibility_iid);
    ASSERT_TRUE (compatibility);

    MemoryStream stream;
    ASSERT_EQ (compatibility->getCompatibilityJSON (&stream), kResultOk);
    // The whole stream must be exactly the two characters [ and ].
    EXPECT_EQ (std::string (stream.bytes.begin(), stream.bytes.end()), "[]");

    // It must answer for FUnknown but refuse IComponent.
    auto unknown = queryAs<FUnknown> (compatibility.get(), FUnknown_iid);
    EXPECT_TRUE (unknown);
    EXPECT_FALSE (queryAs<Vst::IComponent> (compatibility.get(), Vst::IComponent_iid));
}

TEST_F (RawVst3Host, CompatibilityClassOffersNoOtherInterface)
{
    // The pointer starts non-null (1), so the test sees whether a refused createInstance clears it
    // to null.
    void* object = reinterpret_cast<void*> (1);
    const auto cid = classIdAt (2);
    EXPECT_NE (factory3->createInstance (cid.data(), Vst::IComponent_iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

TEST_F (RawVst3Host, ComponentAndControllerAreCreatedByTheirClassIds)
{
    auto component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    ASSERT_TRUE (component);
    // The component class must also offer IAudioProcessor.
    EXPECT_TRUE (queryAs<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid));

    auto controller = create<Vst::IEditController> (1, Vst::IEditController_iid);
    ASSERT_TRUE (controller);

    TUID controllerId {};
    // The component must name its controller by the class ID listed at index 1.
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    EXPECT_EQ (uidText (controllerId), expectedClasses[1].classId);
}

//==============================================================================
TEST_F (RawVst3Host, SavedStateCarriesTheVst2BankHeaderAndTheProcessorState)
{
    auto component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    ASSERT_TRUE (component);
    // Initialised with no host context.
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    const auto state = saveState (*component);
    // 184 bytes are the 176-byte bank header plus the processor's magic and length words (4 each);
    // anything larger holds at least one byte of text.
    ASSERT_GT (state.size(), 184u);

    // Offset 12 holds the bypass flag, which the next test drives; offset 16 begins the FBCh
    // chunk.
    EXPECT_EQ (bigEndian32 (state, 0), fourCC ("VstW"));
    EXPECT_EQ (bigEndian32 (state, 4), 8u);
    EXPECT_EQ (bigEndian32 (state, 8), 1u);
    EXPECT_EQ (bigEndian32 (state, 12), 0u);
    EXPECT_EQ (bigEndian32 (state, 16), fourCC ("CcnK"));
    EXPECT_EQ (bigEndian32 (state, 24), fourCC ("FBCh"));
    EXPECT_EQ (bigEndian32 (state, 28), 2u);
    EXPECT_EQ (bigEndian32 (state, 32), fourCC ("Klvn"));
    EXPECT_EQ (bigEndian32 (state, 36), 0x10000u);
    // Bytes 40 to 171, 132 in all, must all be zero.
    EXPECT_TRUE (std::all_of (state.begin() + 40, state.begin() + 172, [] (uint8_t b) { return b == 0; }));

    // The word at 172 is the size of the processor's part, which runs from 176 to the end.
    const auto processorStateSize = bigEndian32 (state, 172);
    EXPECT_EQ (processorStateSize, state.size() - 176);
    // The chunk size at 20 counts from offset 24 to the end: (processorStateSize + 176) - 24 =
    // processorStateSize + 152.
    EXPECT_EQ (bigEndian32 (state, 20), processorStateSize + 152);

    // The processor's binary XML: magic, text length, text, a terminating zero.
    EXPECT_EQ (littleEndian32 (state, 176), 0x21324356u);
    const auto textLength = littleEndian32 (state, 180);
    // Makes sure the text and its zero lie inside the state before reading them; for example,
    // textLength 100 needs at least 285 bytes.
    ASSERT_LE (184 + (size_t) textLength + 1, state.size());
    const std::string text (state.begin() + 184, state.begin() + 184 + textLength);
    EXPECT_EQ (state[184 + textLength], 0);
    // On a miss, the first 200 characters of the text are printed.
    EXPECT_NE (text.find ("<Kelvane_SETTINGS "), std::string::npos) << text.substr (0, 200);
    EXPECT_NE (text.find ("Preset=\"(Init)\""), std::string::npos);

    // JUCE's own trailer follows the processor's state.
    const std::string tail (state.end() - 15, state.end());
    // The last 15 bytes must spell JUCEPrivateData.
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

    // Both sides are connected each way, as a host links them after initialising both.
    auto componentPoint = queryAs<Vst::IConnectionPoint> (component.get(), Vst::IConnectionPoint_iid);
    auto controllerPoint = queryAs<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid);
    ASSERT_TRUE (componentPoint);
    ASSERT_TRUE (controllerPoint);
    componentPoint->connect (controllerPoint.get());
    controllerPoint->connect (componentPoint.get());

    Vst::ParamID bypassId = 0;
    int bypassParameters = 0;

    // Scans every parameter for the bypass flag. Exactly one may carry it, and its ID is the one
    // the processing block changes.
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

    // On, off and on again, so the flag must both set and clear. The word at 12 must follow the
    // last value processed.
    for (auto c : { Case { 1.0, 1 }, Case { 0.0, 0 }, Case { 1.0, 1 } })
    {
        // A block without audio only carries parameter changes.
        SingleParameterChange change (bypassId, c.value);
        Vst::ProcessData data;
        data.inputParameterChanges = &change;
        // process() must accept a block that has no audio.
        ASSERT_EQ (processor->process (data), kResultOk);

        const auto state = saveState (*component);
        ASSERT_GT (state.size(), 184u);
        EXPECT_EQ (bigEndian32 (state, 12), c.flag) << c.value;
        // The processor's magic stays at 176, so the bypass flag does not move the layout.
        EXPECT_EQ (littleEndian32 (state, 176), 0x21324356u);
    }

    // Disconnects and terminates in reverse order of setup.
    componentPoint->disconnect (controllerPoint.get());
    controllerPoint->disconnect (componentPoint.get());
    controller->terminate();
    component->terminate();
}

TEST_F (RawVst3Host, StatesThatOnceHungOrOverranTheReaderAreIgnored)
{
    // The processor's part of a state, as hosts have been seen to hand it over:
    // text ending in "<!", and a processing instruction inside an element
    // followed by text (the framework's parser never finished that one).
    const char* const processorStates[] = {
        "564332211f0000003c4b656c76616e655f53455454494e4753204d69783d22302e32222f3e3c21",
        "56433221350000003c4b656c76616e655f53455454494e4753204d69783d22302e32223e3c3f703f3e783c2f4b656c76616e655f53455454494e47533e00",
    };

    auto component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    ASSERT_TRUE (component);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    // The freshly initialised state is the baseline that each crafted state must leave unchanged.
    const auto saved = saveState (*component);
    ASSERT_GT (saved.size(), 176u);

    for (const auto* hex : processorStates)
    {
        // The saved state's bank header around the crafted processor state.
        std::vector<uint8_t> state (saved.begin(), saved.begin() + 176);
        // Each pair of hex digits becomes one byte, appended after the 176-byte header.
        for (size_t i = 0; hex[i] != 0; i += 2)
            state.push_back ((uint8_t) std::stoi (std::string (hex + i, 2), nullptr, 16));

        // Both size words are rewritten for the new length, so the header agrees with the payload
        // and only the processor's part is malformed; the 152 is derived as in the previous test.
        const auto processorSize = (uint32_t) (state.size() - 176);
        // Writes value most significant byte first; for example, 0x25 becomes 00 00 00 25.
        auto putBigEndian = [&] (size_t offset, uint32_t value)
        {
            for (int b = 0; b < 4; ++b)
                state[offset + (size_t) b] = (uint8_t) (value >> (24 - 8 * b));
        };
        putBigEndian (172, processorSize);
        putBigEndian (20, processorSize + 152);

        // A reader that never finishes fails the test here instead of hanging the run.
        auto restore = std::async (std::launch::async, [&]
        {
            // state and component are captured by reference; the wait below keeps them alive until
            // the task ends or the process aborts.
            MemoryStream stream;
            stream.bytes = state;
            return component->setState (&stream);
        });

        // A thread stuck in setState can be neither joined nor stopped, and this future's
        // destructor would wait on it forever, so the run is aborted after 60 seconds.
        if (restore.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
        {
            ADD_FAILURE() << "setState did not return: " << hex;
            std::abort();
        }

        // Rethrows any exception from setState; the return code is ignored, because only the
        // unchanged state is checked.
        restore.get();

        // Nothing was applied: the state saved now is the one saved before.
        EXPECT_EQ (saveState (*component), saved) << hex;
    }

    // The same way in, a sound state does apply: the crafted ones did reach the reader.
    std::vector<uint8_t> sound (saved.begin(), saved.begin() + 176);
    // A well-formed payload in the same layout: little-endian magic and length, then the text,
    // then a zero.
    const std::string text = "<Kelvane_SETTINGS Mix=\"0.2\"/>";
    // Each word is appended least significant byte first, the reverse of the header's size words.
    for (const uint32_t word : { 0x21324356u, (uint32_t) text.size() })
        for (int b = 0; b < 4; ++b)
            sound.push_back ((uint8_t) (word >> (8 * b)));
    sound.insert (sound.end(), text.begin(), text.end());
    sound.push_back (0);
    // Size and chunk size are set as in the crafted cases, with 152 added for the word at 20.
    const auto size = (uint32_t) (sound.size() - 176);
    for (int b = 0; b < 4; ++b)
    {
        sound[172 + (size_t) b] = (uint8_t) (size >> (24 - 8 * b));
        sound[20 + (size_t) b] = (uint8_t) ((size + 152) >> (24 - 8 * b));
    }

    MemoryStream stream;
    stream.bytes = sound;
    // The same setState path is used as for the crafted states.
    EXPECT_EQ (component->setState (&stream), kResultOk);
    const auto after = saveState (*component);
    // The Mix value from the text appears in the next save, so the state was applied.
    EXPECT_NE (std::string (after.begin(), after.end()).find ("Mix=\"0.2"), std::string::npos);

    // Terminated only after the last save, because the saves need the initialised component.
    EXPECT_EQ (component->terminate(), kResultOk);
}
