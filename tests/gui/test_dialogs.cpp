#include "about_dialog.h"
#include "app_info.h"
#include "copy_dialog.h"
#include "help_actions.h"
#include "hints.h"
#include "link_label.h"
#include "named_child.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

using namespace vdx;

namespace {

template <typename T> T* child(const QWidget& w, const char* name) {
    return test::namedChild<T>(w, name);
}

// Replaces the system's address opener for one test and keeps what would have been opened.
class OpenedUrls {
public:
    OpenedUrls() : m_saved(urlOpener()) {
        urlOpener() = [this](const QUrl& url) {
            urls.push_back(url);
            return true;
        };
    }
    ~OpenedUrls() { urlOpener() = m_saved; }
    std::vector<QUrl> urls;

private:
    UrlOpener m_saved;
};

// ---- copy dialog ---------------------------------------------------------------------------------

struct CopyDefaultsCase {
    Settings::CopyOptions defaults;
};

class CopyDialogDefaults : public ::testing::TestWithParam<CopyDefaultsCase> {};

TEST_P(CopyDialogDefaults, BoxesStartFromTheSettingsAndTheUnitOnBytes) {
    const Settings::CopyOptions& d = GetParam().defaults;
    CopyDialog dlg(d, nullptr);
    const ReportOptions o = dlg.options();
    EXPECT_EQ(o.sources, d.SRC);
    EXPECT_EQ(o.destinations, d.DST);
    EXPECT_EQ(o.total, d.Total);
    EXPECT_EQ(o.onlySelected, d.OnlySel);
    EXPECT_EQ(o.chooseFormat, d.Format);
    EXPECT_EQ(o.unit, SizeUnit::Bytes);
    EXPECT_EQ(child<QGroupBox>(dlg, "rgFS")->isEnabled(), d.Format);
    EXPECT_TRUE(child<QRadioButton>(dlg, "rgFSBytes")->isChecked());
}

INSTANTIATE_TEST_SUITE_P(CopyDialog, CopyDialogDefaults,
                         ::testing::Values(CopyDefaultsCase{Settings::CopyOptions{}},
                                           CopyDefaultsCase{{false, true, true, false, true}},
                                           CopyDefaultsCase{{true, false, false, true, false}}));

TEST(CopyDialog, UnitGroupFollowsChooseFormat) {
    CopyDialog dlg(Settings::CopyOptions{}, nullptr);
    auto* format = child<QCheckBox>(dlg, "cbFormat");
    auto* units = child<QGroupBox>(dlg, "rgFS");
    ASSERT_FALSE(units->isEnabled());
    format->click();
    EXPECT_TRUE(units->isEnabled());
    format->click();
    EXPECT_FALSE(units->isEnabled());
}

TEST(CopyDialog, OptionsFollowTheClickedControls) {
    const struct {
        const char* radio;
        SizeUnit unit;
    } cases[] = {{"rgFSKiloBytes", SizeUnit::KiloBytes},
                 {"rgFSMegaBytes", SizeUnit::MegaBytes},
                 {"rgFSBytes", SizeUnit::Bytes}};
    CopyDialog dlg(Settings::CopyOptions{}, nullptr);
    child<QCheckBox>(dlg, "cbSRC")->click();
    child<QCheckBox>(dlg, "cbOnlySel")->click();
    child<QCheckBox>(dlg, "cbFormat")->click();
    for (const auto& c : cases) {
        child<QRadioButton>(dlg, c.radio)->click();
        const ReportOptions o = dlg.options();
        EXPECT_FALSE(o.sources) << c.radio;
        EXPECT_TRUE(o.destinations) << c.radio;
        EXPECT_TRUE(o.total) << c.radio;
        EXPECT_TRUE(o.onlySelected) << c.radio;
        EXPECT_TRUE(o.chooseFormat) << c.radio;
        EXPECT_EQ(o.unit, c.unit) << c.radio;
    }
}

TEST(CopyDialog, OkAcceptsAndCloseButtonRejectsKeepingTheChoices) {
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    CopyDialog dlg(Settings::CopyOptions{}, &parent);

    dlg.show();
    child<QCheckBox>(dlg, "cbTotal")->click();
    dlg.close();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.options().total) << "choices last while the run goes on";

    dlg.show();
    const QPoint centre = dlg.frameGeometry().center();
    EXPECT_LE((centre - parent.frameGeometry().center()).manhattanLength(), 4) << "centred on the window";
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "fixed size";
    QTest::mouseClick(child<QPushButton>(dlg, "sbOk"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

// ---- link label ----------------------------------------------------------------------------------

// Pixels of the label that are clearly blue rather than grey or black.
int navyPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() - std::max(c.red(), c.green()) > 40) ++n;
        }
    return n;
}

// The box of every pixel that differs from the top-left corner (the background).
QRect inkBox(const QImage& img) {
    const QRgb bg = img.pixel(0, 0);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != bg) box |= QRect(x, y, 1, 1);
    return box;
}

