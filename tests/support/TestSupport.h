#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class QComboBox;

namespace corvane::test {

// A fresh folder that stands in for the executable's folder: the database
// file and Corvane.ini are looked for here. Removed when it goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    QString path() const;
    QString file(const QString& name) const;
    QString databaseFile() const;  // <dir>/SQLiteTest.sdb

    // Writes Corvane.ini with the given database key (and admin password).
    void writeSettings(const QString& databasePassword,
                       const QString& initialAdminPassword = QStringLiteral("123456")) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace corvane::test

// main() of a widget test: the application object and the title that the
// program's message boxes carry.
#define CORVANE_WIDGET_TEST_MAIN(TestClass)     \
    int main(int argc, char** argv) {           \
        QApplication app(argc, argv);           \
        corvane::test::setProgramTitle();       \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }

namespace corvane::test {
void setProgramTitle();

// Chinese text cannot be typed with QTest: it reaches `widget` as an input
// method commits it.
void commitText(QWidget* widget, const QString& text);

// The items of a combo box, in its order.
QStringList itemTexts(const QComboBox* combo);

// What the sqlcipher shell said when it ran some SQL.
struct ShellRun {
    int exitCode = -1;
    QString errors;
};

// Runs SQL with the real sqlcipher shell on a database file (key and cipher
// page size first, as the README shows), as another tool holding the key
// does; stops at the first error.
ShellRun runSqlcipherShell(const QString& file, const QString& key, const QString& sql);
}  // namespace corvane::test
