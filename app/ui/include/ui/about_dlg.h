// The About box: the application icon, "Tarvex Version 1.0" and an OK button.
#pragma once

#include <QDialog>

namespace tarvex::ui {

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tarvex::ui
