#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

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
