/*
 * Tests EffectDescription, which describes the product's processor to an AAX collection, by
 * running describeEffect against a FakeCollection that writes every host call into a CallLog, then
 * comparing the log with call sequences built by hand. FakeHostSetup varies what the fake host
 * answers: stem formats, descriptors, property maps, or no description host at all. CountedKelvane
 * counts its constructions, destructions and AAX-typed instances, so the tests can check that each
 * description builds exactly one processor and destroys it in time. Further tests cover
 * registerEffect's handling of exceptions, and the network guard together with where describing
 * may write files.
 */
#include "EffectDescription.h"
#include "RecordingAax.h"

#include "FreshHome.h"
#include "NetworkGuard.h"
#include "TestFiles.h"
#include "processor/Kelvane.h"
#include "settings/GlobalSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

namespace kelvane::testing
{
namespace
{
    using ::testing::ElementsAre;
    using ::testing::ElementsAreArray;
    using ::testing::IsEmpty;

    // Only their addresses are registered; nothing calls them here.
    char guiFactory = 0, parametersFactory = 0;
    // Empty, because only its address is registered and compared.
    void processProcedure (void* const[], const void*) {}

    // Returns the same three addresses every time, so the names that nameProcedures gives them
    // show up in any description's log.
    EffectProcedures procedures()
    {
        return { &guiFactory, &parametersFactory, processProcedure };
    }

    void nameProcedures (CallLog& log)
    {
        log.name (&guiFactory, "gui");
        log.name (&parametersFactory, "parameters");
        // The function pointer is cast to a data pointer so it can be named like the two
        // variables. The expected calls then read "process" where an address would stand.
        log.name (reinterpret_cast<const void*> (processProcedure), "process");
    }

    // The counters are atomic because TwoDescriptionsAtOnceAreBothWhole builds processors on two
    // threads at once.
    struct ProcessorCount
    {
        std::atomic<int> constructed { 0 }, destroyed { 0 }, ofAaxType { 0 };

        // Processors still alive: for example, 1 constructed and 0 destroyed gives 1 while the
        // effect is being named, and 1 - 1 gives 0 once the processor is gone.
        int alive() const { return constructed.load() - destroyed.load(); }
    };

    // The product's processor, counted, with alternate display names when given.
    class CountedKelvane final : public Kelvane
    {
    public:
        CountedKelvane (ProcessorCount& countToUse, juce::StringArray alternateNames)
            : count (countToUse), alternates (std::move (alternateNames))
        {
            ++count.constructed;

            // wrapperType is read inside the constructor, so ofAaxType only counts processors that
            // the description built while the AAX wrapper type was in force.
            if (wrapperType == wrapperType_AAX)
                ++count.ofAaxType;
        }

        ~CountedKelvane() override { ++count.destroyed; }

        juce::StringArray getAlternateDisplayNames() const override
        {
            // An empty list falls back to the base class's names. That lets one factory serve both
            // the tests that set names and those that don't.
            return alternates.isEmpty() ? Kelvane::getAlternateDisplayNames() : alternates;
        }

    private:
        // Held by reference, so the ProcessorCount must outlive every processor the factory makes;
        // the fixture or the test case owns it.
        ProcessorCount& count;
        const juce::StringArray alternates;
    };

    EffectDescription countedDescription (ProcessorCount& count, juce::StringArray alternateNames = {})
    {
        // count is captured by reference and the names by value. Each call of the factory makes a
        // new processor, so one description can be used many times.
        return EffectDescription (procedures(), [&count, alternateNames]() -> juce::AudioProcessor*
                                  { return new CountedKelvane (count, alternateNames); });
    }

