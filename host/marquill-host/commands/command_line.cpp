/*
 * Turns the words of the command line into one typed request: the options of a command, or a
 * request for help or the version. ParseCommandLine looks for help and version flags first, then
 * SplitArguments sorts the words by the table in AllowedOptions, and the reader of the command
 * checks the values and fills its option struct. A bad command line leaves as a UsageError whose
 * text mostly starts with the command's name. The readers share helpers for the title options, and
 * these need the input's kind set before the template is read. UsageText puts the help texts
 * together and fills in their marks.
 */
#include "commands/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/numbers.h"
#include "titles/markup_template.h"
#include "titles/title_look.h"

namespace marquill_host {
namespace {

// The help texts: the overview, and each command's. DEFAULT_TEMPLATE marks where the default
// template goes, INSTALLED_MODULE where the installed module's place goes.
constexpr std::string_view kOverview =
    "Usage: marquill-host COMMAND [OPTIONS]\n"
    "\n"
    "Draws styled text through the Marquill importer plug-in, which it loads the way a host\n"
    "application does, and burns subtitles into video with ffmpeg or GStreamer.\n"
    "\n"
    "Commands:\n"
    "  burn     burn the titles of a subtitle file into a video with ffmpeg, in one go\n"
    "  info     print the importer information and the description of its movie\n"
    "  render   draw one markup into a PNG file\n"
    "  strips   draw the titles of a subtitle file as PNG strips with ffmpeg's concat list\n"
    "           of them: the fastest way to burn them into a video\n"
    "  stream   write the titles of a subtitle file as raw video on standard output\n"
    "\n"
    "'marquill-host COMMAND --help' shows what a command takes. Every command takes\n"
    "--plugin PATH, the module to load (default: marquill.so beside this program, then\n"
    "INSTALLED_MODULE from this program's folder).\n"
    "  --version    show the program's version\n"
    "  -h, --help   show this help\n"
    "\n"
    "Exit status: 0 done, 1 an operation failed, 2 a bad command line, 130 stopped by Ctrl-C.\n";

// Holds the INSTALLED_MODULE mark, so it is to be shown through UsageText, which replaces it, and
// not printed as it stands.
constexpr std::string_view kInfoHelp =
    "Usage: marquill-host info [--plugin PATH]\n"
    "\n"
    "Prints the importer information and the description of its movie.\n"
    "\n"
    "  --plugin PATH      the module to load (default: marquill.so beside this program,\n"
    "                     then INSTALLED_MODULE from this program's folder)\n";

// The range of --seek and the need for --output are checked in ReadRender, and the option names
// are accepted by AllowedOptions::Of, so a change to one of them has to be made in those places as
// well.
constexpr std::string_view kRenderHelp =
    "Usage: marquill-host render MARKUP -o FILE.png [--seek MS] [--fonts-dir DIR]\n"
    "                            [--plugin PATH]\n"
    "\n"
    "Draws MARKUP, for example\n"
    "  '<font face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\">Hello</font>',\n"
    "writes the picture to FILE.png and prints its size as WxH.\n"
    "\n"
    "  -o, --output FILE  the PNG file to write\n"
    "  --seek MS          the time to read the picture at (default 0)\n"
    "  --fonts-dir DIR    a folder of fonts to find besides the installed ones\n"
    "  --plugin PATH      the module to load (default: marquill.so beside this program,\n"
    "                     then INSTALLED_MODULE from this program's folder)\n";

// What stream and strips share: the input and the titles' place and look.
constexpr std::string_view kTitleOptions =
    "The titles come from one file (FILE '-' is standard input):\n"
    "  --srt FILE         SubRip; <b>, <i>, <u>, <s> and <font color> make runs of their\n"
    "                     style, {\\an1}...{\\an9} place a cue as the keypad does\n"
    "  --vtt FILE         WebVTT, read as browsers read it, its line, position, size and\n"
    "                     align settings honoured\n"
    "  --ass FILE         ASS/SSA: its styles, margins, \\an, \\pos and the overrides of\n"
    "                     bold, italic, colour, alpha, size, face, outline and shadow; its\n"
    "                     styles' outline, shadow and box win over the look options\n"
    "  --cues FILE        one cue a line, start and end in milliseconds and then the markup:\n"
    "                       0 2000 <font size=\"48\" color=\"#FFFFFF\">Hello</font>\n"
    "                     blank lines and lines starting with '#' are skipped\n"
    "  --charset NAME     the file's character set, as iconv names it (CP1252, ISO-8859-15,\n"
    "                     UTF-16LE, ...; default: UTF-8, and a file that is not is read as\n"
    "                     CP1252 or with U+FFFD for its bad bytes, with a warning)\n"
    "A subtitle file is read as what it starts with, whichever of --srt, --vtt and --ass\n"
    "names it: [Script Info] is ASS, WEBVTT is WebVTT; a video, picture or archive is\n"
    "named as such. Malformed cues are reported with their line and skipped.\n"
    "\n"
    "The frame, and where the titles go on it:\n"
    "  --size WxH         the video's size\n"
    "  --like VIDEO       take the size, the rate and the duration from VIDEO (through\n"
    "                     ffprobe); options given as well win\n"
    "  --duration T       seconds (2.5) or [H:]M:SS[.mmm] (1:30); default: until the last\n"
    "                     cue ends\n"
    "  --template MARKUP  the markup each run of text goes into at {text}, escaped, by\n"
    "                     default 'DEFAULT_TEMPLATE'\n"
    "                     (without a size, the text is the frame's height / 21 pixels)\n"
    "  --position WHERE   bottom (default), top or center: where cues without a place of\n"
    "                     their own go\n"
    "  --margin PX        rows between the titles and the frame's bottom or top edge\n"
    "                     (default: 5 % of the height); the sides keep 5 % of the width,\n"
    "                     and lines wider than the room between them wrap\n"
    "\n"
    "Their look:\n"
    "  --outline PX       the width of the titles' outline, 0 for none (default: the\n"
    "                     height / 288, 3.75 at 1080 rows)\n"
    "  --outline-color C  its colour: #RRGGBB, #AARRGGBB or a name (default: black)\n"
    "  --shadow PX        a shadow of the titles, PX right and down (default: none)\n"
    "  --shadow-color C   its colour (default: #A0000000, translucent black)\n"
    "  --box C            a box of colour C behind each line (default: none)\n"
    "  --fonts-dir DIR    a folder of fonts to find besides the installed ones (a\n"
    "                     delivery's own fonts); a face named that is not installed is\n"
    "                     warned of, with the face drawn instead\n"
    "The template's color may be a colour name (yellow, navy, ...).\n"
    "\n"
    "  --plugin PATH      the module to load (default: marquill.so beside this program,\n"
    "                     then INSTALLED_MODULE from this program's folder)\n";

// Ends with a blank line because UsageText appends kTitleOptions straight after it; the options
// listed here are those that stream takes beyond the shared ones.
constexpr std::string_view kStreamHelp =
    "Usage: marquill-host stream (--srt FILE | --vtt FILE | --ass FILE | --cues FILE)\n"
    "                            (--fps RATE --size WxH | --like VIDEO) [OPTIONS]\n"
    "\n"
    "Writes raw video of the titles to standard output: RATE frames a second of WxH\n"
    "pixels, bytes B,G,R,A with straight alpha (ffmpeg's bgra), transparent where no title\n"
    "is. A consumer that stops reading ends the stream quietly; Ctrl-C ends it after a whole\n"
    "frame. On a terminal, progress is shown on standard error.\n"
    "\n"
    "  --fps RATE         frames a second: 25, 29.97, 30000/1001, 24000/1001, 25/1 ...\n"
    "  --quiet            no progress on standard error\n"
    "\n";

// Like the stream text, this ends with a blank line and is followed by kTitleOptions in UsageText.
// --fps appears in both texts rather than in the shared part, because burn and the title options
// do without it.
constexpr std::string_view kStripsHelp =
    "Usage: marquill-host strips (--srt FILE | --vtt FILE | --ass FILE | --cues FILE)\n"
    "                            (--size WxH | --like VIDEO) -o FOLDER [OPTIONS]\n"
    "\n"
    "Draws each distinct moment of the titles once, as PNG strips of the bands of the frame\n"
    "the titles cover (at most 4), and writes FOLDER/titles.ffconcat (titles-2.ffconcat ...\n"
    "for more bands): ffmpeg's concat lists of the strips with how long each is shown, and\n"
    "FOLDER/titles.filter, the filter graph that lays them all. One strip at the bottom\n"
    "centre is laid with\n"
    "  ffmpeg -i VIDEO -safe 0 -f concat -i FOLDER/titles.ffconcat -filter_complex_threads 1\n"
    "    -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass' -c:a copy OUTPUT\n"
    "and for other bands strips prints the command; or use GStreamer's marquilltitles\n"
    "element (location=FOLDER/titles.ffconcat). With a rate (--fps, or --like) each change\n"
    "lands on the frame the stream command puts it on, in any container.\n"
    "\n"
    "  -o, --output FOLDER  where the lists and their pictures go (made when missing)\n"
    "  --fps RATE           the video's frames a second: 25, 29.97, 30000/1001, ...\n"
    "  --quiet              no notes on standard error\n"
    "\n";

// Stands alone in UsageText, without kTitleOptions: burn takes its input file as a positional
// word, so --srt, --vtt, --ass, --cues and --like are not among its options. The list at its end
// has to agree with the burn entry of AllowedOptions::Of.
constexpr std::string_view kBurnHelp =
    "Usage: marquill-host burn INPUT SUBTITLES OUTPUT [FFMPEG OUTPUT OPTIONS]\n"
    "\n"
    "Burns the titles of SUBTITLES into the video INPUT and writes OUTPUT, in one go: reads\n"
    "INPUT's size and duration with ffprobe, draws the titles as strips into a temporary\n"
    "folder (removed at the end) and has ffmpeg lay them over the video, copying INPUT's\n"
    "sound, subtitle and attachment streams as they are. SUBTITLES is WebVTT when its name\n"
    "ends in .vtt, a cue file when it ends in .cues, SubRip otherwise. ffmpeg shows its\n"
    "progress on standard error; Ctrl-C stops it, and OUTPUT holds what was written.\n"
    "\n"
    "What follows OUTPUT goes to ffmpeg as it stands, as the output's options, e.g.\n"
    "  -c:v libx264 -preset veryfast -crf 20      (default: -c:v libx264 -crf 18)\n"
    "so marquill-host's own options come before OUTPUT:\n"
    "  -y, --overwrite    replace OUTPUT if it exists (else an existing OUTPUT is refused)\n"
    "  --quiet            ffmpeg shows its errors alone, no progress\n"
    "  --size WxH         lay the titles out for WxH rather than INPUT's size (warned of\n"
    "                     when the two differ)\n"
    "  --duration T       seconds (2.5) or [H:]M:SS[.mmm]; default: INPUT's duration\n"
    "  --template, --position, --margin, --outline, --outline-color, --shadow,\n"
    "  --shadow-color, --box, --charset, --fonts-dir, --plugin: as for strips (see\n"
    "                     'marquill-host strips --help')\n";

// The options of one command: their values by canonical name, and the positional words.
struct Arguments {
    // Kept for the error messages, which start with it.
    std::string command;
    // One value for each name, so an option given twice keeps its last value. A flag is held with
    // an empty string; its presence is what counts.
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    std::vector<std::string> passed; // the words after the last positional one a command takes

