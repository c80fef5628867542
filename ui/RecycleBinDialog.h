#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableView;

namespace corvane {

class RecycleBinStore;

// The records of the recycle bin, newest deletion first. Holds only the bin's
// keys; the texts of the rows on screen are read a page at a time.
class RecycleBinModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecycleBinModel(RecycleBinStore& bin, QObject* parent = nullptr);

    void reload();
    qint64 keyAt(int row) const { return keys_.value(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr int kPageRows = 64;
    RecycleBinStore& bin_;
    QList<qint64> keys_;
    QStringList columns_;
    mutable QHash<int, QList<QStringList>> pages_;
};

// 回收站: lists the deleted records with 恢复, 永久删除 and 清空回收站 (both
// ask first) and 关闭. `restored` is emitted after records went back into the
// customer table.
class RecycleBinDialog : public QDialog {
    Q_OBJECT
public:
    RecycleBinDialog(RecycleBinStore& bin, QWidget* parent = nullptr);

    RecycleBinModel* model() const { return model_; }
    QTableView* view() const { return view_; }

public slots:
    void restoreSelected();
    void purgeSelected();
    void emptyBin();

signals:
    void restored();

private:
    QList<qint64> selectedKeys() const;
    void updateState(const QString& message = {});

    RecycleBinStore& bin_;
    RecycleBinModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    QPushButton* purgeButton_ = nullptr;
    QPushButton* emptyButton_ = nullptr;
};

}  // namespace corvane
