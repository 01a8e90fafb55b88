// The Setting dialog: the dictionary file and the report stylesheet, each in an edit box with a
// "..." button that browses for a file, and the image folders (searched for the images a report
// refers to, after the report's own folder), a list with Add... and Remove. Ok checks both paths
// first (each must exist, be readable and really load); a failure is shown, naming the path, and
// the dialog stays open on the box at fault. The values handed back after Ok are what the boxes
// and the list hold, typed or browsed. Enter means Ok.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace tarvex::ui {

class CSettingDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CSettingDlg(QWidget* parent = nullptr);

    void setDictionaryPath(const QString& path);
    void setStylesheetPath(const QString& path);
    void setImageFolders(const QStringList& folders);
    // Valid after the dialog closed with Ok.
    [[nodiscard]] const QString& dictionaryPath() const { return m_strDictionaryPath; }
    [[nodiscard]] const QString& stylesheetPath() const { return m_strStylesheetPath; }
    [[nodiscard]] const QStringList& imageFolders() const { return m_imageFolders; }

    void accept() override;

private:
    // Lets the user pick a file for edit; the process's current folder is kept.
    void browseInto(QLineEdit* edit, const QString& filter);
    // Lets the user pick a folder for the image folder list (one already listed is not added
    // twice); the process's current folder is kept.
    void addImageFolder();

    QLineEdit* m_pDictionaryEdit;
    QString m_strDictionaryPath;
    QString m_strStylesheetPath;
    QLineEdit* m_pStylesheetEdit;
    QListWidget* m_pImageFolderList;
    QStringList m_imageFolders;
};

}  // namespace tarvex::ui
