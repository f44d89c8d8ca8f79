/*
 * Tests the picture helpers and the preset browser's bank photos. The helpers cover reading a size
 * from a header alone, the size limits, decoding PNG and JPEG only, and shrinking to a longest
 * side. Test pictures are encoded by JUCE from solid colours, or built as bare headers that
 * declare any size. BankPhotoTest writes two presets under Keys, one of them in the Soft
 * subfolder, scans, and selects Keys. Its tests cover which file in a bank folder becomes the
 * photo, how a failed decode is remembered, the byte cap, how setBankPhoto stores a shrunk
 * bank.png, and which targets it refuses.
 */
#include "presets/PictureDecoding.h"

#include "PresetFixture.h"

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // A solid single-colour image, so its centre pixel alone shows whether it decoded as the right
    // picture.
    juce::Image picture (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), colour);
        return image;
    }

    // A failed write is reported through EXPECT_TRUE, but whatever bytes were written are still
    // returned. The format is taken by rvalue so a temporary format object can be passed straight
    // in.
    std::string encoded (const juce::Image& image, juce::ImageFileFormat&& format)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        return { static_cast<const char*> (out.getData()), out.getDataSize() };
    }

    std::string png (int width, int height, juce::Colour colour = juce::Colours::red)
    {
        return encoded (picture (width, height, colour), juce::PNGImageFormat());
    }

    std::string jpeg (int width, int height, juce::Colour colour = juce::Colours::blue)
    {
        return encoded (picture (width, height, colour), juce::JPEGImageFormat());
    }

    // A PNG whose header declares any size, with no picture data behind it.
    std::string pngHeader (juce::uint32 width, juce::uint32 height)
    {
        // The explicit lengths here and in the tail keep the embedded zero bytes, where a plain C
        // string would stop.
        std::string bytes ("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);

        // Width, then height, each as four bytes with the highest first. For example, 20000
        // becomes 00 00 4E 20.
        for (auto value : { width, height })
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += (char) ((value >> shift) & 0xff);

        return bytes + std::string ("\x08\x02\0\0\0\0\0\0\0", 9);
    }

    // A JPEG whose frame header, after an application segment, declares any size.
    std::string jpegHeader (int width, int height)
    {
        // Height comes before width, each as two bytes with the high one first, so only values up
        // to 65535 survive. For example, 60000 gives 0xEA then 0x60.
        std::string bytes ("\xff\xd8\xff\xe0\0\x06JFIF\xff\xc0\0\x11\x08", 15);
        bytes += (char) (height >> 8);
        bytes += (char) height;
        bytes += (char) (width >> 8);
        bytes += (char) width;
        return bytes + std::string ("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01\xff\xd9", 12);
    }

    // The same length, its second half zeros.
    std::string damagedCopy (std::string bytes)
    {
        // Zeros from the size rounded down: a 100-byte copy keeps its first 50 bytes. The length
        // is unchanged, so the copy passes checks based on size alone.
        std::fill (bytes.begin() + (std::ptrdiff_t) bytes.size() / 2, bytes.end(), '\0');
        return bytes;
    }

    juce::Colour centreOf (const juce::Image& image)
    {
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    }

    bool near (juce::Colour a, juce::Colour b)
    {
        // The tolerance of under 12 per channel absorbs JPEG's lossy colours.
        return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12
            && std::abs (a.getBlue() - b.getBlue()) < 12;
    }

    // This folder sits in the home folder, outside the presets root, like a photo a user would
    // pick.
    juce::File pictures()  { return homeFolder().getChildFile ("Pictures"); }

    class BankPhotoTest : public PresetBrowserTest
    {
    protected:
        // Keys gets a.qzp at its top and b.qzp in Soft. The selected bank is Keys, so setPhoto and
        // getEditableBankFolder aim at the Keys folder.
        void SetUp() override
        {
            PresetBrowserTest::SetUp();
            writePreset ("Keys/a.qzp");
            writePreset ("Keys/Soft/b.qzp");
            scan();
            browser->getSelection().bank = "Keys";
        }

        void TearDown() override
        {
            // Removes the source pictures that the tests wrote beside the presets.
            pictures().deleteRecursively();
            PresetBrowserTest::TearDown();
        }

        juce::File keys() const  { return presetsRoot().getChildFile ("Keys"); }

        // Returns the browser's error text, which is empty on success.
        juce::String setPhoto (const std::string& bytes, const char* name = "photo.png")
        {
            const auto file = pictures().getChildFile (name);
            writeBytes (file, bytes);
            return browser->setBankPhoto (browser->getEditableBankFolder (browser->getSelection()), file);
        }
    };
}

