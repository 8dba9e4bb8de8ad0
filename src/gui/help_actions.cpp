/*
 * Opens the help file, the home page and the author's mail link through a replaceable opener, and
 * turns a failed opening into a warning box.
 */
#include "help_actions.h"

#include "app_info.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace vdx {

UrlOpener& urlOpener() {
    // Built once on first use; assigning to the returned reference changes every later opening.
    static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

QString helpMissingText() {
    // Qt breaks message lines at a line feed; a lone carriage return would show as one line.
    return QStringLiteral("Не найден файл помощи!") + QLatin1Char('\n') +
           QString::fromUtf8(app_info::kHelpFile);
}

QString findHelpFile(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), QString::fromUtf8(app_info::kHelpFile));
        // Only a regular file counts, and its absolute path is returned.
        if (file.isFile()) return file.absoluteFilePath();
    }
    return {};
}

bool openAddress(QWidget* parent, const QUrl& url) {
    // An empty address, as from a build that names no mail address or home page, fails without a
    // message.
    if (url.isEmpty()) return false;
    if (urlOpener()(url)) return true;
    const bool mail = url.scheme() == QLatin1String("mailto");
    // A mail link shows only the address after its scheme; other links show their whole display
    // form.
    QMessageBox::warning(parent, QStringLiteral("Внимание!"),
                         (mail ? QStringLiteral("Не удалось открыть почтовую программу для письма на адрес\n")
                               : QStringLiteral("Не удалось открыть в браузере адрес\n")) +
                             (mail ? url.path() : url.toDisplayString()) +
                             QStringLiteral("\nВ системе не настроена программа для таких адресов."));
    return false;
}

QUrl homePageUrl() {
    return QUrl(app_info::homePage());
}

QUrl mailUrl() {
    const QString mail = app_info::authorMail();
    return mail.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:") + mail);
}

bool openHomePage(QWidget* parent) {
    return openAddress(parent, homePageUrl());
}

bool writeToAuthor(QWidget* parent) {
    return openAddress(parent, mailUrl());
}

} // namespace vdx
