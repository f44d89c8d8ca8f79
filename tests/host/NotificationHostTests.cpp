// The notification client as a host meets it: the copy of the modules built
// with a notice server on this machine (cmake/LoopbackModules.cmake), loaded
// through JUCE's VST3 hosting and our CLAP host, against a server of the
// test's own at that address. Notifications are on: no settings file.

#include "ClapHost.h"
#include "JuceHostedPlugin.h"
#include "LoopbackHttpServer.h"
#include "TestFiles.h"
#include "settings/NoticeNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

using namespace kelvane::testing;
using namespace std::chrono_literals;

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr const char* noticePath = KELVANE_LOOPBACK_NOTICE_PATH "kelvane.qzn";

    std::string noticeText (const std::string& version, const std::string& id = "update-unseen")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tavric::notice::rootName().toStdString()
             + " " + tavric::notice::versionAttribute().toStdString() + "=\"" + version + "\" "
             + tavric::notice::idAttribute().toStdString() + "=\"" + id + "\"/>\n";
    }

    std::string withCrLf (const std::string& text)
    {
        return juce::String (text).replace ("\n", "\r\n").toStdString();
    }

    ScriptedAnswer answerWith (const std::string& body)
    {
        ScriptedAnswer answer;
        answer.body = body;
        return answer;
    }

    // The server the modules were built to ask. Its address is fixed by the
    // build: should anything else hold it, the test says so and fails.
    std::unique_ptr<LoopbackHttpServer> noticeServer()
    {
        return std::make_unique<LoopbackHttpServer> (KELVANE_LOOPBACK_NOTICE_HOST, KELVANE_LOOPBACK_NOTICE_PORT);
    }

    // Another host, by name: this machine's own.
    const std::string otherHost = "localhost";

    bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
    {
        const auto until = Clock::now() + limit;

        while (! condition())
        {
            if (Clock::now() > until)
                return false;

            std::this_thread::sleep_for (5ms);
        }

        return true;
    }

    struct LoopbackEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
            // Every test process points proxies at a closed port and exempts
            // only 127.0.0.1, which would refuse the other host by itself.
            const auto direct = "127.0.0.1," + otherHost;

            for (auto* name : { "no_proxy", "NO_PROXY" })
                setenv (name, direct.c_str(), 1);
        }
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new LoopbackEnvironment);

    //==============================================================================
    // A host's instance of either format, kept busy with audio.
    class HostedInstance
    {
    public:
        virtual ~HostedInstance() = default;
        virtual bool isValid() const = 0;
        virtual void processFor (std::chrono::milliseconds) = 0;
    };

    class Vst3Hosted : public HostedInstance
    {
    public:
        Vst3Hosted() : plugin (loadVst3 (48000.0, 256))
        {
            if (plugin != nullptr)
                plugin->prepareToPlay (48000.0, 256);
        }

        ~Vst3Hosted() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        bool isValid() const override { return plugin != nullptr; }

        void processFor (std::chrono::milliseconds duration) override
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            const auto until = Clock::now() + duration;

            while (Clock::now() < until)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
                std::this_thread::sleep_for (5ms);
            }
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    class ClapHosted : public HostedInstance
    {
    public:
        explicit ClapHosted (const ClapModule& module) : instance (module, host)
        {
            if (instance.plugin != nullptr)
                active = instance.activate (48000.0, 256) && instance.plugin->start_processing (instance.plugin);
        }

        ~ClapHosted() override
        {
            if (active)
                instance.plugin->stop_processing (instance.plugin);
        }

        bool isValid() const override { return active; }

        void processFor (std::chrono::milliseconds duration) override
        {
            StereoBlock block (256);
            InputEvents in;
            OutputEvents out;
            const auto until = Clock::now() + duration;

            while (Clock::now() < until)
            {
                block.run (instance.plugin, in, out);
                out.clear();
                host.tickTimers (instance.plugin);
                std::this_thread::sleep_for (5ms);
            }
        }

        ClapTestHost host;
        ClapInstance instance;
        bool active = false;
    };

    enum class Format { vst3, clap };

    std::string formatName (const ::testing::TestParamInfo<Format>& info)
    {
        return info.param == Format::vst3 ? "Vst3" : "Clap";
    }

    class NotificationsInAHost : public ::testing::TestWithParam<Format>
    {
    protected:
        void SetUp() override
        {
            clearMakerFolder();

            if (GetParam() == Format::clap)
            {
                clapModule = std::make_unique<ClapModule>();
                ASSERT_TRUE (clapModule->initialised) << moduleError();
            }
        }

        void TearDown() override { clapModule.reset(); }

        std::unique_ptr<HostedInstance> create()
        {
            std::unique_ptr<HostedInstance> instance;

            if (GetParam() == Format::vst3)
                instance = std::make_unique<Vst3Hosted>();
            else
                instance = std::make_unique<ClapHosted> (*clapModule);

            return instance->isValid() ? std::move (instance) : nullptr;
        }

        std::unique_ptr<ClapModule> clapModule;
    };
}