    //==============================================================================
    // The calls that describe one component, in order.
    std::vector<std::string> expectedComponent (int number, AAX_EStemFormat input, AAX_EStemFormat output,
                                                const char (&nativeId)[5], const char (&audioSuiteId)[5])
    {
        // The fake names its objects by their ordinal, so the second component's calls are logged
        // on component2 and properties2.
        const auto component = "component" + std::to_string (number);
        const auto properties = "properties" + std::to_string (number);

        // ElementsAreArray compares these strings in order, so the order of this list is part of
        // what is tested. Input and output appear as hex stem-format values, and only the two
        // four-character IDs change from one component to the next.
        return {
            call ("effect", "NewComponentDescriptor"),
            call (component, "AddAudioIn", { "0" }),
            call (component, "AddAudioOut", { "1" }),
            call (component, "AddAudioBufferLength", { "2" }),
            call (component, "AddDataInPort", { "3", "4" }),
            call (component, "AddMIDINode", { "4", decimal (AAX_eMIDINodeType_LocalInput), "\"Kelvane\"", "0xffff" }),
            call (component, "AddPrivateData", { "5", "8" }),
            call (component, "AddPrivateData", { "6", "4" }),
            call (component, "AddPrivateData", { "7", "8" }),
            call (component, "AddPrivateData", { "8", "8" }),
            call (component, "NewPropertyMap"),
            call (properties, "AddProperty", { "11", hex (fourCharacterCode ("OvTx")) }),
            call (properties, "AddProperty", { "12", hex (fourCharacterCode ("Klvn")) }),
            call (properties, "AddProperty", { "60", "0x1" }),
            call (properties, "AddProperty", { "51", hex ((uint32_t) input) }),
            call (properties, "AddProperty", { "52", hex ((uint32_t) output) }),
            call (properties, "AddProperty", { "13", hex (fourCharacterCode (nativeId)) }),
            call (properties, "AddProperty", { "14", hex (fourCharacterCode (audioSuiteId)) }),
            call (properties, "AddProperty", { "304", "0x1" }),
            call (properties, "AddProperty", { "309", "0x1" }),
            call (component, "AddProcessProc_Native", { "process", properties }),
            call ("effect", "AddComponent", { component }),
        };
    }

    std::vector<std::string> expectedDescription (const std::vector<std::vector<std::string>>& components)
    {
        // The host and descriptor calls come first, then the name, the category and the two
        // procedure pointers, before any component.
        std::vector<std::string> calls {
            call ("collection", "DescriptionHost"),
            call ("host", "AcquireFeatureProperties", { "{729DD3E6-D3DC-484C-9169-F064A012601D}" }),
            call ("collection", "NewDescriptor"),
            call ("effect", "AddName", { "\"Kelvane\"" }),
            call ("effect", "AddCategory", { "1" }),
            call ("effect", "AddProcPtr", { "gui", "\"AAXProcPtrID_Create_EffectGUI\"" }),
            call ("effect", "AddProcPtr", { "parameters", "\"AAXProcPtrID_Create_EffectParameters\"" }),
        };

        // Components are appended in the order given, which is the order the description is
        // expected to add them.
        for (const auto& component : components)
            calls.insert (calls.end(), component.begin(), component.end());

        // Added after all the components. The package name is expected twice, so an extra or a
        // missing AddPackageName fails the comparison.
        const std::vector<std::string> effect {
            call ("collection", "AddEffect", { "\"com.Ovaltrix.Kelvane\"", "effect" }),
            call ("collection", "SetManufacturerName", { "\"Ovaltrix\"" }),
            call ("collection", "AddPackageName", { "\"Kelvane\"" }),
            call ("collection", "AddPackageName", { "\"Kelvane\"" }),
            call ("collection", "SetPackageVersion", { "0x10000" }),
        };

        calls.insert (calls.end(), effect.begin(), effect.end());
        return calls;
    }

    std::vector<std::string> expectedFullDescription()
    {
        // Mono to mono, mono to stereo and stereo to stereo, numbered 1 to 3. A host that supports
        // everything gets all three of them.
        return expectedDescription ({
            expectedComponent (1, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, "jcbb", "jybb"),
            expectedComponent (2, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, "jcbc", "jybc"),
            expectedComponent (3, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "jccc", "jycc"),
        });
    }

