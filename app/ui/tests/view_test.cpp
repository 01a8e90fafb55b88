#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

using testing::loadAndWait;
using testing::pageText;
using testing::runScript;

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

constexpr char kReportXml[] =
    "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"style/report.xsl\"?>\n"
    "<report><title>Chest CT follow-up</title></report>\n";

constexpr char kReportXsl[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"/\"><html><head>"
    "<link rel=\"stylesheet\" href=\"style/report.css\"/>"
    "<link rel=\"stylesheet\" href=\"../outside.css\"/>"
    "</head><body><h1><xsl:value-of select=\"report/title\"/></h1></body></html>"
    "</xsl:template></xsl:stylesheet>";

class ViewTest : public ::testing::Test {
protected:
    QString dir(const char* name) const {
        return QDir(testing::scratchDir()).filePath(QString::fromLatin1(name));
    }
    CTarvexView view;
};

TEST_F(ViewTest, TransformsXmlAndServesOnlyFilesBesideIt) {
    const QString root = dir("report-ok");
    writeFile(root + "/report.xml", kReportXml);
    writeFile(root + "/style/report.xsl", kReportXsl);
    writeFile(root + "/style/report.css", "h1 { color: rgb(1, 2, 3); }");
    // Beside neither the report nor its stylesheet: must not reach the page.
    writeFile(dir("outside.css"), "h1 { font-size: 77px; }");

    ASSERT_TRUE(loadAndWait(&view, [&] { view.showFile(root + "/report.xml"); }));
    EXPECT_FALSE(view.showsErrorPage());
    EXPECT_EQ(pageText(&view).trimmed(), QStringLiteral("Chest CT follow-up"));
    EXPECT_EQ(runScript(&view, "getComputedStyle(document.querySelector('h1')).color"),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_NE(runScript(&view, "getComputedStyle(document.querySelector('h1')).fontSize"),
              QStringLiteral("77px"));
}

TEST_F(ViewTest, BrokenStylesheetShowsTheErrorsNotABlankPage) {
    const QString root = dir("report-broken");
    writeFile(root + "/report.xml", kReportXml);
    writeFile(root + "/style/report.xsl", "<xsl:stylesheet version=\"1.0\" unclosed");

    ASSERT_TRUE(loadAndWait(&view, [&] { view.showFile(root + "/report.xml"); }));
    EXPECT_TRUE(view.showsErrorPage());
    const QString text = pageText(&view);
    EXPECT_TRUE(text.contains(QStringLiteral("report.xml could not be shown")))
        << text.toStdString();
    EXPECT_GT(text.size(), 60) << "the messages are missing: " << text.toStdString();
}

TEST_F(ViewTest, HtmlIsShownAsItIs) {
    const QString page = dir("plain/page.html");
    writeFile(page, "<html><body><p>Plain <b>page</b></p></body></html>");
    ASSERT_TRUE(loadAndWait(&view, [&] { view.showFile(page); }));
    EXPECT_FALSE(view.showsErrorPage());
    EXPECT_EQ(pageText(&view).trimmed(), QStringLiteral("Plain page"));
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(page));
}

}  // namespace
}  // namespace tarvex::ui
