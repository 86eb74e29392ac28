/*
 * Reads the text of WebVTT STYLE blocks and finds what their rules set for an element of cue text.
 * Add strips the comments, pairs selectors with declarations and files each selector it can read
 * as a rule, while bare ::cue rules are merged straight into one set. It then sorts the rules by
 * specificity and order and rebuilds an index that lists each rule under a single key. For looks
 * up an element's keys there, checks the candidates with Matches and lays their declarations over
 * one another in sorted order, so that the strongest comes last.
 */
#include "subtitles/cue_style_sheet.h"

#include "base/plain_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "subtitles/subtitle_text.h"

namespace marquill_host {
namespace {

// Line breaks count as blanks because a block's text spans several lines.
constexpr std::string_view kBlanks = " \t\r\n\f";

std::string_view Trimmed(std::string_view text)
{
    return TrimmedOf(text, kBlanks);
}

bool IsHex(std::string_view text)
{
    // The cast keeps bytes above 0x7F from reaching isxdigit as negative values, which is
    // undefined.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

std::string HexByte(unsigned value)
{
    // Two digits and the terminator; the mask keeps the value within them, and 5 gives "05".
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", value & 0xFF);
    return digits;
}

// `text` cut at each `separator` outside quotes, brackets and parentheses.
std::vector<std::string_view> SplitOutside(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    char quote = 0;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            // Only the quote character that opened the run closes it, so in "it's; here" neither
            // the apostrophe nor the semicolon counts.
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            // A closing bracket with none open is passed over, so the depth never falls below zero
            // and later separators still cut.
            --depth;
        } else if (c == separator && depth == 0) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is added even when it is empty: "a;" gives "a" and "", and empty text gives
    // one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// `text` with its /* comments */ taken out (an unclosed one runs to the end).
std::string WithoutComments(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find("/*", at);
        kept.append(text.substr(at, open == std::string_view::npos ? text.size() - at : open - at));
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find("*/", open + 2);
        at = close == std::string_view::npos ? text.size() : close + 2;
    }
    return kept;
}

// Where the block that opens at the '{' at `open` ends: just after its matching '}', or the end.
size_t PastBlock(std::string_view text, size_t open)
{
    // The first character looked at is the opening '{', so the depth is 1 before any '}' can lower
    // it, and nested blocks are passed along with the outer one.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// One colour channel of rgb(): a number 0 ... 255 or a percentage.
std::optional<unsigned> ReadChannel(std::string_view token, double full)
{
    const bool percent = token.ends_with('%');
    if (percent)
        token.remove_suffix(1);
    double value = 0;
    // The number must fill the whole token, so "50px" is refused, not read as 50.
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || stop != token.data() + token.size())
        return std::nullopt;
    // Both forms end on the scale 0 ... 255: as alpha, where `full` is 1, "0.5" and "50%" both
    // give 127.5, which rounds to 128. Values outside the range are clamped, so 300 as a colour
    // gives 255.
    const double scaled = percent ? value * 255 / 100 : value * 255 / full;
    return static_cast<unsigned>(std::lround(std::clamp(scaled, 0.0, 255.0)));
}

std::optional<std::string> ReadRgbFunction(std::string_view value)
{
    const size_t open = value.find('(');
    if (open == std::string_view::npos || !value.ends_with(')'))
        return std::nullopt;
    const std::string_view name = value.substr(0, open);
    if (name != "rgb" && name != "rgba")
        return std::nullopt;
    std::vector<std::string_view> tokens;
    const std::string_view inside = value.substr(open + 1, value.size() - open - 2);
    for (size_t at = 0; at < inside.size();) {
        // Commas, blanks and '/' separate alike, so "255, 0, 0, 0.5" and "255 0 0 / 0.5" give the
        // same four tokens.
        at = inside.find_first_not_of(" \t\r\n\f,/", at);
        if (at == std::string_view::npos)
            break;
        const size_t end = std::min(inside.find_first_of(" \t\r\n\f,/", at), inside.size());
        tokens.push_back(inside.substr(at, end - at));
        at = end;
    }
    if (tokens.size() != 3 && tokens.size() != 4)
        return std::nullopt;
    // The alpha starts opaque, for the form with three tokens.
    unsigned channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto channel = ReadChannel(tokens[i], i == 3 ? 1.0 : 255.0);
        if (!channel)
            return std::nullopt;
        channels[i] = *channel;
    }
    const std::string rgb = HexByte(channels[0]) + HexByte(channels[1]) + HexByte(channels[2]);
    // The alpha goes first and is left out when opaque: rgba(255, 0, 0, 0.5) gives "#80FF0000",
    // rgb(255, 0, 0) gives "#FF0000".
    return channels[3] == 255 ? "#" + rgb : "#" + HexByte(channels[3]) + rgb;
}

// The selector inside ::cue( ... ): an optional tag name or '*', then .class and
// [voice="Name"] parts, nothing else.
bool ReadCompound(std::string_view text, std::string& name, std::vector<std::string>& classes,
                  std::optional<std::string>& voice)
{
    constexpr std::string_view kStops = ".[]()#:>+~*,\"' \t\r\n\f";
    size_t at = 0;
    if (text.starts_with('*')) {
        at = 1;
    } else {
        while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])) != 0)
            ++at;
        // Only the tag name is lowered; classes and voices keep their case and must match it
        // exactly. The name stays empty when the selector starts with '.' or '['.
        name = AsciiLowered(text.substr(0, at));
    }
    while (at < text.size()) {
        if (text[at] == '.') {
            const size_t end = std::min(text.find_first_of(kStops, at + 1), text.size());
            // An empty class, as in "c..a", or one that is too long refuses the whole selector,
            // not just that part.
            if (end == at + 1 || end - at - 1 > kMaxStyleNameBytes)
                return false;
            classes.emplace_back(text.substr(at + 1, end - at - 1));
            at = end;
            continue;
        }
        // Whatever else follows a part, such as a blank before a descendant or a ':' or '#',
        // refuses the selector, so that no rule is applied more widely than it was written.
        if (text[at] != '[')
            return false;
        const size_t close = text.find(']', at);
        if (close == std::string_view::npos)
            return false;
        const std::string_view attribute = text.substr(at + 1, close - at - 1);
        const size_t equals = attribute.find('=');
        if (equals == std::string_view::npos ||
            AsciiLowered(Trimmed(attribute.substr(0, equals))) != "voice")
            return false;
        std::string_view wanted = Trimmed(attribute.substr(equals + 1));
        // The size check keeps a single quote character from being taken for both the opening and
        // the closing one.
        if (wanted.size() >= 2 && (wanted.front() == '"' || wanted.front() == '\'') &&
            wanted.back() == wanted.front())
            wanted = wanted.substr(1, wanted.size() - 2);
        if (wanted.size() > kMaxStyleNameBytes)
            return false;
        voice = std::string(wanted);
        at = close + 1;
    }
    // Empty parentheses are refused; an empty name with no other part is good only when it was
    // written as '*'.
    return !name.empty() || !classes.empty() || voice || text.starts_with('*');
}

