/*
 * Reads the size a PNG or JPEG header declares straight from the bytes, checks it against the
 * picture limits, and only then decodes. PNG goes through libpng's simplified API; JPEG goes
 * through libjpeg, where errors and too much scan work are turned into a longjmp back to one
 * setjmp point. Everything lives in C objects there, and rows are handed out through a plain
 * function pointer. Decoded pictures come back as software JUCE images, and shrinkPicture scales
 * one down to a longest side.
 */
#include "PictureDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>
#include <jpeglib.h>

namespace tavric
{
namespace
{
    enum class PictureFormat { none, png, jpeg };

    juce::uint32 readBigEndian32 (const unsigned char* p)
    {
        // PNG and JPEG both store sizes most significant byte first; the bytes 00 00 01 00 give
        // 256.
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
    }

    int clampToInt (juce::uint32 value)
    {
        // A PNG side above the int range is clamped to the largest int instead of turning
        // negative, so isWithinPictureLimits still rejects it as too large.
        return (int) juce::jmin (value, (juce::uint32) std::numeric_limits<int>::max());
    }

    PictureFormat readHeader (const unsigned char* p, size_t n, PictureSize& size)
    {
        static const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

        // PNG: the signature, then the IHDR chunk, which must come first.
        if (n >= 24 && std::memcmp (p, pngSignature, 8) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0)
        {
            // The IHDR data follows its 4-byte length and 4-byte type: width at offset 16, height
            // at 20.
            size = { clampToInt (readBigEndian32 (p + 16)), clampToInt (readBigEndian32 (p + 20)) };
            return PictureFormat::png;
        }

        // JPEG: the start marker, then segments up to the first frame header.
        if (n < 4 || p[0] != 0xff || p[1] != 0xd8)
            return PictureFormat::none;

        // Each pass needs at least the fill byte and the marker after it; a segment length
        // pointing past the data ends the loop with none.
        for (size_t pos = 2; pos + 1 < n;)
        {
            if (p[pos] != 0xff)
                return PictureFormat::none;

            while (pos < n && p[pos] == 0xff)
                ++pos;

            if (pos >= n)
                return PictureFormat::none;

            const auto marker = p[pos++];

            // Markers without a segment.
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                continue;

            // Image data or its end before any frame header.
            if (marker == 0xd9 || marker == 0xda || pos + 2 > n)
                return PictureFormat::none;

            // The length counts its own two bytes, so anything below 2 is malformed, and adding it
            // to pos lands on the next marker.
            const auto length = (size_t) ((p[pos] << 8) | p[pos + 1]);

            if (length < 2)
                return PictureFormat::none;

            const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (isFrameHeader)
            {
                if (length < 7 || pos + 7 > n)
                    return PictureFormat::none;

                // The frame header holds precision, then height, then width, so the height is read
                // at pos + 3 and the width at pos + 5; 16-bit values always fit an int.
                size = { (p[pos + 5] << 8) | p[pos + 6], (p[pos + 3] << 8) | p[pos + 4] };
                return PictureFormat::jpeg;
            }

            pos += length;
        }

        return PictureFormat::none;
    }

