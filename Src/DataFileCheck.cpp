#include "DataFileCheck.h"

#include <wx/strconv.h>

#include <expat.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// One pass of the parser over a file's bytes, set up as the toolkit sets up its own (the same
// encodings, references to entities left unexpanded), counting instead of building.
class Pass
{
public:
    Pass() : m_parser(XML_ParserCreate(nullptr), XML_ParserFree)
    {
        XML_Parser parser = m_parser.get();
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Pass::OnStart, &Pass::OnEnd);
        XML_SetCharacterDataHandler(parser, &Pass::OnText);
        XML_SetCommentHandler(parser, &Pass::OnComment);
        XML_SetProcessingInstructionHandler(parser, &Pass::OnInstruction);
        XML_SetStartCdataSectionHandler(parser, &Pass::OnCdata);
        // A default handler keeps references to entities of the document's own type definition
        // unexpanded, as the toolkit's parser has them: the definitions cannot multiply a text.
        XML_SetDefaultHandler(parser, &Pass::OnOther);
        XML_SetUnknownEncodingHandler(parser, &Pass::OnUnknownEncoding, nullptr);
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

private:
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

    static Pass& Of(void* data) { return *static_cast<Pass*>(data); }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Pass& pass = Of(data);
        // A text ends at a tag; the text the toolkit joins piece by piece is the run between two.
        pass.m_text = 0;
        if (++pass.m_depth > DataFileCheck::MaxDepth)
        {
            pass.Stop(DataFileCheck::TooDeep);
            return;
        }
        if (!pass.Counts() || !pass.Fits(std::strlen(name)))
            return;
        for (const XML_Char** attribute = attributes; *attribute != nullptr; ++attribute)
        {
            if (!pass.Fits(std::strlen(*attribute)))
                return;
        }
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*)
    {
        Pass& pass = Of(data);
        pass.m_text = 0;
        --pass.m_depth;
    }

    // The parser reports a text in pieces (at every line end, reference and chunk boundary).
    static void XMLCALL OnText(void* data, const XML_Char*, int length)
    {
        Pass& pass = Of(data);
        pass.m_text += static_cast<std::size_t>(length);
        pass.Fits(pass.m_text);
    }

    static void XMLCALL OnComment(void* data, const XML_Char* text)
    {
        Pass& pass = Of(data);
        if (pass.Counts())
            pass.Fits(std::strlen(text));
    }

    static void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        Pass& pass = Of(data);
        if (pass.Counts() && pass.Fits(std::strlen(target)))
            pass.Fits(std::strlen(text));
    }

    static void XMLCALL OnCdata(void* data) { Of(data).Counts(); }

    // The declaration, the document type's parts, unexpanded references.
    static void XMLCALL OnOther(void* data, const XML_Char*, int length)
    {
        Of(data).Fits(static_cast<std::size_t>(length));
    }

    // Encodings the parser does not know itself: one byte a character, mapped through the
    // toolkit's converter as its own parser maps them; a byte the encoding lacks is not
    // well-formed.
    static int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
    {
        wxCSConv conv(wxString::FromUTF8(name));
        info->map[0] = 0;
        for (int byte = 1; byte < 256; ++byte)
        {
            const char in[2] = {static_cast<char>(byte), 0};
            wchar_t out[4] = {};
            info->map[byte] = conv.MB2WC(out, in, 4) == wxCONV_FAILED ? -1 : static_cast<int>(out[0]);
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> m_parser;
    DataFileCheck::Result m_result = DataFileCheck::Unusable;
    bool m_stopped = false;
    int m_depth = 0;
    std::size_t m_elements = 0;
    std::size_t m_text = 0;
};

} // namespace

DataFileCheck::Result DataFileCheck::ReadFile(const wxString& path, std::string& bytes)
{
    bytes.clear();
    const wxCharBuffer name = path.fn_str();
    struct stat status;
    if (::stat(name, &status) != 0)
        return Unusable;
    // A pipe or a device would block the reading or never end: only a plain file is a data file.
    if (!S_ISREG(status.st_mode))
        return Unusable;
    if (static_cast<std::uint64_t>(status.st_size) > MaxFileSize)
        return TooLarge;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Unusable;
    // The file may have grown since, or have been replaced: no more is read than fits the bound.
    bytes.resize(static_cast<std::size_t>(MaxFileSize) + 1);
    std::size_t total = 0;
    bool failed = false;
    while (total < bytes.size())
    {
        const ssize_t got = ::read(fd, &bytes[total], bytes.size() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            failed = got < 0;
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(total);
    if (failed)
        return Unusable;
    return CheckBytes(bytes.data(), bytes.size());
}

DataFileCheck::Result DataFileCheck::CheckFile(const wxString& path)
{
    std::string bytes;
    return ReadFile(path, bytes);
}
DataFileCheck::Result DataFileCheck::CheckBytes(const void* data, std::size_t size)
{
    if (size > MaxFileSize)
        return TooLarge;
    Pass pass;
    if (!pass.IsOk())
        return Unusable;
    pass.ParseAll(static_cast<const char*>(data), size);
    return pass.Result();
}
