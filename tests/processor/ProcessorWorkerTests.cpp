/*
 * Tests how the processor holds the framework's workers. Building and destroying a processor must
 * not start the playback thread or the display worker. The display worker is a `SharedData` object
 * that all live processors share and that is released when the last one goes. At construction a
 * processor hands stored brightness and contrast to that worker without starting a job. Each test
 * clears the maker folder before and after, so stored product settings never leak between tests.
 */
#include "processor/Kelvane.h"
#include "processor/tavric/Playback.h"
#include "processor/tavric/SharedData.h"

#include "TestFiles.h"
#include "KelvaneProbe.h"

#include <gtest/gtest.h>

#include <memory>

// The framework's workers as the product's processor owns them.
using namespace kelvane;
using namespace tavric;
using namespace kelvane::testing;

TEST (Playback, TheProcessorBuildsAndDestroysItWithoutStartingAThread)
{
    clearMakerFolder();
    switchNotificationsOff();

    {
        Kelvane processor;
        // The thread is named but idle: no file path, and nothing running until playback is asked
        // for.
        EXPECT_EQ (KelvaneProbe::playback (processor).getThreadName(), "FilePlaybackThread");
        EXPECT_FALSE (KelvaneProbe::playback (processor).isThreadRunning());
        EXPECT_TRUE (KelvaneProbe::playback (processor).filePath.isEmpty());

        // With no stored display settings the display worker is not started either.
        EXPECT_FALSE (processor.getDisplayWorker().isThreadRunning());
    }

    clearMakerFolder();
}

//==============================================================================
class SharedDataWithProcessors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearMakerFolder();
        switchNotificationsOff();
    }

    void TearDown() override { clearMakerFolder(); }
};

TEST_F (SharedDataWithProcessors, TwoProcessorsShareOneWorkerAndALaterOneGetsAFreshOne)
{
    auto first = std::make_unique<Kelvane>();
    auto second = std::make_unique<Kelvane>();

    ASSERT_NE (KelvaneProbe::displayWorker (*first), nullptr);
    EXPECT_EQ (KelvaneProbe::displayWorker (*first), KelvaneProbe::displayWorker (*second));

    // A weak pointer watches the shared worker without keeping it alive.
    std::weak_ptr<SharedData> shared = KelvaneProbe::displayWorker (*first);
    // The worker outlives the first processor because the second still holds it, and it expires
    // only when the second is gone.
    first.reset();
    EXPECT_FALSE (shared.expired());
    second.reset();
    EXPECT_TRUE (shared.expired());

    auto third = std::make_unique<Kelvane>();
    ASSERT_NE (KelvaneProbe::displayWorker (*third), nullptr);
    EXPECT_TRUE (shared.expired());
    // A processor made after that gets a new worker, the same one `getShared` now returns.
    EXPECT_EQ (KelvaneProbe::displayWorker (*third), SharedData::getShared());
}

TEST_F (SharedDataWithProcessors, AProcessorHandsStoredDisplaySettingsToTheWorkerWithoutAJob)
{
    struct Case
    {
        // Written as attributes into the stored product settings before the processor is built.
        const char* attributes;     // product settings, or nullptr for none
        float brightness, contrast; // what the worker holds afterwards
    };

    // The worker already holds 0.125 / 0.0625 from elsewhere; a processor only
    // replaces them when its stored values are not both 0.
    const Case cases[] = {
        { nullptr, 0.125f, 0.0625f },
        { "Brightness=\"0\" Contrast=\"0\"", 0.125f, 0.0625f },
        { "Brightness=\"0.3\"", 0.3f, 0.0f },
        { "Contrast=\"-0.25\"", 0.0f, -0.25f },
        { "Brightness=\"-0.8\" Contrast=\"0.4\"", -0.5f, 0.4f },
    };

    // Each case starts from a cleared folder, with the shared worker set to 0.125 and 0.0625 by a
    // direct update.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes != nullptr ? c.attributes : "(no settings file)");
        clearMakerFolder();
        switchNotificationsOff();

        // In the fifth case -0.8 is expected to come out as -0.5, so brightness is limited on the
        // way in; a value missing from the file becomes 0.
        if (c.attributes != nullptr)
            writeProductSettings (c.attributes);

        auto worker = SharedData::getShared();
        worker->startUpdate (0.125f, 0.0625f, {});

        Kelvane processor;
        EXPECT_EQ (KelvaneProbe::displayWorker (processor), worker);
        EXPECT_FLOAT_EQ (worker->brightness.load(), c.brightness);
        EXPECT_FLOAT_EQ (worker->contrast.load(), c.contrast);
        // Taking the values must not start the worker thread.
        EXPECT_FALSE (worker->isThreadRunning());
    }
}
