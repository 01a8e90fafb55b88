#include "ui/about_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/fallback_icons.h"

namespace tarvex::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Tarvex"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(drawnIcon(IconKind::Application).pixmap(32, 32));
    auto* text = new QLabel(tr("Tarvex Version 1.0"), this);
    text->setObjectName(QStringLiteral("versionText"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    layout->addWidget(ok, 0, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tarvex::ui
