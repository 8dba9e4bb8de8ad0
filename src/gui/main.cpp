#include "app_info.h"
#include "main_window.h"
#include "qt_translation.h"

#include "config/app_paths.h"
#include "present/regional.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vdxAnalyzer"));
    QApplication::setApplicationVersion(vdx::app_info::versionText());
    // Before the first widget, so that every dialog of Qt's own speaks Russian too.
    const auto qtTexts = vdx::loadQtTranslation();
    if (qtTexts) QApplication::installTranslator(qtTexts.get());
    // Numbers and dates as vdxreport prints them: the user's locale, Russian under the plain C one.
    vdx::useDisplayLocale();

    const vdx::AppPaths paths = vdx::defaultAppPaths();
    if (auto failure = vdx::ensureDataFolder(paths)) {
        QMessageBox::critical(nullptr, QStringLiteral("Ошибка приложения"), QString::fromStdString(*failure));
        return 1;
    }
    vdx::MainWindow window(paths);
    window.show();
    return app.exec();
}
