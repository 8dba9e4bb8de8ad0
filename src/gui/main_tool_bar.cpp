/*
 * Builds the main tool bar: a period menu, two date pickers, the action buttons and a help menu,
 * and passes button clicks on as its own signals. Period presets come from periodPresets():
 * choosing one computes the period for today and writes it into both pickers through setPeriod.
 * Finishing an edit or picking a calendar day runs afterFirstDayPicked or afterLastDayPicked on
 * the pickers' current pair and writes the result back. setBusy and setDownloading swap captions
 * and icons and disable controls during an analysis run or an FTP download. The download remembers
 * which controls it disabled, so it re-enables only those.
 */
#include "main_tool_bar.h"

#include "gui_text.h"
#include "hints.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace vdx {

MainToolBar::MainToolBar(QWidget* parent) : QToolBar(QStringLiteral("main"), parent) {
    setObjectName(QStringLiteral("toolBar"));
    setMovable(false);
    setFloatable(false);
    // With the bar fixed in place, its toggle action is disabled as well, so the bar cannot be
    // hidden through it.
    toggleViewAction()->setEnabled(false);

    sbPeriod = new QToolButton(this);
    sbPeriod->setObjectName(QStringLiteral("sbPeriod"));
    sbPeriod->setText(QStringLiteral("Период с"));
    sbPeriod->setPopupMode(QToolButton::InstantPopup);
    sbPeriod->setMenu(buildPeriodMenu());
    addWidget(sbPeriod);

    dtpBegin = new QDateEdit(this);
    dtpEnd = new QDateEdit(this);
    for (QDateEdit* d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        // The month names of the locale the numbers follow (the default locale).
        d->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    }
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    // The corrections follow a choice in the calendar or the end of typing, not every keystroke.
    connect(dtpBegin->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &MainToolBar::firstDayPicked, Qt::QueuedConnection); });
    connect(dtpEnd->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &MainToolBar::lastDayPicked, Qt::QueuedConnection); });
    connect(dtpBegin, &QDateEdit::editingFinished, this, &MainToolBar::firstDayPicked);
    connect(dtpEnd, &QDateEdit::editingFinished, this, &MainToolBar::lastDayPicked);
    addWidget(dtpBegin);
    addWidget(new QLabel(QStringLiteral(" по "), this));
    addWidget(dtpEnd);

    const auto button = [this](const QString& caption, const QString& hint, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // As wide as the caption needs, so that the whole bar fits the smallest window.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) +
                           22);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setHint(b, hint);
        addWidget(b);
        return b;
    };
    sbAnaliz =
        button(QStringLiteral("&Aнализ"), QStringLiteral("Выполнить анализ выбранных файлов"), "sbAnaliz");
    sbAnaliz->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // 18 more pixels make room for the play icon beside the caption.
    sbAnaliz->setMinimumWidth(sbAnaliz->minimumWidth() + 18);
    sbFTP = button(QStringLiteral("FTP"),
                   QStringLiteral("Закачать Log-файлы с вашего FTP-сервера используя текущую маску файлов"),
                   "sbFTP");
    sbClear = button(QStringLiteral("Очистить"), QStringLiteral("Удалить все данные"), "sbClear");
    sbOpt = button(QStringLiteral("Опции"), QStringLiteral("Параметры программы"), "sbOpt");
    sbExit = button(QStringLiteral("Вы&xод"), QStringLiteral("Выход из программы"), "sbExit");
    // Only "Вы&xод" may grow and take the bar's spare width; the other buttons keep their fixed
    // size.
    sbExit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    sbHelp = new QToolButton(this);
    sbHelp->setObjectName(QStringLiteral("sbHelp"));
    sbHelp->setText(QStringLiteral("?"));
    sbHelp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbHelp->setPopupMode(QToolButton::InstantPopup);
    setHint(sbHelp, QStringLiteral("Помощь"));
    sbHelp->setMenu(buildHelpMenu());
    addWidget(sbHelp);

    connect(sbAnaliz, &QPushButton::clicked, this, &MainToolBar::analyseClicked);
    connect(sbFTP, &QPushButton::clicked, this, &MainToolBar::ftpClicked);
    connect(sbClear, &QPushButton::clicked, this, &MainToolBar::clearClicked);
    connect(sbExit, &QPushButton::clicked, this, &MainToolBar::exitClicked);
    // Both pickers start on today's date; no preset's period is computed here.
    setPeriod(localToday(), localToday());
}

