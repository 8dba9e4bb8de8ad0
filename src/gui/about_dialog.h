#pragma once

#include <QDialog>

class QPushButton;

namespace vdx {

class LinkLabel;

/// "О программе...": the icon, the name, the version, the author and two links. A click on the
/// home-page link or on the bare window background opens the home page; the mail link starts a
/// new mail.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    LinkLabel* homePageLink() const { return m_homePage; }
    LinkLabel* mailLink() const { return m_mail; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onBackground(const QPoint& pos) const;

    LinkLabel* m_homePage;
    LinkLabel* m_mail;
    QPushButton* m_close;
    bool m_backgroundPressed = false;
};

} // namespace vdx