    // An option that was not given yields nullopt, while one given as '--name=' yields an empty
    // string. Callers for which an empty value makes no sense have to test for it themselves.
    std::optional<std::string> Take(const std::string& name) const
    {
        const auto found = options.find(name);
        if (found == options.end())
            return std::nullopt;
        return found->second;
    }

    // Demands that the option was given, not that its value has any text: '--output=' passes here,
    // and ReadRender and ReadStrips refuse the empty name afterwards. The placeholder is used in
    // the message alone, as in 'render: missing --output FILE.png'.
    std::string Require(const std::string& name, const char* placeholder) const
    {
        const auto value = Take(name);
        if (!value)
            throw UsageError(command + ": missing " + name + " " + placeholder);
        return *value;
    }
};

// The options a command accepts: those that take a value and those that stand alone, and how
// many positional words it takes before the rest is passed on (none: no limit). "-o" is spelled
// out as "--output", "-y" as "--overwrite".
struct AllowedOptions {
    std::vector<std::string> values;
    std::vector<std::string> flags;
    // At SIZE_MAX the limit is out of reach, so SplitArguments passes nothing on for such a
    // command and the surplus words are left for RequireNoPositional to refuse.
    size_t positionalLimit = SIZE_MAX;

    // Also the place where an unknown command is refused: SplitArguments calls this before it
    // looks at a word, and ParseCommandLine counts on the throw when it takes whatever is left
    // over at its end for stream.
    static AllowedOptions Of(const std::string& command)
    {
        if (command == "info")
            return {{"--plugin"}, {}};
        if (command == "render")
            return {{"--output", "--seek", "--plugin", "--fonts-dir"}, {}};
        if (command == "burn")
            return {{"--size", "--duration", "--template", "--position", "--margin", "--outline",
                     "--outline-color", "--shadow", "--shadow-color", "--box", "--charset",
                     "--fonts-dir", "--plugin"},
                    {"--quiet", "--overwrite"},
                    3};
        // The options of the commands that draw a file's titles.
        const std::vector<std::string> titles = {
            "--cues",          "--srt",      "--vtt",          "--ass",    "--size",
            "--duration",      "--template", "--position",     "--margin", "--outline",
            "--outline-color", "--shadow",   "--shadow-color", "--box",    "--charset",
            "--like",          "--plugin",   "--fonts-dir"};
        // A copy that stream and strips extend with their own options. Both take --fps and
        // --quiet, and --output belongs to strips alone, since stream writes to standard output.
        std::vector<std::string> values = titles;
        if (command == "stream") {
            values.push_back("--fps");
            return {values, {"--quiet"}};
        }
        if (command == "strips") {
            values.push_back("--output");
            values.push_back("--fps");
            return {values, {"--quiet"}};
        }
        throw UsageError("unknown command '" + command + "'");
    }

