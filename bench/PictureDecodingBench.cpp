// Decoding bank photos: how long the JPEG work limit takes to refuse a small
// progressive file of 640 scans over 2048 x 2048 pixels (taking in every
// scan took seconds; goal: a refusal within a tenth of a second), beside a
// progressive photo of the same size that decodes.

#include "presets/PictureDecoding.h"

#include "ProgressiveJpeg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace
{
    using kelvane::testing::everyBitItsOwnScan;
    using kelvane::testing::progressiveGreyJpeg;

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
