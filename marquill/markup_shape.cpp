#include "markup_shape.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace TavrinBased {

namespace {

constexpr TiXmlEncoding kEncoding = TIXML_ENCODING_UTF8;

// TinyXML's own parsing steps, which its classes keep to themselves, opened for the walk: the
// white-space skip, the name reader, the prefix test and the node identification that
// TiXmlDocument::Parse and TiXmlElement::Parse use.
class ParserSteps : public TiXmlDocument {
public:
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;

    // The node the parser makes for what starts at `p`: an element when a '<' is followed by a
    // letter, an underscore or any byte from 0x7F up; null where the parser stops.
    std::unique_ptr<TiXmlNode> NodeAt(const char* p)
    {
        return std::unique_ptr<TiXmlNode>(Identify(p, kEncoding));
    }
};

const char* SkipBlanks(const char* p)
{
    return ParserSteps::SkipWhiteSpace(p, kEncoding);
}

bool Continues(const char* p)
{
    return p != nullptr && *p != '\0';
}

// The walk through one markup. Every step returns where the parser goes on, or null where it
// stops: TinyXML gives up on the whole document at its first error, so the walk does too.
class MarkupWalk {
public:
    MarkupWalk(int depthLimit, size_t attributeLimit)
        : depthLimit_(depthLimit), attributeLimit_(attributeLimit)
    {
    }

    MarkupShape Run(const char* markup);

private:
    // TiXmlElement::Parse up to the end of the start tag, at `p` (the '<'): after an empty tag
    // the element is complete; after '>' it is open, its end tag pushed.
    const char* StartTag(const char* p);
    // The end tag of the innermost open element, at `p` (the "</"); pops it.
    const char* EndTag(const char* p);
    // A node that is not an element (text, CDATA, comment, declaration, unknown) is read by
    // its own TinyXML parser: none of them holds a child.
    static const char* OtherNode(TiXmlNode& node, const char* p)
    {
        return node.Parse(p, nullptr, kEncoding);
    }

    int depthLimit_;
    size_t attributeLimit_;
    ParserSteps steps_;
    std::vector<std::string> endTags_; // of the open elements, innermost last
    std::unordered_set<std::string> attributeNames_;
    MarkupShape shape_;
};

const char* MarkupWalk::StartTag(const char* p)
{
    const int depth = static_cast<int>(endTags_.size()) + 1;
    shape_.depth = std::max(shape_.depth, depth);
    if (depth > depthLimit_)
        return nullptr;

    p = SkipBlanks(p);
    if (!Continues(p) || *p != '<')
        return nullptr;
    p = SkipBlanks(p + 1);
    std::string name;
    p = ParserSteps::ReadName(p, &name, kEncoding);
    if (!Continues(p))
        return nullptr;

    attributeNames_.clear();
    while (Continues(p)) {
        p = SkipBlanks(p);
        if (!Continues(p))
            return nullptr;
        if (*p == '/')
            return p[1] == '>' ? p + 2 : nullptr;
        if (*p == '>') {
            endTags_.push_back("</" + name);
            return p + 1;
        }
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, kEncoding);
        if (!Continues(p))
            return nullptr;
        // The parser stops at an attribute named twice.
        if (!attributeNames_.insert(attribute.NameTStr()).second)
            return nullptr;
        shape_.attributes = std::max(shape_.attributes, attributeNames_.size());
        if (attributeNames_.size() > attributeLimit_)
            return nullptr;
    }
    return nullptr;
}

const char* MarkupWalk::EndTag(const char* p)
{
    const std::string& endTag = endTags_.back();
    if (!ParserSteps::StringEqual(p, endTag.c_str(), false, kEncoding))
        return nullptr;
    p = SkipBlanks(p + endTag.size());
    if (p == nullptr || *p != '>')
        return nullptr;
    endTags_.pop_back();
    return p + 1;
}

// TiXmlDocument::Parse and TiXmlElement::ReadValue as one loop over the nodes, in document
// order; the open elements replace the parser's recursion.
MarkupShape MarkupWalk::Run(const char* markup)
{
    const char* p = SkipBlanks(markup);
    // Where the text before `p` began: text keeps its leading white space unless the parser
    // condenses it.
    const char* withWhiteSpace = p;
    while (Continues(p)) {
        const bool inElement = !endTags_.empty();
        if (inElement && *p != '<') {
            TiXmlText text("");
            p = OtherNode(text, TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace);
        } else if (inElement && ParserSteps::StringEqual(p, "</", false, kEncoding)) {
            p = EndTag(p);
        } else {
            // At the document level anything but a node ends the document without an error.
            const std::unique_ptr<TiXmlNode> node = steps_.NodeAt(p);
            if (!node)
                break;
            p = node->ToElement() != nullptr ? StartTag(p) : OtherNode(*node, p);
        }
        withWhiteSpace = p;
        p = SkipBlanks(p);
    }
    return shape_;
}

} // namespace

MarkupShape MeasureMarkup(const char* markup, int depthLimit, size_t attributeLimit)
{
    return MarkupWalk(depthLimit, attributeLimit).Run(markup);
}

} // namespace TavrinBased