//==============================================================================
TEST_P (NotificationsInAHost, AnInstanceAsksForTheNoticeAndCachesIt)
{
    auto server = noticeServer();
    server->answerEverything (answerWith (noticeText ("2.5.0")));

    auto instance = create();
    ASSERT_NE (instance, nullptr);

    // A host keeps it busy with audio meanwhile.
    const auto started = Clock::now();

    while (server->requests().empty() && Clock::now() - started < 10s)
        instance->processFor (50ms);

    // One request per processor: a host may build a throwaway one first.
    EXPECT_TRUE (waitFor ([&] { return server->waitForFinishedConnections (server->connectionCount(), 0ms); }));
    const auto requests = server->requests();
    ASSERT_GE (requests.size(), 1u);
    EXPECT_LE (requests.size(), 2u);

    int answered = 0;

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, noticePath);
        EXPECT_EQ (request.body, "");
        answered += request.answered ? 1 : 0;
    }

    // The throwaway one may have gone before its answer came.
    EXPECT_GE (answered, 1);

    EXPECT_TRUE (waitFor ([] { return readBytes (newsCacheFile()) == withCrLf (noticeText ("2.5.0")); }))
        << readBytes (newsCacheFile());
}

// A host that scans plug-ins or closes a project destroys instances at any
// moment: none may wait on a notice server that stalls.
TEST_P (NotificationsInAHost, DestroyingAnInstanceNeverWaitsOnAStalledServer)
{
    enum class Stall { acceptsAndIsSilent, neverAccepts };

    for (auto stall : { Stall::acceptsAndIsSilent, Stall::neverAccepts })
    {
        for (int delayMs : { 0, 300, 1000, 2500 })
        {
            SCOPED_TRACE ((stall == Stall::neverAccepts ? "never accepts, " : "accepts and is silent, ")
                          + std::to_string (delayMs) + " ms");
            clearMakerFolder();

            std::unique_ptr<LoopbackHttpServer> silent;
            std::unique_ptr<NeverAcceptingListener> closed;

            if (stall == Stall::acceptsAndIsSilent)
            {
                auto held = answerWith (noticeText ("6.0"));
                held.holdUntilReleased = true;
                silent = noticeServer();
                silent->answerEverything (held);
            }
            else
            {
                closed = std::make_unique<NeverAcceptingListener> (KELVANE_LOOPBACK_NOTICE_HOST, KELVANE_LOOPBACK_NOTICE_PORT);
            }

            auto instance = create();
            ASSERT_NE (instance, nullptr);

            if (delayMs > 0)
                instance->processFor (std::chrono::milliseconds (delayMs));

            if (silent != nullptr && delayMs >= 300)
            {
                EXPECT_TRUE (silent->waitForRequests (1, 1s));
            }

            const auto started = Clock::now();
            instance.reset();
            const auto took = std::chrono::duration<double, std::milli> (Clock::now() - started).count();
            // A wait on the server would last its 5 s time-out; a busy
            // machine alone never takes this long.
            EXPECT_LT (took, 1000.0);
            std::cout << "destroyed in " << took << " ms\n";

            if (silent != nullptr && delayMs >= 300)
            {
                ASSERT_TRUE (silent->waitForFinishedConnections (1));
                EXPECT_TRUE (silent->requests()[0].closedByClient);
                EXPECT_FALSE (silent->requests()[0].answered);
            }

            EXPECT_EQ (readBytes (newsCacheFile()), "");
        }
    }
}

