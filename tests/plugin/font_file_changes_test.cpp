// Font files that change on disk while the module holds them, or that fontconfig lists but that
// cannot be opened: every draw ends in a picture or a refusal, never in a fault, and draws with
// what the file holds now or with the next font of the list. The program sees only a scratch
// font folder of its own (copies of DejaVu Sans, DejaVu Serif and Liberation Sans) through a
// scratch fontconfig configuration, set before the module is loaded; each case starts from a
// fresh copy of DejaVu Sans, with fontconfig's configuration loaded again to list it, and draws on
// a fresh thread, whose text engine is new.

#include "frame_pixels.h"
#include "loaded_plugin.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using marquill_test::Picture;
using marquill_test::ReadPicture;
using marquill_test::SamePicture;
using marquill_test::ScratchFolder;
using marquill_test::TextSource;

namespace {

const std::string kFontFolder = "/usr/share/fonts/truetype/";
const std::string kSans = kFontFolder + "dejavu/DejaVuSans.ttf";
const std::string kSerif = kFontFolder + "dejavu/DejaVuSerif.ttf";
const std::string kLiberation = kFontFolder + "liberation2/LiberationSans-Regular.ttf";

// The first title, drawn before the file changes, and the second, after: other letters at
// another size, so that it needs glyphs and metrics the first did not.
const char* const kFirst = "<font face=\"DejaVu Sans\" size=\"40\">Hamburg</font>";
const char* const kSecond = "<font face=\"DejaVu Sans\" size=\"33\">fonstiv &amp; quartz</font>";
// The module looks at a font file to see whether it changed at most every quarter second, when
// a title uses the font; a title drawn this long after the change sees it.
constexpr std::chrono::milliseconds kLookedAtAgainWithin{300};

// The scratch folder of fonts and the configuration listing it, made once for the program
// before the module is loaded, so that fontconfig reads this configuration first.
class ScratchFonts {
public:
    ScratchFonts()
    {
        std::filesystem::create_directory(folder_ / "fonts");
        std::filesystem::copy_file(kSerif, folder_ / "fonts/DejaVuSerif.ttf");
        std::filesystem::copy_file(kLiberation, folder_ / "fonts/LiberationSans-Regular.ttf");
        marquill_test::WriteFile(folder_ / "fonts.conf", Configuration());
        ::setenv("FONTCONFIG_FILE", (folder_ / "fonts.conf").c_str(), 1);
    }

    // The copy of DejaVu Sans that each case changes.
    std::string Victim() const { return folder_ / "fonts/victim.ttf"; }
    std::string Scratch(const std::string& name) const { return folder_ / name; }

    // A fresh copy of DejaVu Sans put in place by rename, and the configuration loaded again so
    // that it lists the copy.
    void Restore() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(Victim(), ignored);
        const std::string fresh = folder_ / "fonts/.victim";
        std::filesystem::copy_file(kSans, fresh, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(fresh, Victim());
        FcInitReinitialize();
    }

private:
    std::string Configuration() const
    {
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
               "\"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n  <dir>" +
               folder_ / "fonts" + "</dir>\n  <cachedir>" + folder_ / "cache" +
               "</cachedir>\n"
               "  <match target=\"pattern\">\n"
               "    <edit name=\"family\" mode=\"append_last\"><string>sans-serif</string></edit>\n"
               "  </match>\n"
               "  <alias><family>sans-serif</family>\n"
               "    <prefer><family>DejaVu Sans</family><family>Liberation Sans</family></prefer>\n"
               "  </alias>\n"
               "</fontconfig>\n";
    }

