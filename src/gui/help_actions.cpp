#include "help_actions.h"

#include "app_info.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace vdx {

UrlOpener& urlOpener() {
    static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

QString helpMissingText() {
    // Qt breaks message lines at a line feed; a lone carriage return would show as one line.
    return QStringLiteral("Не найден файл помощи!") + QLatin1Char('\n') +
           QString::fromUtf8(app_info::kHelpFile);
}

void openHelp(QWidget* parent) {
    const QFileInfo file(QDir::current(), QString::fromUtf8(app_info::kHelpFile));
    if (!file.isFile()) {
        QMessageBox::critical(parent, QStringLiteral("Ошибка!"), helpMissingText());
        return;
    }
    urlOpener()(QUrl::fromLocalFile(file.absoluteFilePath()));
}

QUrl homePageUrl() {
    return QUrl(QString::fromUtf8(app_info::kHomePage));
}

QUrl mailUrl() {
    return QUrl(QStringLiteral("mailto:") + QString::fromUtf8(app_info::kMail));
}

void openHomePage() {
    urlOpener()(homePageUrl());
}

void writeToAuthor() {
    urlOpener()(mailUrl());
}

} // namespace vdx
