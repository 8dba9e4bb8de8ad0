#include "main_window.h"

#include "present/regional.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

namespace {

// Regional separators come from the user's locale; month abbreviations are always English.
void applyLocale() {
    const QLocale locale = QLocale::system();
    vdx::RegionalFormat& r = vdx::regional();
    r.groupSeparator = locale.groupSeparator().toStdString();
    r.decimalSeparator = locale.decimalPoint().toStdString();
    r.shortMonthNames = vdx::englishShortMonthNames();
}

const char* const kUsage = "usage: vdxanalyzer [--path DIR --mask TEMPLATE [--host-path DIR --host-mask TEMPLATE]]\n";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vdxAnalyzer"));
    QApplication::setApplicationVersion(QStringLiteral("0.1.0.0"));
    applyLocale();

    vdx::LogSource source;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const std::string v = args[++i].toStdString();
        if (a == QLatin1String("--path"))
            source.path = v;
        else if (a == QLatin1String("--mask"))
            source.mask = v;
        else if (a == QLatin1String("--host-path"))
            source.hostPath = v;
        else if (a == QLatin1String("--host-mask"))
            source.hostMask = v;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    vdx::MainWindow window;
    window.setLogSource(source);
    window.show();
    return app.exec();
}
