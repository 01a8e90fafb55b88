// The viewer's tag dictionary: element names, VRs, VMs and status, plus a list of
// UIDs with their names, loaded from a text file (".Txt") or an Access database
// (".Mdb").
//
// Every text or database load starts by clearing both maps, so the dictionary
// always reflects one source; a load that ends early (empty path, unknown
// extension, failed connection) keeps the previous contents. Lookups go through
// two indexes rebuilt after every change of the element map: a hash of the rows
// whose key is eight upper-case hex digits (exact hits), and the wildcard rows in
// the order they were read, compiled to a mask and a value so that a miss costs one
// pass over the wildcard rows only. One instance per process (CreateDictionary);
// no locks: loading and lookups run on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex::dictdb {

struct RegUIDEntry {
    std::string UIDValue;
    std::string UIDName;
    std::string UIDType;
    std::string Part;
};

struct RegDcmElemEntry {
    std::string Group;    // as written, e.g. "0010" or "60xx"
    std::string Element;  // as written
    std::string Name;
    std::string VR;
    std::string VM;
    std::string Status;
    // Digit mask: bit 7 = first Group digit ... bit 4 = fourth Group digit, bit 3 =
    // first Element digit ... bit 0 = fourth Element digit; a set bit marks a variable
    // digit. 0 for an ordinary row.
    std::uint8_t Wildcard = 0;
};

class MdbConnection;

class CDCMDictFun {
public:
    using UIDMap = std::unordered_map<std::string, std::unique_ptr<RegUIDEntry>>;
    using DcmElemMap = std::unordered_map<std::string, std::unique_ptr<RegDcmElemEntry>>;

    CDCMDictFun();
    CDCMDictFun(const CDCMDictFun&) = delete;
    CDCMDictFun& operator=(const CDCMDictFun&) = delete;
    virtual ~CDCMDictFun();

    // The process-wide instance.
    static void CreateDictionary();                     // creates it unless it exists
    [[nodiscard]] static CDCMDictFun* GetDictionary();  // nullptr before CreateDictionary
    static void DestroyDictionary();                    // clears and destroys it, if it exists

    // Loads from path, chosen by its extension (".txt" or ".mdb", any case); a path
    // not starting with "/" is taken relative to the current directory. Returns 1
    // when loaded or when there was nothing to load (empty path, other extension),
    // 0 when the database cannot be opened (previous contents kept), -1 when the
    // loader failed.
    [[nodiscard]] int LoadDictionary(std::string path);
    // Loads Path() as a text dictionary: 0 on success, -1 when it cannot be read.
    [[nodiscard]] int LoadTextDictionary();
    // Reads both tables through the open database connection: 0 on success, -1 on
    // a failure, which is logged and shown.
    [[nodiscard]] int LoadDatabaseDictionary();
    // Splits line at every occurrence of separator (appended once to the line's
    // end first). Returns 0 and leaves fields untouched when separator is empty.
    [[nodiscard]] static int SplitFields(std::string line, std::vector<std::string>& fields,
                                         const std::string& separator);
    void ClearUIDMap();
    void ClearDcmElemMap();

    // Name, VR, VM and status of a tag: an exact row first, else the first wildcard
    // row (in reading order) that matches. Returns 0 when found, 1 when not (all
    // four outputs empty).
    [[nodiscard]] int FindTag(std::uint16_t group, std::uint16_t element, std::string& name,
                              std::string& vr, std::string& vm, std::string& status) const;
    // The scan of the wildcard rows with the tag as two four-digit hex texts.
    [[nodiscard]] int FindWildcardTag(const std::string& group, const std::string& element,
                                      std::string& name, std::string& vr, std::string& vm,
                                      std::string& status) const;
    // Replaces each digit whose mask bit is set by a lower-case x.
    static void MaskTag(const std::string& group, const std::string& element, std::uint8_t mask,
                        std::string& maskedGroup, std::string& maskedElement);

    // The entry FindTag reports, without copying; nullptr when not found.
    [[nodiscard]] const RegDcmElemEntry* FindEntry(std::uint16_t group,
                                                   std::uint16_t element) const;
    // The UID row stored under uid, nullptr when none; UIDName is its name.
    [[nodiscard]] const RegUIDEntry* FindUID(std::string_view uid) const;

    [[nodiscard]] const std::string& Path() const { return m_strPath; }
    [[nodiscard]] const UIDMap& UIDs() const { return m_mapUID; }
    [[nodiscard]] const DcmElemMap& DcmElems() const { return m_mapDcmElem; }
    [[nodiscard]] bool HasConnection() const { return m_pConnection != nullptr; }

private:
    struct CompiledWildcard {
        std::uint32_t mask;   // nibbles that must match
        std::uint32_t value;  // their values
        const RegDcmElemEntry* entry;
    };

    [[nodiscard]] bool OpenConnection();
    void StoreUID(std::unique_ptr<RegUIDEntry> entry);
    void StoreDcmElem(std::unique_ptr<RegDcmElemEntry> entry);
    void RebuildLookupIndex();

    std::unique_ptr<MdbConnection> m_pConnection;
    std::string m_strPath;
    UIDMap m_mapUID;
    DcmElemMap m_mapDcmElem;

    std::vector<std::string> m_elemKeyOrder;  // keys in the order first read
    std::unordered_map<std::uint32_t, const RegDcmElemEntry*> m_exactIndex;
    std::vector<const RegDcmElemEntry*> m_wildcardRows;  // every row with a mask, reading order
    std::vector<CompiledWildcard> m_compiledWildcards;   // those that can match a tag
};

}  // namespace tarvex::dictdb