// An underline is a row inked over nearly the whole width of the text; letters never are.
bool hasUnderline(const QImage& img) {
    const QRgb bg = img.pixel(0, 0);
    const QRect box = inkBox(img);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int inked = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            inked += img.pixel(x, y) != bg;
        if (inked * 10 >= box.width() * 9) return true;
    }
    return false;
}

class LinkLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(300, 100);
        m_link = new LinkLabel(QStringLiteral("Показать правила"), &m_window);
        m_link->move(20, 20);
        m_link->resize(m_link->sizeHint() + QSize(8, 8));
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // An earlier test may have left the pointer where the new label now lies.
        QTest::mouseMove(&m_window, QPoint(5, 5));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_link, &leave);
    }
    QImage look() { return m_link->grab().toImage(); }

    QWidget m_window;
    LinkLabel* m_link = nullptr;
};

TEST_F(LinkLabelTest, ClickedOnlyOnALeftPressAndReleaseInside) {
    const struct {
        Qt::MouseButton button;
        bool releaseInside;
        int clicks;
    } cases[] = {{Qt::LeftButton, true, 1}, {Qt::LeftButton, false, 0}, {Qt::RightButton, true, 0}};
    for (const auto& c : cases) {
        QSignalSpy spy(m_link, &LinkLabel::clicked);
        const QPoint inside = m_link->rect().center();
        QTest::mousePress(m_link, c.button, {}, inside);
        QTest::mouseRelease(m_link, c.button, {}, c.releaseInside ? inside : QPoint(-5, -5));
        EXPECT_EQ(spy.count(), c.clicks) << int(c.button) << c.releaseInside;
    }
}

TEST_F(LinkLabelTest, NavyAndUnderlinedOnlyUnderThePointer) {
    const QImage idle = look();
    EXPECT_EQ(navyPixels(idle), 0);

    QTest::mouseMove(m_link, m_link->rect().center());
    ASSERT_TRUE(m_link->hovered());
    const QImage hover = look();
    EXPECT_GT(navyPixels(hover), 0);
    EXPECT_FALSE(hasUnderline(idle));
    EXPECT_TRUE(hasUnderline(hover));

    QTest::mouseMove(&m_window, QPoint(5, 5));
    EXPECT_FALSE(m_link->hovered());
    EXPECT_EQ(look(), idle);
}

TEST_F(LinkLabelTest, PressedLookOnlyWhenAskedFor) {
    for (bool pressLook : {false, true}) {
        m_link->setPressLook(pressLook);
        QTest::mouseMove(m_link, m_link->rect().center());
        const QImage up = look();
        QTest::mousePress(m_link, Qt::LeftButton, {}, m_link->rect().center());
        const QImage down = look();
        QTest::mouseRelease(m_link, Qt::LeftButton, {}, m_link->rect().center());
        if (pressLook) {
            EXPECT_EQ(inkBox(down), inkBox(up).translated(1, 1));
        } else {
            EXPECT_EQ(down, up);
        }
        EXPECT_EQ(look(), up) << "released";
    }
}

TEST_F(LinkLabelTest, ShadowFallsToTheLowerRightOrTheUpperLeft) {
    const QRect plain = inkBox(look());
    m_link->setShadowLowerRight(true);
    EXPECT_TRUE(m_link->shadowLowerRight());
    EXPECT_EQ(inkBox(look()), plain.adjusted(0, 0, 1, 1));
    m_link->setShadowLowerRight(false);
    EXPECT_FALSE(m_link->shadowLowerRight());
    EXPECT_EQ(inkBox(look()), plain.adjusted(-1, -1, 0, 0));
}

// ---- hints ---------------------------------------------------------------------------------------

TEST(Hints, ShortAndLongParts) {
    const struct {
        const char* hint;
        const char* shortPart;
        const char* longPart;
    } cases[] = {{"Показать все | Удалить фильтр", "Показать все", "Удалить фильтр"},
                 {"Выбор Log-файла", "Выбор Log-файла", ""},
                 {"a|b|c", "a", "b|c"},
                 {"|b", "", "b"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        const QString hint = QString::fromUtf8(c.hint);
        EXPECT_EQ(hintText(hint), QString::fromUtf8(c.shortPart)) << c.hint;
        EXPECT_EQ(hintLongText(hint), QString::fromUtf8(c.longPart)) << c.hint;
        QWidget w;
        setHint(&w, hint);
        EXPECT_EQ(w.toolTip(), QString::fromUtf8(c.shortPart)) << c.hint;
        EXPECT_EQ(w.statusTip(), QString::fromUtf8(c.longPart)) << c.hint;
    }
}

class HintWatcher : public QWidget {
public:
    std::vector<QEvent::Type> seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip || e->type() == QEvent::StatusTip) seen.push_back(e->type());
        return QWidget::event(e);
    }
};

