#include "ui/fallback_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarvex::ui {

namespace {

constexpr int kSize = 32;
const QColor kInk(0x30, 0x3a, 0x46);
const QColor kPaper(0xfa, 0xfa, 0xf7);
const QColor kAccent(0x2a, 0x6f, 0xb8);

void drawPage(QPainter& p, QRectF r) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(kInk.lighter(160), 1.2));
    const int lines = static_cast<int>((r.height() - 8) / 4);
    for (int i = 0; i < lines; ++i) {
        const qreal y = r.top() + 5 + 4 * i;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void drawOpen(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xe8, 0xb8, 0x4a));
    p.drawRect(QRectF(3, 8, 24, 19));
    p.setBrush(QColor(0xf6, 0xd2, 0x7a));
    QPainterPath flap;
    flap.moveTo(7, 14);
    flap.lineTo(30, 14);
    flap.lineTo(26, 27);
    flap.lineTo(3, 27);
    flap.closeSubpath();
    p.drawPath(flap);
}

void drawCopy(QPainter& p) {
    drawPage(p, QRectF(4, 3, 16, 20));
    drawPage(p, QRectF(12, 9, 16, 20));
}

void drawPrint(QPainter& p) {
    drawPage(p, QRectF(9, 3, 14, 11));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0x9a, 0xa4, 0xae));
    p.drawRoundedRect(QRectF(3, 13, 26, 11), 2, 2);
    drawPage(p, QRectF(9, 20, 14, 9));
}

void drawAbout(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(20);
    p.setFont(font);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
}

void drawApplication(QPainter& p) {
    drawPage(p, QRectF(5, 2, 22, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRectF(5, 2, 22, 9));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(8);
    p.setFont(font);
    p.drawText(QRectF(5, 2, 22, 9), Qt::AlignCenter, QStringLiteral("SR"));
}

}  // namespace

QIcon drawnIcon(IconKind kind) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case IconKind::Open:
            drawOpen(painter);
            break;
        case IconKind::Copy:
            drawCopy(painter);
            break;
        case IconKind::Print:
            drawPrint(painter);
            break;
        case IconKind::About:
            drawAbout(painter);
            break;
        case IconKind::Application:
            drawApplication(painter);
            break;
    }
    painter.end();
    return QIcon(pixmap);
}

QIcon commandIcon(IconKind kind) {
    const char* name = nullptr;
    switch (kind) {
        case IconKind::Open:
            name = "document-open";
            break;
        case IconKind::Copy:
            name = "edit-copy";
            break;
        case IconKind::Print:
            name = "document-print";
            break;
        case IconKind::About:
            name = "help-about";
            break;
        case IconKind::Application:
            return drawnIcon(kind);
    }
    return QIcon::fromTheme(QString::fromLatin1(name), drawnIcon(kind));
}

}  // namespace tarvex::ui
