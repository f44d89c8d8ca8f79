// A JPEG's cost is bounded by its work, not only by its bytes: a small
// progressive file can hold hundreds of scans over the whole picture.

#include "presets/PictureDecoding.h"

#include <gtest/gtest.h>

#include <chrono>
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

// The sanitizer build compiles JUCE's decoder without optimisation, and a
// busy machine slows it further: there the refusal gets more room, still far
// below what taking in every scan costs without optimisation.
#if defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define KELVANE_SLOW_DECODER 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__)
 #define KELVANE_SLOW_DECODER 1
#endif

#if KELVANE_SLOW_DECODER
static constexpr auto refusalBound = std::chrono::seconds (15);
#else
static constexpr auto refusalBound = std::chrono::seconds (1);
#endif

TEST (PictureWorkLimit, HundredsOfScansAreRefusedAtOnce)
{
    const auto bytes = progressiveGreyJpeg (2048, 2048, everyBitItsOwnScan());
    ASSERT_EQ (countScans (bytes), 640);

    // Taking in all 640 scans took seconds; the decode gives up
    // within a fraction of one (the bound leaves room for a busy machine).
    const auto start = std::chrono::steady_clock::now();
    const auto decoded = decodePicture (bytes.data(), bytes.size());
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE (decoded.isValid());
    EXPECT_LT (elapsed, refusalBound) << std::chrono::duration<double> (elapsed).count();
}

TEST (PictureWorkLimit, ScansAreCountedAgainstTheirPixels)
{
    // The same 640 scans over a small picture are little work in all, but
    // past the number of scans any picture may hold.
    const auto small = progressiveGreyJpeg (64, 64, everyBitItsOwnScan());
    EXPECT_FALSE (decodePicture (small.data(), small.size()).isValid());

    // Within both limits: libjpeg's own script at a size a bank photo may have.
    const auto fine = progressiveGreyJpeg (3000, 2000, {});
    EXPECT_TRUE (decodePicture (fine.data(), fine.size()).isValid());
}
