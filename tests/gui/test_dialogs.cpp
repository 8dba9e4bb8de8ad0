/*
 * Checks the small dialogs and helpers the main window uses: the copy options dialog, the link
 * label, the split hint texts and their switch, Qt's translated texts, the help file lookup,
 * address opening and the about window. OpenedUrls swaps the shared urlOpener for a recorder for
 * one test's lifetime, so link and background clicks are checked without reaching the system.
 * MessageCatcher closes the modal box an action shows from inside that box's own event loop, so
 * the call returns and its title and text can be compared. The link label is judged by grabbed
 * images through the pixel helpers.
 */
#include "about_dialog.h"
#include "app_info.h"
#include "config/app_paths.h"
#include "copy_dialog.h"
#include "help_actions.h"
#include "hints.h"
#include "link_label.h"
#include "named_child.h"
#include "qt_translation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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

// Object-name lookup on a widget through the shared helper; a missing child fails the test and
// gives null.
template <typename T> T* child(const QWidget& w, const char* name) {
    return test::namedChild<T>(w, name);
}

// Replaces the system's address opener for one test and keeps what would have been opened.
class OpenedUrls {
public:
    // The saved opener is taken before the replacement; the recorder returns true so callers see a
    // success, and it captures this, so the object must outlive every call made through it.
    OpenedUrls() : m_saved(urlOpener()) {
        urlOpener() = [this](const QUrl& url) {
            urls.push_back(url);
            return true;
        };
    }
    // Restoring here also undoes any opener a test sets by hand, as the address test does with one
    // that always fails.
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

// Each report option starts from its settings flag, while the unit always starts on bytes whatever
// the settings; the unit group is enabled exactly when Format is set.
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

// The default settings plus two lists that are each other's opposite, so every flag is tried both
// ways.
INSTANTIATE_TEST_SUITE_P(CopyDialog, CopyDialogDefaults,
                         ::testing::Values(CopyDefaultsCase{Settings::CopyOptions{}},
                                           CopyDefaultsCase{{false, true, true, false, true}},
                                           CopyDefaultsCase{{true, false, false, true, false}}));

// With default settings Format is off, so the unit group starts disabled; each click on cbFormat
// flips it.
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

// The clicks toggle from the defaults, so these expectations mean sources starts on and
// only-selected off. cbFormat is clicked before the radios because the unit group, and its radios,
// are disabled until it is on.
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

// The parent is shown with a known geometry so centring can be measured; the dialog is shown
// twice, once closed and once accepted.
TEST(CopyDialog, OkAcceptsAndCloseButtonRejectsKeepingTheChoices) {
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    CopyDialog dlg(Settings::CopyOptions{}, &parent);

    dlg.show();
    child<QCheckBox>(dlg, "cbTotal")->click();
    // Closing is a rejection, yet the unchecked Total box stays in options for the next showing.
    dlg.close();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.options().total) << "choices last while the run goes on";

    dlg.show();
    const QPoint centre = dlg.frameGeometry().center();
    // Within 4 pixels by Manhattan distance, to allow for frame rounding.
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
    // The top-left pixel is taken as background; the result is an empty rect when no pixel
    // differs.
    const QRgb bg = img.pixel(0, 0);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != bg) box |= QRect(x, y, 1, 1);
    return box;
}

// An underline is a row inked over nearly the whole width of the text; letters never are.
bool hasUnderline(const QImage& img) {
    // A row counts as an underline when at least nine tenths of the ink box's width is inked;
    // inked * 10 >= width * 9 keeps it in integers, so a box 100 pixels wide needs 90.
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
    // The label gets 8 pixels beyond its size hint so a one-pixel shift or shadow still falls
    // inside the grabbed image.
    void SetUp() override {
        m_window.resize(300, 100);
        m_link = new LinkLabel(QStringLiteral("Показать правила"), &m_window);
        m_link->move(20, 20);
        m_link->resize(m_link->sizeHint() + QSize(8, 8));
        m_window.show();
        // Grabs are compared pixel by pixel, so the window must be exposed before any is taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // An earlier test may have left the pointer where the new label now lies.
        QTest::mouseMove(&m_window, QPoint(5, 5));
        // Moving the pointer away may not reach the label, so an explicit Leave clears any hover
        // state before the test looks.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_link, &leave);
    }
    // The label as drawn now, for comparison with other states.
    QImage look() { return m_link->grab().toImage(); }

    QWidget m_window;
    LinkLabel* m_link = nullptr;
};

