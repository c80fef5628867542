#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace corvane {

class Connection;

// "跟进记录 - <客户名称>": one customer's contact history, newest first, and a
// form below it to write the next entry. Each 保存 writes at once and the
// dialog stays open for the next one; 关闭 closes it.
class FollowUpDialog : public QDialog {
    Q_OBJECT
public:
    FollowUpDialog(Connection& connection, qint64 customerKey, const QString& customerName,
                   QWidget* parent = nullptr);

    // 下次跟进 as chosen; invalid when none is set.
    QDate nextDate() const;
    void setNextDate(const QDate& date);

    // The controls (tests drive them as the user would).
    QTableWidget* historyTable = nullptr;
    QComboBox* wayBox = nullptr;
    QPlainTextEdit* textEdit = nullptr;
    QDateEdit* nextDateEdit = nullptr;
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

private:
    void loadHistory();
    void setDateFromToday(int days, int months);

    Connection& connection_;
    qint64 customerKey_;
};

}  // namespace corvane
