#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace corvane {

// The 数据库信息 tab (TabSheet3): the database report (Memo1 in GroupBox3).
class ReportTab : public QObject {
    Q_OBJECT
public:
    // Adds the tab to `pages`.
    explicit ReportTab(QTabWidget* pages);

    QWidget* page() const { return page_; }
    QPlainTextEdit* report() const { return report_; }

    void bringToFront();
    void clear();
    void appendLine(const QString& line);
    void appendLines(const QStringList& lines);

private:
    QTabWidget* pages_;
    QWidget* page_ = nullptr;
    QPlainTextEdit* report_ = nullptr;
};

}  // namespace corvane
