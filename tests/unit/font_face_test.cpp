// A font file's bytes as faces read them: read whole, shared by every face of the file while it
// stays the file they were read from, read afresh once it changes, and never read at all beyond
// the longest font file a face may take.

#include "font_face.h"
#include "render_limits.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

using namespace TavrinBased;
using marquill_test::ReadFile;
using marquill_test::ScratchFolder;
using marquill_test::WriteFile;

namespace {

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string Content(const std::shared_ptr<const FontFileBytes>& file)
{
    return std::string(file->bytes.begin(), file->bytes.end());
}

} // namespace

TEST(SharedFontFile, HoldsTheWholeFileAndSharesItWhileItIsUnchanged)
{
    ScratchFolder folder;
    const std::string path = folder / "font.ttf";
    std::filesystem::copy_file(kSans, path);
    const std::shared_ptr<const FontFileBytes> first = SharedFontFile(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(Content(first), ReadFile(kSans));
    EXPECT_EQ(first->identity, IdentityOf(path));
    // Another thread's face of the same file shares the bytes.
    std::shared_ptr<const FontFileBytes> other;
    std::thread([&] { other = SharedFontFile(path); }).join();
    EXPECT_EQ(other, first);
}

TEST(SharedFontFile, ReadsAFileAfreshOnceItChanges)
{
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        std::string content; // what the file holds after
    } cases[] = {
        {"rewritten in place", [](const std::string& p) { WriteFile(p, ReadFile(kSerif)); },
         ReadFile(kSerif)},
        {"cut in place", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 100), 0); },
         ReadFile(kSans).substr(0, 100)},
        {"renamed over",
         [](const std::string& p) {
             std::filesystem::copy_file(kSerif, p + ".new");
             std::filesystem::rename(p + ".new", p);
         },
         ReadFile(kSerif)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder / "font.ttf";
        std::filesystem::copy_file(kSans, path);
        const std::shared_ptr<const FontFileBytes> before = SharedFontFile(path);
        ASSERT_TRUE(before);
        c.change(path);
        const std::shared_ptr<const FontFileBytes> after = SharedFontFile(path);
        ASSERT_TRUE(after);
        EXPECT_NE(after, before);
        EXPECT_NE(after->identity, before->identity);
        EXPECT_EQ(Content(after), c.content);
        // What a face already holds stays as it was read.
        EXPECT_EQ(Content(before), ReadFile(kSans));
    }
}

TEST(SharedFontFile, ReadsNothingThatIsNoRegularFileOrLongerThanAFontFileMayBe)
{
    ScratchFolder folder;
    const std::string longest = folder / "longest.ttf";
    const std::string tooLong = folder / "too-long.ttf";
    // Sparse files: what a read would cost is not spent on disk.
    WriteFile(longest, "");
    WriteFile(tooLong, "");
    ASSERT_EQ(::truncate(longest.c_str(), static_cast<off_t>(kMaxFontFileBytes)), 0);
    ASSERT_EQ(::truncate(tooLong.c_str(), static_cast<off_t>(kMaxFontFileBytes + 1)), 0);
    ASSERT_EQ(::mkdir((folder / "folder.ttf").c_str(), 0755), 0);
    const struct {
        const char* name;
        std::string path;
        bool read;
    } cases[] = {
        {"the longest a font file may be", longest, true},
        {"a byte longer", tooLong, false},
        {"a folder", folder / "folder.ttf", false},
        {"nothing", folder / "missing.ttf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const FontFileBytes> file = SharedFontFile(c.path);
        EXPECT_EQ(file != nullptr, c.read);
        if (file) {
            EXPECT_EQ(file->bytes.size(), kMaxFontFileBytes);
        }
    }
}
