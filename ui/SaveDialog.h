#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace corvane {

// The save-file dialog of the window. Its filter has the form
// "label|pattern|label|pattern...". A file of the program's own is refused,
// an existing one is replaced only after the question "… 已存在，要替换它吗？"
// is answered 是. The default extension and the file name are set before
// each use.
class SaveDialog : public QObject {
    Q_OBJECT
public:
    explicit SaveDialog(QObject* parent = nullptr);

    void setFilter(const QString& filter);
    const QString& filter() const { return filter_; }
    void setDefaultExt(const QString& extension);
    const QString& defaultExt() const { return defaultExt_; }
    // The initial file name before execute(), the chosen full path after it.
    void setFileName(const QString& fileName);
    // The folder the dialog starts in (empty: the process's current folder).
    void setDirectory(const QString& folder) { directory_ = folder; }
    const QString& directory() const { return directory_; }
    QString fileName() const { return fileName_; }

    // Shows the dialog; true when the user chose a file that may be written.
    bool execute(QWidget* owner);

    // The filter as name filters of Qt's dialog: "xls|*.xls" -> "xls (*.xls)".
    static QStringList nameFilters(const QString& filter);

private:
    QString withDefaultExt(const QString& path) const;
    bool choose(QWidget* owner);

    QString filter_;
    QString defaultExt_;
    QString fileName_;
    QString directory_;
};

}  // namespace corvane
