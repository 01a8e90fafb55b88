#include "eventlog/event_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/message_sink.h"
#include "platform/system_info.h"

#include <fcntl.h>
#include <unistd.h>

namespace tarvex::eventlog {

namespace {

std::atomic<std::uint8_t> g_logOptions{0xFF};

struct CategoryTexts {
    const char* category;
    const char* type;
};

// Code 7 pairs the audit-warning category with the audit-success type: there is no
// audit-warning type text.
CategoryTexts categoryTexts(int category) {
    switch (category) {
        case Categ_Fatal_Error:
            return {"Categ_Fatal_Error", "Type_Error"};
        case Categ_Error:
            return {"Categ_Error", "Type_Error"};
        case Categ_Warning:
            return {"Categ_Warning", "Type_Warning"};
        case Categ_Debug:
            return {"Categ_Debug", "Type_Infomation"};
        case Categ_Audit_Success:
            return {"Categ_Audit_Success", "Type_Audit_Success"};
        case Categ_Audit_Failure:
            return {"Categ_Audit_Failure", "Type_Audit_Failure"};
        case Categ_Audit_Warning:
            return {"Categ_Audit_Warning", "Type_Audit_Success"};
        default:
            return {"Categ_Infomation", "Type_Infomation"};
    }
}

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    const int size = std::snprintf(nullptr, 0, fmt, args...);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), fmt, args...);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::uint8_t GetLogOptions() {
    return g_logOptions.load();
}

void SetLogOptions(std::uint8_t options) {
    g_logOptions.store(options);
}

std::string FormatEventRecord(const EventRecordParts& parts) {
    const CategoryTexts texts = categoryTexts(parts.category);

    std::string header = format("Event#: %09i\tThread#: %08X\t", parts.eventNumber,
                                static_cast<unsigned>(parts.threadId));
    if (parts.withSource) {
        header += format("Source: %s(%i)\t", parts.sourceFile != nullptr ? parts.sourceFile : "",
                         parts.line);
    }
    header += "MessageType: ";
    header += texts.category;
    header += "\n\r";

    const std::string date = format("Date: %04d-%02d-%02d", parts.year, parts.month, parts.day);
    const std::string time = format("Time: %02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    const std::string computer =
        "Computer Name: " + (parts.computerName.empty() ? std::string("N.A.") : parts.computerName);
    const std::string user =
        "User Name: " + (parts.userName.empty() ? std::string("N.A.") : parts.userName);

    std::string record;
    record.reserve(header.size() + date.size() + time.size() + computer.size() + user.size() +
                   parts.label.size() + parts.message.size() + 32);
    record += '\n';
    for (const std::string_view field :
         {std::string_view(header), std::string_view(date), std::string_view(time),
          std::string_view(computer), std::string_view(user), std::string_view(parts.label),
          std::string_view(texts.type)}) {
        record += field;
        record += '\t';
    }
    record += parts.message;
    record += "\n\r";
    return record;
}

int CEventLog::WriteEvent(const char* sourceFile, int line, int category, std::string message,
                          std::string userName) {
    ++m_nEventCount;
    const std::int32_t eventNumber = m_nEventCount;

    if (m_strLogFile.empty()) {
        platform::showMessage("Log file name unspecified ", platform::MessageIcon::None);
        return 0;
    }
    const int fd = ::open(m_strLogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }

    EventRecordParts parts;
    parts.eventNumber = eventNumber;
    parts.threadId = platform::threadId();
    parts.sourceFile = sourceFile;
    parts.line = line;
    parts.withSource = (GetLogOptions() & kLogSourceLocation) != 0;
    parts.category = category;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        parts.year = local.tm_year + 1900;
        parts.month = local.tm_mon + 1;
        parts.day = local.tm_mday;
        parts.hour = local.tm_hour;
        parts.minute = local.tm_min;
        parts.second = local.tm_sec;
    }
    parts.computerName = platform::hostName();
    parts.userName = userName.empty() ? platform::userName() : std::move(userName);
    parts.label = m_strLabel;
    parts.message = std::move(message);

    const bool written = writeAll(fd, FormatEventRecord(parts));
    const bool closed = ::close(fd) == 0;
    return written && closed ? 1 : 0;
}

CEventLog& GetEventLog() {
    static CEventLog log(std::string(), "Tarvex");
    return log;
}

}  // namespace tarvex::eventlog
