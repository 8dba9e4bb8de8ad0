#pragma once

#include "prompts.h"

namespace vdx {

/// The prompts as the window system's message boxes and file, folder and colour dialogs.
class WidgetPrompts : public Prompts {
public:
    bool ask(QWidget* parent, const QString& caption, const QString& text) override;
    void tell(QWidget* parent, const QString& caption, const QString& text) override;
    QString chooseFolder(QWidget* parent, const QString& text, const QString& start) override;
    QString chooseFile(QWidget* parent, const QString& title, const QString& filters) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
};

} // namespace vdx
