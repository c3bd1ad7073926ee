#include "DataFileCheck.h"
#include "FileBounds.h"
#include "FileEncoding.h"

#include <wx/xml/xml.h>

#include <expat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Whether the UTF-8 bytes are blanks only, as the toolkit judges text it drops.
bool IsBlank(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return false;
    }
    return true;
}

// One pass of the parser over a file's bytes in the encoding given, whatever the file declares,
// set up as the toolkit sets up its own (references to entities left unexpanded), checking the
// bounds and building the document node by node. Every node is appended after the last child of
// its parent, every attribute list is linked from the parser's array last attribute first, and a
// text reported in pieces is joined in one buffer: nothing walks a list.
class Pass
{
public:
    // A pass that does not build only checks: it counts and measures what it would build.
    Pass(bool build, const std::string& encoding)
        : m_build(build), m_parser(XML_ParserCreate(encoding.c_str()), XML_ParserFree),
          m_document(new wxXmlNode(wxXML_DOCUMENT_NODE, wxEmptyString))
    {
        XML_Parser parser = m_parser.get();
        if (parser == nullptr)
            return;
        m_open.push_back({m_document.get(), nullptr});
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Pass::OnStart, &Pass::OnEnd);
        XML_SetCharacterDataHandler(parser, &Pass::OnText);
        XML_SetCommentHandler(parser, &Pass::OnComment);
        XML_SetProcessingInstructionHandler(parser, &Pass::OnInstruction);
        XML_SetCdataSectionHandler(parser, &Pass::OnCdataStart, &Pass::OnCdataEnd);
        XML_SetStartDoctypeDeclHandler(parser, &Pass::OnDocumentType);
        // A default handler keeps references to entities in the text unexpanded, as the toolkit's
        // parser has them.
        XML_SetDefaultHandler(parser, &Pass::OnOther);
    }

    bool IsOk() const { return m_parser != nullptr; }

    // Parses all the bytes at once; a pass stopped at a bound keeps that bound as its result.
    void ParseAll(const char* data, std::size_t size)
    {
        const XML_Status status = XML_Parse(m_parser.get(), data, static_cast<int>(size), XML_TRUE);
        if (status != XML_STATUS_ERROR)
            m_result = DataFileCheck::Accepted;
        else if (!m_stopped)
            m_result = DataFileCheck::Unusable;
    }

    DataFileCheck::Result Result() const { return m_result; }

    // The document node with everything built below it.
    wxXmlNode* TakeDocument() { return m_document.release(); }