//==============================================================================
TEST (PictureDecoding, HeadersAreReadBeforeAnything)
{
    // Inputs that are unknown, truncated or lack a frame read as 0 x 0. Header-only inputs report
    // the size they declare, and the huge PNG's width comes back clamped to the largest int.
    const struct { const char* what; std::string bytes; int width, height; } cases[] = {
        { "png",                png (3, 2),                   3, 2 },
        { "jpeg",               jpeg (5, 4),                  5, 4 },
        { "png header only",    pngHeader (20000, 30000),     20000, 30000 },
        { "huge png",           pngHeader (0xffffffff, 1),    std::numeric_limits<int>::max(), 1 },
        { "jpeg header only",   jpegHeader (65535, 65535),    65535, 65535 },
        { "gif",                "GIF89a\x02\0\x02\0",         0, 0 },
        { "text",               "not a picture",              0, 0 },
        { "empty",              "",                           0, 0 },
        { "short png",          png (3, 2).substr (0, 20),    0, 0 },
        { "jpeg start only",    "\xff\xd8\xff",               0, 0 },
        { "jpeg without frame", "\xff\xd8\xff\xda\0\x02\xff\xd9", 0, 0 },
        { "jpeg junk marker",   "\xff\xd8\x00\x00",           0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto size = readPictureSize (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (size.width, c.width) << c.what;
        EXPECT_EQ (size.height, c.height) << c.what;
    }

    // A null pointer with a nonzero length also reads as 0 x 0.
    EXPECT_EQ (readPictureSize (nullptr, 10).width, 0);
}

TEST (PictureDecoding, Limits)
{
    // Each side must be from 1 to 16384, and the area is bounded too: 8000 x 8000 = 64,000,000 is
    // within, while 16384 x 3907 = 64,012,288 is not.
    const struct { int width, height; bool within; } cases[] = {
        { 1, 1, true }, { 0, 5, false }, { 5, 0, false }, { -1, 5, false },
        { 16384, 1, true }, { 16385, 1, false }, { 1, 16384, true }, { 1, 16385, false },
        { 8000, 8000, true }, { 8000, 8001, false }, { 16384, 3906, true }, { 16384, 3907, false },
        { 16384, 16384, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isWithinPictureLimits ({ c.width, c.height }), c.within) << c.width << " x " << c.height;
}

TEST (PictureDecoding, DecodesPngAndJpegAndNothingElse)
{
    const auto red = png (6, 4, juce::Colours::red);
    const auto decodedPng = decodePicture (red.data(), red.size());
    ASSERT_TRUE (decodedPng.isValid());
    EXPECT_EQ (decodedPng.getWidth(), 6);
    EXPECT_EQ (decodedPng.getHeight(), 4);
    EXPECT_TRUE (near (centreOf (decodedPng), juce::Colours::red));

    const auto blue = jpeg (9, 7, juce::Colours::blue);
    const auto decodedJpeg = decodePicture (blue.data(), blue.size());
    ASSERT_TRUE (decodedJpeg.isValid());
    EXPECT_EQ (decodedJpeg.getWidth(), 9);
    EXPECT_TRUE (near (centreOf (decodedJpeg), juce::Colours::blue));

    // Damaged, declared too big, or another format: nothing, and nothing allocated for it.
    const auto damaged = damagedCopy (red);

    // A PNG header declaring an in-limit 4 x 4 is also rejected, because no picture data follows
    // it. The GIF is complete but in another format.
    for (const auto& bytes : { damaged, red.substr (0, red.size() / 2), pngHeader (20000, 20000), pngHeader (4, 4),
                               jpegHeader (60000, 60000), blue.substr (0, 40), std::string ("GIF89a\x02\0\x02\0\0\0\0;", 13) })
        EXPECT_FALSE (decodePicture (bytes.data(), bytes.size()).isValid());

    EXPECT_FALSE (decodePicture (nullptr, 0).isValid());
}

TEST (PictureDecoding, ShrinksToTheLongestSide)
{
    // The scale is 768 over the longest side: 4000 x 1000 gives 768 x 192, and 10 x 5000 gives
    // 1.536, which rounds to 2. A side of 1 never drops to 0, and pictures already within 768 are
    // unchanged.
    const struct { int width, height, shrunkWidth, shrunkHeight; } cases[] = {
        { 4000, 1000, 768, 192 }, { 500, 300, 500, 300 }, { 768, 768, 768, 768 }, { 769, 10, 768, 10 },
        { 10, 5000, 2, 768 }, { 1, 3000, 1, 768 },
    };

    for (const auto& c : cases)
    {
        const auto shrunk = shrinkPicture (picture (c.width, c.height, juce::Colours::green), 768);
        EXPECT_EQ (shrunk.getWidth(), c.shrunkWidth) << c.width << " x " << c.height;
        EXPECT_EQ (shrunk.getHeight(), c.shrunkHeight) << c.width << " x " << c.height;
    }
}

//==============================================================================
TEST_F (BankPhotoTest, CandidatesInTheirOrder)
{
    // Each file written here takes over from the one before: any picture, then cover.jpg, then
    // Bank.JPEG (matched regardless of case), then bank.png.
    writeBytes (keys().getChildFile ("another.png"), png (4, 4, juce::Colours::yellow));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::yellow));

    writeBytes (keys().getChildFile ("cover.jpg"), jpeg (4, 4, juce::Colours::red));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::red));

    writeBytes (keys().getChildFile ("Bank.JPEG"), jpeg (4, 4, juce::Colours::blue));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::blue));

    writeBytes (keys().getChildFile ("bank.png"), png (4, 4, juce::Colours::white));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::white));

    // Pictures below the bank folder, and the pseudo banks, have none.
    writeBytes (keys().getChildFile ("Soft/bank.png"), png (4, 4));
    EXPECT_FALSE (browser->getBankPhoto ("Favorites").isValid());
    EXPECT_FALSE (browser->getBankPhoto ("All Presets").isValid());
    EXPECT_FALSE (browser->getBankPhoto ("Nowhere").isValid());

    // The bank row carries it.
    browser->updateListsAndStatus();
    const auto& rows = browser->getBankRows();
    const auto keysRow = std::find_if (rows.begin(), rows.end(), [] (const SidebarItem& r) { return r.name == "Keys"; });
    ASSERT_NE (keysRow, rows.end());
    EXPECT_TRUE (keysRow->photo.isValid());
    EXPECT_FALSE (rows[0].photo.isValid());
}

