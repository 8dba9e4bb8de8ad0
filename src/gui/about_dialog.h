#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QPushButton;

namespace vdx {

class LinkLabel;
struct AppPaths;

/// What the about window tells.
struct AboutFacts {
    QString version;
    QString licence;
    QString author;
    /// The data folder and the settings file the program uses.
    QString dataFolder;
    QString settingsFile;
    /// Empty when the build names none: the window then shows no such line.
    QUrl homePage;
    QUrl mail;

    /// This program's facts, its files as the paths give them.
    static AboutFacts ofThisBuild(const AppPaths& paths);
};

/// "О программе...": the icon, the name, the version, the licence, the author, where the data
/// folder and the settings file are, and the home page and mail links when there are any. A
/// click on the home-page link or on the bare window background opens the home page; the mail
/// link starts a new mail.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const AboutFacts& facts, QWidget* parent = nullptr);

    /// Null when there is no such link.
    LinkLabel* homePageLink() const { return m_homePage; }
    LinkLabel* mailLink() const { return m_mail; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onBackground(const QPoint& pos) const;

    AboutFacts m_facts;
    LinkLabel* m_homePage = nullptr;
    LinkLabel* m_mail = nullptr;
    QPushButton* m_close;
    bool m_backgroundPressed = false;
};

} // namespace vdx
