/*
 * Maps each AAX stem format to the JUCE channel set it stands for. It also decides whether the
 * host takes a format, using the host's per-format answer when there is one and a fixed index
 * cutoff otherwise.
 */
#include "StemFormats.h"

#include <memory>

namespace kelvane::aax
{
const std::vector<StemFormat>& stemFormats()
{
    using Set = juce::AudioChannelSet;

    // The function-local static is built once, on the first call, so the returned reference stays
    // valid.
    static const std::vector<StemFormat> formats {
        { AAX_eStemFormat_Mono, Set::mono() },
        { AAX_eStemFormat_Stereo, Set::stereo() },
        { AAX_eStemFormat_LCR, Set::createLCR() },
        { AAX_eStemFormat_LCRS, Set::createLCRS() },
        { AAX_eStemFormat_Quad, Set::quadraphonic() },
        { AAX_eStemFormat_5_0, Set::create5point0() },
        { AAX_eStemFormat_5_1, Set::create5point1() },
        { AAX_eStemFormat_6_0, Set::create6point0() },
        { AAX_eStemFormat_6_1, Set::create6point1() },
        { AAX_eStemFormat_7_0_SDDS, Set::create7point0SDDS() },
        { AAX_eStemFormat_7_1_SDDS, Set::create7point1SDDS() },
        { AAX_eStemFormat_7_0_DTS, Set::create7point0() },
        { AAX_eStemFormat_7_1_DTS, Set::create7point1() },
        { AAX_eStemFormat_7_0_2, Set::create7point0point2() },
        { AAX_eStemFormat_7_1_2, Set::create7point1point2() },
        { AAX_eStemFormat_Ambi_1_ACN, Set::ambisonic (1) },
        { AAX_eStemFormat_Ambi_2_ACN, Set::ambisonic (2) },
        { AAX_eStemFormat_Ambi_3_ACN, Set::ambisonic (3) },
    };

    return formats;
}

bool hostSupportsStemFormat (AAX_EStemFormat format, const AAX_IFeatureInfo* stemFormatSupport)
{
    if (stemFormatSupport != nullptr)
    {
        AAX_ESupportLevel level = AAX_eSupportLevel_Uninitialized;

        // Only the ByProperty level consults the per-format map. Any other level, or a failing
        // SupportLevel call, falls through to the index rule.
        if (stemFormatSupport->SupportLevel (level) == AAX_SUCCESS && level == AAX_eSupportLevel_ByProperty)
        {
            // The caller owns the acquired map, so the unique_ptr frees it on every return path.
            const std::unique_ptr<const AAX_IPropertyMap> perFormat (stemFormatSupport->AcquireProperties());
            AAX_CPropertyValue formatLevel = AAX_eSupportLevel_Uninitialized;

            // The stem format value itself is the property key. A listed format is taken only when
            // its level is Supported.
            if (perFormat != nullptr && perFormat->GetProperty ((AAX_EProperty) format, &formatLevel) != 0)
                return formatLevel == AAX_eSupportLevel_Supported;
        }
    }

    // For example, Ambi_3_ACN has index 17 and is refused, while 5.1 has index 6 and is taken.
    return AAX_STEM_FORMAT_INDEX (format) <= 12;
}
}
