// Feeds arbitrary bytes to the font-tag reader. The oracle: the shape the reader measures before
// parsing (the deepest element nesting, which is how deep TinyXML's parser recurses, and the most
// attributes on one element) is exactly the shape of the document TinyXML builds from the same
// bytes wherever the reader hands them to TinyXML, so the nesting limit is a true bound on its
// recursion; and the reader itself answers with values or its exception, never a crash, a
// markup that nests kSmallStackDepth levels or more on a thread with a small stack. One such
// thread reads every such input in turn: starting a thread costs more than reading a short
// input. A shallower markup is read where the fuzzer runs: the reader's stack grows only with
// the nesting (TinyXML recurses once per element level; nothing else recurses), and handing an
// input to the other thread and back costs more than reading it.
//
// TinyXML's document is built only for the shapes the reader parses and the first ones it
// refuses (one level or one attribute past a limit), which proves the refusal at the limit: a
// deeper markup is refused before it is parsed, so its document would prove nothing about the
// reader, and TinyXML builds it in time that grows with the square of its depth.

#include "built_shape.h"
#include "font_tag.h"
#include "markup_limits.h"
#include "markup_shape.h"
#include "small_stack.h"
#include "sysutils/utf8_repair.h"
#include "zelkor_exception.h"

#include <tinyxml.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using TavrinBased::kMaxElementAttributes;
using TavrinBased::kMaxMarkupDepth;
using TavrinBased::MarkupShape;

// The nesting from which an input is read on the small stack.
constexpr int kSmallStackDepth = 16;

bool SameShape(const MarkupShape& a, const MarkupShape& b)
{
    return a.depth == b.depth && a.attributes == b.attributes;
}

bool WithinTheLimits(const MarkupShape& shape, int depthLimit, size_t attributeLimit)
{
    return shape.depth <= depthLimit && shape.attributes <= attributeLimit;
}

// Whether TinyXML builds from `markup` a document of exactly `shape`.
bool ParsedAs(const char* markup, const MarkupShape& shape)
{
    // The reader keeps white space; the parse below must read the bytes as the reader does.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(markup, nullptr, TIXML_ENCODING_UTF8);
    return SameShape(marquill_test::BuiltShape(document), shape);
}

// Whether the reader's measurement `measured` of `markup` is true: a shape within the reader's
// limits, which the reader hands to TinyXML, is the shape TinyXML builds; a measurement stopped
// one past a limit, which the reader refuses, stopped where TinyXML does pass that limit.
bool MeasuredAsParsed(const char* markup, const MarkupShape& measured)
{
    if (WithinTheLimits(measured, kMaxMarkupDepth, kMaxElementAttributes))
        return ParsedAs(markup, measured);

    // One level and one attribute further: the first shapes refused are compared with TinyXML.
    const MarkupShape further =
        TavrinBased::MeasureMarkup(markup, kMaxMarkupDepth + 1, kMaxElementAttributes + 1);
    const bool stoppedAtALimit =
        (measured.depth == kMaxMarkupDepth + 1 && measured.attributes <= kMaxElementAttributes) ||
        (measured.attributes == kMaxElementAttributes + 1 && measured.depth <= kMaxMarkupDepth);
    if (!stoppedAtALimit || further.depth < measured.depth ||
        further.attributes < measured.attributes)
        return false;
    if (WithinTheLimits(further, kMaxMarkupDepth + 1, kMaxElementAttributes + 1))
        return ParsedAs(markup, further);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);

    std::string repaired;
    const char* wellFormed = ZelkorBased::RepairUtf8(markup, repaired).c_str();
    const MarkupShape measured =
        TavrinBased::MeasureMarkup(wellFormed, kMaxMarkupDepth, kMaxElementAttributes);
    if (!MeasuredAsParsed(wellFormed, measured))
        __builtin_trap();

    const auto read = [&] {
        std::string face;
        std::string text;
        TavrinBased::color_t color{};
        unsigned int flags = 0;
        try {
            TavrinBased::ParseFontTag(markup, face, text, color, flags);
        } catch (CBaseException&) {
            // Rejected markup is an answer too.
        }
    };
    if (measured.depth < kSmallStackDepth) {
        read();
        return 0;
    }
    static marquill_test::SmallStackThread reader;
    if (!reader.Run(read))
        __builtin_trap(); // no thread: the reader would go untested
    return 0;
}
