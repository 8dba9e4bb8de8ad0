/*
 * Builds a help window whose text browser shows one help document and whose tree lists that
 * document's second- and third-level headings, each tied to the anchor the heading carries.
 * openFile clears the browser history, loads the document and then rebuilds the tree from the
 * loaded document's blocks. Clicking a tree item sets the browser's source to the file's URL with
 * that anchor as fragment, and each source change in the browser marks the matching tree item in
 * return. m_file holds the open document's URL and is shared by openFile and contentsClicked.
 * Clicked links are resolved against the current source: local or scheme-less targets stay in the
 * browser, and any other goes to openAddress.
 */
#include "help_window.h"

#include "help_actions.h"

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace vdx {

namespace {

/// The first anchor name of a block's text, which is what a heading's id becomes.
QString anchorOf(const QTextBlock& block) {
    // Walks the block's fragments in order and returns the first name of the first non-empty
    // anchor list; a heading without any anchor yields an empty string, which buildContents skips.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QStringList names = it.fragment().charFormat().anchorNames();
        if (!names.isEmpty()) return names.front();
    }
    return {};
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Помощь - Vardex Анализатор трафика"));
    resize(900, 640);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"));
    m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"));
    m_home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Содержание"));
    m_back->setObjectName(QStringLiteral("helpBack"));
    m_forward->setObjectName(QStringLiteral("helpForward"));
    m_home->setObjectName(QStringLiteral("helpHome"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    // Both start disabled; the backwardAvailable and forwardAvailable connections below switch
    // them as the browser's history fills or empties.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("helpContents"));
    m_contents->setHeaderLabel(QStringLiteral("Содержание"));
    m_contents->header()->hide();
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // Places in the document are followed here; web pages and mail go to the system.
    m_browser->setOpenLinks(false);

    m_split = new QSplitter(Qt::Horizontal, this);
    QSplitter* split = m_split;
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    // Only the browser, at index 1, takes extra width when the window grows; buildContents
    // replaces the 240/660 split once a document has been read.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 660});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_home, &QAction::triggered, m_browser, &QTextBrowser::home);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::followSource);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Resolving against the current source turns a relative link such as "#intro" into the
        // open file with that fragment, so it counts as a local file and stays in the browser.
        const QUrl target = m_browser->source().resolved(link);
        if (target.isLocalFile() || target.scheme().isEmpty())
            m_browser->setSource(target);
        else
            openAddress(this, link);
    });
    connect(m_contents, &QTreeWidget::itemClicked, this, &HelpWindow::contentsClicked);
    connect(m_contents, &QTreeWidget::itemActivated, this, &HelpWindow::contentsClicked);
}

void HelpWindow::openFile(const QString& file) {
    const QUrl url = QUrl::fromLocalFile(file);
    // Opening the file already shown only returns to its start, keeping its history and the built
    // tree.
    if (url == m_file) {
        m_browser->home();
        return;
    }
    m_file = url;
    // Cleared before loading, so Back cannot lead into the previously opened document.
    m_browser->clearHistory();
    m_browser->setSource(url);
    // Must follow setSource: the headings are read from the browser's document, which has just
    // been loaded.
    buildContents();
}

void HelpWindow::buildContents() {
    // Chapters are the document's second-level headings, sections its third-level ones.
    m_contents->clear();
    QTreeWidgetItem* chapter = nullptr;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level != 2 && level != 3) continue;
        const QString anchor = anchorOf(block);
        // A heading without an anchor is left out, because a tree item can reach its place only by
        // anchor.
        if (anchor.isEmpty()) continue;
        QTreeWidgetItem* item =
            level == 2 || !chapter ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(chapter);
        if (level == 2) chapter = item;
        item->setText(0, block.text().simplified());
        item->setData(0, Qt::UserRole, anchor);
    }
    m_contents->expandAll();
    // The contents as wide as their longest entry, up to two fifths of the window.
    m_contents->resizeColumnToContents(0);
    // Example: a 180-pixel column, 20 of indentation, a 1-pixel frame on each side and a 15-pixel
    // scroll bar ask for 217; in a 900-wide window the limit is 360, so the tree gets 217 and the
    // browser 683.
    const int wanted = m_contents->columnWidth(0) + m_contents->indentation() + 2 * m_contents->frameWidth() +
                       m_contents->verticalScrollBar()->sizeHint().width();
    // A window narrower than 600 counts as 600, so the limit never falls below 240.
    const int total = std::max(width(), 600);
    const int left = std::min(wanted, total * 2 / 5);
    m_split->setSizes({left, total - left});
}

void HelpWindow::contentsClicked(QTreeWidgetItem* item) {
    if (!item) return;
    QUrl target = m_file;
    target.setFragment(item->data(0, Qt::UserRole).toString());
    // Only a different target is set, so clicking the item already shown does nothing.
    if (target != m_browser->source()) m_browser->setSource(target);
}

void HelpWindow::followSource(const QUrl& source) {
    // The tree marks the chapter or section shown, if the place is one.
    const QString anchor = source.fragment();
    // Every item is compared, chapters and sections alike, and the first match wins; a source
    // without a fragment matches nothing, because buildContents never stores an empty anchor, and
    // the selection is cleared.
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == anchor) {
            m_contents->setCurrentItem(*it);
            return;
        }
    m_contents->clearSelection();
}

} // namespace vdx
