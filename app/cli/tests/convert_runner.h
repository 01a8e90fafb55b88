// Runs the built tarvex-convert in a scratch folder as a user would: its exit status,
// stdout and stderr, with its private temporary folder under the scratch folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

#include <stdlib.h>
#include <sys/wait.h>

namespace tarvex::testing::cli {

namespace fs = std::filesystem;

inline const std::string kSample = std::string(TARVEX_SOURCE_DIR) + "/data/samples/sample-sr.dcm";
inline const std::string kStylesheet =
    "<?xml version='1.0'?>\n"
    "<xsl:stylesheet version='1.0' "
    "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:template match='/'><html><body><xsl:value-of "
    "select='count(//*)'/></body></html></xsl:template>\n"
    "</xsl:stylesheet>\n";

using tarvex::testing::slurp;

// Writes a file, making its folders first.
inline void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    tarvex::testing::put(path, text);
}

inline std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.empty());
        fs::create_directory(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
        put(m_dir / "style.xsl", kStylesheet);
    }

    RunResult convert(const std::vector<std::string>& args) {
        // Built with appends only: g++ 12 at -O3 flags "literal + string" with a false -Wrestrict.
        std::string command = "XDG_RUNTIME_DIR=";
        command += quote((m_dir / "run").string());
        command += ' ';
        command += quote(TARVEX_CONVERT);
        for (const std::string& arg : args) {
            command += ' ';
            command += quote(arg);
        }
        command += " >";
        command += quote((m_dir / "stdout").string());
        command += " 2>";
        command += quote((m_dir / "stderr").string());
        command += " </dev/null";
        int raw = std::system(command.c_str());
        RunResult result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = slurp(m_dir / "stdout");
        result.err = slurp(m_dir / "stderr");
        return result;
    }
    std::string path(const std::string& relative) const { return (m_dir / relative).string(); }

    tarvex::testing::ScratchDir m_scratch;
    const fs::path& m_dir = m_scratch.path();
};

}  // namespace tarvex::testing::cli
