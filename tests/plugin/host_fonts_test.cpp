// The fonts the host program's titles are drawn with: --fonts-dir adds a folder of fonts (a
// delivery's own) to those the module finds, and a face that no installed face answers to is
// warned of with the face drawn instead, as the module chooses it. "Mellow Serif" is DejaVu
// Serif under another family name (edited_font.h), in a folder of the test's own.

#include "edited_font.h"
#include "host_program_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

constexpr char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class HostFonts : public HostProgram {
protected:
    void SetUp() override
    {
        HostProgram::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_directory(Path("fonts"));
        fs::create_directory(Path("tmp"));
        WriteFile(Path("fonts/MellowSerif.ttf"), Renamed(ReadFile(kSerif), "DejaVu", "Mellow"));
        WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:00,200\nHamburgefonts\n");
    }

    // The host run with `arguments` and the module under test, its temporary files made in the
    // scratch folder's tmp/.
    RunResult RunInTmp(const std::vector<std::string>& arguments) const
    {
        const char* was = std::getenv("TMPDIR");
        const std::optional<std::string> kept =
            was ? std::optional<std::string>(was) : std::nullopt;
        setenv("TMPDIR", Path("tmp").c_str(), 1);
        const RunResult result = Run(WithModule(arguments));
        if (kept)
            setenv("TMPDIR", kept->c_str(), 1);
        else
            unsetenv("TMPDIR");
        return result;
    }

    // The picture of `face` drawn by render, as its PNG file's bytes.
    std::string Rendered(const std::string& face, const std::vector<std::string>& extra = {})
    {
        const std::string file = Path("title.png").string();
        std::vector<std::string> arguments = {
            "render",
            "<font face=\"" + face + "\" size=\"40\" color=\"#FFFFFF\">Hamburgefonts</font>", "-o",
            file};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const RunResult result = RunInTmp(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return ReadFile(file);
    }

    // A stream of one.srt in `face`, its frames and what it said on standard error.
    RunResult Streamed(const std::string& face, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {
            "stream",
            "--srt",
            Path("one.srt").string(),
            "--fps",
            "10",
            "--size",
            "320x120",
            "--template",
            "<font face=\"" + face + "\" size=\"32\" color=\"#FFFFFF\">{text}</font>"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunInTmp(arguments);
    }

    bool TemporaryFilesLeft() const { return !fs::is_empty(Path("tmp")); }
};

TEST_F(HostFonts, AFontsFolderIsFoundOnlyWithTheOption)
{
    const std::string serif = Rendered("DejaVu Serif");
    const std::string without = Rendered("Mellow Serif");
    const std::string with = Rendered("Mellow Serif", {"--fonts-dir", Path("fonts").string()});
    EXPECT_FALSE(without == serif) << "not installed: drawn in the substitute";
    EXPECT_TRUE(with == serif) << "the folder's font: DejaVu Serif's glyphs";
    EXPECT_FALSE(TemporaryFilesLeft()) << "the generated configuration is removed";

    const RunResult plain = Streamed("DejaVu Serif");
    const RunResult found = Streamed("Mellow Serif", {"--fonts-dir", Path("fonts").string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "") << "installed through the folder: nothing to warn of";
    EXPECT_TRUE(found.out == plain.out);
    EXPECT_FALSE(TemporaryFilesLeft());

    // Relative to the working folder, as a user types it.
    const RunResult relative = Run(WithModule({"stream", "--srt", Path("one.srt").string(), "--fps",
                                               "10", "--size", "320x120", "--template",
                                               "<font face=\"Mellow Serif\" size=\"32\" "
                                               "color=\"#FFFFFF\">{text}</font>",
                                               "--fonts-dir", "fonts"}),
                                   std::nullopt, std::nullopt, "/dev/null", folder_.path());
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_TRUE(relative.out == plain.out);

    const RunResult missing = Streamed("Mellow Serif", {"--fonts-dir", Path("nowhere").string()});
    EXPECT_EQ(missing.status, kExitUsage);
    EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;
}

// Ctrl-C while the titles are drawn: the run ends with 130 and its generated configuration is
// gone with it.
TEST_F(HostFonts, TheGeneratedConfigurationIsRemovedAfterCtrlC)
{
    std::string cues;
    for (int i = 0; i < 5000; ++i)
        cues += std::to_string(i * 10) + " " + std::to_string(i * 10 + 10) +
                " <font face=\"Mellow Serif\" size=\"20\" color=\"#FFFFFF\">Cue " +
                std::to_string(i) + "</font>\n";
    WriteFile(Path("many.cues"), cues);
    const std::string strips = Path("strips").string();
    const std::vector<std::string> arguments =
        WithModule({"strips", "--cues", Path("many.cues").string(), "--size", "160x60", "-o",
                    strips, "--fonts-dir", Path("fonts").string()});
    const pid_t child = StartQuietly(arguments, Path("tmp").string());
    ASSERT_GT(child, 0);
    int status = 0;
    const pid_t ended = WaitForFileWhileRunning(child, strips + "/000002.png", status);
    ASSERT_EQ(ended, 0) << "ended with " << StatusOf(status) << " before the signal";
    EXPECT_TRUE(TemporaryFilesLeft()) << "the configuration is there while the titles are drawn";
    kill(child, SIGINT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(StatusOf(status), 130);
    EXPECT_FALSE(TemporaryFilesLeft());
}

// The faces the module draws as asked (a family in any case, a full or PostScript name, a list
// holding an installed family, a generic family) pass in silence; any other is named with the
// family drawn instead.
TEST_F(HostFonts, WarnsOnceOfAFaceThatIsNotInstalledNamingTheFaceDrawn)
{
    const struct {
        const char* face;
        const char* warning; // empty: none
    } cases[] = {
        {"DejaVu Serif", ""},
        {"dejavu  serif", ""},
        {"DejaVu Serif Bold", ""},
        {"DejaVuSerif-Bold", ""},
        {"Liberation Mono", ""},
        {"Nope Sans, DejaVu Serif", ""},
        {"sans-serif", ""},
        {"Monospace", ""},
        {"Mellow Serif",
         "marquill-host: the face \"Mellow Serif\" is not installed; \"DejaVu Sans\" is drawn "
         "instead\n"},
        {"Nope One, Nope Two",
         "marquill-host: the face \"Nope One, Nope Two\" is not installed; \"DejaVu Sans\" is "
         "drawn instead\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.face);
        const RunResult result = Streamed(test.face);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, test.warning);
    }
    // strips sets its titles up the same way.
    const RunResult strips = RunInTmp({"strips", "--srt", Path("one.srt").string(), "--size",
                                       "320x120", "--fps", "25", "-o", Path("strips").string(),
                                       "--template", "<font face=\"Mellow Serif\">{text}</font>"});
    EXPECT_EQ(strips.status, 0);
    EXPECT_EQ(strips.err, "marquill-host: the face \"Mellow Serif\" is not installed; \"DejaVu "
                          "Sans\" is drawn instead\n");
}

} // namespace