QMenu* MainToolBar::buildPeriodMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("periodMenu"));
    const auto monthCaptions = monthItemCaptions(localToday());
    // Indexed by the preset's menu level: level 0 adds its actions straight to the top menu, and
    // levels 1 to 3 get a submenu when their first preset arrives, so submenus appear in the order
    // the presets first use them.
    QMenu* submenus[4] = {menu, nullptr, nullptr, nullptr};
    QActionGroup* groups[4] = {};
    const auto presets = periodPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        const PeriodPreset& preset = presets[i];
        const int level = int(preset.menu);
        if (!submenus[level]) submenus[level] = menu->addMenu(fromUtf8(presetMenuCaption(preset.menu)));
        if (!groups[level]) {
            // One exclusive group per menu, so each menu shows at most one checked preset; groups
            // in different menus are independent of each other.
            groups[level] = new QActionGroup(submenus[level]);
            groups[level]->setExclusive(true);
        }
        // Month presets take their caption from monthItemCaptions by tag, with tag 1 naming the
        // first entry; the other presets use their own caption.
        const QString caption = preset.rule == PresetRule::Month
                                    ? QString::fromStdString(monthCaptions[size_t(preset.tag - 1)])
                                    : fromUtf8(preset.caption);
        QAction* action = submenus[level]->addAction(caption);
        action->setCheckable(true);
        action->setData(fromUtf8(preset.key));
        action->setChecked(preset.key == kInitialPresetKey);
        groups[level]->addAction(action);
        // The preset's index is captured; presetChosen looks the preset up again and ignores an
        // index outside the list.
        connect(action, &QAction::triggered, this, [this, i] { presetChosen(int(i)); });
    }
    return menu;
}

QMenu* MainToolBar::buildHelpMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("helpMenu"));
    m_help = menu->addAction(QStringLiteral("Помощь"));
    m_help->setShortcut(QKeySequence::HelpContents);
    m_homePage = menu->addAction(QStringLiteral("Домашняя страница"));
    m_mail = menu->addAction(QStringLiteral("Написать автору"));
    menu->addSeparator();
    m_about = menu->addAction(QStringLiteral("О программе..."));
    return menu;
}

Period MainToolBar::period() const {
    return {fromQDate(dtpBegin->date()), fromQDate(dtpEnd->date())};
}

void MainToolBar::setPeriod(DateTime first, DateTime last) {
    dtpBegin->setDate(toQDate(first));
    dtpEnd->setDate(toQDate(last));
}

void MainToolBar::setBusy(bool busy) {
    sbAnaliz->setText(busy ? QStringLiteral("Стоп!") : QStringLiteral("&Aнализ"));
    sbAnaliz->setIcon(style()->standardIcon(busy ? QStyle::SP_BrowserStop : QStyle::SP_MediaPlay));
    sbClear->setEnabled(!busy);
    sbOpt->setEnabled(!busy);
    // The download would replace the logs the run reads: it waits for the run's end.
    sbFTP->setEnabled(!busy);
}

void MainToolBar::showStopRequested() {
    sbAnaliz->setText(QStringLiteral("&Aнализ"));
}

void MainToolBar::setDownloading(bool downloading) {
    if (downloading) {
        // The FTP icon is saved before the stop image replaces it, and it is restored when the
        // download ends.
        m_ftpIcon = sbFTP->icon();
        sbFTP->setText(QStringLiteral("Стоп!"));
        sbFTP->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
        m_disabledByDownload.clear();
        // Only controls enabled at this moment are disabled and remembered; during an analysis,
        // for example, sbClear is already off, so it is not listed and stays off afterwards.
        for (QWidget* control :
             std::initializer_list<QWidget*>{sbPeriod, dtpBegin, dtpEnd, sbAnaliz, sbClear, sbOpt, sbHelp})
            if (control->isEnabled()) {
                control->setEnabled(false);
                m_disabledByDownload.push_back(control);
            }
        return;
    }
    // The caption goes back through the same method a stop request uses.
    showDownloadStopped();
    sbFTP->setIcon(m_ftpIcon);
    for (QWidget* control : m_disabledByDownload)
        control->setEnabled(true);
    m_disabledByDownload.clear();
}

void MainToolBar::showDownloadStopped() {
    sbFTP->setText(QStringLiteral("FTP"));
}

void MainToolBar::presetChosen(int presetIndex) {
    const auto presets = periodPresets();
    if (presetIndex < 0 || size_t(presetIndex) >= presets.size()) return;
    const Period p = presetPeriod(presets[size_t(presetIndex)], localToday());
    setPeriod(p.first, p.last);
}

void MainToolBar::firstDayPicked() {
    // Reads the pickers as they stand, lets afterFirstDayPicked adjust the pair, and writes both
    // dates back.
    const Period p = afterFirstDayPicked(period());
    setPeriod(p.first, p.last);
}

void MainToolBar::lastDayPicked() {
    const Period p = afterLastDayPicked(period());
    setPeriod(p.first, p.last);
}

} // namespace vdx
