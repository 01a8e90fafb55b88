// The Setting dialog: the dictionary file and the report stylesheet, each in an edit box with a
// "..." button that browses for a file. Ok checks both paths first (each must exist, be
// readable and really load); a failure is shown, naming the path, and the dialog stays open on
// the box at fault. The values handed back after Ok are what the edit boxes hold, typed or
// browsed. Enter means Ok.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace tarvex::ui {

class CSettingDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CSettingDlg(QWidget* parent = nullptr);

    void setDictionaryPath(const QString& path);
    void setStylesheetPath(const QString& path);
    // Valid after the dialog closed with Ok.
    [[nodiscard]] const QString& dictionaryPath() const { return m_strDictionaryPath; }
    [[nodiscard]] const QString& stylesheetPath() const { return m_strStylesheetPath; }

    void accept() override;

private:
    // Lets the user pick a file for edit; the process's current folder is kept.
    void browseInto(QLineEdit* edit, const QString& filter);

    QLineEdit* m_pDictionaryEdit;
    QString m_strDictionaryPath;
    QString m_strStylesheetPath;
    QLineEdit* m_pStylesheetEdit;
};

}  // namespace tarvex::ui
