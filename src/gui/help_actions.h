#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace vdx {

/// Hands an address to the system (browser, mail program, help viewer); false when it could
/// not. Tests replace it to see what would have been opened.
using UrlOpener = std::function<bool(const QUrl&)>;
/// The opener in use; at start QDesktopServices::openUrl.
UrlOpener& urlOpener();

/// The text of the message shown when the help file is missing: the file name on a line of
/// its own.
QString helpMissingText();

/// "Помощь": opens the help file of the current working folder with the system's viewer; when
/// the file is not there, says so in a message box over parent and does nothing else.
void openHelp(QWidget* parent);
/// "Домашняя страница": the home page in the default browser.
void openHomePage();
/// "Написать автору": a new mail to the author in the default mail program.
void writeToAuthor();

QUrl homePageUrl();
QUrl mailUrl();

} // namespace vdx
