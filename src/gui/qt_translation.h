#pragma once

#include <QTranslator>

#include <memory>

namespace vdx {

/// Qt's own Russian texts (file, colour and font choosers, standard buttons, context menus of
/// edits) from the system's Qt translations; null when they are not installed. The program's
/// texts are Russian whatever the locale, so Qt's are too.
std::unique_ptr<QTranslator> loadQtTranslation();

} // namespace vdx