    // Everything but the host's answers on its stem formats.
    std::vector<std::string> descriptionCalls (const CallLog& log)
    {
        // The stem-format answers depend on FakeHostSetup. Dropping them keeps one expected
        // sequence valid for every host.
        return log.callsWithout ({ "feature", "featureProperties" });
    }

    using FormatPairs = std::vector<std::pair<int32_t, int32_t>>;

    // Same order as expectedFullDescription, because componentFormats is compared element by
    // element.
    const FormatPairs allThreeComponents { { AAX_eStemFormat_Mono, AAX_eStemFormat_Mono },
                                           { AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo },
                                           { AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo } };

    class AaxDescriptionTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each test starts from an empty maker folder and the same global settings.
            clearMakerFolder();
            writeGlobalSettings ("QZ-pn1=\"0\"");
            // Runs after the log exists, so the procedure addresses read as names in every test
            // that uses the fixture's log.
            nameProcedures (log);
        }

        CallLog log;
        ProcessorCount count;
    };
}

//==============================================================================
TEST_F (AaxDescriptionTest, HostThatSupportsEverythingGetsTheWholeDescriptionCallByCall)
{
    FakeCollection collection (log);
    EXPECT_EQ (countedDescription (count).describeEffect (&collection), AAX_SUCCESS);

    EXPECT_THAT (descriptionCalls (log), ElementsAreArray (expectedFullDescription()));
    EXPECT_THAT (collection.effectDescriptor().names, ElementsAre ("Kelvane"));
    // The log's count of live acquired host objects must be back at zero after describing.
    EXPECT_EQ (log.liveAcquired, 0);
}

TEST_F (AaxDescriptionTest, ProductProcessorFromItsOwnFactoryGivesTheSameDescription)
{
    FakeCollection collection (log);
    // Uses the product's own factory, so the count is never touched and only the calls are
    // compared.
    EXPECT_EQ (EffectDescription (procedures()).describeEffect (&collection), AAX_SUCCESS);

    EXPECT_THAT (descriptionCalls (log), ElementsAreArray (expectedFullDescription()));
}

TEST_F (AaxDescriptionTest, StereoOnlyHostGetsOneStereoComponent)
{
    FakeHostSetup stereoOnly;
    stereoOnly.stemFormats = StemFormatSupport::only ({ AAX_eStemFormat_Stereo });

    FakeCollection collection (log, stereoOnly);
    EXPECT_EQ (countedDescription (count).describeEffect (&collection), AAX_SUCCESS);

    // Only one descriptor is made, so its calls go to component1 even though they carry the stereo
    // IDs.
    EXPECT_THAT (descriptionCalls (log), ElementsAreArray (expectedDescription ({
        expectedComponent (1, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "jccc", "jycc") })));
    // Even when fewer components are described, one processor is built and then destroyed.
    EXPECT_EQ (count.constructed.load(), 1);
    EXPECT_EQ (count.destroyed.load(), 1);
}

