#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace vdx {

/// Hands an address to the system (browser, mail program); false when nothing could open it.
/// Tests replace it to see what would have been opened.
using UrlOpener = std::function<bool(const QUrl&)>;
/// The opener in use; at start QDesktopServices::openUrl.
UrlOpener& urlOpener();

/// The text of the message shown when the help document is missing: the file name on a line
/// of its own.
QString helpMissingText();
/// The help document in the first of the folders that holds it; empty when none does.
QString findHelpFile(const QStringList& folders);

/// Opens an address through the system; when nothing can open it, says so in a message box over
/// parent. Returns whether it was opened.
bool openAddress(QWidget* parent, const QUrl& url);
/// "Домашняя страница": the home page in the default browser.
bool openHomePage(QWidget* parent);
/// "Написать автору": a new mail to the author in the default mail program.
bool writeToAuthor(QWidget* parent);

/// The home page and a mail link to the author; empty when the build names none.
QUrl homePageUrl();
QUrl mailUrl();

} // namespace vdx
