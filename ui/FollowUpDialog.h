#pragma once

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

class QMenu;

namespace corvane {

class FollowUpStore;

// "跟进记录 - <客户名称>": one customer's contact history, newest first, and a
// form below it to write the next entry. Each 保存 writes at once and the
// dialog stays open for the next one; 关闭 closes it, after asking when 内容
// holds text not yet saved. 下次跟进 takes a date typed in any usual form
// (typedDate) or picked from the calendar.
class FollowUpDialog : public QDialog {
    Q_OBJECT
public:
    FollowUpDialog(FollowUpStore& store, qint64 customerKey, const QString& customerName,
                   QWidget* parent = nullptr);

    // 下次跟进 as typed or chosen; invalid when the box is empty or holds no
    // date.
    QDate nextDate() const;
    void setNextDate(const QDate& date);

    // The message for a 下次跟进 that is not a date.
    static QString invalidDateText();

    // The controls (tests drive them as the user would).
    QTableWidget* historyTable = nullptr;
    QComboBox* wayBox = nullptr;
    QPlainTextEdit* textEdit = nullptr;
    QLineEdit* nextDateEdit = nullptr;
    QPushButton* calendarButton = nullptr;
    QCalendarWidget* calendar = nullptr;  // in its pop-up, shown by calendarButton
    QPushButton* tomorrowButton = nullptr;
    QPushButton* weekButton = nullptr;
    QPushButton* monthButton = nullptr;
    QPushButton* clearDateButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    // Writes the form as a new entry; an empty 内容 is refused with a message.
    void save();
    // Deletes the selected history entry after asking.
    void deleteSelected();
    // Opens the calendar on the typed date's month, else on today's.
    void openCalendar();
    // 关闭, Escape and the window's close button: unsaved 内容 is given up
    // only when the user says so.
    void reject() override;

private:
    void loadHistory();
    void setDateFromToday(int days, int months);

    FollowUpStore& store_;
    qint64 customerKey_;
    QMenu* calendarPopup_ = nullptr;
};

}  // namespace corvane
