#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace vdx {

/// The questions, messages and choosers the options dialog puts in front of the user. The dialog
/// asks through this interface so that its behaviour can be driven without modal windows.
class Prompts {
public:
    virtual ~Prompts() = default;

    /// A question with the answers Yes and No; true for Yes.
    virtual bool ask(QWidget* parent, const QString& caption, const QString& text) = 0;
    /// A message with the answer OK.
    virtual void tell(QWidget* parent, const QString& caption, const QString& text) = 0;
    /// A folder, or an empty text when the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& text, const QString& start) = 0;
    /// A file to open, or an empty text when the user cancelled. filters as QFileDialog takes them.
    virtual QString chooseFile(QWidget* parent, const QString& title, const QString& filters) = 0;
    /// Any colour, or nothing when the user cancelled.
    virtual std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) = 0;
};

} // namespace vdx
