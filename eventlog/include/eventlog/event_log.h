// Appends tab-separated event records to a log file.
//
// One record per WriteEvent, opened, appended and closed in that call, so every
// record is on disk when the call returns. The record bytes are the file format:
//   "\n" header "\n\r" "\t" date "\t" time "\t" computer "\t" user "\t" label
//   "\t" type "\t" message "\n\r"
// There is one process-wide log (GetEventLog); the application points it at its
// file at start-up. Tests make their own instances.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex::eventlog {

// Option bits of the process-wide LogOptions byte (0xFF unless changed).
inline constexpr std::uint8_t kLogDictionaryFailures = 0x02;  // dictionary writes its failures
inline constexpr std::uint8_t kLogSourceLocation = 0x10;      // records carry "Source: file(line)"

[[nodiscard]] std::uint8_t GetLogOptions();
void SetLogOptions(std::uint8_t options);

// Category codes passed to WriteEvent; any other value reads as information.
enum EventCategory : int {
    Categ_Fatal_Error = 0,
    Categ_Error = 1,
    Categ_Warning = 2,
    Categ_Infomation = 3,
    Categ_Debug = 4,
    Categ_Audit_Success = 5,
    Categ_Audit_Failure = 6,
    Categ_Audit_Warning = 7,
};

class CEventLog {
public:
    CEventLog() = default;
    CEventLog(std::string logFile, std::string label)
        : m_strLogFile(std::move(logFile)), m_strLabel(std::move(label)) {}

    // Appends one record. Returns 1 when it was written, 0 when the file name is
    // empty (a message is shown), the file cannot be opened or the write fails.
    // The event number advances in every case.
    [[nodiscard]] int WriteEvent(const char* sourceFile, int line, int category,
                                 std::string message, std::string userName);

    void SetLogFile(std::string path) { m_strLogFile = std::move(path); }
    void SetLabel(std::string label) { m_strLabel = std::move(label); }
    [[nodiscard]] const std::string& LogFile() const { return m_strLogFile; }
    [[nodiscard]] const std::string& Label() const { return m_strLabel; }
    [[nodiscard]] std::int32_t EventCount() const { return m_nEventCount; }

private:
    std::int32_t m_nEventCount = 0;  // number of the last event; the first one written is 1
    std::string m_strLogFile;
    std::string m_strLabel;
};

// The process-wide log: label "Tarvex", no file until SetLogFile is called
// (the application uses "Tarvex.log" beside its INI file).
[[nodiscard]] CEventLog& GetEventLog();

// Builds the record bytes of one event; exposed so that tests can check the layout
// against fixed clock, host and user values.
struct EventRecordParts {
    std::int32_t eventNumber = 0;
    long threadId = 0;
    const char* sourceFile = nullptr;  // written only when withSource is true
    int line = 0;
    bool withSource = true;
    int category = 0;
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    std::string computerName;  // empty: "N.A."
    std::string userName;      // empty: "N.A."
    std::string label;
    std::string message;
};
[[nodiscard]] std::string FormatEventRecord(const EventRecordParts& parts);

}  // namespace tarvex::eventlog
