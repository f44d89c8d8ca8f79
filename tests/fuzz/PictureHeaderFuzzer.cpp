// Any bytes as a bank photo: the header is read first, and only a picture
// within the limits is decoded, to exactly the size its header declared.

#include "FuzzSupport.h"

#include "presets/PictureDecoding.h"

using namespace tavric;

using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto declared = readPictureSize (data, size);
    const auto picture = decodePicture (data, size);

    if (! isWithinPictureLimits (declared))
    {
        require (! picture.isValid(), "a picture beyond the limits is never decoded");
        return 0;
    }

    if (picture.isValid())
    {
        require (picture.getWidth() == declared.width && picture.getHeight() == declared.height,
                 "the decoded picture has the declared size");

        const auto shrunk = shrinkPicture (picture, 768);
        require (juce::jmax (shrunk.getWidth(), shrunk.getHeight()) <= 768, "a shrunk picture fits 768 pixels");
    }

    return 0;
}