TEST_F (BankPhotoTest, ABrokenCandidateIsDecodedOnceUntilItChanges)
{
    // A valid picture and a damaged one of the same length.
    const auto good = png (4, 4, juce::Colours::white);
    const auto broken = damagedCopy (good);
    ASSERT_EQ (good.size(), broken.size());

    const auto bankPng = keys().getChildFile ("bank.png");
    // One fixed time is reused so that the modification time and the size both match between the
    // two writes.
    const juce::Time when (2024, 1, 2, 3, 4, 5);
    writeBytes (keys().getChildFile ("cover.jpg"), jpeg (4, 4, juce::Colours::red));
    writeBytes (bankPng, broken);
    bankPng.setLastModificationTime (when);
    // The broken bank.png is skipped, and cover.jpg is used instead.
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::red));

    // Same time and size: the failed decode is remembered, the file not read again.
    writeBytes (bankPng, good);
    bankPng.setLastModificationTime (when);
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::red));

    // A one-second newer time is enough to decode the file again.
    bankPng.setLastModificationTime (when + juce::RelativeTime::seconds (1));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::white));
}

TEST_F (BankPhotoTest, CandidatesBeyondTheSizeCapAreSkipped)
{
    const auto atCap = png (4, 4, juce::Colours::white);
    writeBytes (keys().getChildFile ("cover.jpg"), jpeg (4, 4, juce::Colours::red));

    // One byte over the cap is skipped without decoding. At exactly the cap it is accepted, since
    // the zeros after the PNG do not stop it decoding.
    writeBytes (keys().getChildFile ("bank.png"), atCap + std::string ((size_t) PresetLibrary::maximumPhotoBytes + 1 - atCap.size(), '\0'));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::red));

    writeBytes (keys().getChildFile ("bank.png"), atCap + std::string ((size_t) PresetLibrary::maximumPhotoBytes - atCap.size(), '\0'));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::white));

    // Declared too big: skipped like a broken file.
    writeBytes (keys().getChildFile ("bank.png"), pngHeader (20000, 20000));
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::red));

    writeBytes (keys().getChildFile ("bank.png"), "");
    EXPECT_TRUE (near (centreOf (browser->getBankPhoto ("Keys")), juce::Colours::red));
}

