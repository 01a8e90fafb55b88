// The About box: the application icon, "Tarvex Version 1.0", the build date, the versions of
// Qt, libxml2, libxslt and mdbtools, and the paths of the INI file, dictionary, stylesheet and
// event log, in a box whose text can be selected, with Copy putting all of it on the
// clipboard (for a support request); OK closes it.
#pragma once

#include <QDialog>

namespace tarvex::ui {

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Everything the box shows, as plain text.
    [[nodiscard]] QString detailsText() const { return m_details; }

private:
    QString m_details;
};

}  // namespace tarvex::ui
