/*
 * Paints the icon once for each of five pixel sizes on a grid of 16 units, and derives the greyed
 * icon from the finished one.
 */
#include "gui/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace colvanta {

QIcon ProgramIcon(int busyRow) {
    const QColor green(0x1e, 0x6b, 0x3a);
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // One grid unit in pixels: 2 at size 32, 1.5 at size 24.
        const qreal unit = size / 16.0;
        painter.setPen(QPen(green, unit));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(1.5 * unit, 1.5 * unit, 13 * unit, 13 * unit));
        painter.fillRect(QRectF(2 * unit, 2 * unit, 12 * unit, 3 * unit), green);
        // Row 1 is lit from 7.5 to 10 units. Other values, such as the default -1, light nothing.
        // The grid lines come later so that they stay visible over the colour.
        if (busyRow >= 0 && busyRow < 3) {
            painter.fillRect(QRectF(2 * unit, (5 + 2.5 * busyRow) * unit, 12 * unit, 2.5 * unit),
                             QColor(0xf2, 0xa9, 0x00));
        }
        for (int row = 1; row < 4; ++row) {
            const qreal y = (5 + 2.5 * row) * unit;
            painter.drawLine(QPointF(2 * unit, y), QPointF(14 * unit, y));
        }
        painter.drawLine(QPointF(7 * unit, 5 * unit), QPointF(7 * unit, 14 * unit));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// No disabled pixmap was added to the normal icon, so Qt generates the grey one from it.
QIcon StoppedIcon() {
    const QIcon normal = ProgramIcon();
    QIcon stopped;
    for (const int size : {16, 24, 32, 48, 64})
        stopped.addPixmap(normal.pixmap(size, QIcon::Disabled));
    return stopped;
}

}  // namespace colvanta