//==============================================================================
TEST_F (BankPhotoTest, StoringAPhoto)
{
    // Stored photos are shrunk to 768 on the longest side: the 800 x 1600 JPEG becomes 384 x 768.
    // Every failing case expects the earlier 8 x 8 photo to remain.
    const struct { const char* what; std::string bytes; const char* error; int width, height; } cases[] = {
        { "wide",         png (4000, 1000),     "",                                  768, 192 },
        { "small",        png (500, 300),       "",                                  500, 300 },
        { "jpeg",         jpeg (800, 1600),     "",                                  384, 768 },
        { "at the cap",   png (8, 8) + std::string ((size_t) PresetLibrary::maximumPhotoBytes - png (8, 8).size(), '\0'), "", 8, 8 },
        { "above the cap", png (8, 8) + std::string ((size_t) PresetLibrary::maximumPhotoBytes + 1 - png (8, 8).size(), '\0'),
                           "Choose a photo smaller than 20 MB", 8, 8 },
        { "no picture",   "hello",              "Choose a valid PNG or JPEG photo",  8, 8 },
        { "empty",        "",                   "Choose a valid PNG or JPEG photo",  8, 8 },
        { "declared huge", pngHeader (16385, 16), "Choose a valid PNG or JPEG photo", 8, 8 },
        { "jpeg huge",    jpegHeader (9000, 9000), "Choose a valid PNG or JPEG photo", 8, 8 },
    };

    for (const auto& c : cases)
    {
        // The photo before each case is the 8 x 8 one; a failure leaves it.
        ASSERT_EQ (setPhoto (png (8, 8)), "");
        EXPECT_EQ (setPhoto (c.bytes), c.error) << c.what;

        // The result is always bank.png, even from a JPEG source.
        const auto stored = juce::ImageFileFormat::loadFrom (keys().getChildFile ("bank.png"));
        EXPECT_EQ (stored.getWidth(), c.width) << c.what;
        EXPECT_EQ (stored.getHeight(), c.height) << c.what;
        EXPECT_EQ (browser->getBankPhoto ("Keys").getWidth(), c.width) << c.what;

        // Nothing is left beside it.
        juce::StringArray names;
        // Only files are listed, not the Soft folder. Any temporary file left by the store would
        // show up here.
        for (const auto& file : keys().findChildFiles (juce::File::findFiles, false, "*"))
            names.add (file.getFileName());

        names.sort (false);
        EXPECT_EQ (names, juce::StringArray ("a.qzp", "bank.png")) << c.what;
    }

    // A missing file and a folder both fail to read.
    EXPECT_EQ (browser->setBankPhoto (browser->getEditableBankFolder (browser->getSelection()), pictures().getChildFile ("missing.png")),
               "Could not read the selected photo");
    EXPECT_EQ (browser->setBankPhoto (browser->getEditableBankFolder (browser->getSelection()), pictures()),
               "Could not read the selected photo");
}

TEST_F (BankPhotoTest, OnlyAnEditableBankTakesAPhoto)
{
    const auto photo = pictures().getChildFile ("photo.png");
    writeBytes (photo, png (8, 8));

    // Each target is refused, whether it is empty, a pseudo bank, a subfolder, a folder that is
    // not the named bank's, the root, a path outside the root, or a missing bank.
    const struct { const char* what; FolderTarget target; } cases[] = {
        { "nothing",        {} },
        { "favorites",      { "Favorites", "", presetsRoot().getChildFile ("Favorites").getFullPathName() } },
        { "all presets",    { "All Presets", "", presetsRoot().getChildFile ("All Presets").getFullPathName() } },
        { "a category",     { "Keys", "Soft", keys().getChildFile ("Soft").getFullPathName() } },
        { "another folder", { "Keys", "", presetsRoot().getChildFile ("Pads").getFullPathName() } },
        { "the root",       { "Kelvane", "", presetsRoot().getFullPathName() } },
        { "outside",        { "Keys", "", homeFolder().getFullPathName() } },
        { "missing bank",   { "Gone", "", presetsRoot().getChildFile ("Gone").getFullPathName() } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (browser->setBankPhoto (c.target, photo), "Select an editable bank to update its photo") << c.what;

    // The refusals wrote nothing to the home folder or the presets root.
    EXPECT_FALSE (homeFolder().getChildFile ("bank.png").exists());
    EXPECT_FALSE (presetsRoot().getChildFile ("bank.png").exists());

    browser->getSelection().bank = "Favorites";
    // A pseudo bank selection gives an empty folder.
    EXPECT_EQ (browser->getEditableBankFolder (browser->getSelection()).folder, "");
    browser->getSelection().bank = "Keys";
    EXPECT_EQ (browser->getEditableBankFolder (browser->getSelection()).folder, keys().getFullPathName());
    // Unlike Soft, "All Categories" with the bank's own folder is accepted.
    EXPECT_EQ (browser->setBankPhoto ({ "Keys", "All Categories", keys().getFullPathName() }, photo), "");
}
