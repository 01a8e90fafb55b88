#include "ui/about_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "appcore/about_info.h"
#include "ui/fallback_icons.h"

namespace tarvex::ui {

namespace {

QString detailsOf(app::AboutInfo info) {
    info.libraries.insert(info.libraries.begin(), {"Qt", qVersion()});
    return QString::fromStdString(app::aboutText(info));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Tarvex"));
    setModal(true);
    const app::AboutInfo info = app::aboutInfo();
    m_details = detailsOf(info);

    auto* icon = new QLabel(this);
    icon->setPixmap(drawnIcon(IconKind::Application).pixmap(32, 32));
    auto* text = new QLabel(QString::fromStdString(info.version), this);
    text->setObjectName(QStringLiteral("versionText"));

    auto* details = new QPlainTextEdit(m_details, this);
    details->setObjectName(QStringLiteral("aboutDetails"));
    details->setReadOnly(true);
    details->setLineWrapMode(QPlainTextEdit::NoWrap);
    details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(details->font());
    details->setMinimumSize(metrics.averageCharWidth() * 72,
                            metrics.lineSpacing() * (m_details.count(QLatin1Char('\n')) + 2));

    auto* copy = new QPushButton(tr("&Copy"), this);
    copy->setObjectName(QStringLiteral("copyDetails"));
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_details); });
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1, Qt::AlignVCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(details);
    layout->addLayout(buttons);
    ok->setFocus();
}

}  // namespace tarvex::ui