std::optional<bool> ReadWeight(std::string_view value)
{
    // The relative keywords are read as fixed weights, whatever the element inherits: "bolder" is
    // bold and "lighter" is regular.
    if (value == "bold" || value == "bolder")
        return true;
    if (value == "normal" || value == "lighter")
        return false;
    int weight = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
    if (value.empty() || error != std::errc() || stop != value.data() + value.size() ||
        weight < 1 || weight > 1000)
        return std::nullopt;
    // The font has a regular and a bold face: a weight from semi-bold up draws bold.
    return weight >= 600;
}

// The declarations of a rule's block, of the properties a title follows.
StyleDeclarations ReadDeclarations(std::string_view block)
{
    // Each property is set only by a value that reads, so a bad one leaves the earlier setting:
    // "color: #f00; color: #12" stays "#FF0000".
    StyleDeclarations set;
    for (const std::string_view declaration : SplitOutside(block, ';')) {
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string property = AsciiLowered(Trimmed(declaration.substr(0, colon)));
        // Lowering the value here lets the readers below compare with lower-case keywords only.
        std::string value = AsciiLowered(Trimmed(declaration.substr(colon + 1)));
        if (const size_t important = value.find("!important"); important != std::string::npos)
            value = std::string(Trimmed(std::string_view(value).substr(0, important)));
        if (property == "color") {
            if (auto colour = ReadCssColour(value))
                set.color = std::move(colour);
        } else if (property == "font-weight") {
            if (const auto bold = ReadWeight(value))
                set.bold = bold;
        } else if (property == "font-style") {
            if (value == "italic" || value == "oblique" || value.starts_with("oblique "))
                set.italic = true;
            else if (value == "normal")
                set.italic = false;
        } else if (property == "text-decoration" || property == "text-decoration-line") {
            // The value may hold several words, and those not known here are passed over:
            // "underline wavy" sets underline to true and strike to false.
            bool underline = false, strike = false, known = false;
            size_t at = 0;
            while (at < value.size()) {
                at = value.find_first_not_of(kBlanks, at);
                if (at == std::string::npos)
                    break;
                const size_t end = std::min(value.find_first_of(kBlanks, at), value.size());
                const std::string_view word = std::string_view(value).substr(at, end - at);
                underline = underline || word == "underline";
                strike = strike || word == "line-through";
                known = known || word == "underline" || word == "line-through" || word == "none";
                at = end;
            }
            // "none" makes both false, which overrides a weaker rule, while a value with no known
            // word leaves both unset.
            if (known) {
                set.underline = underline;
                set.strike = strike;
            }
        }
    }
    return set;
}

