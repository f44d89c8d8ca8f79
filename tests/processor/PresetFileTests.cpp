/*
 * Tests how the processor writes and reads preset files. Saving must produce CR LF XML with
 * aligned attributes and must report any file it cannot write or replace. Loading restores every
 * parameter except the effect switch. Files that fail the early checks change nothing but the
 * stored name, while marked but broken files raise every request without changing values. A preset
 * named (Init) in the maker folder is read at construction and becomes the parameters' defaults.
 */
#include "ProcessorFixture.h"

#include <csignal>
#include <sys/resource.h>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    class PresetFileTest : public ProcessorTest
    {
    protected:
        // Preset files live under the test home folder; the fixture's SetUp clears the maker
        // folder, so the init preset is absent unless a test writes it.
        static juce::File presetFolder() { return homeFolder().getChildFile ("presets"); }
        static juce::File initPreset()   { return makerFolder().getChildFile ("Presets/Kelvane/Factory/(Init).qzp"); }
    };
}

TEST_F (PresetFileTest, SavedPresetIsWrappedXmlWithWindowsLineEnds)
{
    Kelvane processor;
    const auto file = presetFolder().getChildFile ("Bank/Category/Name.qzp");
    const auto result = processor.savePresetFile (file);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto bytes = readBytes (file);
    // The header is followed by a blank line, and the element wraps after the seventh band, so the
    // prefix fixes both the header and the wrap width.
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                              "<Kelvane_SETTINGS Band1=\"0.5\" Band2=\"0.5\" Band3=\"0.5\" Band4=\"0.5\" Band5=\"0.5\" Band6=\"0.5\"\r\n"
                              "                  Band7=\"0.5\"";
    EXPECT_EQ (bytes.substr (0, start.size()), start);
    EXPECT_TRUE (juce::String (bytes).endsWith (" Version=\"1.0.0\"/>\r\n"));

    // Every line ends with CR LF, and continuation lines line up under the first attribute.
    juce::StringArray lines;
    lines.addTokens (juce::String (bytes), "\n", "");
    lines.removeEmptyStrings (false);

    for (int i = 0; i < lines.size(); ++i)
    {
        EXPECT_TRUE (lines[i].endsWithChar ('\r')) << i;
        if (i > 2 && lines[i].trim().isNotEmpty())
        {
            // Eighteen spaces is the length of "<Kelvane_SETTINGS " with its trailing space, so
            // each continuation line starts exactly under Band1 and not one column further in.
            EXPECT_TRUE (lines[i].startsWith ("                  ") && lines[i][18] != ' ') << i;
        }
    }
}

TEST_F (PresetFileTest, SavedPresetLoadsIntoAnotherProcessorAsAPreset)
{
    Kelvane source;
    scramble (source);
    // Switching the effect off in the source lets the check below show that loading a preset
    // leaves the target's switch at 1.
    source.getKelvaneParameters().dspBypassParameter->setValue (0.0f);
    const auto file = presetFolder().getChildFile ("a.qzp");
    ASSERT_TRUE (source.savePresetFile (file).wasOk());

    Kelvane target;
    // Clearing pending requests first means `hasAllRequests` can only pass if the load itself
    // raised every one.
    takeAllRequests (target);
    target.loadPresetFile (file.getFullPathName());

    EXPECT_EQ (target.getViewSettings().presetPath, file.getFullPathName());
    EXPECT_TRUE (hasAllRequests (target));

    const auto expected = values (source);
    const auto loaded = values (target);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (target.getParameters()[(int) i] == target.getKelvaneParameters().dspBypassParameter)
            EXPECT_EQ (loaded[i], 1.0f) << "a preset never switches the effect";
        else
            EXPECT_NEAR (loaded[i], expected[i], 1.0e-6f) << i;
    }
}

