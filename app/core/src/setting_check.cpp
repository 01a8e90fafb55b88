#include "appcore/setting_check.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "dictdb/dcm_dict_fun.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"
#include "render/xslt_render.h"

#include <unistd.h>

namespace tarvex::app {

namespace {

constexpr std::size_t kMaxDetailLines = 6;

// Pieces joined by appends only (g++ 12 at -O3 warns falsely on "text" + std::string).
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Holds what the code below shows while it is alive, instead of showing it.
class MessageCatcher final : public platform::MessageSink {
public:
    MessageCatcher() : m_previous(platform::setMessageSink(this)) {}
    ~MessageCatcher() override { platform::setMessageSink(m_previous); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;
    void show(std::string_view text, platform::MessageIcon /*icon*/) override {
        if (!m_text.empty()) {
            m_text += '\n';
        }
        m_text.append(text);
    }
    [[nodiscard]] const std::string& text() const { return m_text; }

private:
    platform::MessageSink* m_previous;
    std::string m_text;
};

// The first lines of a long text of messages.
std::string firstLines(const std::string& text) {
    std::size_t end = 0;
    for (std::size_t lines = 0; end < text.size() && lines < kMaxDetailLines; ++lines) {
        const std::size_t lineEnd = text.find('\n', end);
        end = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    }
    std::string shown = text.substr(0, end);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) {
        shown.pop_back();
    }
    if (end < text.size()) {
        shown += "\n...";
    }
    return shown;
}

std::optional<std::string> readableFile(const std::string& what, const std::string& path) {
    if (path.empty()) {
        return join({"Choose the ", what, " file."});
    }
    std::string reason;
    if (!platform::canReadRegularFile(path, reason)) {
        return join({"The ", what, " ", path, " cannot be read: ", reason, "."});
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkDictionaryFile(const std::string& path) {
    if (auto unreadable = readableFile("dictionary", path)) {
        return unreadable;
    }
    const bool text = endsWithIgnoringCase(path, ".txt");
    if (!text && !endsWithIgnoringCase(path, ".mdb")) {
        return join({"The dictionary ", path,
                     " is neither a text dictionary (.txt) nor an Access database (.mdb)."});
    }
    // A dictionary of its own, so that the one in use stays as it is.
    dictdb::CDCMDictFun probe;
    int loaded = 0;
    std::string shown;
    {
        const MessageCatcher catcher;
        loaded = probe.LoadDictionary(path);
        shown = catcher.text();
    }
    if (loaded != 1) {
        return shown.empty() ? join({"The dictionary ", path, " cannot be loaded."})
                             : join({"The dictionary ", path, " cannot be loaded:\n",
                                     firstLines(shown)});
    }
    if (probe.DcmElems().empty()) {
        return join({"The dictionary ", path, " holds no entries (no [RegDcmElem] rows)."});
    }
    return std::nullopt;
}

std::optional<std::string> checkStylesheetFile(const std::string& path) {
    if (auto unreadable = readableFile("stylesheet", path)) {
        return unreadable;
    }
    // Compiling alone is not enough for libxslt to report every fault: run it on an empty
    // report, as every open will.
    std::string temp;
    std::string error;
    if (!platform::privateTempFolder(temp, error)) {
        return join({"Cannot use the temporary folder - ", error});
    }
    const std::string probe = temp + "stylesheet-check.xml";
    if (!platform::writeFileReplacing(
            probe, "<?xml version=\"1.0\"?>\n<DICOMXMLConverted created=\"using DCMXMConv\"/>\n",
            error)) {
        return join({"Cannot use the temporary folder - ", error});
    }
    const render::RenderResult result = render::renderXmlFile(probe, path);
    ::unlink(probe.c_str());
    if (!result.ok) {
        return join({"The stylesheet ", path, " is not a working XSL stylesheet:\n",
                     firstLines(result.errors)});
    }
    return std::nullopt;
}

}  // namespace tarvex::app
