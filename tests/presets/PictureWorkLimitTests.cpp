// A JPEG's cost is bounded by its work, not only by its bytes: a small
// progressive file can hold hundreds of scans over the whole picture.

#include "presets/PictureDecoding.h"

#include "ProgressiveJpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

using namespace tavric;
using kelvane::testing::everyBitItsOwnScan;
using kelvane::testing::progressiveGreyJpeg;

namespace
{
    int countScans (const std::vector<unsigned char>& bytes)
    {
        int scans = 0;

        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xff && bytes[i + 1] == 0xda)
                ++scans;

        return scans;
    }
}

TEST (PictureWorkLimit, AProgressivePhotoStillDecodes)
{
    const auto bytes = progressiveGreyJpeg (1200, 900, {});
    ASSERT_GT (countScans (bytes), 1);

    const auto decoded = decodePicture (bytes.data(), bytes.size());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 1200);
    EXPECT_EQ (decoded.getHeight(), 900);
}

// What is refused is the work, counted as the scans arrive: the decode stops
// at the first scan past the budget, long before the 640th. How long that
// takes is for the picture benchmark to show.
TEST (PictureWorkLimit, HundredsOfScansAreRefusedAtTheFirstScanPastTheBudget)
{
    const auto bytes = progressiveGreyJpeg (2048, 2048, everyBitItsOwnScan());
    ASSERT_EQ (countScans (bytes), 640);

    PictureWork work;
    const auto decoded = decodePicture (bytes.data(), bytes.size(), &work);

    EXPECT_FALSE (decoded.isValid());
    EXPECT_TRUE (work.refusedForWork);

    // 2048 x 2048 pixels a scan: 30 scans fit in the budget, the 31st does not.
    constexpr juce::int64 pixels = 2048 * 2048;
    const auto firstPastBudget = (int) (pictureLimits::maximumJpegScanPixels / pixels) + 1;
    EXPECT_EQ (work.scansReached, firstPastBudget);
    EXPECT_LE ((juce::int64) (work.scansReached - 1) * pixels, pictureLimits::maximumJpegScanPixels);
}

TEST (PictureWorkLimit, ScansAreCountedAgainstTheirPixels)
{
    // The same 640 scans over a small picture are little work in all, but
    // past the number of scans any picture may hold.
    const auto small = progressiveGreyJpeg (64, 64, everyBitItsOwnScan());
    PictureWork work;
    EXPECT_FALSE (decodePicture (small.data(), small.size(), &work).isValid());
    EXPECT_TRUE (work.refusedForWork);
    EXPECT_EQ (work.scansReached, pictureLimits::maximumJpegScans + 1);

    // Within both limits: libjpeg's own script at a size a bank photo may have.
    const auto fine = progressiveGreyJpeg (3000, 2000, {});
    EXPECT_TRUE (decodePicture (fine.data(), fine.size(), &work).isValid());
    EXPECT_FALSE (work.refusedForWork);
    EXPECT_EQ (work.scansReached, countScans (fine));
}
