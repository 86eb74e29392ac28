// A leak check taken while a thread that has drawn is still alive, as a host's check may be (in
// the middle of a run, or at its exit while its drawing threads have not ended): everything that
// thread's text engine keeps must be reachable, so the check reports nothing. Only the build with
// LeakSanitizer (the asan preset) can run it; elsewhere it is skipped.

#include "loaded_plugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define MARQUILL_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARQUILL_LEAK_CHECKER 1
#endif
#endif

#ifdef MARQUILL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

using marquill_test::TextSource;

namespace {

// Several faces and styles, each drawing through its fallback fonts: Latin, Arabic, Devanagari,
// CJK and colour emoji, at more than one size.
const char* const kMarkups[] = {
    "<font face=\"DejaVu Sans\" size=\"32\">Latin &#x627;&#x644;&#x639;&#x631;&#x628;&#x64A;&#x629;"
    " &#x928;&#x92E;&#x938;&#x94D;&#x924;&#x947; &#x4E2D;&#x6587; &#x1F600;</font>",
    "<font face=\"DejaVu Serif\" size=\"20\" fontstyle=\"italic\">Serif &#x939;&#x93F;&#x928;"
    "&#x94D;&#x926;&#x940; &#x65E5;&#x672C;&#x8A9E;</font>",
    "<font face=\"Liberation Sans\" size=\"48\" fontstyle=\"bold underline\">Bold &#x1F3AC;"
    "&#x1F44D;&#x1F3FD;</font>",
    "<font face=\"DejaVu Sans Mono\" size=\"6\">mono &#x4E2D; &#x915;&#x94D;&#x937;</font>",
    "<font size=\"24\">&#x6F22;&#x5B57; &#x1F600; &#x915;&#x94D;&#x937; default</font>",
};

// The leak checker's verdict now: true when it reports nothing.
bool NothingLeaked()
{
#ifdef MARQUILL_LEAK_CHECKER
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

// A block whose only trace is its address scrambled, so that the checker cannot see it; the
// address is restored by FreeHiddenBlock.
volatile uintptr_t hiddenBlock = 0;
constexpr uintptr_t kScramble = 0x5A5A5A5A5A5A5A5AULL;

__attribute__((noinline)) void HideABlock()
{
    hiddenBlock = reinterpret_cast<uintptr_t>(std::malloc(120)) ^ kScramble;
}

__attribute__((noinline)) void FreeHiddenBlock()
{
    std::free(reinterpret_cast<void*>(hiddenBlock ^ kScramble));
    hiddenBlock = 0;
}

} // namespace

TEST(LiveDrawingThreadLeakCheck, ReportsNothingWhileTheThreadThatDrewIsAlive)
{
#ifndef MARQUILL_LEAK_CHECKER
    GTEST_SKIP() << "this build has no leak checker (the asan preset has one)";
#endif
    ASSERT_NE(marquill_test::TheModule(), nullptr) << "MARQUILL_MODULE names no loadable module";
    std::promise<bool> drawn;
    std::promise<void> release;
    std::thread drawer([&] {
        bool ok = true;
        {
            TextSource text;
            ok = text.ok();
            for (const char* markup : kMarkups)
                ok = ok && text.SetHTML(markup) && text.Read() != nullptr;
        }
        drawn.set_value(ok);
        // The thread, and so its text engine, lives on until the checks are done.
        release.get_future().wait();
    });
    const bool ok = drawn.get_future().get();

    // The checker works in this process: a block out of its sight is reported.
    std::fprintf(stderr, "The leak of 120 bytes reported next is left on purpose, and freed.\n");
    HideABlock();
    const bool controlSeen = !NothingLeaked();
    FreeHiddenBlock();

    const bool clean = NothingLeaked();
    release.set_value();
    drawer.join();
    ASSERT_TRUE(ok) << "a title was not drawn";
    EXPECT_TRUE(controlSeen) << "the leak checker did not see a block left behind";
    EXPECT_TRUE(clean) << "the check while the drawing thread was alive reported a leak";
}
