/*
 * Implements the Prompts interface with Qt's standard modal dialogs: a yes/no question, a critical
 * message box, folder and file choosers, and a colour picker. Each call blocks until the user
 * answers.
 */
#include "widget_prompts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace vdx {

bool WidgetPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
    // Yes is the default button; any other answer, including closing the box, returns false.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void WidgetPrompts::tell(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::critical(parent, caption, text);
}

QString WidgetPrompts::chooseFolder(QWidget* parent, const QString& text, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, text, start);
}

QString WidgetPrompts::chooseFile(QWidget* parent, const QString& title, const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filters);
}

std::optional<QColor> WidgetPrompts::chooseColour(QWidget* parent, const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, parent);
    // QColorDialog returns an invalid colour on cancel, and that case is passed on as nullopt.
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

} // namespace vdx