TEST(Hints, SwitchLetsHintEventsThroughOnlyWhenOn) {
    HintSwitch::install();
    ASSERT_FALSE(hintsEnabled()) << "off by default";
    for (bool on : {false, true, false}) {
        setHintsEnabled(on);
        HintWatcher w;
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QStatusTipEvent status(QStringLiteral("Удалить фильтр"));
        QStatusTipEvent clear{QString()};
        QApplication::sendEvent(&w, &tip);
        QApplication::sendEvent(&w, &status);
        QApplication::sendEvent(&w, &clear);
        const std::vector<QEvent::Type> expected =
            on ? std::vector{QEvent::ToolTip, QEvent::StatusTip, QEvent::StatusTip}
               : std::vector{QEvent::StatusTip};
        EXPECT_EQ(w.seen, expected) << "hints " << on;
    }
    EXPECT_FALSE(hintsEnabled());
}

// ---- help actions --------------------------------------------------------------------------------

class HelpActions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_savedCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_savedCwd); }

    // Runs openHelp and closes the message box it shows, if any; returns its title and text.
    std::pair<QString, QString> runHelp() {
        std::pair<QString, QString> seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = {box->windowTitle(), box->text()};
                box->done(0);
            }
        });
        poll.start(0);
        openHelp(nullptr);
        return seen;
    }

    QTemporaryDir m_dir;
    QString m_savedCwd;
    OpenedUrls m_opened;
};

TEST_F(HelpActions, MissingHelpFileIsReportedAndNothingOpens) {
    const auto [title, text] = runHelp();
    EXPECT_EQ(title, QStringLiteral("Ошибка!"));
    EXPECT_EQ(text, QStringLiteral("Не найден файл помощи!\nvdxAnalyzer.chm"));
    EXPECT_TRUE(m_opened.urls.empty());
}

TEST_F(HelpActions, HelpFileOfTheWorkingFolderIsOpened) {
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("vdxAnalyzer.chm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto [title, text] = runHelp();
    EXPECT_TRUE(title.isEmpty()) << "no message";
    ASSERT_EQ(m_opened.urls.size(), 1u);
    EXPECT_EQ(m_opened.urls[0], QUrl::fromLocalFile(path));
}

TEST_F(HelpActions, HomePageAndMailGoToTheSystem) {
    openHomePage();
    writeToAuthor();
    ASSERT_EQ(m_opened.urls.size(), 2u);
    EXPECT_EQ(m_opened.urls[0], QUrl(QString::fromUtf8(app_info::kHomePage)));
    EXPECT_EQ(m_opened.urls[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(m_opened.urls[1].path(), QString::fromUtf8(app_info::kMail));
}

// ---- about window --------------------------------------------------------------------------------

class AboutDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dlg = std::make_unique<AboutDialog>();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    void TearDown() override { m_dlg.reset(); }
    void click(QWidget* w, QPoint pos) { QTest::mouseClick(w, Qt::LeftButton, {}, pos); }

    OpenedUrls m_opened;
    std::unique_ptr<AboutDialog> m_dlg;
};

TEST_F(AboutDialogTest, LinksOpenTheHomePageAndANewMail) {
    // The build's four numbers, as in the main window's caption.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(child<QLabel>(*m_dlg, "aboutVersion")->text())
                    .hasMatch());
    EXPECT_EQ(m_dlg->homePageLink()->toolTip(), m_dlg->homePageLink()->text());
    EXPECT_EQ(m_dlg->mailLink()->toolTip(), m_dlg->mailLink()->text());

    click(m_dlg->homePageLink(), m_dlg->homePageLink()->rect().center());
    click(m_dlg->mailLink(), m_dlg->mailLink()->rect().center());
    ASSERT_EQ(m_opened.urls.size(), 2u);
    EXPECT_EQ(m_opened.urls[0], homePageUrl());
    EXPECT_EQ(m_opened.urls[1], mailUrl());
}

TEST_F(AboutDialogTest, BackgroundClickOpensTheHomePageButAPlainLabelDoesNot) {
    auto* version = child<QLabel>(*m_dlg, "aboutVersion");
    click(version, version->rect().center());
    EXPECT_TRUE(m_opened.urls.empty()) << "a label is not background";

    const QPoint corner(2, 2);
    ASSERT_EQ(m_dlg->childAt(corner), nullptr);
    click(m_dlg.get(), corner);
    ASSERT_EQ(m_opened.urls.size(), 1u);
    EXPECT_EQ(m_opened.urls[0], homePageUrl());
}

TEST_F(AboutDialogTest, CloseButtonClosesIt) {
    QTest::mouseClick(child<QPushButton>(*m_dlg, "aboutClose"), Qt::LeftButton);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_TRUE(m_opened.urls.empty());
}

} // namespace