TEST_P (NotificationsInAHost, ARedirectAwayFromTheNoticeServerIsNotFollowed)
{
    LoopbackHttpServer elsewhere;
    elsewhere.answerEverything (answerWith (noticeText ("3.0")));

    struct Case { const char* what; std::string location; };
    const Case cases[] = {
        { "another host", "http://" + otherHost + ":" + std::to_string (elsewhere.port()) + noticePath },
        { "another scheme", "ftp://" KELVANE_LOOPBACK_NOTICE_HOST ":" + std::to_string (KELVANE_LOOPBACK_NOTICE_PORT) + noticePath },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearMakerFolder();

        auto server = noticeServer();
        server->answerEverything (ScriptedAnswer::redirect (c.location));

        auto instance = create();
        ASSERT_NE (instance, nullptr);
        instance->processFor (100ms);
        ASSERT_TRUE (server->waitForFinishedConnections (1));

        // Time enough for a request that was going to follow. A host may
        // have built a throwaway instance too, which asks as well, or drops
        // its request while connecting; every other connection here is such
        // a request, none one that followed (an FTP client would connect and
        // wait, silent, for the server to speak first).
        instance->processFor (1000ms);
        const auto requests = server->requests();
        EXPECT_EQ (server->connectionCount() - server->emptyConnectionCount(), (int) requests.size());

        for (const auto& request : requests)
            EXPECT_EQ (request.path, noticePath);

        EXPECT_EQ (readBytes (newsCacheFile()), "");
        instance.reset();
    }

    EXPECT_EQ (elsewhere.connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P (Formats, NotificationsInAHost, ::testing::Values (Format::vst3, Format::clap), formatName);

TEST_P (NotificationsInAHost, ASecondInstanceAsksWhenTheFirstWasDestroyedAtOnce)
{
    auto server = noticeServer();
    server->answerEverything (answerWith (noticeText ("2.6.0")));

    {
        auto first = create();
        ASSERT_NE (first, nullptr);
    }

    auto second = create();
    ASSERT_NE (second, nullptr);

    const auto started = Clock::now();

    while (server->requests().empty() && Clock::now() - started < 10s)
        second->processFor (50ms);

    ASSERT_GE (server->requests().size(), 1u);
    EXPECT_EQ (server->requests().back().path, noticePath);
    EXPECT_TRUE (waitFor ([] { return readBytes (newsCacheFile()) == withCrLf (noticeText ("2.6.0")); }))
        << readBytes (newsCacheFile());
}

TEST (NoticesAndUnloading, AModuleUnloadedWhileItsFirstRequestStartsIsUnloaded)
{
    // A scanner's way: load, make an instance, drop it, unload at once, over
    // and over, while the first request may still be loading libcurl.
    for (int round = 0; round < 16; ++round)
    {
        const auto pause = std::chrono::milliseconds (round % 8);
        SCOPED_TRACE (round);

        auto unload = std::async (std::launch::async, [pause]
        {
            ClapModule module;

            if (! module.initialised)
                return false;

            {
                ClapTestHost host;
                ClapInstance instance (module, host);
                std::this_thread::sleep_for (pause);
            }

            module.unload();
            return true;
        });

        if (unload.wait_for (60s) != std::future_status::ready)
        {
            ADD_FAILURE() << "the module's unloading did not return";
            std::abort();
        }

        EXPECT_TRUE (unload.get()) << moduleError();
    }
}