    //==========================================================================
    juce::Image decodePng (const void* data, size_t numBytes, PictureSize expected)
    {
        png_image png;
        // The simplified API needs the structure zeroed, its opaque pointer null, and its version
        // set before the first call.
        std::memset (&png, 0, sizeof (png));
        png.version = PNG_IMAGE_VERSION;

        if (! png_image_begin_read_from_memory (&png, data, numBytes))
            return {};

        // The buffer below is sized from the checked header, so a file whose real size differs is
        // refused rather than overrunning it.
        if ((int) png.width != expected.width || (int) png.height != expected.height)
        {
            png_image_free (&png);
            return {};
        }

        // JUCE keeps ARGB pixels as B, G, R, A bytes on little-endian machines.
       #if JUCE_LITTLE_ENDIAN
        png.format = PNG_FORMAT_BGRA;
       #else
        png.format = PNG_FORMAT_ARGB;
       #endif

        // Pixels are not cleared, because libpng writes every one of them.
        juce::Image picture (juce::Image::ARGB, expected.width, expected.height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

        // libpng writes packed 4-byte pixels; the line stride passed in lets it skip any padding
        // JUCE adds to rows.
        if (pixels.pixelStride != 4
             || ! png_image_finish_read (&png, nullptr, pixels.getLinePointer (0), (png_int_32) pixels.lineStride, nullptr))
        {
            png_image_free (&png);
            return {};
        }

        // libpng gives straight alpha, while JUCE ARGB images hold premultiplied pixels, so each
        // pixel is converted in place.
        for (int y = 0; y < expected.height; ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

            for (int x = 0; x < expected.width; ++x)
                pixel[x].premultiply();
        }

        return picture;
    }

    //==========================================================================
    struct JpegErrors
    {
        // The manager must stay the first member: libjpeg's err pointer addresses it, and
        // leaveOnError casts that pointer to the whole struct to reach jump.
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // This replaces libjpeg's default error_exit, which would end the process; it jumps back to
    // the setjmp in decodeJpegRows.
    void leaveOnError (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    // A progressive JPEG may hold thousands of scans over the whole picture,
    // each as costly to take in as a picture of its own: a small file could
    // keep the decoder busy for hours. The work is counted in pixels times
    // scans as the scans arrive, and the decode gives up past the budget.
    struct JpegWorkLimit
    {
        // First member, so the progress pointer can be cast back to JpegWorkLimit.
        jpeg_progress_mgr manager;
        juce::int64 pixels = 0;
        PictureWork* report = nullptr;   // outside the frame longjmp leaves
    };

    // libjpeg calls this periodically during decompression.
    void checkJpegWork (j_common_ptr common)
    {
        if (! common->is_decompressor)
            return;

        const auto* info = reinterpret_cast<j_decompress_ptr> (common);
        const auto* limit = reinterpret_cast<const JpegWorkLimit*> (common->progress);
        // A 4000 by 3000 picture has 12,000,000 pixels, so scan 11 asks for 132,000,000, which is
        // past the budget and refused, although it is well under 100 scans.
        limit->report->scansReached = juce::jmax (limit->report->scansReached, info->input_scan_number);

        if (info->input_scan_number > pictureLimits::maximumJpegScans
             || (juce::int64) info->input_scan_number * limit->pixels > pictureLimits::maximumJpegScanPixels)
        {
            limit->report->refusedForWork = true;
            leaveOnError (common);
        }
    }

    // Keeps libjpeg's warnings and error text out of the host's output.
    void ignoreMessage (j_common_ptr) {}

    // Plain C objects only between setjmp and longjmp: each finished row goes
    // to the caller's function.
    bool decodeJpegRows (const unsigned char* data, size_t numBytes, PictureSize expected, unsigned char* row,
                         void (*takeRow) (void*, int, const unsigned char*), void* target, PictureWork* work)
    {
        jpeg_decompress_struct info;
        JpegErrors errors;
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = leaveOnError;
        errors.manager.output_message = ignoreMessage;

        JpegWorkLimit workLimit;
        workLimit.manager.progress_monitor = checkJpegWork;
        workLimit.pixels = (juce::int64) expected.width * expected.height;
        workLimit.report = work;

        // setjmp returns nonzero only when leaveOnError jumps here, from an error or the work
        // limit.
        if (setjmp (errors.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        jpeg_create_decompress (&info);
        info.progress = &workLimit.manager;
        jpeg_mem_src (&info, data, (unsigned long) numBytes);

        if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK
             || (int) info.image_width != expected.width || (int) info.image_height != expected.height)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        // The check after jpeg_start_decompress refuses any output that is not three components.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);

        if ((int) info.output_width != expected.width || (int) info.output_height != expected.height
             || info.output_components != 3)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        // A single row buffer is reused: takeRow copies each row out before the next read
        // overwrites it.
        while (info.output_scanline < info.output_height)
        {
            const int y = (int) info.output_scanline;
            JSAMPROW rows[] = { row };

            if (jpeg_read_scanlines (&info, rows, 1) != 1)
            {
                jpeg_destroy_decompress (&info);
                return false;
            }

            takeRow (target, y, row);
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);
        return true;
    }

    juce::Image decodeJpeg (const void* data, size_t numBytes, PictureSize expected, PictureWork* work)
    {
        // checkJpegWork always writes to a report, so a local one stands in when the caller asks
        // for none.
        PictureWork unasked;

        if (work == nullptr)
            work = &unasked;

        *work = {};
        juce::Image picture (juce::Image::RGB, expected.width, expected.height, false, juce::SoftwareImageType());
        juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        // Three bytes per pixel, matching the three output components. The image, the bitmap and
        // this block live in this frame, above the setjmp, so a longjmp never skips their
        // destructors.
        juce::HeapBlock<unsigned char> row ((size_t) expected.width * 3);

        // Captures nothing, so it converts to the plain function pointer decodeJpegRows takes.
        const auto takeRow = [] (void* target, int y, const unsigned char* rgb)
        {
            auto& bitmap = *static_cast<juce::Image::BitmapData*> (target);
            auto* pixel = bitmap.getLinePointer (y);

            // Stepping by pixelStride follows whatever layout JUCE gives its RGB pixels.
            for (int x = 0; x < bitmap.width; ++x, pixel += bitmap.pixelStride, rgb += 3)
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0xff, rgb[0], rgb[1], rgb[2]);
        };

        if (! decodeJpegRows (static_cast<const unsigned char*> (data), numBytes, expected, row, takeRow, &pixels, work))
            return {};

        return picture;
    }
}

PictureSize readPictureSize (const void* data, size_t numBytes)
{
    PictureSize size;

    if (data == nullptr || readHeader (static_cast<const unsigned char*> (data), numBytes, size) == PictureFormat::none)
        return {};

    return size;
}

bool isWithinPictureLimits (PictureSize size)
{
    // The product is taken in 64 bits. Near-square pictures hit the pixel limit first: 8000 by
    // 8001 is 64,008,000 pixels and is refused.
    return size.width > 0 && size.height > 0
        && size.width <= pictureLimits::maximumSide && size.height <= pictureLimits::maximumSide
        && (juce::int64) size.width * size.height <= pictureLimits::maximumPixels;
}

juce::Image decodePicture (const void* data, size_t numBytes, PictureWork* work)
{
    if (data == nullptr)
        return {};

    PictureSize size;
    const auto format = readHeader (static_cast<const unsigned char*> (data), numBytes, size);

    if (format == PictureFormat::none || ! isWithinPictureLimits (size))
        return {};

    // Both decoders allocate only after the size has passed the limits.
    return format == PictureFormat::png ? decodePng (data, numBytes, size)
                                        : decodeJpeg (data, numBytes, size, work);
}

juce::Image shrinkPicture (const juce::Image& picture, int longestSide)
{
    const auto longer = juce::jmax (picture.getWidth(), picture.getHeight());

    if (! picture.isValid() || longer <= longestSide)
        return picture;

    // A 2000 by 1000 picture shrunk to 768 gets a scale of 0.384 and becomes 768 by 384.
    const auto scale = (double) longestSide / longer;
    // The floor of 1 keeps thin pictures drawable: 10000 by 5 would otherwise round to a height of
    // 0.
    const auto width = juce::jmax (1, juce::roundToInt (picture.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt (picture.getHeight() * scale));
    return picture.rescaled (width, height, juce::Graphics::highResamplingQuality);
}
}
