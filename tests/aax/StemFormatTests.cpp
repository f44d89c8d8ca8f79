/*
 * Checks the stem format table and hostSupportsStemFormat against scripted FakeFeatureInfo
 * answers. The first test ties each table entry's position and channel count to the index and
 * count packed into the format value itself. The other two run chosen formats through hosts that
 * answer per format and hosts that do not, and each confirms that every property map acquired
 * during the check was deleted again.
 */
#include "StemFormats.h"
#include "RecordingAax.h"

#include <gtest/gtest.h>

namespace kelvane::testing
{
TEST (AaxStemFormats, EveryFormatCarriesItsChannelSetsSizeInOrder)
{
    const auto& formats = stemFormats();
    ASSERT_EQ (formats.size(), 18u);
    EXPECT_EQ (formats.front().format, AAX_eStemFormat_Mono);
    EXPECT_EQ (formats.back().format, AAX_eStemFormat_Ambi_3_ACN);

    for (size_t i = 0; i < formats.size(); ++i)
    {
        SCOPED_TRACE (formats[i].channels.getDescription());
        // Position in the table must equal the index packed into the format value, so looking a
        // format up by that index lands on its own entry.
        EXPECT_EQ (AAX_STEM_FORMAT_INDEX (formats[i].format), (int) i);
        EXPECT_EQ ((int) AAX_STEM_FORMAT_CHANNEL_COUNT (formats[i].format), formats[i].channels.size());
    }
}

TEST (AaxStemFormats, WithoutPerFormatAnswersTheFormatsUpTo71DtsAreTaken)
{
    // Builds a host whose per-format map, when there is one, is empty, so no format gets an answer
    // of its own.
    auto perFormatWithout = [] (AAX_ESupportLevel level, AAX_Result result, bool hasMap)
    {
        StemFormatSupport support;
        support.supportLevel = level;
        support.supportLevelResult = result;
        support.hasPerFormatMap = hasMap;
        return support;
    };

    struct Host
    {
        const char* name;
        std::optional<StemFormatSupport> support;
    };

    const Host hosts[] = {
        { "no answer at all", std::nullopt },
        { "one level for every format", perFormatWithout (AAX_eSupportLevel_Supported, AAX_SUCCESS, true) },
        { "level unreadable", perFormatWithout (AAX_eSupportLevel_ByProperty, AAX_ERROR_NULL_OBJECT, true) },
        { "no per-format map", perFormatWithout (AAX_eSupportLevel_ByProperty, AAX_SUCCESS, false) },
        { "the format left out", perFormatWithout (AAX_eSupportLevel_ByProperty, AAX_SUCCESS, true) },
    };

    const std::pair<AAX_EStemFormat, bool> formats[] = {
        { AAX_eStemFormat_Mono, true },       // first
        { AAX_eStemFormat_Stereo, true },
        { AAX_eStemFormat_7_1_DTS, true },    // index 12, the last one taken
        { AAX_eStemFormat_7_0_2, false },     // index 13
        { AAX_eStemFormat_Ambi_3_ACN, false } // last
    };

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        CallLog log;

        {
            // Kept in an inner scope so the info is destroyed before liveAcquired is read below; a
            // map acquired by hostSupportsStemFormat and not deleted leaves the count above zero.
            std::optional<FakeFeatureInfo> info;

            if (host.support.has_value())
                info.emplace (log, AAXATTR_ClientFeature_StemFormat, *host.support);

            for (const auto& [format, taken] : formats)
                EXPECT_EQ (hostSupportsStemFormat (format, info.has_value() ? &*info : nullptr), taken) << format;
        }

        EXPECT_EQ (log.liveAcquired, 0);
    }
}

TEST (AaxStemFormats, PerFormatAnswersAreTakenAtTheirWord)
{
    const std::pair<AAX_CPropertyValue, bool> levels[] = {
        { AAX_eSupportLevel_Supported, true },
        { AAX_eSupportLevel_Unsupported, false },
        { AAX_eSupportLevel_Disabled, false },
        { AAX_eSupportLevel_Uninitialized, false },
        { AAX_eSupportLevel_ByProperty, false },
        { 0x7fffffff, false },
        { -1, false },
    };

    // The rule without answers would take the first and refuse the second.
    for (const auto format : { AAX_eStemFormat_Stereo, AAX_eStemFormat_7_1_2 })
    {
        for (const auto& [level, taken] : levels)
        {
            SCOPED_TRACE (::testing::Message() << "format " << format << ", level " << level);
            CallLog log;

            {
                StemFormatSupport support;
                // Only the format under test gets an answer; 0x7fffffff and -1 are not support
                // levels, and like every level but Supported they must count as refused.
                support.perFormat[format] = level;
                const FakeFeatureInfo info (log, AAXATTR_ClientFeature_StemFormat, support);

                EXPECT_EQ (hostSupportsStemFormat (format, &info), taken);
            }

            EXPECT_EQ (log.liveAcquired, 0);
            // Exactly one lookup on the acquired map, with the format itself as the property key.
            EXPECT_EQ (log.callsOn ({ "featureProperties" }), std::vector<std::string> { call ("featureProperties", "GetProperty", { decimal (format) }) });
        }
    }
}
}
