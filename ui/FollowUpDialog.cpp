/*
 * Lists one customer's entries from the store and adds or deletes them one at a time. The table is
 * only a copy: save() and deleteSelected() change the store and then call loadHistory(), which
 * rebuilds the rows and keeps each entry's key in the first column for a later deletion. The text
 * of the date box is the one place the next date is held. The calendar and the shortcut buttons
 * write into it through setNextDate(), and save() reads it back through nextDate().
 */
#include "FollowUpDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "Dialogs.h"
#include "ErrorHandler.h"
#include "FollowUpStore.h"
#include "FollowUps.h"
#include "TypedDate.h"

namespace corvane {

namespace {

// setNextDate() writes the box in this form and nextDate() parses it again, so typedDate() has to
// accept whatever stands here.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the date box would
    // then click one of them.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

FollowUpDialog::FollowUpDialog(FollowUpStore& store, qint64 customerKey,
                               const QString& customerName, QWidget* parent)
    : QDialog(parent), store_(store), customerKey_(customerKey) {
    setObjectName(QStringLiteral("FollowUpDialog"));
    setWindowTitle(QStringLiteral("跟进记录 - ") + customerName);

    // The four columns match the order of the texts array in loadHistory(), which also creates the
    // rows.
    historyTable = new QTableWidget(0, 4, this);
    historyTable->setObjectName(QStringLiteral("FollowUpHistory"));
    historyTable->setAccessibleName(QStringLiteral("跟进历史"));
    historyTable->setHorizontalHeaderLabels({QStringLiteral("跟进时间"), QStringLiteral("方式"),
                                             QStringLiteral("内容"), QStringLiteral("下次跟进")});
    historyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    historyTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    historyTable->setSelectionMode(QAbstractItemView::SingleSelection);
    historyTable->verticalHeader()->hide();
    // Only 内容 takes up the spare width; loadHistory() fits the other three columns to their texts.
    historyTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    historyTable->setWordWrap(false);

    wayBox = new QComboBox(this);
    wayBox->setObjectName(QStringLiteral("FollowUpWay"));
    wayBox->setAccessibleName(QStringLiteral("方式"));
    wayBox->addItems(followups::ways());
    wayBox->setCurrentIndex(0);

    textEdit = new QPlainTextEdit(this);
    textEdit->setObjectName(QStringLiteral("FollowUpText"));
    textEdit->setAccessibleName(QStringLiteral("内容"));
    // Tab moves on to the next control instead of putting a tab character into the text.
    textEdit->setTabChangesFocus(true);
    textEdit->setMinimumHeight(fontMetrics().lineSpacing() * 4);

    // A plain box: owners type dates in many forms, and an empty box means
    // no follow-up planned.
    nextDateEdit = new QLineEdit(this);
    nextDateEdit->setObjectName(QStringLiteral("FollowUpNextDate"));
    nextDateEdit->setAccessibleName(QStringLiteral("下次跟进"));
    nextDateEdit->setPlaceholderText(QStringLiteral("例如 2026-12-10"));
    nextDateEdit->setClearButtonEnabled(true);

    calendarButton = makeButton(QStringLiteral("日历…"), "FollowUpCalendar", this);
    calendarPopup_ = new QMenu(this);
    calendarPopup_->setObjectName(QStringLiteral("FollowUpCalendarPopup"));
    calendar = new QCalendarWidget(calendarPopup_);
    calendar->setObjectName(QStringLiteral("FollowUpCalendarView"));
    calendar->setAccessibleName(QStringLiteral("下次跟进日历"));
    calendar->setGridVisible(true);
    // A menu holds actions, not widgets, so the calendar is wrapped in one. The wrapper owns the
    // calendar from here on.
    auto* calendarItem = new QWidgetAction(calendarPopup_);
    calendarItem->setDefaultWidget(calendar);
    calendarPopup_->addAction(calendarItem);

    tomorrowButton = makeButton(QStringLiteral("明天"), "FollowUpTomorrow", this);
    weekButton = makeButton(QStringLiteral("一周后"), "FollowUpNextWeek", this);
    monthButton = makeButton(QStringLiteral("一月后"), "FollowUpNextMonth", this);
    clearDateButton = makeButton(QStringLiteral("不设"), "FollowUpNoDate", this);
    deleteButton = makeButton(QStringLiteral("删除"), "FollowUpDelete", this);
    saveButton = makeButton(QStringLiteral("保存"), "FollowUpSave", this);
    closeButton = makeButton(QStringLiteral("关闭"), "FollowUpClose", this);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(nextDateEdit, 1);
    dateRow->addWidget(calendarButton);
    for (QPushButton* b : {tomorrowButton, weekButton, monthButton, clearDateButton})
        dateRow->addWidget(b);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("方式"), wayBox);
    form->addRow(QStringLiteral("内容"), textEdit);
    form->addRow(QStringLiteral("下次跟进"), dateRow);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(historyTable, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The first argument counts days and the second months; 不设 passes an invalid date, which
    // empties the box.
    connect(tomorrowButton, &QPushButton::clicked, this, [this] { setDateFromToday(1, 0); });
    connect(weekButton, &QPushButton::clicked, this, [this] { setDateFromToday(7, 0); });
    connect(monthButton, &QPushButton::clicked, this, [this] { setDateFromToday(0, 1); });
    connect(clearDateButton, &QPushButton::clicked, this, [this] { setNextDate(QDate()); });
    // Of the button handlers, these two write to the store, and both run inside guarded().
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    connect(deleteButton, &QPushButton::clicked, this,
            [this] { guarded([this] { deleteSelected(); }); });
    connect(closeButton, &QPushButton::clicked, this, &FollowUpDialog::reject);
    connect(calendarButton, &QPushButton::clicked, this, &FollowUpDialog::openCalendar);
    // A click inside the calendar does not trigger a menu action, so the pop-up has to be closed
    // by hand. Both signals lead here, for the mouse and for Enter; handling the same date twice
    // only writes the same text again.
    const auto pick = [this](QDate date) {
        setNextDate(date);
        calendarPopup_->close();
        nextDateEdit->setFocus();
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    // A date typed in another form is shown as it is stored once the box is
    // left; a text that is no date stays for the user to mend.
    connect(nextDateEdit, &QLineEdit::editingFinished, this, [this] {
        const QDate date = nextDate();
        // setText() does not emit editingFinished, so rewriting the box here cannot call this
        // handler again.
        if (date.isValid()) setNextDate(date);
    });

    // Measured in characters and lines, so the dialog grows with the user's font.
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().lineSpacing() * 28);
    loadHistory();
    textEdit->setFocus();
}

QDate FollowUpDialog::nextDate() const {
    return typedDate(nextDateEdit->text(), QDate::currentDate());
}

void FollowUpDialog::setNextDate(const QDate& date) {
    nextDateEdit->setText(date.isValid() ? date.toString(kDateFormat) : QString());
}

QString FollowUpDialog::invalidDateText() {
    return QStringLiteral("请输入有效的日期，例如 2026-12-10");
}

void FollowUpDialog::openCalendar() {
    const QDate typed = nextDate();
    const QDate shown = typed.isValid() ? typed : QDate::currentDate();
    calendar->setSelectedDate(shown);
    // The user may have leafed to another month last time. Selecting a date that is already
    // selected does not turn the page back, so the page is set as well.
    calendar->setCurrentPage(shown.year(), shown.month());
    // popup() expects screen coordinates; the point is the button's lower left corner.
    calendarPopup_->popup(calendarButton->mapToGlobal(QPoint(0, calendarButton->height())));
    calendar->setFocus();
}

void FollowUpDialog::reject() {
    // Only 内容 counts as unsaved work: a next date or 方式 on its own is dropped without a question.
    if (!textEdit->toPlainText().trimmed().isEmpty()) {
        const QMessageBox::StandardButton answer =
            messageBox(this, QStringLiteral("放弃未保存的跟进内容？"), QStringLiteral("信息提示"),
                       BoxIcon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but a clear Yes keeps the dialog open with the text intact; No is also the
        // default button.
        if (answer != QMessageBox::Yes) {
            textEdit->setFocus();
            return;
        }
    }
    QDialog::reject();
}

void FollowUpDialog::setDateFromToday(int days, int months) {
    // addMonths() falls back to the last day of a shorter month: one month from 31 January is 28
    // February, or 29 in a leap year.
    setNextDate(QDate::currentDate().addDays(days).addMonths(months));
}

void FollowUpDialog::save() {
    const QString text = textEdit->toPlainText();
    // Trimming is for this check only; the store is given the text as typed.
    if (text.trimmed().isEmpty()) {
        showMessage(QStringLiteral("请填写跟进内容"));
        textEdit->setFocus();
        return;
    }
    // Never an entry without the date the user typed: a text that is no date
    // is refused, and nothing is written.
    const QDate date = nextDate();
    // An invalid date alone is no reason to refuse, because an empty box gives one too. Blank text
    // goes on to the store as an invalid date, meaning none planned, while text that cannot be
    // read stops here.
    if (!date.isValid() && !nextDateEdit->text().trimmed().isEmpty()) {
        showMessage(invalidDateText());
        nextDateEdit->setFocus();
        nextDateEdit->selectAll();
        return;
    }
    store_.add(customerKey_, wayBox->currentText(), text, date, QDateTime::currentDateTime());
    // The form is emptied only after add() has returned, so an exception from the store leaves the
    // user's text in place. 方式 keeps its value for the next entry.
    textEdit->clear();
    setNextDate(QDate());
    loadHistory();
    textEdit->setFocus();
}

void FollowUpDialog::deleteSelected() {
    const int row = historyTable->currentRow();
    if (row < 0) {
        showMessage(QStringLiteral("请先在跟进历史中点击一条记录"));
        return;
    }
    // The key comes from the row itself, not from its position in the store's list.
    const qint64 key = historyTable->item(row, 0)->data(Qt::UserRole).toLongLong();
    const QMessageBox::StandardButton answer =
        messageBox(this, QStringLiteral("确定要删除这条跟进记录吗？"), QStringLiteral("信息提示"),
                   BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    store_.remove(key);
    loadHistory();
}

void FollowUpDialog::loadHistory() {
    const QList<followups::Entry> entries = store_.history(customerKey_);
    // Going through zero rows discards the old items, their keys and the current row, so a
    // deletion cannot act on a row left from the previous list.
    historyTable->setRowCount(0);
    historyTable->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const followups::Entry& e = entries.at(row);
        const QString texts[] = {e.time, e.way, e.text, e.nextDate};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // 内容 may span lines: the cell shows it on one, the tooltip whole.
            if (column == 2) {
                // replace() changes the string it is called on, so it works on a copy and the
                // tooltip still gets the line breaks.
                item->setText(QString(e.text).replace(u'\n', u' '));
                item->setToolTip(e.text);
            }
            historyTable->setItem(row, column, item);
        }
        // deleteSelected() reads the key from exactly this column and role.
        historyTable->item(row, 0)->setData(Qt::UserRole, e.key);
    }
    historyTable->resizeColumnToContents(0);
    historyTable->resizeColumnToContents(1);
    historyTable->resizeColumnToContents(3);
    deleteButton->setEnabled(!entries.isEmpty());
}

}  // namespace corvane
