#pragma once

#include <QUrl>
#include <QWidget>

class QAction;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace vdx {

/// The program's own help window: the help document in a text browser, its contents (the
/// document's chapters and sections) as a tree beside it, and "Назад", "Вперёд" and
/// "Содержание" over both. Links to other places of the document move within it and can be
/// gone back over; links to web pages and mail addresses go to the system.
///
/// Controls by object name: "helpBrowser", "helpContents", "helpBack", "helpForward", "helpHome".
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    /// Shows a help document from its beginning; the contents are read from its headings.
    void openFile(const QString& file);

    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }

private:
    void buildContents();
    void contentsClicked(QTreeWidgetItem* item);
    void followSource(const QUrl& source);

    QTextBrowser* m_browser;
    QTreeWidget* m_contents;
    QSplitter* m_split;
    QAction* m_back;
    QAction* m_forward;
    QAction* m_home;
    QUrl m_file;
};

} // namespace vdx