private:
    // An element open in the document with the last node appended to it.
    struct Open
    {
        wxXmlNode* node;
        wxXmlNode* last;
    };

    // Ends the pass with result.
    void Stop(DataFileCheck::Result result)
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_result = result;
        XML_StopParser(m_parser.get(), XML_FALSE);
    }

    // Counts one more node of the document; false when that is one too many.
    bool Counts()
    {
        if (++m_elements <= DataFileCheck::MaxElements)
            return true;
        Stop(DataFileCheck::TooManyElements);
        return false;
    }

    bool Fits(std::size_t length)
    {
        if (length <= DataFileCheck::MaxValueLength)
            return true;
        Stop(DataFileCheck::ValueTooLong);
        return false;
    }

    int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(m_parser.get())); }

    // Appends node as the last child of the innermost open element.
    void Append(wxXmlNode* node)
    {
        Open& open = m_open.back();
        open.node->InsertChildAfter(node, open.last);
        open.last = node;
    }

    // A text ends at any markup but an unexpanded reference. Blank text is dropped.
    void EndText()
    {
        if (!m_textBlank && m_build)
            Append(new wxXmlNode(wxXML_TEXT_NODE, "text", wxString::FromUTF8(m_text), m_textLine));
        m_text.clear();
        m_textBlank = true;
    }

    static Pass& Of(void* data) { return *static_cast<Pass*>(data); }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        // The document node is open below the root.
        if (pass.m_open.size() > static_cast<std::size_t>(DataFileCheck::MaxDepth))
        {
            pass.Stop(DataFileCheck::TooDeep);
            return;
        }
        if (!pass.Counts() || !pass.Fits(std::strlen(name)))
            return;
        std::size_t count = 0;
        for (; attributes[count] != nullptr; ++count)
        {
            if (!pass.Fits(std::strlen(attributes[count])))
                return;
        }
        if (!pass.m_build)
        {
            pass.m_open.push_back({nullptr, nullptr});
            return;
        }
        wxXmlAttribute* first = nullptr;
        for (std::size_t i = count; i >= 2; i -= 2)
            first = new wxXmlAttribute(wxString::FromUTF8(attributes[i - 2]), wxString::FromUTF8(attributes[i - 1]),
                                       first);
        auto* element = new wxXmlNode(nullptr, wxXML_ELEMENT_NODE, wxString::FromUTF8(name), wxEmptyString, first,
                                      nullptr, pass.Line());
        pass.Append(element);
        pass.m_open.push_back({element, nullptr});
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        pass.m_open.pop_back();
    }

    // The parser reports a text in pieces (at every line end, reference and chunk boundary); the
    // bound holds for the whole text unless it is blank.
    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        const auto size = static_cast<std::size_t>(length);
        if (pass.m_text.empty())
            pass.m_textLine = pass.Line();
        pass.m_text.append(text, size);
        if (pass.m_textBlank)
            pass.m_textBlank = !pass.m_inCdata && IsBlank(text, size);
        if (!pass.m_textBlank)
            pass.Fits(pass.m_text.size());
    }

    static void XMLCALL OnComment(void* data, const XML_Char* text)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        if (pass.Counts() && pass.Fits(std::strlen(text)) && pass.m_build)
            pass.Append(new wxXmlNode(wxXML_COMMENT_NODE, "comment", wxString::FromUTF8(text), pass.Line()));
    }

    static void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        if (pass.Counts() && pass.Fits(std::strlen(target)) && pass.Fits(std::strlen(text)) && pass.m_build)
            pass.Append(
                new wxXmlNode(wxXML_PI_NODE, wxString::FromUTF8(target), wxString::FromUTF8(text), pass.Line()));
    }

    // A CDATA section is a node of its own, kept even when blank or empty.
    static void XMLCALL OnCdataStart(void* data)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        if (!pass.Counts())
            return;
        pass.m_inCdata = true;
        pass.m_textLine = pass.Line();
    }

    static void XMLCALL OnCdataEnd(void* data)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        if (pass.m_build)
            pass.Append(new wxXmlNode(wxXML_CDATA_SECTION_NODE, "cdata", wxString::FromUTF8(pass.m_text),
                                      pass.m_textLine));
        pass.m_text.clear();
        pass.m_textBlank = true;
        pass.m_inCdata = false;
    }

    // Default attributes and entities come from the internal subset: a few bytes of it can add
    // megabytes of attributes to every element or gigabytes of text to a value.
    static void XMLCALL OnDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                       int hasInternalSubset)
    {
        if (hasInternalSubset)
            Of(data).Stop(DataFileCheck::DocumentTypeDefinition);
    }

    // The declaration, the document type's parts, unexpanded references.
    static void XMLCALL OnOther(void* data, const XML_Char*, int length)
    {
        Pass& pass = Of(data);
        if (!pass.m_stopped)
            pass.Fits(static_cast<std::size_t>(length));
    }

    const bool m_build;
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> m_parser;
    std::unique_ptr<wxXmlNode> m_document;
    std::vector<Open> m_open;
    DataFileCheck::Result m_result = DataFileCheck::Unusable;
    bool m_stopped = false;
    std::size_t m_elements = 0;
    // The text since the last markup, in UTF-8; blank while it holds blanks only.
    std::string m_text;
    bool m_textBlank = true;
    int m_textLine = -1;
    bool m_inCdata = false;
};

// The most nodes the bytes can make: each starts with a '<' that no '/' follows. Saved files hold a
// small fraction of the bound.
std::size_t MostNodes(const char* data, std::size_t size)
{
    std::size_t nodes = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == '<' && (i + 1 == size || data[i + 1] != '/'))
            ++nodes;
    }
    return nodes;
}

} // namespace

DataFileCheck::Result DataFileCheck::ReadFile(const wxString& path, wxXmlDocument& document)
{
    document.SetDocumentNode(nullptr);
    // A pipe or a device would block the reading or never end: only a plain file is a data file.
    const BoundedRead file = ReadPlainFile(path, MaxFileSize);
    if (file.outcome == BoundedRead::Outcome::TooLarge)
        return TooLarge;
    if (file.outcome != BoundedRead::Outcome::Read)
        return Unusable;
    return ReadBytes(file.bytes.data(), file.bytes.size(), document);
}

DataFileCheck::Result DataFileCheck::ReadBytes(const void* data, std::size_t size, wxXmlDocument& document)
{
    document.SetDocumentNode(nullptr);
    if (size > MaxFileSize)
        return TooLarge;
    const char* bytes = static_cast<const char*>(data);
    FileEncoding text(MaxValueLength, MaxDecodedCharacters);
    switch (text.Read(bytes, size))
    {
    case FileEncoding::Readable:
        break;
    case FileEncoding::NotText:
        return Unusable;
    case FileEncoding::TooManyCharacters:
        return TooLarge;
    }
    bytes = text.Bytes();
    size = text.Size();
    const std::string& encoding = text.ParserEncoding();
    // A file that may hold more nodes than the bound is checked before anything is built: its
    // refusal then costs what the parsing costs, not the building of a quarter of a million nodes.
    if (MostNodes(bytes, size) > MaxElements)
    {
        Pass check(false, encoding);
        if (!check.IsOk())
            return Unusable;
        check.ParseAll(bytes, size);
        if (check.Result() != Accepted)
            return check.Result();
    }
    Pass pass(true, encoding);
    if (!pass.IsOk())
        return Unusable;
    pass.ParseAll(bytes, size);
    if (pass.Result() == Accepted)
        document.SetDocumentNode(pass.TakeDocument());
    return pass.Result();
}
