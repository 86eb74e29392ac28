// The rules of a WebVTT file's STYLE blocks, as far as a title of one font can follow them: the
// colour, weight, slant and decoration that `::cue`, `::cue(.class)`, `::cue(tag)` and
// `::cue(v[voice="Name"])` set, found for each element of cue text in time bounded by the rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marquill_host {

// What the rules set for an element; what they leave alone stays as the element inherits it.
struct StyleDeclarations {
    std::optional<std::string> color; // "#RRGGBB", or "#AARRGGBB" when not opaque
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline; // text-decoration: a decoration of an element covers the text
    std::optional<bool> strike;    // inside it, which cannot take it off again

    // What `later` sets, laid over these.
    void Over(const StyleDeclarations& later);

    bool operator==(const StyleDeclarations&) const = default;
};

// An element of cue text as the rules select it: its tag's name ("c", "v", "b", ...), its
// classes and, for "v", its voice (the tag's annotation, blanks collapsed).
struct CueElement {
    std::string_view name;
    std::vector<std::string> classes;
    std::string voice;
};

// The most rules a file's STYLE blocks give and the most of their text that is read; rules and
// text beyond them are left out. A file made for viewers has a few dozen rules.
inline constexpr size_t kMaxStyleRules = 256;
inline constexpr size_t kMaxStyleBytes = 64 * 1024;
// The longest class or voice name a rule or an element may have, and the most classes of one
// element that are looked at (a rule that asks for more is left out): longer names and further
// classes select nothing. With the rules bounded, so is the time For takes.
inline constexpr size_t kMaxStyleNameBytes = 128;
inline constexpr size_t kMaxElementClasses = 16;
// The most elements of one cue that the rules are looked up for; those after them take only
// what they inherit. A cue made for viewers has a handful; the bound keeps a cue of countless
// tags linear in its length at a small factor.
inline constexpr size_t kMaxStyledElements = 256;

// A CSS colour as "#RRGGBB" or "#AARRGGBB" (alpha first, as the titles write colours): #rgb,
// #rgba, #rrggbb, #rrggbbaa, rgb(r, g, b), rgba(r, g, b, a) (numbers or percentages, commas or
// blanks, "/ a" too), "transparent", and the colour names ReadColorValue knows. Nothing for
// anything else.
std::optional<std::string> ReadCssColour(std::string_view value);

class CueStyleSheet {
public:
    // Reads the rules of one STYLE block's text (its lines after the STYLE line). A rule whose
    // selector is none of the forms above, a declaration of another property or a value that
    // does not read, comments and at-rules are left out without a word. Returns false when the
    // block took the sheet past kMaxStyleRules or kMaxStyleBytes, and the rest was left out.
    bool Add(std::string_view block);

    bool empty() const { return rules_.empty() && cue_ == StyleDeclarations{}; }

    // What the `::cue` rules set: the style of all cue text.
    const StyleDeclarations& Cue() const { return cue_; }

    // What the rules that select `element` set, the more specific and, of those as specific,
    // the later rules winning. Looks only at the rules indexed by the element's name, classes
    // and voice, so its time is bounded by the rules, not by the text.
    StyleDeclarations For(const CueElement& element) const;

private:
    struct Rule {
        std::string name; // empty: any element
        std::vector<std::string> classes;
        std::optional<std::string> voice;
        StyleDeclarations set;
        size_t specificity = 0;
        size_t order = 0;
    };

    void AddRule(Rule rule);
    bool Matches(const Rule& rule, const CueElement& element) const;

    StyleDeclarations cue_;
    std::vector<Rule> rules_;                                    // by specificity, then order
    std::unordered_map<std::string, std::vector<size_t>> byKey_; // each rule under one key
    size_t bytes_ = 0;
    size_t read_ = 0; // rules read, ::cue ones included
};

} // namespace marquill_host