    static bool Holds(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

// Sorts the words after the command into options with their values and positional words.
Arguments SplitArguments(const std::string& command, const std::vector<std::string>& words)
{
    // Looked up before the loop, so an unknown command is reported ahead of anything wrong with
    // its options.
    const AllowedOptions allowed = AllowedOptions::Of(command);
    Arguments arguments{command, {}, {}, {}};
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        // A copy, because an option written with '=' is cut down to its name below.
        std::string word = words[i];
        // Tested before the word is looked at, so that what follows the last positional word is
        // passed on whatever it looks like. For 'burn in.mkv subs.srt out.mkv -crf 20' the third
        // positional word is stored at i = 2, and at i = 3 the words '-crf' and '20' go to passed;
        // without this order '-crf' would be refused as an unknown option.
        if (arguments.positional.size() == allowed.positionalLimit) {
            arguments.passed.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
            break;
        }
        // A lone '-' and an empty word are too short to be options and count as positional. After
        // '--' this holds for words that start with '-' too, which lets a file name such as
        // '-a.mkv' be given.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            arguments.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> value;
        // Only the long form can carry its value in the same word. The split is at the first '=',
        // so '--size=1920x1080' gives '--size' and '1920x1080', and a template with '=' signs of
        // its own stays whole. The value is copied out before the word is shortened.
        if (const size_t equals = word.find('='); word.starts_with("--") && equals != word.npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
        }
        // From here the lookup goes by the long name, while the messages keep the word as it was
        // typed.
        const std::string name = word == "-o" ? "--output" : word == "-y" ? "--overwrite" : word;
        if (AllowedOptions::Holds(allowed.flags, name)) {
            // A flag has no place for a value, so '--quiet=1' is refused rather than having its
            // '1' dropped.
            if (value)
                throw UsageError(command + ": option " + word + " takes no value");
            arguments.options[name] = "";
            continue;
        }
        if (!AllowedOptions::Holds(allowed.values, name))
            throw UsageError(command + ": unknown option '" + word + "'");
        // A value may be empty when it came with '=', so what is tested is whether there is one,
        // not whether it has text.
        if (!value) {
            if (i + 1 == words.size())
                throw UsageError(command + ": option " + word + " needs a value");
            // Takes the next word as it is, even one that starts with '-', which is what makes
            // '--srt -' work for standard input. Advancing i keeps the loop from reading the value
            // again as an option or a positional word.
            value = words[++i];
        }
        arguments.options[name] = *value;
    }
    return arguments;
}

// Takes the largest number of positional words allowed, not an exact count; too few are for the
// caller to report. With expected = 1 and the words A and B, positional[1] is the first one too
// many, so the message names B.
void RequireNoPositional(const Arguments& arguments, size_t expected)
{
    if (arguments.positional.size() > expected)
        throw UsageError(arguments.command + ": unexpected argument '" +
                         arguments.positional[expected] + "'");
}

// Callers use the parsed value right after the check that leads here, so this must not return; the
// attribute tells the compiler the same.
[[noreturn]] void ThrowBadValue(const Arguments& arguments, const std::string& name,
                                const std::string& value, const char* expected)
{
    throw UsageError(arguments.command + ": bad value '" + value + "' for " + name + " (" +
                     expected + ")");
}

InfoOptions ReadInfo(const Arguments& arguments)
{
    RequireNoPositional(arguments, 0);
    // An empty plug-in path stands for an option that was not given.
    return InfoOptions{arguments.Take("--plugin").value_or("")};
}

// --fonts-dir DIR: given, it names a folder.
std::string ReadFontsDir(const Arguments& arguments)
{
    const std::string folder = arguments.Take("--fonts-dir").value_or("");
    // Tells an option left out, which is fine and gives an empty string, from one given without a
    // name, as in '--fonts-dir='.
    if (arguments.Take("--fonts-dir") && folder.empty())
        throw UsageError(arguments.command + ": the --fonts-dir folder name is empty");
    return folder;
}

RenderOptions ReadRender(const Arguments& arguments)
{
    // Has to come before positional[0] is read below. The markup itself may be an empty word,
    // since only its presence is checked.
    if (arguments.positional.empty())
        throw UsageError("render: missing MARKUP");
    RequireNoPositional(arguments, 1);
    RenderOptions options;
    options.markup = arguments.positional[0];
    options.output = arguments.Require("--output", "FILE.png");
    if (options.output.empty())
        throw UsageError("render: the output file name is empty");
    if (const auto seek = arguments.Take("--seek")) {
        // The optional is tested for presence, so that a time of 0 is accepted like any other.
        const auto milliseconds = ParseUnsigned(*seek);
        if (!milliseconds)
            ThrowBadValue(arguments, "--seek", *seek, "milliseconds, 0 to 4294967295");
        options.seekMilliseconds = *milliseconds;
    }
    options.plugin = arguments.Take("--plugin").value_or("");
    options.fontsDir = ReadFontsDir(arguments);
    return options;
}

// The template of SubRip and WebVTT text: --template, or the default one.
void ReadTemplate(const Arguments& arguments, TitleOptions& options)
{
    // Needs options.input to be set already, as a cue file refuses a template: its lines hold
    // markup of their own.
    if (const auto markup = arguments.Take("--template")) {
        if (options.input == InputKind::kCueFile)
            throw UsageError(
                arguments.command +
                ": --template applies to --srt, --vtt and --ass; a cue file holds its own "
                "markup");
        std::string why;
        // Read here for the check alone, so that a bad template is reported as a bad command line
        // with the reason in why. What is stored is the text, not the result of the reading.
        if (!MarkupTemplate::Read(*markup, why))
            ThrowBadValue(arguments, "--template", *markup, why.c_str());
        options.markupTemplate = *markup;
    } else {
        options.markupTemplate = kDefaultTemplate;
    }
}

// The one input file of a stream and its format.
void ReadTitleInput(const Arguments& arguments, TitleOptions& options)
{
    const std::pair<const char*, InputKind> kinds[] = {{"--srt", InputKind::kSubRip},
                                                       {"--vtt", InputKind::kWebVtt},
                                                       {"--ass", InputKind::kAss},
                                                       {"--cues", InputKind::kCueFile}};
    // Counts the different options given, not the times they were given: '--srt a --srt b' is one
    // input, b, because the map holds a single value for --srt, while '--srt a --vtt b' counts two
    // and is refused.
    int given = 0;
    for (const auto& [name, kind] : kinds) {
        if (const auto file = arguments.Take(name)) {
            options.input = kind;
            options.inputFile = *file;
            ++given;
        }
    }
    if (given == 0)
        throw UsageError(arguments.command +
                         ": missing --srt FILE, --vtt FILE or --cues FILE (or --ass FILE)");
    if (given > 1)
        throw UsageError(arguments.command + ": give only one of --srt, --vtt, --ass and --cues");
    ReadTemplate(arguments, options);
}

// Where the titles go: --position and --margin.
void ReadTitlePlacement(const Arguments& arguments, TitleOptions& options)
{
    if (const auto position = arguments.Take("--position")) {
        const std::pair<const char*, Align> names[] = {
            {"bottom", Align::kEnd}, {"top", Align::kStart}, {"center", Align::kCenter}};
        // Compares the whole word in its exact case, so 'Top' is not found and is answered with
        // the list of the three names.
        const auto found = std::find_if(std::begin(names), std::end(names),
                                        [&](const auto& name) { return *position == name.first; });
        if (found == std::end(names))
            ThrowBadValue(arguments, "--position", *position, "bottom, top or center");
        options.position = found->second;
    }
    if (const auto margin = arguments.Take("--margin")) {
        // Stored as an optional, so that a margin of 0 stays distinct from one not given, for
        // which the help text promises 5 % of the height.
        options.margin = ParseUnsigned(*margin, kMaxCanvasSide);
        if (!options.margin)
            ThrowBadValue(arguments, "--margin", *margin, "pixels, 0 to 16384");
    }
}

// The look of the titles: --outline, --shadow and their colours, --box.
void ReadTitleLook(const Arguments& arguments, TitleOptions& options)
{
    if (const auto outline = arguments.Take("--outline")) {
        // The same distinction as for the margin: 0 is a value and asks for no outline, while an
        // option left out leaves the field as it was.
        options.look.outline = ParseDecimal(*outline, 64.0);
        if (!options.look.outline)
            ThrowBadValue(arguments, "--outline", *outline, "pixels, 0 to 64");
    }
    if (const auto shadow = arguments.Take("--shadow")) {
        // Limited to 64, so the unsigned number always fits the signed field it is cast to.
        const auto pixels = ParseUnsigned(*shadow, 64);
        if (!pixels)
            ThrowBadValue(arguments, "--shadow", *shadow, "pixels, 0 to 64");
        options.look.shadow = static_cast<int32_t>(*pixels);
    }
    // Pairs each option with the address of the field it fills, so one loop serves the three
    // colours. The pointers lead into options.look, which outlives the loop; a colour that was not
    // given keeps its field untouched.
    const std::pair<const char*, std::optional<Colour>*> colours[] = {
        {"--outline-color", &options.look.outlineColour},
        {"--shadow-color", &options.look.shadowColour},
        {"--box", &options.look.box}};
    for (const auto& [name, colour] : colours) {
        if (const auto text = arguments.Take(name)) {
            *colour = ReadColour(*text);
            if (!*colour)
                ThrowBadValue(arguments, name, *text, "#RRGGBB, #AARRGGBB or a colour name");
        }
    }
}

// --size WxH, when given.
void ReadSize(const Arguments& arguments, TitleOptions& options)
{
    // Without --size the width and height stay as they were, and ReadTitles takes a width of 0 as
    // the sign that no size was given. That works because a size that parses has sides of at least
    // 1.
    if (const auto size = arguments.Take("--size")) {
        const auto canvas = ParseCanvasSize(*size, kMaxCanvasSide);
        if (!canvas)
            ThrowBadValue(arguments, "--size", *size, "WxH, each side 1 to 16384");
        options.width = canvas->width;
        options.height = canvas->height;
    }
}

// What the commands that draw a file's titles share besides the file and the frame's size:
// the template, the placement, the look, the character set, the fonts and the module.
void ReadTitleRest(const Arguments& arguments, TitleOptions& options)
{
    // Reads options.input, so both callers set the input's kind first: ReadTitles through
    // ReadTitleInput, ReadBurn through InputKindOf.
    ReadTemplate(arguments, options);
    ReadTitlePlacement(arguments, options);
    ReadTitleLook(arguments, options);
    options.charset = arguments.Take("--charset").value_or("");
    options.plugin = arguments.Take("--plugin").value_or("");
    options.fontsDir = ReadFontsDir(arguments);
}

// The title options of stream and strips: the input, the frame's size and the placement.
TitleOptions ReadTitles(const Arguments& arguments)
{
    TitleOptions options;
    ReadTitleInput(arguments, options);
    options.like = arguments.Take("--like").value_or("");
    ReadSize(arguments, options);
    // Either source of the size will do. With --like alone the width is still 0 when the options
    // are returned, so whoever uses them has to take the size from that video first.
    if (options.width == 0 && options.like.empty())
        throw UsageError(arguments.command + ": missing --size WxH (or --like VIDEO)");
    ReadTitleRest(arguments, options);
    return options;
}

// Gives nullopt when the option was left out, so that the user of the options can put in the
// command's own default: the end of the last cue, or for burn the duration of INPUT, as the help
// texts say.
std::optional<uint32_t> ReadDuration(const Arguments& arguments)
{
    const auto duration = arguments.Take("--duration");
    if (!duration)
        return std::nullopt;
    const auto milliseconds = ParseDuration(*duration);
    if (!milliseconds)
        ThrowBadValue(arguments, "--duration", *duration,
                      "a positive number of seconds, M:SS or H:MM:SS, each with up to 3 decimals");
    return milliseconds;
}

// --fps RATE, when given.
std::optional<FrameRate> ReadRate(const Arguments& arguments)
{
    const auto fps = arguments.Take("--fps");
    if (!fps)
        return std::nullopt;
    // A rate may be a fraction such as 30000/1001, so it is kept as a FrameRate rather than
    // rounded to a whole number.
    const auto rate = ParseFrameRate(*fps, kMaxFramesPerSecond);
    if (!rate)
        ThrowBadValue(arguments, "--fps", *fps,
                      "frames a second, 1 to 1000: 25, 29.97, 30000/1001, ...");
    return rate;
}

StreamOptions ReadStream(const Arguments& arguments)
{
    RequireNoPositional(arguments, 0);
    StreamOptions options;
    options.titles = ReadTitles(arguments);
    options.rate = ReadRate(arguments);
    // stream cannot do without a rate, though it may come from the --like video. ReadStrips has no
    // such check, as its rate is optional.
    if (!options.rate && options.titles.like.empty()) {
        throw UsageError("stream: missing --fps RATE (or --like VIDEO)");
    }
    options.durationMilliseconds = ReadDuration(arguments);
    options.quiet = arguments.Take("--quiet").has_value();
    return options;
}

// Checks in a fixed order, so a line with several mistakes is answered with the first one found: a
// stray word, then the titles, the folder, the duration and the rate.
StripsOptions ReadStrips(const Arguments& arguments)
{
    RequireNoPositional(arguments, 0);
    StripsOptions options;
    options.titles = ReadTitles(arguments);
    options.folder = arguments.Require("--output", "FOLDER");
    if (options.folder.empty())
        throw UsageError("strips: the output folder name is empty");
    options.durationMilliseconds = ReadDuration(arguments);
    options.rate = ReadRate(arguments);
    options.quiet = arguments.Take("--quiet").has_value();
    return options;
}

BurnOptions ReadBurn(const Arguments& arguments)
{
    const char* const names[] = {"INPUT", "SUBTITLES", "OUTPUT"};
    // The body throws in its first pass, so the loop names the first word that is missing: with
    // INPUT alone i starts at 1 and the message is 'burn: missing SUBTITLES'. With three words it
    // does not run, and there cannot be more than three, because SplitArguments passes the rest
    // on.
    for (size_t i = arguments.positional.size(); i < std::size(names); ++i)
        throw UsageError(std::string("burn: missing ") + names[i]);
    BurnOptions options;
    options.video = arguments.positional[0];
    options.titles.inputFile = arguments.positional[1];
    options.output = arguments.positional[2];
    // An empty word counts as positional and so gets past the check above; it is refused here,
    // before the name is used to pick a format.
    for (const std::string* name : {&options.video, &options.titles.inputFile, &options.output}) {
        if (name->empty())
            throw UsageError("burn: an empty file name");
    }
    // Must come before ReadTitleRest, which refuses --template when the subtitles are a cue file.
    options.titles.input = InputKindOf(options.titles.inputFile);
    // Handed over as they were typed, without a check of their own: they are ffmpeg's options, and
    // an empty list means that none were given.
    options.encoder = arguments.passed;
    ReadSize(arguments, options.titles);
    ReadTitleRest(arguments, options.titles);
    options.durationMilliseconds = ReadDuration(arguments);
    options.overwrite = arguments.Take("--overwrite").has_value();
    options.quiet = arguments.Take("--quiet").has_value();
    return options;
}

// Compares whole words and does not parse them, so it works on a line that SplitArguments would
// refuse. That is how 'render --help' gets its help instead of a complaint about the missing
// markup.
bool AsksFor(const std::vector<std::string>& words, std::initializer_list<std::string_view> flags)
{
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(flags.begin(), flags.end(), word) != flags.end();
    });
}

// Decides whether a help request is answered with a command's own text or the overview. A new
// command has to be added here as well as in AllowedOptions::Of, ParseCommandLine and UsageText.
bool IsCommand(const std::string& word)
{
    return word == "info" || word == "render" || word == "stream" || word == "strips" ||
           word == "burn";
}

// The words of a burn command line up to those it passes on: the command, its options and
// values, and its positional words up to the last it takes.
std::vector<std::string> OwnWords(const std::vector<std::string>& words)
{
    // The walk below has to tell positional words from options just as SplitArguments does; if the
    // two drifted apart, a -h meant for ffmpeg could be taken for this program's, or the other way
    // round.
    const AllowedOptions allowed = AllowedOptions::Of("burn");
    size_t positional = 0;
    bool optionsEnded = false;
    // Starts after the command itself, which is kept in the result.
    size_t i = 1;
    for (; i < words.size() && positional < allowed.positionalLimit; ++i) {
        const std::string& word = words[i];
        // For 'burn in.mkv subs.srt out.mkv -h' the count reaches 3 at i = 3, the loop ends with i
        // = 4 and the -h is left out. In 'burn -h' the word is not positional and stays in.
        if (optionsEnded || word.size() < 2 || word[0] != '-')
            ++positional;
        else if (word == "--")
            optionsEnded = true;
        else if (AllowedOptions::Holds(allowed.values, word))
            ++i; // its value
    }
    // i can run past the end when the last word is an option still lacking its value: for 'burn
    // --size' it ends at 3 with two words. The limit keeps the range valid, and SplitArguments
    // reports the missing value later.
    return std::vector<std::string>(
        words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(i, words.size())));
}

} // namespace

