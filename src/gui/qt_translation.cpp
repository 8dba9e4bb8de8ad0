/*
 * Loads Qt's own Russian qtbase translation from the installed translations folder and returns
 * null when it cannot be loaded.
 */
#include "qt_translation.h"

#include <QLibraryInfo>
#include <QLocale>

namespace vdx {

std::unique_ptr<QTranslator> loadQtTranslation() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

} // namespace vdx