TEST_F (PresetFileTest, SaveReportsAFileThatCouldNotBeWritten)
{
    Kelvane processor;
    // A plain file named blocker keeps `blocker/` from becoming a folder, so the save cannot
    // create its target; the file's bytes must survive the failed save.
    writeBytes (presetFolder().getChildFile ("blocker"), "a file, not a folder");

    const auto result = processor.savePresetFile (presetFolder().getChildFile ("blocker/x.qzp"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());

    EXPECT_TRUE (processor.savePresetFile (juce::File()).failed());
    EXPECT_EQ (readBytes (presetFolder().getChildFile ("blocker")), "a file, not a folder");
}

TEST_F (PresetFileTest, FilesThatFailTheChecksChangeNothingButTheName)
{
    Kelvane source;
    source.getKelvaneParameters().mixParameter->setValue (0.2f);
    const auto good = source.createSettingsXml()->toString().toStdString();

    const auto emptyFile = presetFolder().getChildFile ("empty.qzp");
    writeBytes (emptyFile, "");
    ASSERT_TRUE (emptyFile.existsAsFile());
    const auto folder = presetFolder().getChildFile ("folder.qzp");
    folder.createDirectory();
    const auto noMarker = presetFolder().getChildFile ("other.qzp");
    writeBytes (noMarker, "<?xml version=\"1.0\"?>\r\n<Other Mix=\"0.2\"/>\r\n");
    const auto lateMarker = presetFolder().getChildFile ("late.qzp");
    // The marker tag only begins after a comment more than 4100 bytes long, and the file is
    // expected to be handled like one with no marker at all, so only the start of a file is
    // searched for it.
    writeBytes (lateMarker, "<!--" + std::string (4100, ' ') + "-->\r\n" + good.substr (good.find ("<Kelvane")));

    const juce::String paths[] = {
        "", "relative/path.qzp", presetFolder().getChildFile ("missing.qzp").getFullPathName(),
        emptyFile.getFullPathName(), folder.getFullPathName(), noMarker.getFullPathName(), lateMarker.getFullPathName(),
    };

    // Each path goes to a fresh processor: the stored path is taken even for an empty, relative,
    // missing or non-file path, but values stay as they were and no request is raised.
    for (const auto& path : paths)
    {
        Kelvane processor;
        takeAllRequests (processor);
        const auto before = values (processor);

        processor.loadPresetFile (path);

        EXPECT_EQ (processor.getViewSettings().presetPath, path);
        EXPECT_EQ (values (processor), before) << path;
        EXPECT_TRUE (hasNoRequests (processor)) << path;
    }
}

TEST_F (PresetFileTest, MarkedButBrokenFilesRaiseRequestsWithoutChanges)
{
    // A single attribute of 5 MiB; along with the unparsable, unterminated and entity-defining
    // texts, it carries the marker, so each file raises every request yet leaves all values as
    // they were.
    std::string huge = "<Kelvane_SETTINGS Mix=\"0.2\" Pad=\"";
    huge.append (5 * 1024 * 1024, 'x');
    huge += "\"/>";

    const std::string contents[] = {
        "Kelvane_SETTINGS but not xml",
        "<Kelvane_SETTINGS Mix=\"0.2\"",
        "<!DOCTYPE Kelvane_SETTINGS [<!ENTITY a \"0.2\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><Kelvane_SETTINGS Mix=\"&b;\"/>",
        huge,
    };

    for (const auto& text : contents)
    {
        const auto file = presetFolder().getChildFile ("broken.qzp");
        writeBytes (file, text);

        Kelvane processor;
        takeAllRequests (processor);
        const auto before = values (processor);

        processor.loadPresetFile (file.getFullPathName());

        EXPECT_EQ (values (processor), before);
        EXPECT_TRUE (hasAllRequests (processor));
    }
}

TEST_F (PresetFileTest, WithoutAnInitPresetEverythingStartsAtItsDefault)
{
    Kelvane processor;
    // With no init file the stored path is the literal "(Init)" and Mix keeps its table default of
    // 1.
    EXPECT_EQ (processor.getViewSettings().presetPath, "(Init)");
    EXPECT_EQ (processor.getKelvaneParameters().mixParameter->getValue(), 1.0f);
    EXPECT_FALSE (initPreset().exists());
}

TEST_F (PresetFileTest, InitPresetValuesBecomeTheDefaults)
{
    {
        // The inner scope destroys the author before the next processor is built, so that
        // processor's construction finds a complete init file.
        Kelvane author;
        author.getKelvaneParameters().mixParameter->setValue (0.25f);
        author.getKelvaneParameters().shiftParameter->setValue (1.0f);
        author.getKelvaneParameters().slopeParameter->setValue (1.0f);
        author.getKelvaneParameters().inputParameter->setValue (0.75f);
        author.getKelvaneParameters().dspBypassParameter->setValue (0.0f);
        ASSERT_TRUE (author.savePresetFile (initPreset()).wasOk());
    }

    Kelvane processor;
    EXPECT_EQ (processor.getViewSettings().presetPath, initPreset().getFullPathName());
    EXPECT_FLOAT_EQ (processor.getKelvaneParameters().mixParameter->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (processor.getKelvaneParameters().mixParameter->getDefaultValue(), 0.25f);
    EXPECT_EQ (processor.getKelvaneParameters().shiftParameter->getDefaultValue(), 1.0f);
    EXPECT_EQ (processor.getKelvaneParameters().slopeParameter->getDefaultValue(), 1.0f);
    EXPECT_NEAR (processor.getKelvaneParameters().inputParameter->getDefaultValue(), 0.75f, 1.0e-6f);
    // The switch was saved at 0, yet its default stays 1, because the init preset is loaded as a
    // preset and presets skip the switch.
    EXPECT_EQ (processor.getKelvaneParameters().dspBypassParameter->getDefaultValue(), 1.0f) << "the init preset does not switch the effect";

    // A later load without Mix returns to the init preset's value.
    processor.getKelvaneParameters().mixParameter->setValue (0.9f);
    auto element = processor.createSettingsXml();
    // With Mix removed, applying the element as a state sets Mix to its default, and the default
    // is now the init preset's 0.25, not 1.
    element->removeAttribute ("Mix");
    processor.applySettingsXml (element.get(), false);
    EXPECT_FLOAT_EQ (processor.getKelvaneParameters().mixParameter->getValue(), 0.25f);
}

TEST_F (PresetFileTest, AnEmptyInitPresetLeavesTheTableDefaults)
{
    // An init file that exists but is empty still names the stored path, while every default stays
    // at the table's value, such as 0.45 for resonance.
    writeBytes (initPreset(), "");

    Kelvane processor;
    EXPECT_EQ (processor.getViewSettings().presetPath, initPreset().getFullPathName());
    EXPECT_EQ (processor.getKelvaneParameters().mixParameter->getValue(), 1.0f);
    EXPECT_EQ (processor.getKelvaneParameters().mixParameter->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (processor.getKelvaneParameters().resonanceParameter->getDefaultValue(), 0.45f);
}

TEST_F (PresetFileTest, ASaveThatCannotReplaceTheOldFileIsReportedAndKeepsIt)
{
    Kelvane processor;
    const auto file = presetFolder().getChildFile ("Full disk/Pad.qzp");
    // A first save succeeds, so the later failing save has an old file to keep.
    ASSERT_TRUE (processor.savePresetFile (file).wasOk());
    const auto before = readBytes (file);

    processor.getKelvaneParameters().mixParameter->setValue (0.125f);

    // No file may grow beyond a few bytes now: the new text cannot be written
    // beside the old one, as in a full disk or a folder the user cannot write
    // (which root, running these tests, could still write).
    struct FileSizeLimit
    {
        FileSizeLimit()
        {
            // Exceeding the file size limit raises SIGXFSZ, which would end the process by
            // default; ignoring it makes the oversized write fail with an error the save can
            // report.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            getrlimit (RLIMIT_FSIZE, &previous);
            rlimit small = previous;
            // 64 bytes is far below the size of a saved preset, so the new text cannot be written
            // anywhere in the folder.
            small.rlim_cur = 64;
            setrlimit (RLIMIT_FSIZE, &small);
        }

        ~FileSizeLimit()
        {
            // The limit is restored before the handler, so no signal from a later write can arrive
            // while it is still ignored.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    juce::Result result = juce::Result::ok();
    {
        // The limit is held only for this one save, so the test's own reads and the final save are
        // unaffected.
        FileSizeLimit limit;
        result = processor.savePresetFile (file);
    }

    EXPECT_TRUE (result.failed()) << "the old preset is still there, but the edits are not in it";
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
    EXPECT_EQ (readBytes (file), before) << "the old preset is intact";

    // Listing the folder shows whether a temporary file was left behind by the failed replace;
    // only the old preset may remain.
    const auto siblings = file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (siblings.size(), 1) << "no half-written file is left beside it: " << siblings.getLast().getFileName();

    // Once the limit is lifted, the same save succeeds and the file now holds the edited Mix.
    ASSERT_TRUE (processor.savePresetFile (file).wasOk());
    EXPECT_NE (readBytes (file), before);
}
