#include "sysutils/exception_text.h"

#include "sysutils/string_utils.h"
#include "zglobal.h"

namespace ZelkorBased {

namespace {

// The part of a recorded source after its last '/'. The build records sources relative to the
// repository root, so resolving them against the file system would depend on where the program
// runs; the name is taken from the text alone.
std::string SourceFileName(const std::string& source)
{
    const size_t last = source.rfind('/');
    return last == std::string::npos ? source : source.substr(last + 1);
}

} // namespace

std::string FormatZelkorExp(const CBaseException& e, std::string format)
{
    // The interface's getters are not const; ask a copy.
    CBaseException exception(e);
    int line = 0;
    const std::string fileName = SourceFileName(exception.GetExceptionSource(&line));
    const std::string message = exception.GetExceptionMsg();
    return Format(std::move(format), fileName.c_str(), line, message.c_str());
}

std::string GetLastZelkorExpAsText()
{
    IZelkorException* last = GetZelkorException();
    if (last->GetExceptionCode() == 0)
        return std::string();
    int line = 0;
    const std::string source = last->GetExceptionSource(&line);

    std::string text = "[!!! Exception Code: ";
    text += IntToStr(last->GetExceptionCode());
    text += "\nMsg: ";
    text += last->GetExceptionMsg();
    text += "\nFile: ";
    text += source;
    text += "\nLine: ";
    text += IntToStr(line);
    text += " !!!]";
    return text;
}

} // namespace ZelkorBased