TEST_F (AaxDescriptionTest, ComponentsFollowWhatTheHostSaysOfItsStemFormats)
{
    const auto mono = AAX_eStemFormat_Mono;
    const auto stereo = AAX_eStemFormat_Stereo;

    auto answering = [] (std::optional<StemFormatSupport> support)
    {
        FakeHostSetup setup;
        setup.stemFormats = std::move (support);
        return setup;
    };

    // Every format is supported except one, which gets the given level. This shows how a single
    // format's level removes only that format's components.
    auto everyFormatBut = [] (AAX_EStemFormat format, AAX_CPropertyValue level)
    {
        auto support = StemFormatSupport::everyFormat (AAX_eSupportLevel_Supported);
        support.perFormat[format] = level;
        return support;
    };

    // Every per-format entry is unsupported, but an overall level and its result are set. The
    // expected results show that the description then follows the overall answer.
    auto notPerFormat = [] (AAX_ESupportLevel level, AAX_Result result)
    {
        auto support = StemFormatSupport::everyFormat (AAX_eSupportLevel_Unsupported);
        support.supportLevel = level;
        support.supportLevelResult = result;
        return support;
    };

    auto withoutPerFormatMap = StemFormatSupport::everyFormat (AAX_eSupportLevel_Unsupported);
    withoutPerFormatMap.hasPerFormatMap = false;

    FakeHostSetup withoutDescriptionHost;
    withoutDescriptionHost.hasDescriptionHost = false;

    struct Case
    {
        const char* host;
        FakeHostSetup setup;
        FormatPairs components;
    };

    // Both 0x7fffffff and -1 are levels the code does not know; they are expected to drop that
    // format, just like Disabled does. The cases after the comment on JUCE's rule all expect the
    // three components.
    const Case cases[] = {
        { "supports everything", {}, allThreeComponents },
        { "stereo only", answering (StemFormatSupport::only ({ stereo })), { { stereo, stereo } } },
        { "mono only", answering (StemFormatSupport::only ({ mono })), { { mono, mono } } },
        { "mono disabled", answering (everyFormatBut (mono, AAX_eSupportLevel_Disabled)), { { stereo, stereo } } },
        { "mono at an unknown level", answering (everyFormatBut (mono, 0x7fffffff)), { { stereo, stereo } } },
        { "stereo at a negative level", answering (everyFormatBut (stereo, -1)), { { mono, mono } } },
        { "supports nothing", answering (StemFormatSupport::everyFormat (AAX_eSupportLevel_Unsupported)), {} },
        // JUCE's rule where the host does not answer per format: the older formats count as supported.
        { "without a description host", withoutDescriptionHost, allThreeComponents },
        { "without a stem-format answer", answering (std::nullopt), allThreeComponents },
        { "one level for every format", answering (notPerFormat (AAX_eSupportLevel_Supported, AAX_SUCCESS)), allThreeComponents },
        { "level unreadable", answering (notPerFormat (AAX_eSupportLevel_ByProperty, AAX_ERROR_NULL_OBJECT)), allThreeComponents },
        { "no per-format map", answering (withoutPerFormatMap), allThreeComponents },
        { "mono and stereo left out", answering (StemFormatSupport {}), allThreeComponents },
    };

    // Each case gets its own log, count and collection, so what one case records cannot leak into
    // the next. SCOPED_TRACE labels any failure with the case's host.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        CallLog caseLog;
        ProcessorCount caseCount;
        FakeCollection collection (caseLog, c.setup);

        EXPECT_EQ (countedDescription (caseCount).describeEffect (&collection), AAX_SUCCESS);
        // Pairs are compared in order, so the components must come out mono/mono, mono/stereo,
        // stereo/stereo whenever all three are expected.
        EXPECT_EQ (collection.componentFormats(), c.components);
        EXPECT_EQ (caseCount.constructed.load(), 1);
        EXPECT_EQ (caseCount.destroyed.load(), 1);
        EXPECT_EQ (caseLog.liveAcquired, 0);
    }
}

TEST_F (AaxDescriptionTest, NoDescriptorOrNoCollectionGivesNullObjectAndNoProcessor)
{
    FakeHostSetup withoutDescriptor;
    withoutDescriptor.givesDescriptor = false;
    FakeCollection collection (log, withoutDescriptor);

    const auto description = countedDescription (count);
    // Both calls write to the same log, yet it holds only the three calls of the first. The null
    // collection therefore records nothing and builds no processor.
    EXPECT_EQ (description.describeEffect (&collection), -20004);
    EXPECT_EQ (description.describeEffect (nullptr), -20004);

    EXPECT_EQ (count.constructed.load(), 0);
    EXPECT_THAT (descriptionCalls (log), ElementsAre (call ("collection", "DescriptionHost"),
                                                      call ("host", "AcquireFeatureProperties", { "{729DD3E6-D3DC-484C-9169-F064A012601D}" }),
                                                      call ("collection", "NewDescriptor")));
    EXPECT_EQ (log.liveAcquired, 0);
}