std::string VoiceKey(std::string_view voice)
{
    // The prefixes "v=", "." and "<" keep voices, classes and tag names apart in the one index.
    return "v=" + std::string(voice);
}

} // namespace

void StyleDeclarations::Over(const StyleDeclarations& later)
{
    // What counts is whether `later` holds a value, not whether that value is true: a later bold
    // of false takes away an earlier true, and an unset one changes nothing.
    if (later.color)
        color = later.color;
    if (later.bold)
        bold = later.bold;
    if (later.italic)
        italic = later.italic;
    if (later.underline)
        underline = later.underline;
    if (later.strike)
        strike = later.strike;
}

std::optional<std::string> ReadCssColour(std::string_view text)
{
    const std::string value = AsciiLowered(Trimmed(text));
    if (value == "transparent")
        return "#00000000";
    if (value.starts_with('#')) {
        std::string digits = value.substr(1);
        if (!IsHex(digits))
            return std::nullopt;
        // Upper case matches what HexByte writes, and the test for "FF" below depends on it.
        for (char& c : digits)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Each short digit is doubled before the lengths are told apart: "F80" becomes "FF8800"
        // and "F808" becomes "FF880088".
        if (digits.size() == 3 || digits.size() == 4) {
            std::string doubled;
            for (const char c : digits)
                doubled += std::string(2, c);
            digits = doubled;
        }
        if (digits.size() == 6)
            return "#" + digits;
        // "#11223380" gives "#80112233", and "#112233ff" gives plain "#112233".
        if (digits.size() == 8) // CSS writes alpha last
            return digits.ends_with("FF") ? "#" + digits.substr(0, 6)
                                          : "#" + digits.substr(6) + digits.substr(0, 6);
        return std::nullopt;
    }
    if (value.find('(') != std::string::npos)
        return ReadRgbFunction(value);
    // A name; the hexadecimal ReadColorValue also reads is CSS's only with its '#'.
    if (value.empty() || IsHex(value) || !std::all_of(value.begin(), value.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    std::string named = ReadColorValue(value);
    if (named.empty())
        return std::nullopt;
    return named;
}

bool CueStyleSheet::Add(std::string_view block)
{
    bool whole = true;
    // bytes_ never passes kMaxStyleBytes, so the subtraction cannot wrap. Once the limit is
    // reached, any further text is cut to nothing and the block is reported as not whole.
    if (bytes_ + block.size() > kMaxStyleBytes) {
        block = block.substr(0, kMaxStyleBytes - bytes_);
        whole = false;
    }
    // Counted before the comments are taken out, so they use up the limit too.
    bytes_ += block.size();
    const std::string text = WithoutComments(block);
    const std::string_view view(text);
    for (size_t at = 0; at < view.size();) {
        at = view.find_first_not_of(kBlanks, at);
        if (at == std::string_view::npos)
            break;
        const size_t open = view.find('{', at);
        if (view[at] == '@') {
            // An at-rule: up to its ';' or past its block, whichever comes first.
            const size_t semicolon = view.find(';', at);
            // A search that finds nothing gives npos, the largest value, so a lone ';' still wins.
            // "@import x;" ends at its ';', while "@media x { a; }" has its '{' first and is
            // skipped whole; with neither, the rest of the text is dropped.
            at = semicolon < open                 ? semicolon + 1
                 : open == std::string_view::npos ? view.size()
                                                  : PastBlock(view, open);
            continue;
        }
        if (open == std::string_view::npos)
            break;
        const size_t end = PastBlock(view, open);
        // A block that is never closed runs to the end of the text and may have no '}' to take
        // off.
        const std::string_view declarations =
            view.substr(open + 1, end - open - 1 - (view[end - 1] == '}' ? 1 : 0));
        const StyleDeclarations set = ReadDeclarations(declarations);
        // The selectors of a list share one set of declarations, and one that does not read is
        // left out without taking the others with it.
        for (const std::string_view listed : SplitOutside(view.substr(at, open - at), ',')) {
            const std::string_view selector = Trimmed(listed);
            if (read_ >= kMaxStyleRules) {
                whole = false;
                break;
            }
            // Counted before the selector is judged, so selectors that are then left out also use
            // up kMaxStyleRules.
            ++read_;
            if (selector == "::cue") {
                // Bare ::cue rules all weigh the same, so merging them in file order lets the
                // later one win without sorting.
                cue_.Over(set);
                continue;
            }
            if (!selector.starts_with("::cue(") || !selector.ends_with(')'))
                continue;
            Rule rule;
            // "::cue(" takes 6 characters and the closing ')' one: "::cue(.a)" has 9, so 2 are
            // taken from position 6, giving ".a". The two tests above ensure at least 7, so the
            // length cannot wrap.
            if (!ReadCompound(Trimmed(selector.substr(6, selector.size() - 7)), rule.name,
                              rule.classes, rule.voice) ||
                rule.classes.size() > kMaxElementClasses)
                continue;
            rule.set = set;
            // CSS's specificity: classes and attributes above a tag name.
            rule.specificity =
                (rule.classes.size() + (rule.voice ? 1 : 0)) * 2 + (rule.name.empty() ? 0 : 1);
            rule.order = read_;
            rules_.push_back(std::move(rule));
        }
        at = end;
    }
    // The weakest rule goes first, as For needs. By the weights above "c" is 1, ".a" 2, "c.a" 3
    // and ".a.b" 4, so a single class outranks a tag name. The order settles ties, also between
    // rules from different Add calls.
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
    // The index holds positions in rules_, which the sort may have moved, so it is rebuilt as a
    // whole on each call.
    byKey_.clear();
    for (size_t i = 0; i < rules_.size(); ++i) {
        const Rule& rule = rules_[i];
        // The key is the voice if there is one, else the first class, else the tag name, so
        // "c.a.b" is listed under ".a" alone. The key is only a first sieve; Matches checks the
        // remaining parts. A bare '*' goes under "<".
        const std::string key = rule.voice              ? VoiceKey(*rule.voice)
                                : !rule.classes.empty() ? "." + rule.classes.front()
                                                        : "<" + rule.name;
        byKey_[key].push_back(i);
    }
    return whole;
}

bool CueStyleSheet::Matches(const Rule& rule, const CueElement& element) const
{
    if (!rule.name.empty() && rule.name != element.name)
        return false;
    // A selector with a voice matches only "v" elements, even when it names no tag.
    if (rule.voice && (element.name != "v" || element.voice != *rule.voice))
        return false;
    const size_t looked = std::min(element.classes.size(), kMaxElementClasses);
    // Each class of the rule must be among the classes looked at, in any order; a rule without
    // classes passes here.
    return std::all_of(rule.classes.begin(), rule.classes.end(), [&](const std::string& wanted) {
        return std::find(element.classes.begin(), element.classes.begin() + looked, wanted) !=
               element.classes.begin() + looked;
    });
}

StyleDeclarations CueStyleSheet::For(const CueElement& element) const
{
    StyleDeclarations set;
    if (rules_.empty())
        return set;
    // Each rule sits under one key, and the element's keys differ, so no rule is found twice.
    std::vector<size_t> found;
    const auto gather = [&](const std::string& key) {
        const auto listed = byKey_.find(key);
        if (listed == byKey_.end())
            return;
        for (const size_t rule : listed->second) {
            if (Matches(rules_[rule], element))
                found.push_back(rule);
        }
    };
    // These two keys cover rules that name just a tag and rules for any element; the rest are
    // reached through a class or the voice.
    gather("<" + std::string(element.name));
    gather("<");
    const size_t looked = std::min(element.classes.size(), kMaxElementClasses);
    for (size_t i = 0; i < looked; ++i) {
        // A class the element repeats is looked up only the first time, or its rules would be
        // found twice. Longer names are skipped because no rule can hold one.
        if (element.classes[i].size() <= kMaxStyleNameBytes &&
            std::find(element.classes.begin(), element.classes.begin() + i, element.classes[i]) ==
                element.classes.begin() + i)
            gather("." + element.classes[i]);
    }
    if (element.name == "v" && element.voice.size() <= kMaxStyleNameBytes)
        gather(VoiceKey(element.voice));
    // Positions in rules_ rise with strength, so after sorting the strongest rule is laid on last.
    // It wins property by property: a weaker rule's colour stays when the stronger one sets only
    // bold.
    std::sort(found.begin(), found.end());
    for (const size_t rule : found)
        set.Over(rules_[rule].set);
    return set;
}

} // namespace marquill_host
