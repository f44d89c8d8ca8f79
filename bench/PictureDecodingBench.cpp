// Decoding bank photos: how long the JPEG work limit takes to refuse a small
// progressive file of 640 scans over 2048 x 2048 pixels (taking in every
// scan took seconds; goal: a refusal within a tenth of a second), beside a
// progressive photo of the same size that decodes.

#include "presets/PictureDecoding.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace
{
    // A grey picture written progressively with the given scan script (empty: libjpeg's own).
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

    // Every coefficient in a scan of its own, each sent in ten steps of one bit.
    std::vector<jpeg_scan_info> everyBitItsOwnScan()
    {
        std::vector<jpeg_scan_info> script;

        for (int coefficient = 0; coefficient < 64; ++coefficient)
        {
            for (int step = 0; step < 10; ++step)
            {
                jpeg_scan_info s {};
                s.comps_in_scan = 1;
                s.component_index[0] = 0;
                s.Ss = coefficient;
                s.Se = coefficient;
                s.Ah = step == 0 ? 0 : 10 - step;
                s.Al = step == 0 ? 9 : 9 - step;
                script.push_back (s);
            }
        }

        return script;
    }

    void refuseHundredsOfScans (benchmark::State& state)
    {
        const auto bytes = progressiveGreyJpeg (2048, 2048, everyBitItsOwnScan());

        for (auto _ : state)
        {
            tavric::PictureWork work;
            benchmark::DoNotOptimize (tavric::decodePicture (bytes.data(), bytes.size(), &work));

            if (! work.refusedForWork)
                state.SkipWithError ("the picture was not refused");
        }
    }

    void decodeAProgressivePhoto (benchmark::State& state)
    {
        const auto bytes = progressiveGreyJpeg (2048, 2048, {});

        for (auto _ : state)
            benchmark::DoNotOptimize (tavric::decodePicture (bytes.data(), bytes.size()));
    }
}

BENCHMARK (refuseHundredsOfScans)->Name ("jpeg refusal/2048x2048/640 scans")->Unit (benchmark::kMillisecond);
BENCHMARK (decodeAProgressivePhoto)->Name ("jpeg decode/2048x2048/progressive")->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