    ScratchFolder folder_;
};

const ScratchFonts& TheScratchFonts()
{
    // Kept for the whole program: the module's fontconfig reads from it until the end.
    static const ScratchFonts* const fonts = new ScratchFonts;
    return *fonts;
}

// Runs `body` on a new thread, whose text engine is fresh, and waits for it.
void OnFreshThread(const std::function<void()>& body)
{
    std::thread thread(body);
    thread.join();
}

// The picture of `markup` drawn by a fresh source; empty when it is refused.
Picture Drawn(const char* markup)
{
    Picture picture;
    OnFreshThread([&] {
        TextSource text;
        if (text.ok() && text.SetHTML(markup))
            picture = ReadPicture(text.Read());
    });
    return picture;
}

std::string WithFace(const char* markup, const char* face)
{
    std::string changed = markup;
    changed.replace(changed.find("DejaVu Sans"), 11, face);
    return changed;
}

// Whether the file `path` is cut to `size` bytes in place.
bool Truncated(const std::string& path, off_t size)
{
    return ::truncate(path.c_str(), size) == 0;
}

// Whether the file `path` is overwritten in place, at the same size, with zeros.
bool Zeroed(const std::string& path)
{
    const auto size = std::filesystem::file_size(path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r+b"), std::fclose);
    const std::string zeros(size, '\0');
    return file && std::fwrite(zeros.data(), 1, zeros.size(), file.get()) == zeros.size();
}

// Whether `from` is copied over the file `path` in place (its inode kept), as `cp` does.
bool CopiedOver(const std::string& from, const std::string& path)
{
    marquill_test::WriteFile(path, marquill_test::ReadFile(from));
    return std::filesystem::file_size(path) == std::filesystem::file_size(from);
}

// Whether `from`, copied beside `path`, is renamed over it, as a package upgrade does.
bool RenamedOver(const std::string& from, const std::string& path)
{
    std::error_code error;
    std::filesystem::copy_file(from, path + ".new", error);
    std::filesystem::rename(path + ".new", path, error);
    return !error;
}

bool Removed(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool ReplacedByFolder(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 && ::mkdir(path.c_str(), 0755) == 0;
}

// What the second title is drawn as once the file changed.
enum class Expect {
    Sans,       // DejaVu Sans still: the file holds it again
    Serif,      // DejaVu Serif, which the file holds now
    Fallback,   // Liberation Sans, the next font of the list: the file holds no font
    AnyPicture, // a picture of some ink, or a refusal that keeps the first picture
};

// How a change is drawn: by the title during which it is seen, and by the one after, once
// fontconfig has read the folder again (a rename changes the folder, so fontconfig then sees
// what the file holds now; a file written in place looks unchanged to it).
struct Change {
    const char* name;
    std::function<bool(const std::string&)> apply;
    Expect expect;
    Expect afterReload;
};

const Change kChanges[] = {
    {"truncated to 0", [](const std::string& p) { return Truncated(p, 0); }, Expect::Fallback,
     Expect::Fallback},
    {"truncated to 4 KiB", [](const std::string& p) { return Truncated(p, 4096); },
     Expect::Fallback, Expect::Fallback},
    {"truncated to half",
     [](const std::string& p) {
         return Truncated(p, static_cast<off_t>(std::filesystem::file_size(p) / 2));
     },
     Expect::AnyPicture, Expect::AnyPicture},
    {"zeros at the same size", Zeroed, Expect::Fallback, Expect::Fallback},
    {"another font copied over it", [](const std::string& p) { return CopiedOver(kSerif, p); },
     Expect::Serif, Expect::Serif},
    // Once fontconfig has read the folder again, no font is DejaVu Sans: the list's next font.
    {"another font renamed over it", [](const std::string& p) { return RenamedOver(kSerif, p); },
     Expect::Serif, Expect::Fallback},
    {"the same font renamed over it", [](const std::string& p) { return RenamedOver(kSans, p); },
     Expect::Sans, Expect::Sans},
    {"removed", Removed, Expect::Fallback, Expect::Fallback},
    {"replaced by a folder", ReplacedByFolder, Expect::Fallback, Expect::Fallback},
};

class FontFileChanges : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TheScratchFonts();
        if (marquill_test::TheModule() == nullptr)
            return;
        TheScratchFonts().Restore();
        firstSans_ = new Picture(Drawn(kFirst));
        for (const auto& [expect, face] :
             {std::pair{Expect::Sans, "DejaVu Sans"}, std::pair{Expect::Serif, "DejaVu Serif"},
              std::pair{Expect::Fallback, "Liberation Sans"}})
            second_[static_cast<int>(expect)] = new Picture(Drawn(WithFace(kSecond, face).c_str()));
    }

    void SetUp() override
    {
        ASSERT_NE(marquill_test::TheModule(), nullptr);
        ASSERT_GT(firstSans_->width, 16u);
        // The three faces draw the second title differently, so that a picture tells them apart.
        ASSERT_FALSE(SamePicture(*second_[0], *second_[1]));
        ASSERT_FALSE(SamePicture(*second_[0], *second_[2]));
        ASSERT_FALSE(SamePicture(*second_[1], *second_[2]));
    }

    // The second title as `expect` says it is drawn.
    static const Picture& Second(Expect expect) { return *second_[static_cast<int>(expect)]; }

    static inline Picture* firstSans_ = nullptr;
    static inline Picture* second_[3] = {};
};

} // namespace