// A left press released inside clicks once; released outside at (-5, -5), or pressed with the
// right button, it does not.
TEST_F(LinkLabelTest, ClickedOnlyOnALeftPressAndReleaseInside) {
    const struct {
        Qt::MouseButton button;
        bool releaseInside;
        int clicks;
    } cases[] = {{Qt::LeftButton, true, 1}, {Qt::LeftButton, false, 0}, {Qt::RightButton, true, 0}};
    for (const auto& c : cases) {
        // A fresh spy per case so each count covers only that case.
        QSignalSpy spy(m_link, &LinkLabel::clicked);
        const QPoint inside = m_link->rect().center();
        QTest::mousePress(m_link, c.button, {}, inside);
        QTest::mouseRelease(m_link, c.button, {}, c.releaseInside ? inside : QPoint(-5, -5));
        EXPECT_EQ(spy.count(), c.clicks) << int(c.button) << c.releaseInside;
    }
}

// Idle the label has no navy pixels and no underline; under the pointer it has both; moving away
// gives back exactly the idle image.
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

// Without the press look, pressing changes nothing drawn; with it the ink moves one pixel right
// and down. Either way release restores the up image.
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

// The shadow widens the ink box by one pixel at the right and bottom, or at the left and top.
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
    // The hint splits at its first bar only, with the spaces around the bar dropped: short part
    // before, long part after, and no bar means no long part.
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
        // setHint puts the short part in the tooltip and the long part in the status tip.
        EXPECT_EQ(w.toolTip(), QString::fromUtf8(c.shortPart)) << c.hint;
        EXPECT_EQ(w.statusTip(), QString::fromUtf8(c.longPart)) << c.hint;
    }
}

// Records the tooltip and status-tip events that reach event(), so any swallowed earlier never
// appear.
class HintWatcher : public QWidget {
public:
    std::vector<QEvent::Type> seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip || e->type() == QEvent::StatusTip) seen.push_back(e->type());
        return QWidget::event(e);
    }
};

// Widgets of the owner and of a window it owns are watched; a widget outside it is not. While the
// switch is off, the tooltip and one of the two status-tip events are kept out, and only one
// status tip gets through.
TEST(Hints, SwitchLetsHintEventsOfItsOwnWindowThroughOnlyWhenOn) {
    QWidget owner;
    HintSwitch hints(&owner);
    // A window of the owner's (a dialog, the rules window) is watched too; a stranger is not.
    QWidget ownedWindow(&owner, Qt::Window);
    auto* inOwner = new HintWatcher;
    inOwner->setParent(&owner);
    auto* inOwnedWindow = new HintWatcher;
    inOwnedWindow->setParent(&ownedWindow);
    HintWatcher stranger;
    ASSERT_FALSE(hints.enabled()) << "off by default";
    QSignalSpy changed(&hints, &HintSwitch::enabledChanged);
    // The first false leaves an already-off switch unchanged, so only the two real changes signal.
    for (bool on : {false, true, false}) {
        hints.setEnabled(on);
        for (HintWatcher* w : {inOwner, inOwnedWindow, &stranger}) {
            w->seen.clear();
            QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
            QStatusTipEvent status(QStringLiteral("Удалить фильтр"));
            QStatusTipEvent clear{QString()};
            QApplication::sendEvent(w, &tip);
            QApplication::sendEvent(w, &status);
            QApplication::sendEvent(w, &clear);
            const bool passes = on || w == &stranger;
            const std::vector<QEvent::Type> expected =
                passes ? std::vector{QEvent::ToolTip, QEvent::StatusTip, QEvent::StatusTip}
                       : std::vector{QEvent::StatusTip};
            EXPECT_EQ(w->seen, expected) << "hints " << on << (w == &stranger ? " stranger" : " watched");
        }
    }
    EXPECT_EQ(changed.count(), 2) << "off to on and back; setting the same state says nothing";
}

