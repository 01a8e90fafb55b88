// The Access dictionary: tables RegUID and RegDcmElem read with "select *", columns
// taken by name. A failure is written to the event log (when the options ask for
// it) and shown with the error icon; the texts and line numbers below are what the
// log has always carried for these three failures.
#include <memory>
#include <string>

#include "dictdb/dcm_dict_fun.h"
#include "eventlog/event_log.h"
#include "mdb_connection.h"
#include "platform/message_sink.h"
#include "stderr_capture.h"
#include "text_util.h"

namespace tarvex::dictdb {

namespace {

constexpr const char* kLogSource = ".\\DCMDictFun";
constexpr int kConnectLine = 90;
constexpr int kUIDQueryLine = 615;
constexpr int kElemQueryLine = 649;

struct Failure {
    const char* text = nullptr;  // message before the description
    int line = 0;
    std::string description;
};

// What mdbtools printed, else what it returned, else our own words.
std::string describe(const std::string& printed, const std::string& returned,
                     const char* fallback) {
    std::string description(text::trimWhiteSpace(printed));
    if (description.empty()) {
        description = text::trimWhiteSpace(returned);
    }
    if (description.empty()) {
        description = fallback;
    }
    return description;
}

void report(const Failure& failure) {
    const std::string message = std::string(failure.text) + failure.description;
    if ((eventlog::GetLogOptions() & eventlog::kLogDictionaryFailures) != 0) {
        static_cast<void>(eventlog::GetEventLog().WriteEvent(kLogSource, failure.line,
                                                             eventlog::Categ_Error, message, ""));
    }
    platform::showMessage(message, platform::MessageIcon::Error);
}

bool readField(const MdbRecordset& rows, const char* table, const char* column, std::string& value,
               std::string& error) {
    if (rows.GetFieldText(column, value)) {
        return true;
    }
    error = std::string("Column ") + column + " not found in table " + table + ".";
    return false;
}

}  // namespace

bool CDCMDictFun::OpenConnection() {
    Failure failure{"Connect to Database error.\n", kConnectLine, {}};
    {
        StderrCapture capture;
        m_pConnection.reset();
        std::string error;
        m_pConnection = MdbConnection::Open(m_strPath, error);
        if (m_pConnection) {
            return true;
        }
        failure.description =
            describe(capture.Take(), error, "Not an Access database, or it cannot be read.");
    }
    report(failure);
    return false;
}

int CDCMDictFun::LoadDatabaseDictionary() {
    ClearUIDMap();
    ClearDcmElemMap();

    Failure failure;
    {
        StderrCapture capture;
        std::string error;
        const auto fail = [&](const char* text, int line, const char* fallback) {
            failure = {text, line, describe(capture.Take(), error, fallback)};
        };

        std::unique_ptr<MdbRecordset> rows;
        if (!m_pConnection) {
            error = "No database is open.";
        } else {
            rows = m_pConnection->Execute("select * from RegUID", error);
        }
        bool ok = rows != nullptr;
        while (ok && !rows->IsEOF()) {
            auto entry = std::make_unique<RegUIDEntry>();
            ok = readField(*rows, "RegUID", "UIDValue", entry->UIDValue, error) &&
                 readField(*rows, "RegUID", "UIDName", entry->UIDName, error) &&
                 readField(*rows, "RegUID", "UIDType", entry->UIDType, error) &&
                 readField(*rows, "RegUID", "Part", entry->Part, error);
            if (ok) {
                StoreUID(std::move(entry));
                rows->MoveNext();
            }
        }
        rows.reset();
        if (!ok) {
            fail("Query table RegUID error.\n", kUIDQueryLine, "The RegUID table cannot be read.");
        } else {
            rows = m_pConnection->Execute("select * from RegDcmElem", error);
            ok = rows != nullptr;
            std::string wildcard;
            while (ok && !rows->IsEOF()) {
                auto entry = std::make_unique<RegDcmElemEntry>();
                ok = readField(*rows, "RegDcmElem", "Group", entry->Group, error) &&
                     readField(*rows, "RegDcmElem", "Element", entry->Element, error) &&
                     readField(*rows, "RegDcmElem", "Name", entry->Name, error) &&
                     readField(*rows, "RegDcmElem", "VR", entry->VR, error) &&
                     readField(*rows, "RegDcmElem", "VM", entry->VM, error) &&
                     readField(*rows, "RegDcmElem", "Status", entry->Status, error) &&
                     readField(*rows, "RegDcmElem", "Wildcard", wildcard, error);
                if (ok) {
                    // The column must be there, but database rows never act as
                    // wildcard rows: each tag needs a row of its own.
                    entry->Wildcard = 0;
                    StoreDcmElem(std::move(entry));
                    rows->MoveNext();
                }
            }
            rows.reset();
            if (!ok) {
                fail("Query error.\n", kElemQueryLine, "The RegDcmElem table cannot be read.");
            }
        }
    }
    RebuildLookupIndex();
    if (failure.text == nullptr) {
        return 0;
    }
    report(failure);
    return -1;
}

}  // namespace tarvex::dictdb