TEST_F (AaxDescriptionTest, EachDescriptionMakesOneAaxProcessorAndDestroysItBeforeTheEffectIsAdded)
{
    int aliveWhileNamed = -1, aliveWhenAdded = -1;

    // onCall sees each call as it is logged. The rfind at position 0 is a prefix test that catches
    // the call whatever its arguments.
    log.onCall = [&] (const std::string& text)
    {
        if (text.rfind ("effect.AddName", 0) == 0)
            aliveWhileNamed = count.alive();

        if (text.rfind ("collection.AddEffect", 0) == 0)
            aliveWhenAdded = count.alive();
    };

    const auto description = countedDescription (count);
    FakeCollection first (log);
    EXPECT_EQ (description.describeEffect (&first), AAX_SUCCESS);

    EXPECT_EQ (count.constructed.load(), 1);
    EXPECT_EQ (count.destroyed.load(), 1);
    EXPECT_EQ (count.ofAaxType.load(), 1);
    EXPECT_EQ (aliveWhileNamed, 1);
    // The processor lives while the effect is named, and it is already destroyed when the effect
    // is added to the collection.
    EXPECT_EQ (aliveWhenAdded, 0);

    FakeCollection second (log);
    // The same description can be used again, and it builds a second processor.
    EXPECT_EQ (description.describeEffect (&second), AAX_SUCCESS);
    EXPECT_EQ (count.constructed.load(), 2);
    EXPECT_EQ (count.destroyed.load(), 2);

    // Processors made outside a description are of no wrapper type again.
    Kelvane later;
    // The AAX wrapper type does not outlast describing.
    EXPECT_EQ (later.wrapperType, juce::AudioProcessor::wrapperType_Undefined);
}

