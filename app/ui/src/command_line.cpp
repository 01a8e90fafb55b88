#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace tarvex::ui {

namespace {

CommandLine failure(const QString& text) {
    CommandLine result;
    result.mode = CommandLine::Mode::Error;
    result.error = text;
    return result;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& args) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption ini(QStringLiteral("ini"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption print(QStringLiteral("print"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("OUT"));
    const QCommandLineOption noImages(QStringLiteral("no-images"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({ini, print, pdf, noImages, help, version});
    if (!parser.parse(args)) {
        return failure(parser.errorText());
    }

    CommandLine result;
    if (parser.isSet(help)) {
        result.mode = CommandLine::Mode::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.mode = CommandLine::Mode::Version;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return failure(QCoreApplication::translate("tarvex", "only one file can be opened: %1")
                           .arg(files.join(QLatin1Char(' '))));
    }
    result.iniPath = parser.value(ini);
    result.images = !parser.isSet(noImages);
    result.file = files.value(0);
    if (parser.isSet(print) && parser.isSet(pdf)) {
        return failure(
            QCoreApplication::translate("tarvex", "--print and --pdf exclude each other"));
    }
    if (parser.isSet(print) || parser.isSet(pdf)) {
        if (result.file.isEmpty()) {
            return failure(QCoreApplication::translate("tarvex", "--print and --pdf need a FILE"));
        }
        result.mode = parser.isSet(print) ? CommandLine::Mode::Print : CommandLine::Mode::Pdf;
        result.pdfPath = parser.value(pdf);
    }
    return result;
}

QString commandLineHelp() {
    return QCoreApplication::translate(
        "tarvex",
        "Usage: tarvex [--ini PATH] [--no-images] [FILE]\n"
        "       tarvex [--ini PATH] [--no-images] --print FILE\n"
        "       tarvex [--ini PATH] [--no-images] --pdf OUT FILE\n"
        "Shows the DICOM Structured Report FILE (or an XML/HTML report) in a window.\n"
        "\n"
        "  --ini PATH    settings file to use instead of tarvex.Ini beside the program\n"
        "                (or, when there is none, ~/.config/tarvex/tarvex.Ini)\n"
        "  --print FILE  print the report on the default printer and exit\n"
        "  --pdf OUT     save the report as the PDF file OUT and exit (needs no display)\n"
        "  --no-images   show the report without the pictures of the images it refers to\n"
        "  -h, --help    show this text\n"
        "  -v, --version show the version\n");
}

}  // namespace tarvex::ui