TEST_F(FontFileChanges, DrawWhatTheFileHoldsNowOnceItChangesBetweenTitles)
{
    const ScratchFonts& fonts = TheScratchFonts();
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        fonts.Restore();
        OnFreshThread([&] {
            TextSource text;
            ASSERT_TRUE(text.ok());
            ASSERT_TRUE(text.SetHTML(kFirst));
            ASSERT_TRUE(SamePicture(ReadPicture(text.Read()), *firstSans_));
            ASSERT_TRUE(change.apply(fonts.Victim()));
            // The picture shown stays what it was.
            EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), *firstSans_));
            std::this_thread::sleep_for(kLookedAtAgainWithin);
            // Twice: the title during which the change is seen, and the one after, once the
            // configuration has been loaded again.
            for (int round = 0; round < 2; ++round) {
                // The trace of the change is the main thread's.
                SCOPED_TRACE(std::string(change.name) + (round == 0 ? "" : ", after a reload"));
                const Expect expect = round == 0 ? change.expect : change.afterReload;
                const bool drawn = text.SetHTML(kSecond);
                const Picture picture = ReadPicture(text.Read());
                EXPECT_TRUE(marquill_test::IsPremultiplied(picture));
                if (expect == Expect::AnyPicture) {
                    EXPECT_TRUE(drawn ? picture.width > 16 : SamePicture(picture, *firstSans_));
                    continue;
                }
                ASSERT_TRUE(drawn);
                EXPECT_TRUE(SamePicture(picture, Second(expect)));
            }
        });
    }
    fonts.Restore();
}

// A font that fontconfig lists but that cannot be opened counts as one without the characters:
// the next font of the list draws them, not boxes of their codes.
TEST_F(FontFileChanges, LeaveTheTextOfAListedFontThatCannotBeOpenedToTheNextFont)
{
    const ScratchFonts& fonts = TheScratchFonts();
    const struct {
        const char* name;
        std::function<bool(const std::string&)> apply;
    } unopenable[] = {
        {"removed", Removed},
        {"replaced by a folder", ReplacedByFolder},
        {"truncated to 0", [](const std::string& p) { return Truncated(p, 0); }},
        {"zeros at the same size", Zeroed},
        // Longer than a face reads: the copy grown, with zeros after the font, past the limit.
        {"longer than a font file may be",
         [](const std::string& p) { return Truncated(p, off_t{33} * 1024 * 1024); }},
    };
    for (const auto& change : unopenable) {
        SCOPED_TRACE(change.name);
        fonts.Restore();
        // Changed behind fontconfig's back: the configuration loaded before still lists it.
        ASSERT_TRUE(change.apply(fonts.Victim()));
        EXPECT_TRUE(SamePicture(Drawn(kSecond), Second(Expect::Fallback)));
    }
    fonts.Restore();
}

// A thread drawing titles that each need new glyphs while the font file under it is cut and
// written again in place, over and over: every title ends in a picture or a refusal.
TEST_F(FontFileChanges, KeepDrawingWhileTheFileIsCutAndWrittenAgainUnderThem)
{
    const ScratchFonts& fonts = TheScratchFonts();
    fonts.Restore();
    const std::string whole = marquill_test::ReadFile(kSans);
    std::atomic<bool> done{false};
    std::atomic<int> drawn{0};
    std::thread drawer([&] {
        TextSource text;
        ASSERT_TRUE(text.ok());
        // Eight characters a title from U+0100 on, at a size one larger each time round.
        for (unsigned title = 0; !done.load(); ++title) {
            const unsigned first = 0x100 + title * 8 % 0x2400;
            std::string markup = "<font face=\"DejaVu Sans\" size=\"" +
                                 std::to_string(12 + title * 8 / 0x2400) + "\">";
            for (unsigned c = first; c < first + 8; ++c)
                markup += "&#" + std::to_string(c) + ";";
            markup += "</font>";
            if (!text.SetHTML(markup.c_str()))
                continue;
            EXPECT_TRUE(marquill_test::IsPremultiplied(ReadPicture(text.Read())));
            ++drawn;
        }
    });
    // The face opened from the whole file first (the drawer gives up only on a failure).
    const auto start = std::chrono::steady_clock::now();
    while (drawn.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::yield();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (size_t round = 0; std::chrono::steady_clock::now() < end; ++round) {
        const size_t cut[] = {0, 4096, whole.size() / 2};
        if (!Truncated(fonts.Victim(), static_cast<off_t>(cut[round % 3]))) {
            ADD_FAILURE() << "cannot cut " << fonts.Victim();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        marquill_test::WriteFile(fonts.Victim(), whole);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    drawer.join();
    EXPECT_GT(drawn.load(), 0);
    fonts.Restore();
}
