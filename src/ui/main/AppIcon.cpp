#include "ui/main/AppIcon.h"

#include <QApplication>

namespace velmo {

QList<int> ProgramIconSizes() {
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon ProgramIcon() {
    // The build renders the SVG at each size into the resources; a bitmap per
    // size keeps small sizes sharp and lets a 200 % screen take the double one.
    QIcon icon;
    for (const int size : ProgramIconSizes()) {
        const QString file =
            QStringLiteral(":/velmochat/icons/hicolor/%1x%1/apps/velmochat.png").arg(size);
        icon.addFile(file, QSize(size, size));
    }
    return icon;
}

void SetApplicationIdentity() {
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

} // namespace velmo