TEST_F (AaxDescriptionTest, PlugInNamesAreTheProductNameAndTheAlternatesWithoutDuplicates)
{
    struct Case
    {
        juce::StringArray alternates;
        std::vector<std::string> names;
    };

    // The product name always comes first. In the third case {KLVN, Kelvane, KLVN} becomes
    // {Kelvane, KLVN}, so duplicates drop out and the first order is kept.
    const Case cases[] = {
        { {}, { "Kelvane" } },
        { { "Kelvane" }, { "Kelvane" } },
        { { "KLVN", "Kelvane", "KLVN" }, { "Kelvane", "KLVN" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alternates.joinIntoString ("|"));
        CallLog caseLog;
        ProcessorCount caseCount;
        FakeCollection collection (caseLog);

        EXPECT_EQ (countedDescription (caseCount, c.alternates).describeEffect (&collection), AAX_SUCCESS);
        EXPECT_EQ (collection.effectDescriptor().names, c.names);
    }
}

TEST_F (AaxDescriptionTest, ComponentsTheHostCannotHoldAreLeftOut)
{
    FakeHostSetup withoutComponents;
    withoutComponents.givesComponentDescriptors = false;

    FakeHostSetup withoutPropertyMaps;
    withoutPropertyMaps.componentsGivePropertyMaps = false;

    // Each setup removes one thing a component needs. In both, describing still succeeds and adds
    // no component.
    for (const auto& setup : { withoutComponents, withoutPropertyMaps })
    {
        CallLog caseLog;
        ProcessorCount caseCount;
        FakeCollection collection (caseLog, setup);

        EXPECT_EQ (countedDescription (caseCount).describeEffect (&collection), AAX_SUCCESS);
        // The three requests are the NewComponentDescriptor calls, one for each stem-format pair
        // that was tried.
        EXPECT_EQ (caseLog.callsOn ({ "effect" }).size(), 4u + 3u); // name, category, two procedures, three requests
        EXPECT_THAT (collection.componentFormats(), IsEmpty());
        EXPECT_EQ (caseCount.destroyed.load(), 1);
    }
}

TEST_F (AaxDescriptionTest, NoProcessorGivesNullObjectAndNoEffect)
{
    FakeCollection collection (log);
    // The cast gives the lambda the factory's return type.
    const EffectDescription description (procedures(), [] { return (juce::AudioProcessor*) nullptr; });

    EXPECT_EQ (description.describeEffect (&collection), AAX_ERROR_NULL_OBJECT);
    // A null processor stops describing before any call on the effect, and the effect is never
    // added to the collection.
    EXPECT_THAT (log.callsOn ({ "effect" }), IsEmpty());
    EXPECT_EQ (std::count (log.calls.begin(), log.calls.end(), call ("collection", "AddEffect", { "\"com.Ovaltrix.Kelvane\"", "effect" })), 0);
    EXPECT_EQ (log.liveAcquired, 0);
}

TEST_F (AaxDescriptionTest, TwoDescriptionsAtOnceAreBothWhole)
{
    const auto description = countedDescription (count);
    CallLog logs[2];
    // Starts at -1, so a thread that never stored its result fails the check.
    AAX_Result results[2] = { -1, -1 };

    std::vector<std::thread> threads;

    for (int i = 0; i < 2; ++i)
    {
        // Named before the threads start, so no log is touched by two threads at once. i is
        // captured by value because the loop changes it.
        nameProcedures (logs[i]);
        threads.emplace_back ([&, i]
        {
            FakeCollection collection (logs[i]);
            results[i] = description.describeEffect (&collection);
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (results[i], AAX_SUCCESS);
        EXPECT_THAT (descriptionCalls (logs[i]), ElementsAreArray (expectedFullDescription()));
        EXPECT_EQ (logs[i].liveAcquired, 0);
    }

    // One processor per thread, and both are of AAX type, so the wrapper type set by one
    // description is not lost to the other.
    EXPECT_EQ (count.constructed.load(), 2);
    EXPECT_EQ (count.destroyed.load(), 2);
    EXPECT_EQ (count.ofAaxType.load(), 2);
}

TEST_F (AaxDescriptionTest, DescribingWritesOnlyBelowTheTestHomeAndReachesNoNetwork)
{
    // Without the guard on every loaded library, the network check below would prove nothing.
    ASSERT_TRUE (networkGuardCoversLoadedLibraries());

    const juce::File home (freshHome());
    auto filesBelowHome = [&home]
    {
        std::set<juce::String> paths;

        for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFilesAndDirectories))
            paths.insert (entry.getFile().getFullPathName());

        return paths;
    };

    // Deleted so the processor's constructor has to create the file again below home.
    productSettingsFile().deleteFile();
    const auto filesBefore = filesBelowHome();
    const auto refusedBefore = refusedNetworkAttempts();

    FakeCollection collection (log);
    EXPECT_EQ (countedDescription (count).describeEffect (&collection), AAX_SUCCESS);

    // Equal counts mean describing made no network attempt that the guard refused.
    EXPECT_EQ (refusedNetworkAttempts(), refusedBefore);

    // The processor's constructor read (and so created) the product settings here.
    EXPECT_TRUE (productSettingsFile().existsAsFile());
    EXPECT_TRUE (tavric::GlobalSettings().getBaseFolder().isAChildOf (home));

    for (const auto& path : filesBelowHome())
    {
        const juce::File file (path);
        // Any path that is new since the snapshot must be the maker folder or lie inside it.
        EXPECT_TRUE (filesBefore.count (path) != 0 || file == makerFolder() || file.isAChildOf (makerFolder())) << path;
    }
}

TEST (AaxNetworkGuard, RefusesAddressesOutsideThisMachine)
{
    const auto before = refusedNetworkAttempts();

    // Neither call could reach the network without the guard: the socket is
    // invalid and the lookup is numeric.
    sockaddr_in outside {};
    outside.sin_family = AF_INET;
    outside.sin_port = htons (80);
    inet_pton (AF_INET, "192.0.2.1", &outside.sin_addr);
    // A socket of -1 and a numeric lookup fail without any traffic, so only the guard can raise
    // the refused count. Both calls are expected to add 2 to it.
    EXPECT_EQ (connect (-1, reinterpret_cast<const sockaddr*> (&outside), sizeof (outside)), -1);

    addrinfo hints {};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    EXPECT_NE (getaddrinfo ("192.0.2.1", "80", &hints, &found), 0);

    // Freed only if the lookup still handed back a list.
    if (found != nullptr)
        freeaddrinfo (found);

    EXPECT_EQ (refusedNetworkAttempts(), before + 2);
    EXPECT_TRUE (networkGuardCoversLoadedLibraries());
}

//==============================================================================
TEST_F (AaxDescriptionTest, RegistrationLogsAnExceptionAndReturnsItsResult)
{
    struct Case
    {
        const char* raised;
        std::function<void()> raise;
        std::vector<juce::String> logged;
        AAX_Result result;
    };

    // Each thrown value leads to one logged line and a result. A ResultError that carries success
    // is not returned as success: it gets the same result as a thrown int.
    const Case cases[] = {
        { "nothing", nullptr, {}, AAX_SUCCESS },
        { "a standard error", [] { throw std::runtime_error ("out of room"); },
          { "AAXRegisterPlugin exception caught: out of room" }, AAX_ERROR_UNKNOWN_EXCEPTION },
        { "an error with a result", [] { throw Exception::ResultError (-20009, "not implemented"); },
          { "AAXRegisterPlugin exception caught: not implemented" }, -20009 },
        { "an error that claims success", [] { throw Exception::ResultError (AAX_SUCCESS, "odd"); },
          { "AAXRegisterPlugin exception caught: odd" }, -20042 },
        { "anything else", [] { throw 42; }, { "AAXRegisterPlugin exception caught: unknown" }, -20042 },
    };

    const auto description = countedDescription (count);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raised);
        CallLog caseLog;
        std::vector<juce::String> logged;

        // Thrown while the processor is alive.
        caseLog.onCall = [&c] (const std::string& text)
        {
            // Thrown at AddCategory, after AddName, so the exception leaves while the processor is
            // alive. count.alive() of 0 afterwards shows it was still destroyed.
            if (c.raise != nullptr && text.rfind ("effect.AddCategory", 0) == 0)
                c.raise();
        };

        {
            // The collection is scoped so that it is destroyed before the logged lines and live
            // objects are checked.
            FakeCollection collection (caseLog);
            EXPECT_EQ (registerEffect (description, &collection, [&logged] (const juce::String& line) { logged.push_back (line); }),
                       c.result);
        }

        EXPECT_EQ (logged, c.logged);
        EXPECT_EQ (count.alive(), 0);
        EXPECT_EQ (caseLog.liveAcquired, 0);

        // Nothing is left held: the next registration is whole.
        CallLog nextLog;
        nameProcedures (nextLog);
        FakeCollection next (nextLog);
        // A null logger is passed, which the success path accepts. A complete second registration
        // shows that the failed one held nothing back.
        EXPECT_EQ (registerEffect (description, &next, nullptr), AAX_SUCCESS);
        EXPECT_THAT (descriptionCalls (nextLog), ElementsAreArray (expectedFullDescription()));
        // The wrapper type is reset even when the description ended with an exception.
        EXPECT_EQ (Kelvane().wrapperType, juce::AudioProcessor::wrapperType_Undefined);
    }
}
}
