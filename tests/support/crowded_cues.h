// A WebVTT file of 36 cues shown at once, each at a line of its own asking: line numbers from the
// top and from the bottom, percentages with each of their sides, and numbers far past either end
// of any frame, up to the ends of int64_t. Most frames hold fewer lines than that.
#pragma once

#include <string>

namespace marquill_test {

// The file's text; cue N says "textN".
inline std::string CrowdedLinesWebVtt()
{
    static const char* const kLines[] = {"line:0",
                                         "line:1",
                                         "line:-1",
                                         "line:-2",
                                         "line:100",
                                         "line:-100",
                                         "line:50%",
                                         "line:0%",
                                         "line:100%",
                                         "line:0,start",
                                         "line:0,center",
                                         "line:0,end",
                                         "line:-1,start",
                                         "line:-1,center",
                                         "line:-1,end",
                                         "line:50%,start",
                                         "line:50%,center",
                                         "line:50%,end",
                                         "line:0%,end",
                                         "line:100%,start",
                                         "line:100%,center",
                                         "line:1000000000",
                                         "line:-1000000000",
                                         "line:4294967296",
                                         "line:9007199254740993",
                                         "line:-1000000000000000000",
                                         "line:9223372036854775807",
                                         "line:-9223372036854775808",
                                         "line:2",
                                         "line:-3",
                                         "line:3",
                                         "line:25%",
                                         "line:75%,center",
                                         "line:-4",
                                         "line:10",
                                         "line:-10"};
    std::string text = "WEBVTT\n";
    int number = 0;
    for (const char* line : kLines)
        text += "\n00:00:00.000 --> 00:00:05.000 " + std::string(line) + "\ntext" +
                std::to_string(++number) + "\n";
    return text;
}

} // namespace marquill_test