// Goes by the name alone and never opens the file. Names with other endings, .ass among them, and
// names without one give SubRip.
InputKind InputKindOf(const std::string& file)
{
    // Without a dot rfind gives npos, which the minimum turns into the length of the name, so
    // substr returns an empty string instead of throwing. 'Film.VTT' gives '.VTT', which is
    // lowered to '.vtt' below.
    std::string extension = file.substr(std::min(file.rfind('.'), file.size()));
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which the bytes of a non-ASCII name can have where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".vtt")
        return InputKind::kWebVtt;
    if (extension == ".cues")
        return InputKind::kCueFile;
    return InputKind::kSubRip;
}

Command ParseCommandLine(int argc, const char* const* argv)
{
    // Skips the program's name. With argc at 0 there is none to skip, and the minimum keeps the
    // start from passing the end.
    std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    // burn passes what follows its output file on to ffmpeg, a -h among it included.
    const std::vector<std::string> own =
        !words.empty() && words.front() == "burn" ? OwnWords(words) : words;
    // Comes before the checks for a missing or unknown command, so '--help' alone and 'nonsense
    // --help' both get the overview, through an empty command name. Help wins over --version when
    // both are given.
    if (AsksFor(own, {"-h", "--help"}))
        return HelpRequest{!words.empty() && IsCommand(words.front()) ? words.front() : ""};
    if (AsksFor(own, {"--version"}))
        return VersionRequest{};
    // Has to precede words.front() and the begin() + 1 below, which need at least one word.
    if (words.empty())
        throw UsageError("missing command");
    const std::string command = words.front();
    const Arguments arguments =
        SplitArguments(command, std::vector<std::string>(words.begin() + 1, words.end()));
    if (command == "info")
        return ReadInfo(arguments);
    if (command == "render")
        return ReadRender(arguments);
    if (command == "strips")
        return ReadStrips(arguments);
    if (command == "burn")
        return ReadBurn(arguments);
    // Only stream can get here: the other known commands have returned, and SplitArguments has
    // thrown for an unknown one.
    return ReadStream(arguments);
}

// Any name that is not a command, the empty one included, gives the overview.
std::string UsageText(const std::string& command)
{
    std::string text;
    if (command == "info")
        text = kInfoHelp;
    else if (command == "render")
        text = kRenderHelp;
    else if (command == "stream")
        text = std::string(kStreamHelp) + std::string(kTitleOptions);
    else if (command == "strips")
        text = std::string(kStripsHelp) + std::string(kTitleOptions);
    else if (command == "burn")
        text = kBurnHelp;
    else
        text = kOverview;
    // Replaces each occurrence of the mark. The search goes on from the start of the inserted
    // text, not from behind it, so the replacement must not contain its own mark, or the loop
    // would not end.
    const auto replace = [&text](std::string_view mark, std::string_view with) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), with);
    };
    // Filled in from the constant that ReadTemplate falls back on, so the help cannot differ from
    // the default in use. A text without the mark, such as that of burn, is left as it is.
    replace("DEFAULT_TEMPLATE", kDefaultTemplate);
    replace("INSTALLED_MODULE", MARQUILL_INSTALLED_MODULE);
    return text;
}

} // namespace marquill_host
