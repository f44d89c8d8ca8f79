// A JPEG's cost is bounded by its work, not only by its bytes: a small
// progressive file can hold hundreds of scans over the whole picture.

#include "presets/PictureDecoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

using namespace tavric;

namespace
{
    // A grey picture written progressively by libjpeg with the given scan
    // script; an empty script means libjpeg's own progressive one.
    std::vector<unsigned char> progressiveGreyJpeg (int width, int height, const std::vector<jpeg_scan_info>& script)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error (&errors);
        jpeg_create_compress (&info);

        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&info, &buffer, &size);

        info.image_width = (JDIMENSION) width;
        info.image_height = (JDIMENSION) height;
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults (&info);
        jpeg_simple_progression (&info);

        if (! script.empty())
        {
            info.scan_info = script.data();
            info.num_scans = (int) script.size();
        }

        jpeg_start_compress (&info, TRUE);
        std::vector<unsigned char> row ((size_t) width);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                row[(size_t) x] = (unsigned char) (96 + ((x / 64 + y / 64) % 2) * 32);

            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines (&info, rows, 1);
        }

        jpeg_finish_compress (&info);
        std::vector<unsigned char> bytes (buffer, buffer + size);
        jpeg_destroy_compress (&info);
        std::free (buffer);
        return bytes;
    }

    // Every coefficient of a grey picture in a scan of its own, each sent in
    // ten steps of one bit: 640 legal scans.
    std::vector<jpeg_scan_info> everyBitItsOwnScan()
    {
        std::vector<jpeg_scan_info> script;

        auto scan = [&] (int first, int last, int high, int low)
        {
            jpeg_scan_info s {};
            s.comps_in_scan = 1;
            s.component_index[0] = 0;
            s.Ss = first;
            s.Se = last;
            s.Ah = high;
            s.Al = low;
            script.push_back (s);
        };

        for (int coefficient = 0; coefficient < 64; ++coefficient)
        {
            scan (coefficient, coefficient, 0, 9);

            for (int bit = 9; bit > 0; --bit)
                scan (coefficient, coefficient, bit, bit - 1);
        }

        return script;
    }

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
