#pragma once

// Progressive JPEG pictures for the work-limit tests and benchmark, written by
// libjpeg itself.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace kelvane::testing
{
    // A grey picture written progressively by libjpeg with the given scan
    // script; an empty script means libjpeg's own progressive one.
    inline std::vector<unsigned char> progressiveGreyJpeg (int width, int height, const std::vector<jpeg_scan_info>& script)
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
    inline std::vector<jpeg_scan_info> everyBitItsOwnScan()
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
}