// ---- Qt's own texts ------------------------------------------------------------------------------

TEST(QtTexts, QtsOwnButtonsAndChoosersSpeakRussian) {
    // The translator is removed before the checks, so the application is back to normal whatever
    // they find.
    const auto translator = loadQtTranslation();
    ASSERT_NE(translator, nullptr) << "the set-up scripts install Qt's translations";
    QApplication::installTranslator(translator.get());
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    QFileDialog chooser;
    // Qt's own dialog, so the accept label comes from Qt's translated texts rather than the
    // platform's.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    const QString open = chooser.labelText(QFileDialog::Accept);
    QApplication::removeTranslator(translator.get());
    EXPECT_EQ(cancel, QStringLiteral("Отмена"));
    EXPECT_EQ(open, QStringLiteral("&Открыть"));
}

// ---- help actions --------------------------------------------------------------------------------

// Closes the message box that an action shows, if any, and keeps its title and text.
class MessageCatcher {
public:
    // A zero-interval timer fires inside the modal box's event loop; it keeps the title and text
    // and closes the box with done so the blocked call returns.
    MessageCatcher() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->done(0);
            }
        });
        m_poll.start(0);
    }
    QString title, text;

private:
    QTimer m_poll;
};

// findHelpFile returns the path in the first listed folder that holds the file, and an empty
// string when none does.
TEST(HelpFile, IsTakenFromTheFirstFolderThatHoldsIt) {
    QTemporaryDir first, second;
    // Opening for writing creates an empty file, which is enough to be found.
    const auto put = [](const QTemporaryDir& dir) {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("vdxAnalyzer.html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(findHelpFile({first.path(), second.path()}), QString());
    put(second);
    EXPECT_EQ(findHelpFile({first.path(), second.path()}), QDir(second.path()).filePath("vdxAnalyzer.html"));
    put(first);
    EXPECT_EQ(findHelpFile({first.path(), second.path()}), QDir(first.path()).filePath("vdxAnalyzer.html"));
    EXPECT_EQ(helpMissingText(), QStringLiteral("Не найден файл помощи!\nvdxAnalyzer.html"));
}

TEST(Addresses, GoToTheSystemAndAFailureIsSaidInAMessage) {
    OpenedUrls opened;
    // openAddress passes the address to the opener and returns its answer; an empty address
    // returns false without calling the opener, so only one is recorded.
    EXPECT_TRUE(openAddress(nullptr, QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_FALSE(openAddress(nullptr, QUrl())) << "no address: nothing to open, nothing to say";
    ASSERT_EQ(opened.urls.size(), 1u);

    // Now every opening fails, and openAddress must report it in a box titled with a warning.
    urlOpener() = [](const QUrl&) { return false; };
    for (const char* address : {"https://example.org/", "mailto:someone@example.org"}) {
        MessageCatcher message;
        EXPECT_FALSE(openAddress(nullptr, QUrl(QString::fromLatin1(address))));
        EXPECT_EQ(message.title, QStringLiteral("Внимание!")) << address;
        // For a mail address the text carries the address without its scheme; otherwise the whole
        // URL.
        EXPECT_TRUE(message.text.contains(QUrl(QString::fromLatin1(address)).scheme() == "mailto"
                                              ? QStringLiteral("someone@example.org")
                                              : QStringLiteral("https://example.org/")))
            << message.text.toStdString();
    }
}

// ---- about window --------------------------------------------------------------------------------

AboutFacts factsWithAddresses(bool addresses) {
    // Facts of this build with fixed paths, and the addresses either set or empty so the no-link
    // case can be built.
    AboutFacts facts = AboutFacts::ofThisBuild(AppPaths{"/srv/vdx/data", "/srv/vdx/vdxAnalyzer.ini"});
    facts.homePage = addresses ? QUrl(QStringLiteral("https://example.org/vdx/")) : QUrl();
    facts.mail = addresses ? QUrl(QStringLiteral("mailto:vdx@example.org")) : QUrl();
    return facts;
}

class AboutDialogTest : public ::testing::Test {
protected:
    // The dialog is shown and exposed before any test clicks on it.
    void open(bool addresses) {
        m_dlg = std::make_unique<AboutDialog>(factsWithAddresses(addresses));
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    // The dialog goes before the fixture restores the opener.
    void TearDown() override { m_dlg.reset(); }
    void click(QWidget* w, QPoint pos) { QTest::mouseClick(w, Qt::LeftButton, {}, pos); }

    OpenedUrls m_opened;
    std::unique_ptr<AboutDialog> m_dlg;
};

TEST_F(AboutDialogTest, ShowsTheVersionLicenceAndWhereTheFilesAre) {
    open(true);
    // The build's four numbers, as in the main window's caption.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(child<QLabel>(*m_dlg, "aboutVersion")->text())
                    .hasMatch());
    // The version is four dot-separated numbers, and the paths shown are exactly those given in
    // the facts.
    EXPECT_TRUE(child<QLabel>(*m_dlg, "aboutLicence")->text().startsWith(QStringLiteral("MIT")));
    EXPECT_EQ(child<QLabel>(*m_dlg, "aboutDataFolder")->text(), QStringLiteral("/srv/vdx/data"));
    EXPECT_EQ(child<QLabel>(*m_dlg, "aboutSettingsFile")->text(), QStringLiteral("/srv/vdx/vdxAnalyzer.ini"));
    EXPECT_FALSE(child<QLabel>(*m_dlg, "aboutAuthor")->text().isEmpty());
}

TEST_F(AboutDialogTest, LinksOpenTheHomePageAndANewMail) {
    open(true);
    // The home page link's tooltip is the full URL; the mail link's is the address without its
    // scheme.
    EXPECT_EQ(m_dlg->homePageLink()->toolTip(), QStringLiteral("https://example.org/vdx/"));
    EXPECT_EQ(m_dlg->mailLink()->toolTip(), QStringLiteral("vdx@example.org"));

    click(m_dlg->homePageLink(), m_dlg->homePageLink()->rect().center());
    click(m_dlg->mailLink(), m_dlg->mailLink()->rect().center());
    // Each click is recorded in order.
    ASSERT_EQ(m_opened.urls.size(), 2u);
    EXPECT_EQ(m_opened.urls[0], QUrl(QStringLiteral("https://example.org/vdx/")));
    EXPECT_EQ(m_opened.urls[1], QUrl(QStringLiteral("mailto:vdx@example.org")));
}

// A click on a plain label opens nothing; a click on the bare dialog at (2, 2), where no child
// lies, opens the home page.
TEST_F(AboutDialogTest, BackgroundClickOpensTheHomePageButAPlainLabelDoesNot) {
    open(true);
    auto* version = child<QLabel>(*m_dlg, "aboutVersion");
    click(version, version->rect().center());
    EXPECT_TRUE(m_opened.urls.empty()) << "a label is not background";

    const QPoint corner(2, 2);
    ASSERT_EQ(m_dlg->childAt(corner), nullptr);
    click(m_dlg.get(), corner);
    ASSERT_EQ(m_opened.urls.size(), 1u);
    EXPECT_EQ(m_opened.urls[0], QUrl(QStringLiteral("https://example.org/vdx/")));
}

// With empty addresses the links are not created at all, and a background click has nothing to
// open.
TEST_F(AboutDialogTest, WithoutAddressesThereAreNoLinksAndTheBackgroundOpensNothing) {
    open(false);
    EXPECT_EQ(m_dlg->homePageLink(), nullptr);
    EXPECT_EQ(m_dlg->mailLink(), nullptr);
    EXPECT_EQ(m_dlg->findChild<QWidget*>(QStringLiteral("aboutHomePage")), nullptr);
    click(m_dlg.get(), QPoint(2, 2));
    EXPECT_TRUE(m_opened.urls.empty());
}

// The close button hides the dialog and opens nothing.
TEST_F(AboutDialogTest, CloseButtonClosesIt) {
    open(true);
    QTest::mouseClick(child<QPushButton>(*m_dlg, "aboutClose"), Qt::LeftButton);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_TRUE(m_opened.urls.empty());
}

} // namespace
